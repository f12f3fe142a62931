#include "engine/filters/lzw.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallowin {
namespace {

// Packs (code, width) pairs most significant bit first, padding the last byte with zeros.
std::string Pack(const std::vector<std::pair<int, int>>& codes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (const auto& [code, width] : codes) {
        acc = (acc << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<char>(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(static_cast<char>(acc << (8 - bits)));
    return out;
}

std::string Pack9(const std::vector<int>& codes) {
    std::vector<std::pair<int, int>> withWidth;
    for (int c : codes) withWidth.emplace_back(c, 9);
    return Pack(withWidth);
}

// A plain LZW encoder that clears its table before it fills; it tracks the width the
// decoder will read each code with, so that both early-change settings can be produced.
std::string Encode(const std::string& data, bool earlyChange) {
    std::vector<std::pair<int, int>> codes;
    int width = 9;
    int decoderNext = 258;
    bool firstAfterClear = true;
    auto emit = [&](int code) {
        codes.emplace_back(code, width);
        if (code == 256) {
            width = 9;
            decoderNext = 258;
            firstAfterClear = true;
            return;
        }
        if (!firstAfterClear) {
            if (decoderNext == (1 << width) - (earlyChange ? 2 : 1) && width < 12) ++width;
            ++decoderNext;
        }
        firstAfterClear = false;
    };
    std::map<std::string, int> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
    };
    reset();
    int next = 258;
    emit(256);
    std::string w;
    for (char c : data) {
        if (table.count(w + c)) {
            w += c;
            continue;
        }
        emit(table[w]);
        table[w + c] = next++;
        w = std::string(1, c);
        if (next == 4000) {
            emit(table[w]);
            emit(256);
            reset();
            next = 258;
            w.clear();
        }
    }
    if (!w.empty()) emit(table[w]);
    emit(257);
    return Pack(codes);
}

std::string Decode(const std::string& bytes, int earlyChange = 1, std::size_t limit = 1 << 30) {
    TPredictorParams params;
    params.EarlyChange = earlyChange;
    TPDFLZWDecompressor lzw;
    return lzw.Decompress(bytes, params, limit);
}

TEST(LzwDecode, CodesAtAndAboveTheNextFreeEntry) {
    EXPECT_EQ(Decode(Pack9({256, 45, 258, 258, 65, 259, 66, 257})), "-----A---B");
    // A code far past the table is taken as the entry being defined.
    EXPECT_EQ(Decode(Pack9({256, 65, 400, 257})), "AAA");
    // Clear codes reset the entries added after them.
    EXPECT_EQ(Decode(Pack9({65, 66, 258, 256, 67, 68, 258, 257})), "ABABCDCD");
}

TEST(LzwDecode, EndsWithoutAnEndCode) {
    // The last code ends four bits into a byte: the padding is not another code.
    EXPECT_EQ(Decode(Pack9({256, 45, 258, 258, 65, 259, 66})), "-----A---B");
    EXPECT_EQ(Decode(Pack9({72, 105})), "Hi");
    EXPECT_EQ(Decode(""), "");
    EXPECT_EQ(Decode(std::string(1, '\x80')), "");  // a clear code cut short
    EXPECT_EQ(Decode(Pack9({256, 257, 65})), "");
}

TEST(LzwDecode, WidthGrowsAfterEntry510OrEntry511) {
    struct Case {
        int earlyChange;
        int nineBitCodes;  // codes after the first that are still read with 9 bits
    };
    // Each code after the first fills one entry from 258 on: 253 of them fill entry 510,
    // 254 fill entry 511.
    for (const Case c : {Case{1, 253}, Case{0, 254}}) {
        std::vector<std::pair<int, int>> codes = {{256, 9}, {65, 9}};
        for (int i = 0; i < c.nineBitCodes; ++i) codes.emplace_back(66, 9);
        codes.emplace_back(67, 10);
        codes.emplace_back(257, 10);
        const std::string expected = "A" + std::string(c.nineBitCodes, 'B') + "C";
        EXPECT_EQ(Decode(Pack(codes), c.earlyChange), expected) << c.earlyChange;
        EXPECT_NE(Decode(Pack(codes), 1 - c.earlyChange), expected) << c.earlyChange;
    }
}

TEST(LzwDecode, RoundTripsThroughAllWidthsAndClears) {
    std::mt19937 rng(5);
    std::string text;
    const char* words[] = {"stream ", "endobj ", "/Type ", "/Page ", "0 R ", "\n", "xref "};
    while (text.size() < 300'000) text += words[rng() % 7];
    std::string noise(40'000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    for (const std::string& data : {text, noise, std::string(100'000, 'x'), std::string()}) {
        EXPECT_EQ(Decode(Encode(data, true), 1), data) << data.size();
        EXPECT_EQ(Decode(Encode(data, false), 0), data) << data.size();
    }
}

TEST(LzwDecode, OutputStopsAtTheCap) {
    const std::string data(100'000, 'x');
    EXPECT_EQ(Decode(Encode(data, true), 1, 777), data.substr(0, 777));
    EXPECT_EQ(Decode(Pack9({256, 45, 258, 258, 65, 259, 66, 257}), 1, 4), "----");
}

TEST(LzwDecode, PredictorsApplyToTheOutput) {
    TPredictorParams params;
    params.Predictor = 2;
    params.Colors = 1;
    params.Columns = 3;
    TPDFLZWDecompressor lzw;
    EXPECT_EQ(lzw.Decompress(Pack9({1, 1, 1, 5, 1, 1, 257}), params), "\1\2\3\5\6\7");
    params.Predictor = 12;
    params.Columns = 2;
    EXPECT_EQ(lzw.Decompress(Pack9({2, 1, 2, 2, 1, 1, 257}), params), "\1\2\2\3");
}

}  // namespace
}  // namespace tallowin
