/*
 * Checks RunFilterChain end to end on streams built in a TPDFStructure pool. The fixture makes
 * names, arrays, dictionaries and references, and the helpers here produce Flate, ASCII85,
 * ASCIIHex and RunLength data. Each test compares the chain's output with the plain bytes.
 * References resolve through the pool's OnResolve hook, which reads the fixture's objects map, so
 * a target must be registered with Ref before the chain runs. The cases cover filter names and
 * abbreviations, unsupported filters, predictor parameters under DecodeParms or DP, parameter
 * arrays, LZW, the output cap and text decoding of a stream.
 */
#include "engine/filters/filter_chain.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

// The buffer starts at compressBound, the largest size compress can need, and is shrunk to the
// size compress writes back; compress's return code is not checked.
std::string Deflate(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// Each group of up to 4 bytes is zero-padded to a 32-bit value and written as 5 base-85 digits
// from '!', most significant first. A last group of n bytes keeps n + 1 digits, so one byte gives
// two. The 'z' shorthand is never emitted.
std::string Ascii85(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - i);
        uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j)
            v = v << 8 | (j < n ? static_cast<unsigned char>(data[i + j]) : 0u);
        char digits[5];
        for (int j = 4; j >= 0; --j, v /= 85) digits[j] = static_cast<char>('!' + v % 85);
        out.append(digits, n + 1);
    }
    return out + "~>";
}

// Each byte becomes two upper-case digits and a space, and > closes the data, so "AB" gives "41 42
// >".
std::string Hex(const std::string& data) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) out += {digits[c >> 4], digits[c & 15], ' '};
    return out + ">";
}

// Rows of 5 bytes: type 2 (Up), then 4 bytes; decodes to 1 2 3 4 / 2 3 4 5 / 3 4 5 6.
const std::string kUpRows = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1, 2, 1, 1, 1, 1};
// Up adds each byte to the one above, with zeros above the first row: 1 2 3 4, then 1+1 2+1 3+1
// 4+1 = 2 3 4 5.
const std::string kUpDecoded = {1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6};

class FilterChainTest : public testing::Test {
  protected:
    // The resolver ignores the generation and the reference itself; numbers absent from objects,
    // or mapped to null, resolve to null.
    FilterChainTest() {
        pool.OnResolve = [this](TPDFIndRef*, int32_t number, int32_t) -> TPDFObject* {
            auto it = objects.find(number);
            return it == objects.end() ? nullptr : it->second;
        };
    }

    TPDFName* Name(const std::string& s) { return pool.NewName(s); }
    TPDFArray* Array(const std::vector<TPDFObject*>& items) { return pool.NewArray(items); }
    TPDFDictionary* Dict(const std::vector<std::pair<std::string, TPDFObject*>>& pairs) {
        TPDFDictionary* d = pool.NewDictionary();
        for (const auto& [key, value] : pairs) d->SetValue(key, value);
        return d;
    }
    // Predictor 12 with 4 columns makes Flate undo PNG rows of one type byte plus 4 data bytes, as
    // in kUpRows.
    TPDFDictionary* Columns4() {
        return Dict({{"Predictor", pool.NewNumber(12)}, {"Columns", pool.NewNumber(4)}});
    }
    // An indirect object the pool's resolver hands out for `number 0 R`.
    TPDFIndRef* Ref(int32_t number, TPDFObject* target) {
        // The target is stored before the reference is made; registering the same number twice
        // replaces the earlier target.
        objects[number] = target;
        return pool.NewReference(number, 0);
    }
    std::string Run(TPDFDictionary* dictionary, const std::string& raw) {
        return RunFilterChain(*pool.NewStream(dictionary, raw));
    }

    TPDFStructure pool;
    std::map<int32_t, TPDFObject*> objects;
};

