/*
 * Checks how engine values are written as PDF text through ToText, FormatNumber and ZeroPadded,
 * and that the written text parses back through TPDFStructure::ParseText. Each test builds values
 * from a TPDFStructure pool's factory methods or from ParseText, then compares the written text
 * either with fixed expected text or, via SameValue, with the value parsed back from it.
 * RandomValue, RandomDouble, RandomBytes and RandomNumberToken supply seeded random inputs for the
 * wider round-trip checks. One test writes source and written number pairs to a file and has a
 * pikepdf script in a Python child process read both sides. Values come back as raw pointers, so
 * each test keeps its pool alive while it uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/serializer.h"
#include "engine/objects/structure.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using namespace std::string_literals;

// Computed numbers: the shortest plain decimal that reads back as the same double.
TEST(FormatNumber, ShortestPlainDecimal) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each pair holds a value and its exact expected text, and finite values must also read back
    // through strtod as the same double, so the text is both shortest and exact. For example,
    // 1.0/3 needs 16 threes to read back equal, and 2^60 = 1152921504606846976 is written with 16
    // significant digits padded by zeros to 1152921504606847000. The cases also show that -0.0,
    // infinities and NaN are written as "0".
    const std::pair<double, std::string> cases[] = {
        {1.5, "1.5"},
        {612, "612"},
        {0.25, "0.25"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1, "0.1"},
        {0.00004, "0.00004"},
        {-0.00004, "-0.00004"},
        {0.00048828125, "0.00048828125"},
        {595.303937007874, "595.303937007874"},
        {1000000, "1000000"},
        {-100, "-100"},
        {0, "0"},
        {-0.0, "0"},
        {9.2e14, "920000000000000"},
        {1e300, "1" + std::string(300, '0')},  // no clamp and no exponent
        {1e-7, "0.0000001"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {-1.7976931348623157e308, "-17976931348623157" + std::string(292, '0')},
        {std::ldexp(1.0, 60), "1152921504606847000"},  // shortest digits, no "."
        {inf, "0"},
        {-inf, "0"},
        {std::nan(""), "0"},
    };
    for (const auto& [value, text] : cases) {
        // The trace is cut to 40 characters because some expected texts run past 300 characters.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(FormatNumber(value), text);
        // Non-finite inputs are left out here because "0" does not read back as infinity or NaN.
        if (std::isfinite(value)) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
        }
    }
}

// A parsed number keeps its source token "612.0" as its text until SetValue changes it; after that
// it is written from the value in the shortest form, and IsChanged reports the edit.
TEST(Serializer, ChangedNumbersDropTheSourceToken) {
    TPDFStructure pool;
    auto* n = PDFCast<TPDFNumeric>(pool.ParseText("612.0"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->ToText(), "612.0");
    n->SetValue(612);
    EXPECT_EQ(n->ToText(), "612");
    EXPECT_TRUE(n->IsChanged());
    EXPECT_EQ(pool.NewNumber(0.5)->ToText(), "0.5");
}

// The width is a minimum: a negative input comes out as all zeros (-3 gives "00000"), and a number
// longer than the width keeps all its digits.
TEST(ZeroPadded, Cases) {
    EXPECT_EQ(ZeroPadded(42, 10), "0000000042");
    EXPECT_EQ(ZeroPadded(0, 5), "00000");
    EXPECT_EQ(ZeroPadded(-3, 5), "00000");
    EXPECT_EQ(ZeroPadded(123456, 3), "123456");  // never cut
    EXPECT_EQ(ZeroPadded(2147483647, 10), "2147483647");
}

TEST(Serializer, StringsAndNames) {
    TPDFStructure pool;
    // Literal strings escape parentheses, backslash and the named controls, and the unbalanced "("
    // too, while other bytes such as NUL, 0x01 or 0xE9 stay raw. Hex strings use uppercase digits.
    // Names write "#" plus two hex digits for blanks, delimiters, "#", 0x7F and bytes above it,
    // but keep "!" and "~".
    const std::pair<TPDFObject*, std::string> cases[] = {
        {pool.NewString("a(b)c", false), "(a\\(b\\)c)"},
        {pool.NewString("a(b", false), "(a\\(b)"},
        {pool.NewString("\0z"s, false), "(\0z)"s},
        {pool.NewString("\b\t\n\f\r\\", false), "(\\b\\t\\n\\f\\r\\\\)"},
        {pool.NewString("\x01\xE9", false), "(\x01\xE9)"},
        {pool.NewString("\x01\xAB", true), "<01AB>"},
        {pool.NewString("", true), "<>"},
        {pool.NewString("", false), "()"},
        {pool.NewName("A B"), "/A#20B"},
        {pool.NewName("\xE9"), "/#E9"},
        {pool.NewName(""), "/"},
        {pool.NewName("a#%()/<>[]{}\x7F!~"), "/a#23#25#28#29#2F#3C#3E#5B#5D#7B#7D#7F!~"},
        {pool.NewReference(12, 3), "12 3 R"},
        {pool.NewBoolean(false), "false"},
        {pool.NewNull(), "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value->ToText(), text);
}

TEST(Serializer, Dictionaries) {
    TPDFStructure pool;
    // A dictionary is written as "<<" and a line break, one "/Key value" line per entry in the
    // order the entries were set, then ">>" and a line break, even when it is empty.
    TPDFDictionary* page = pool.NewDictionary();
    page->SetValue("Type", pool.NewName("Page"));
    page->SetValue("Parent", pool.NewReference(3, 0));
    EXPECT_EQ(page->ToText(), "<<\n/Type /Page\n/Parent 3 0 R\n>>\n");
    EXPECT_EQ(pool.NewDictionary()->ToText(), "<<\n>>\n");

    TPDFDictionary* outer = pool.NewDictionary();
    outer->SetValue("Inner", page);  // the inner text ends with LF: no second LF
    outer->SetValue("N", pool.NewNumber(1));
    EXPECT_EQ(outer->ToText(), "<<\n/Inner <<\n/Type /Page\n/Parent 3 0 R\n>>\n/N 1\n>>\n");

    // Array items are joined by single blanks inside "[ " and " ]"; the dictionary's own trailing
    // line break takes the place of the blank after it, so "2" follows straight on.
    TPDFArray* array = pool.NewArray(std::vector<TPDFObject*>{page, pool.NewNumber(2)});
    EXPECT_EQ(array->ToText(), "[ <<\n/Type /Page\n/Parent 3 0 R\n>>\n2 ]");
}

TEST(Serializer, StreamWritesDictionaryAndRawData) {
    TPDFStructure pool;
    // The stream writes its dictionary with /Length set to the data size (4 bytes here), then
    // "stream", a line break, the raw data, another line break and "endstream"; the data's own
    // final line break is kept, which gives the two in a row.
    TPDFStream* stream = pool.NewStream("abc\n");
    EXPECT_EQ(stream->ToText(), "<<\n/Length 4\n>>\nstream\nabc\n\nendstream");
}

TEST(Serializer, LongArraysBreakNearEightyBytes) {
    TPDFStructure pool;
    // A short array stays on one line.
    EXPECT_EQ(pool.NewArray(std::vector<int32_t>{1, 2, 3})->ToText(), "[ 1 2 3 ]");
    std::vector<int32_t> numbers(100, 1234567);  // 8 bytes per item with its blank
    std::string text = pool.NewArray(numbers)->ToText();
    // "[ " plus ten items is 82 bytes, over 80: the line ends there.
    EXPECT_EQ(text.find('\n'), 82u);
    // The loop measures every line from the byte after the previous line break to the next one,
    // and each must be at most 90 bytes; "last" holds where the current line starts.
    size_t last = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1)) {
        EXPECT_LE(nl - last, 90u);
        last = nl + 1;
    }
    // The text ends with the closing bracket, so no line break follows the last line.
    EXPECT_EQ(text.back(), ']');
    // Still parses back to the same items.
    auto* back = PDFCast<TPDFArray>(pool.ParseText(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Count(), 100);
}

// Structural equality of parsed values.
bool SameValue(const TPDFObject* a, const TPDFObject* b) {
    // Numbers must match both as doubles and as written text, so equal values written with
    // different decimals count as different. Strings also compare the hex flag, and dictionaries
    // compare entries by position, so key order matters. Streams never compare equal, and a null
    // pointer or differing kinds give false.
    if (a == nullptr || b == nullptr || a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
        case TPDFKind::Null:
            return true;
        case TPDFKind::Boolean:
            return PDFCast<TPDFBoolean>(a)->Value() == PDFCast<TPDFBoolean>(b)->Value();
        case TPDFKind::Numeric:  // the same double and the same decimal
            return PDFCast<TPDFNumeric>(a)->Value() == PDFCast<TPDFNumeric>(b)->Value() &&
                   a->ToText() == b->ToText();
        case TPDFKind::String:
            return PDFCast<TPDFString>(a)->Value() == PDFCast<TPDFString>(b)->Value() &&
                   PDFCast<TPDFString>(a)->HexForm == PDFCast<TPDFString>(b)->HexForm;
        case TPDFKind::Name:
            return PDFCast<TPDFName>(a)->Value() == PDFCast<TPDFName>(b)->Value();
        case TPDFKind::IndRef:
            return PDFCast<TPDFIndRef>(a)->RefObjectNumber ==
                       PDFCast<TPDFIndRef>(b)->RefObjectNumber &&
                   PDFCast<TPDFIndRef>(a)->RefGenerationNumber ==
                       PDFCast<TPDFIndRef>(b)->RefGenerationNumber;
        case TPDFKind::Array: {
            auto *x = PDFCast<TPDFArray>(a), *y = PDFCast<TPDFArray>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i)
                if (!SameValue(x->Item(i), y->Item(i))) return false;
            return true;
        }
        case TPDFKind::Dictionary: {
            auto *x = PDFCast<TPDFDictionary>(a), *y = PDFCast<TPDFDictionary>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i)
                if (!SameValue(x->Entry(i).key, y->Entry(i).key) ||
                    !SameValue(x->Entry(i).value, y->Entry(i).value))
                    return false;
            return true;
        }
        case TPDFKind::Stream:
            return false;
    }
    return false;
}

// Each text is parsed, written and parsed again; the two parses must agree, and writing the second
// parse must give the same text, so the written form holds steady after one pass.
TEST(Serializer, RoundTrips) {
    // The inputs cover escapes and raw line breaks inside literal strings, a reference array long
    // enough to be split across lines, nested empty containers, escaped names, and number forms
    // such as "+.5", "5.", "-0.0" and a 20-digit integer part.
    const char* texts[] = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests [ 1 0 R /XYZ 0 792 null ] >> >>",
        "[ (a\\(b\\)c\\\\) (\\000\\377\\r\\n) <00FF10> /A#20B#23 -0.5 12 true false null ]",
        "(line\\\r\nbreak \r\n CR\rLF\n tab\t \\101)",
        ("<< /Kids [ 1 0 R 2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R "
         "13 0 R 14 0 R 15 0 R 16 0 R ] /Count 16 >>"),
        "[ [ [ ] ] << >> << /A << /B [ 1 2 3 ] >> >> ]",
        "/#00#FF#20",
        "[ 1.5 -2.25 0.0001 123456789 -99999 ]",
        "[ 0.00048828125 595.303937007874 +.5 5. -0.0 12345678901234567890.123456789 ]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        TPDFObject* first = pool.ParseText(text);
        std::string written = first->ToText();
        TPDFObject* second = pool.ParseText(written);
        EXPECT_TRUE(SameValue(first, second)) << written;
        EXPECT_EQ(second->ToText(), written);
    }
}

// Random number tokens in PDF syntax: sign forms, leading zeros, up to 30 digits, a "."
// anywhere or none; integers stay within 64 bits so that every reader can hold them.
std::string RandomNumberToken(std::mt19937_64& random) {
    // The empty sign appears twice, so half the tokens are unsigned and "-" and "+" each take a
    // quarter.
    static const char* const signs[] = {"", "", "-", "+"};
    std::string token = signs[random() % 4];
    // Two thirds of the tokens are reals. Integers get at most 18 digits, which stays below the
    // 64-bit limit of about 9.22e18, while reals may have up to 30.
    const bool real = random() % 3 != 0;
    const size_t digits = 1 + random() % (real ? 30 : 18);
    // The point goes before digit "point", so 0 gives a leading ".", and "point" equal to "digits"
    // adds a trailing "." after the loop; for example, digits 3 and point 1 give a form like
    // "4.07".
    const size_t point = random() % (digits + 1);
    for (size_t i = 0; i < digits; ++i) {
        if (real && i == point) token += '.';
        token += static_cast<char>('0' + random() % 10);
    }
    if (real && point == digits) token += '.';
    return token;
}

// A finite double from random bits, or a short decimal computed in binary.
double RandomDouble(std::mt19937_64& random) {
    // Half the time the result is a multiple of 0.001 in [-1000, 1000] reached by division.
    // Otherwise 64 random bits are reinterpreted as a double and redrawn until finite, because
    // infinities and NaN are written as "0" and could not round-trip.
    if (random() % 2 == 0) return static_cast<double>(random() % 2000001) / 1000.0 - 1000.0;
    for (;;) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) return value;
    }
}

std::string RandomBytes(std::mt19937_64& random) {
    // The result holds 0 to 11 bytes, and any byte value, NUL included, can appear.
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    return bytes;
}

TPDFObject* RandomValue(TPDFStructure& pool, std::mt19937_64& random, int depth) {
    // Below depth 4 the choice includes case 7 (array) and default (dictionary). At depth 4 only
    // the seven scalar cases remain, so containers nest at most four levels deep.
    switch (random() % (depth < 4 ? 9 : 7)) {
        case 0:
            return pool.NewNumber(RandomDouble(random));
        case 1:
            // Parsing a token instead of calling NewNumber covers numbers that carry their source
            // text.
            return pool.ParseText(RandomNumberToken(random));
        case 2:
            return pool.NewString(RandomBytes(random), random() % 2 == 0);
        case 3:
            return pool.NewName(RandomBytes(random));
        case 4:
            return pool.NewReference(static_cast<int32_t>(random() % 100000),
                                     static_cast<int32_t>(random() % 3));
        case 5:
            return pool.NewBoolean(random() % 2 == 0);
        case 6:
            return pool.NewNull();
        case 7: {
            TPDFArray* array = pool.NewArray();
            for (uint64_t i = random() % 6; i > 0; --i)
                array->Add(RandomValue(pool, random, depth + 1));
            return array;
        }
        default: {
            TPDFDictionary* dictionary = pool.NewDictionary();
            // Keys are named from the countdown, for example "K3", "K2", "K1", so the keys of one
            // dictionary are distinct.
            for (uint64_t i = random() % 6; i > 0; --i) {
                std::string key = "K";
                key += std::to_string(i);
                dictionary->SetValue(key, RandomValue(pool, random, depth + 1));
            }
            return dictionary;
        }
    }
}

TEST(Serializer, WrittenValuesParseBackToTheSameValues) {
    // A fixed seed makes every run draw the same 3000 values; ASSERT stops at the first mismatch
    // and prints both texts.
    std::mt19937_64 random(20240611);
    TPDFStructure pool;
    for (int round = 0; round < 3000; ++round) {
        TPDFObject* value = RandomValue(pool, random, 0);
        const std::string written = value->ToText();
        TPDFObject* back = pool.ParseText(written);
        ASSERT_TRUE(SameValue(value, back)) << written << "\nread back as\n" << back->ToText();
    }
}

// pikepdf reads what we write from a token as the same decimal and kind as the token itself.
TEST(Serializer, PeerReadsWrittenNumbersAsTheirSource) {
    const std::string python = testing::PikepdfPython();
    // Without a Python that can import pikepdf the test is skipped rather than failed.
    if (python.empty()) GTEST_SKIP() << "pikepdf missing: written numbers NOT checked by a peer";
    std::mt19937_64 random(77);
    // The hand-picked sources cover sign forms, a leading or trailing ".", leading zeros, many
    // significant digits, and 2^53 + 1, an integer that a double cannot hold exactly.
    std::vector<std::string> sources = {
        "0.00048828125", "595.303937007874", "+.5", "-.5", "5.", "+0", "-0.0", "00012",
        "1.33333337",    "9007199254740993"};
    for (int i = 0; i < 400; ++i) sources.push_back(RandomNumberToken(random));
    // Fifty arrays and fifty dictionaries of five random tokens each check numbers written inside
    // containers.
    for (int i = 0; i < 50; ++i) {
        std::string array = "[";
        std::string dictionary = "<<";
        for (int k = 0; k < 5; ++k) {
            array += ' ';
            array += RandomNumberToken(random);
            dictionary += " /K";
            dictionary += std::to_string(k);
            dictionary += ' ';
            dictionary += RandomNumberToken(random);
        }
        sources.push_back(array + " ]");
        sources.push_back(dictionary + " >>");
    }
    std::string pairs;
    TPDFStructure pool;
    for (const std::string& source : sources) {
        TPDFObject* value = pool.ParseText(source);
        // A Null result would mean the source did not parse as a number or container.
        ASSERT_NE(value->Kind(), TPDFKind::Null) << source;
        std::string written = value->ToText();
        // Line breaks become blanks so each pair stays on one line of the file, with a tab between
        // source and written text.
        std::replace(written.begin(), written.end(), '\n', ' ');
        pairs += source + "\t" + written + "\n";
    }
    const testing::ScratchFolder scratch;
    const std::string file = (scratch.Path() / "pairs.txt").string();
    std::ofstream(file, std::ios::binary) << pairs;
    // The script wraps each side in "[ ]", parses it with pikepdf and reduces it to plain Python
    // values: each number becomes a flag for integer kind plus its exact decimal. It prints every
    // pair that differs and then the count. Reading as latin-1 maps each byte to one character.
    static const char* const kCompare = R"(
import decimal, sys, pikepdf
def plain(o):
    if isinstance(o, pikepdf.Array): return [plain(x) for x in o]
    if isinstance(o, pikepdf.Dictionary): return {k: plain(o[k]) for k in o.keys()}
    if isinstance(o, bool) or o is None: return o
    if isinstance(o, (int, decimal.Decimal)): return (type(o).__name__ == 'int', decimal.Decimal(o))
    return repr(o)
def parse(text): return plain(pikepdf.Object.parse(b'[ ' + text.encode() + b' ]'))
bad = 0
for line in open(sys.argv[1], encoding='latin-1'):
    source, written = line.rstrip('\n').split('\t')
    if parse(source) != parse(written):
        bad += 1
        print('differs:', source, '->', written)
print('compared', bad)
)";
    // Both a zero exit status and the count line "compared 0" are needed to pass.
    const testing::RunResult result = testing::Run({python, "-c", kCompare, file});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("compared 0"), std::string::npos) << result.output;
}

TEST(Serializer, EveryByteRoundTripsInStringsAndNames) {
    std::string all;
    // All 256 byte values, in order, go through a literal string, a hex string and a name, and
    // each must read back unchanged.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    TPDFStructure pool;
    for (bool hex : {false, true}) {
        TPDFObject* back = pool.ParseText(pool.NewString(all, hex)->ToText());
        ASSERT_EQ(back->Kind(), TPDFKind::String);
        EXPECT_EQ(PDFCast<TPDFString>(back)->Value(), all);
    }
    TPDFObject* name = pool.ParseText(pool.NewName(all)->ToText());
    ASSERT_EQ(name->Kind(), TPDFKind::Name);
    EXPECT_EQ(PDFCast<TPDFName>(name)->Value(), all);
}

}  // namespace
}  // namespace tallowin