TEST_F(FilterChainTest, NamesAndAbbreviations) {
    const std::string text = "q 1 0 0 1 0 0 cm Q\n";
    struct Case {
        std::vector<std::string> filters;
        std::string raw;
    };
    // 0x12 = 18 is a literal run of 18 + 1 = 19 bytes, exactly the length of text, with no
    // end-of-data byte after it.
    const std::string rl = std::string(1, '\x12') + text;
    const Case cases[] = {
        {{"FlateDecode"}, Deflate(text)},
        {{"Fl"}, Deflate(text)},
        {{"ASCII85Decode"}, Ascii85(text)},
        {{"A85"}, Ascii85(text)},
        {{"ASCIIHexDecode"}, Hex(text)},
        {{"RunLengthDecode"}, rl},
        {{"RL"}, rl},
        {{"ASCII85Decode", "FlateDecode"}, Ascii85(Deflate(text))},
        {{"A85", "Fl"}, Ascii85(Deflate(text))},
        {{"ASCIIHexDecode", "ASCII85Decode", "RL"}, Hex(Ascii85(rl))},
        {{"FooDecode", "FlateDecode"}, Deflate(text)},
        {{"Crypt", "FlateDecode"}, Deflate(text)},
    };
    // Filters apply in the listed order, so raw bytes are encoded in reverse: Hex(Ascii85(rl)) is
    // undone by ASCIIHexDecode first, then ASCII85Decode, then RL. An unknown FooDecode or a Crypt
    // ahead of Flate still lets the Flate stage give the text.
    for (const Case& c : cases) {
        TPDFObject* filter = nullptr;
        if (c.filters.size() == 1) {
            filter = Name(c.filters[0]);
        } else {
            std::vector<TPDFObject*> names;
            for (const std::string& f : c.filters) names.push_back(Name(f));
            filter = Array(names);
        }
        EXPECT_EQ(Run(Dict({{"Filter", filter}}), c.raw), text) << c.filters[0];
    }
}

TEST_F(FilterChainTest, UnsupportedOrMissingFiltersReturnTheStoredBytes) {
    const std::string raw = Deflate("abc");
    // A DCTDecode in the list leaves the stored bytes untouched rather than partly decoded.
    EXPECT_EQ(Run(Dict({{"Filter", Array({Name("DCTDecode")})}}), raw), raw);
    EXPECT_EQ(Run(Dict({{"Filter", Name("flatedecode")}}), raw), raw);  // names are exact
    EXPECT_EQ(Run(Dict({{"Filter", pool.NewNumber(3)}}), raw), raw);
    EXPECT_EQ(Run(Dict({}), raw), raw);
    // Ref(9, nullptr) maps 9 to null, so the Filter reference resolves to nothing and the stored
    // bytes come back.
    EXPECT_EQ(Run(Dict({{"Filter", Ref(9, nullptr)}}), raw), raw);  // dangling reference
    // Members that are not names are skipped.
    EXPECT_EQ(Run(Dict({{"Filter", Array({pool.NewNumber(1), Name("Fl"), pool.NewNull()})}}), raw),
              "abc");
}

TEST_F(FilterChainTest, PredictorParametersFromDecodeParmsOrDP) {
    // The same deflated rows under several parameter setups: only Predictor 12 with Columns 4
    // turns the Up rows back into kUpDecoded.
    const std::string raw = Deflate(kUpRows);
    EXPECT_EQ(Run(Dict({{"Filter", Name("FlateDecode")}, {"DecodeParms", Columns4()}}), raw),
              kUpDecoded);
    EXPECT_EQ(Run(Dict({{"Filter", Name("FlateDecode")}, {"DP", Columns4()}}), raw), kUpDecoded);
    // Predictor 1 or no parameters: the rows come out with their type bytes.
    EXPECT_EQ(Run(Dict({{"Filter", Name("Fl")},
                        {"DecodeParms", Dict({{"Predictor", pool.NewNumber(1)}})}}),
                  raw),
              kUpRows);
    EXPECT_EQ(Run(Dict({{"Filter", Name("Fl")}}), raw), kUpRows);
    // Parameter values may be references.
    EXPECT_EQ(Run(Dict({{"Filter", Name("Fl")},
                        {"DecodeParms", Dict({{"Predictor", Ref(20, pool.NewNumber(12))},
                                              {"Columns", Ref(21, pool.NewNumber(4))}})}}),
                  raw),
              kUpDecoded);
}

TEST_F(FilterChainTest, ParametersArrayGoesMemberByMember) {
    // ASCIIHex comes first in the list, so the first DecodeParms member, a null, belongs to it and
    // Columns4 goes to Flate.
    const std::string raw = Hex(Deflate(kUpRows));
    auto filters = [&] { return Array({Name("ASCIIHexDecode"), Name("FlateDecode")}); };
    EXPECT_EQ(
        Run(Dict({{"Filter", filters()}, {"DecodeParms", Array({pool.NewNull(), Columns4()})}}),
            raw),
        kUpDecoded);
    // A single dictionary belongs to the first filter only.
    EXPECT_EQ(Run(Dict({{"Filter", filters()}, {"DecodeParms", Columns4()}}), raw), kUpRows);
    // A shorter array leaves the later filters without parameters.
    EXPECT_EQ(Run(Dict({{"Filter", filters()}, {"DecodeParms", Array({pool.NewNull()})}}), raw),
              kUpRows);
    // Members may be references to parameter dictionaries.
    EXPECT_EQ(Run(Dict({{"Filter", filters()},
                        {"DecodeParms", Array({pool.NewNull(), Ref(30, Columns4())})}}),
                  raw),
              kUpDecoded);
}

TEST_F(FilterChainTest, ReferencesResolveThroughThePool) {
    // Filter is a reference to an array that holds another reference, and DecodeParms is a
    // reference to an array; all of them are followed before decoding.
    const std::string raw = Ascii85(Deflate(kUpRows));
    EXPECT_EQ(Run(Dict({{"Filter", Ref(1, Array({Name("A85"), Ref(2, Name("Fl"))}))},
                        {"DecodeParms", Ref(3, Array({pool.NewNull(), Columns4()}))}}),
                  raw),
              kUpDecoded);
    // With only A85 the chain stops after ASCII85 and returns the deflated rows.
    EXPECT_EQ(Run(Dict({{"Filter", Ref(4, Name("A85"))}}), raw), Deflate(kUpRows));
}

TEST_F(FilterChainTest, LzwTakesItsParameters) {
    // 9-bit codes 65 66 257 packed most significant bit first.
    const std::string raw = {0x20, static_cast<char>(0x90), static_cast<char>(0xA0), 0x20};
    // Without DecodeParms no predictor runs, so the LZW output comes out as is.
    EXPECT_EQ(Run(Dict({{"Filter", Name("LZWDecode")}}), raw), "AB");
    // TIFF predictor over rows of two bytes: 65, 65 + 66.
    EXPECT_EQ(Run(Dict({{"Filter", Name("LZWDecode")},
                        {"DecodeParms", Dict({{"Predictor", pool.NewNumber(2)},
                                              {"Columns", pool.NewNumber(2)}})}}),
                  raw),
              std::string({65, static_cast<char>(131)}));
}

TEST_F(FilterChainTest, EveryFilterOutputIsCapped) {
    // A megabyte of zeros goes through A85 and then Fl; a cap of 1000 stops the Flate output at
    // exactly 1000 zero bytes.
    const std::string zeros(1 << 20, '\0');
    TPDFStream* stream = pool.NewStream(Dict({{"Filter", Array({Name("A85"), Name("Fl")})}}),
                                        Ascii85(Deflate(zeros)));
    EXPECT_EQ(RunFilterChain(*stream, 1000), std::string(1000, '\0'));
    // Each z stands for four zero bytes, so 5000 of them would give 20000 bytes; the cap of 64
    // holds for ASCII85 too.
    TPDFStream* flood = pool.NewStream(Dict({{"Filter", Name("A85")}}), std::string(5000, 'z'));
    EXPECT_EQ(RunFilterChain(*flood, 64).size(), 64u);
}

TEST_F(FilterChainTest, StreamDecodeRunsTheChainOnCurrentRawData) {
    TPDFStream* stream = pool.NewStream(Dict({{"Filter", Name("Fl")}}), Deflate("first"));
    EXPECT_EQ(RunFilterChain(*stream), "first");
    // Replacing the raw bytes changes the next result, so the chain reads the stream's current raw
    // data on every call instead of a stored decode.
    stream->MutableRawData() = Deflate("second");  // as decryption does in place
    EXPECT_EQ(RunFilterChain(*stream), "second");
}

TEST_F(FilterChainTest, StreamTextIsTheDecodedTextString) {
    // FE FF opens a UTF-16BE text string, so the four bytes after it decode to u"Hi".
    TPDFStream* stream = pool.NewStream(Dict({{"Filter", Name("Fl")}}),
                                        Deflate(std::string("\xFE\xFF\x00H\x00i", 6)));
    EXPECT_EQ(DecodeStreamText(*stream), u"Hi");
}

}  // namespace
}  // namespace tallowin
