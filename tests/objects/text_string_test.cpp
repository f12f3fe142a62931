/*
 * Checks the text codecs: DecodeTextString and EncodeTextString between PDF text-string bytes and
 * UTF-16, Utf8ToUnicode and UnicodeToUtf8, UnwrapMarkedText and AsciiToUnicode. Three
 * parameterized suites keep one named row per case. Each PrintTo prints just the row name, and the
 * lambda on each instantiation reuses that name as the test name. A round-trip test ties encoding
 * and decoding together for valid text.
 */
#include <gtest/gtest.h>

#include "engine/objects/text_string.h"

namespace tallowin {
namespace {

struct TDecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

// Printing only the name keeps failure messages short instead of dumping the bytes.
void PrintTo(const TDecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTextStringTest : public testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeTextStringTest, Decodes) {
    EXPECT_EQ(DecodeTextString(GetParam().bytes), GetParam().text);
}

// FE FF selects big-endian UTF-16, FF FE little-endian and EF BB BF UTF-8; other bytes go through
// the single-byte table. Only the first mark is consumed. Big-endian input turns unpaired
// surrogates and noncharacters into U+FFFD, and an odd last byte becomes a high byte (42 gives
// U+4200). Little-endian input drops an odd byte and leaves surrogates unchecked. A lone FE or a
// partial UTF-8 mark is read as single bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextStringTest,
    testing::Values(
        TDecodeCase{"Empty", "", u""}, TDecodeCase{"DocEncoding", "A\x92\xA0", u"A\u2122\u20AC"},
        TDecodeCase{"MarkerOnly", "\xFE\xFF", u""},
        TDecodeCase{"SurrogatePair", std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8),
                    u"A\U0001F600"},
        TDecodeCase{"LoneHighAtEnd", "\xFE\xFF\xD8\x3D", u"\uFFFD"},
        TDecodeCase{"LoneHighBeforeLetter", std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), u"\uFFFDA"},
        TDecodeCase{"LoneLow", std::string("\xFE\xFF\xDE\x00\x00\x41", 6), u"\uFFFDA"},
        TDecodeCase{"ReversedPair", std::string("\xFE\xFF\xDE\x00\xD8\x3D", 6), u"\uFFFD\uFFFD"},
        TDecodeCase{"OddLastByteIsHighByte", std::string("\xFE\xFF\x00\x41\x42", 5), u"A\u4200"},
        TDecodeCase{"NonCharacter", "\xFE\xFF\xFF\xFE", u"\uFFFD"},
        TDecodeCase{"SecondMarkerStays", std::string("\xFE\xFF\xFE\xFF\x00\x41", 6), u"\uFEFFA"},
        TDecodeCase{"LittleEndian", std::string("\xFF\xFE\x41\x00", 4), u"A"},
        TDecodeCase{"LittleEndianOddByteDropped", std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},
        TDecodeCase{"LittleEndianUnchecked", std::string("\xFF\xFE\x00\xD8", 4), u"\xD800"},
        TDecodeCase{"SingleFEIsThorn", "\xFE", u"\u00FE"},
        // UTF-8 after its mark (PDF 2.0); pikepdf reads these bytes the same way.
        TDecodeCase{"Utf8",
                    "\xEF\xBB\xBF"
                    "Caf\xC3\xA9 \xE2\x82\xAC",
                    u"Caf\u00E9 \u20AC"},
        TDecodeCase{"Utf8MarkOnly", "\xEF\xBB\xBF", u""},
        TDecodeCase{"Utf8SecondMarkStays",
                    "\xEF\xBB\xBF\xEF\xBB\xBF"
                    "A",
                    u"\uFEFFA"},
        TDecodeCase{"Utf8IllFormed", "\xEF\xBB\xBF\xC3\x41\xF0\x9F\x98\x80", u"\uFFFD\U0001F600"},
        TDecodeCase{"IncompleteMarkIsDocEncoding",
                    "\xEF\xBB"
                    "A",
                    u"\u00EF\u00BBA"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TEncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const TEncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeTextStringTest : public testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeTextStringTest, Encodes) {
    EXPECT_EQ(EncodeTextString(GetParam().text), GetParam().bytes);
}

// Text that fits the single-byte table is written in it (U+2122 gives 92, U+FFFD gives 7F).
// Otherwise the output is FE FF plus big-endian UTF-16, with lone surrogates and noncharacters as
// FFFD. U+00A0 and U+0016 have no single byte. Single-byte output that would start like a mark
// switches to UTF-16, while a partial mark such as EF BB stays single. Marked text is unwrapped
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTextStringTest,
    testing::Values(
        TEncodeCase{"Empty", u"", ""}, TEncodeCase{"Ascii", u"Title", "Title"},
        TEncodeCase{"TradeMark", u"\u2122", "\x92"}, TEncodeCase{"EAcute", u"\u00E9", "\xE9"},
        TEncodeCase{"Replacement", u"\uFFFD", "\x7F"},
        TEncodeCase{"Omega", u"\u03A9", "\xFE\xFF\x03\xA9"},
        TEncodeCase{"NoBreakSpaceForcesUtf16", u"a\u00A0",
                    std::string("\xFE\xFF\x00\x61\x00\xA0", 6)},
        TEncodeCase{"PairStays", u"\U0001F600", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
        TEncodeCase{"LoneSurrogate", u"\xD800\u03A9", "\xFE\xFF\xFF\xFD\x03\xA9"},
        TEncodeCase{"NonCharacter", u"\uFFFE", "\xFE\xFF\xFF\xFD"},
        TEncodeCase{"LeadingBomStays", u"\uFEFF", "\xFE\xFF\xFE\xFF"},
        TEncodeCase{"U0016HasNoByte", u"\u0016", std::string("\xFE\xFF\x00\x16", 4)},
        // Single bytes FE FF / FF FE would read back as UTF-16.
        TEncodeCase{"ThornYDiaeresis", u"\u00FE\u00FFx",
                    std::string("\xFE\xFF\x00\xFE\x00\xFF\x00x", 8)},
        TEncodeCase{"YDiaeresisThorn", u"\u00FF\u00FE", std::string("\xFE\xFF\x00\xFF\x00\xFE", 6)},
        TEncodeCase{"MarkedText", u"\uE703\uF800abcdef", "abc"},
        // Single bytes EF BB BF would read back as UTF-8.
        TEncodeCase{"LooksLikeUtf8Mark", u"\u00EF\u00BB\u00BFx",
                    std::string("\xFE\xFF\x00\xEF\x00\xBB\x00\xBF\x00x", 10)},
        TEncodeCase{"PartOfUtf8MarkStaysSingle", u"\u00EF\u00BBx", "\xEF\xBBx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextString, RoundTripsValidText) {
    const std::u16string texts[] = {u"Plain",          u"\u00FE\u00FF",
                                    u"\u00FF\u00FEab", u"\u00EF\u00BB\u00BF",
                                    u"\uFEFFlead",     u"\u2122\u20AC\u0017",
                                    u"\u65E5\u672C",   u"\U0001F600x",
                                    u"\uFFFD",         u""};
    // Each text must decode back unchanged after encoding, whichever of the two forms the encoder
    // chose.
    for (const auto& text : texts) {
        EXPECT_EQ(DecodeTextString(EncodeTextString(text)), text);
        // UTF-8 output never starts with a byte-order mark, so such text loses it there.
        if (text.empty() || text[0] != 0xFEFF) {
            EXPECT_EQ(Utf8ToUnicode(UnicodeToUtf8(text)), text);
        }
    }
}

struct TUtf8Case {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const TUtf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToUnicodeTest : public testing::TestWithParam<TUtf8Case> {};

// A leading UTF-8 mark is dropped and later ones are kept. Noncharacters become U+FFFD. How many
// U+FFFD an ill-formed sequence gives, and whether the byte after it survives, depends on the lead
// byte and where the check fails: C3 41 gives one U+FFFD and loses the 41, while E0 80 41 keeps
// the "A".
TEST_P(Utf8ToUnicodeTest, Decodes) {
    EXPECT_EQ(Utf8ToUnicode(GetParam().bytes), GetParam().text);
}

// One row per failure of each lead-byte class: how many bytes the bad sequence swallows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUnicodeTest,
    testing::Values(TUtf8Case{"Ascii", "Ab", u"Ab"}, TUtf8Case{"Euro", "\xE2\x82\xAC", u"\u20AC"},
                    TUtf8Case{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    TUtf8Case{"LeadingBomDropped", "\xEF\xBB\xBF\x41", u"A"},
                    TUtf8Case{"LaterBomKept", "A\xEF\xBB\xBF", u"A\uFEFF"},
                    TUtf8Case{"Continuation", "\x80\x41", u"\uFFFDA"},
                    TUtf8Case{"OverlongLead", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    TUtf8Case{"TwoByteAtEnd", "A\xC2", u"A\uFFFD"},
                    TUtf8Case{"TwoByteWrongSecond", "\xC3\x41", u"\uFFFD"},
                    TUtf8Case{"ThreeByteOneLeft", "\xE2\x82", u"\uFFFD\uFFFD"},
                    TUtf8Case{"ThreeByteOverlong", "\xE0\x80\x41", u"\uFFFDA"},
                    TUtf8Case{"ThreeByteSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
                    TUtf8Case{"ThreeByteWrongThird", "\xE2\x82\x41", u"\uFFFD"},
                    TUtf8Case{"FourByteNoneLeft", "\xF0", u"\uFFFD"},
                    TUtf8Case{"FourByteOneLeft", "\xF0\x9F", u"\uFFFD\uFFFD"},
                    TUtf8Case{"FourByteTwoLeft", "\xF0\x9F\x98", u"\uFFFD\uFFFD"},
                    TUtf8Case{"FourByteOverlong", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
                    TUtf8Case{"FourByteTooHigh", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
                    TUtf8Case{"FourByteWrongThird", "\xF0\x9F\x41\x80", u"\uFFFD\uFFFD"},
                    TUtf8Case{"FourByteWrongFourth", "\xF0\x9F\x98\x41", u"\uFFFD"},
                    TUtf8Case{"LeadAboveF4", "\xF5\x80", u"\uFFFD\uFFFD"},
                    TUtf8Case{"ByteFF", "\xFF", u"\uFFFD"},
                    TUtf8Case{"NonCharacterFDD0", "\xEF\xB7\x90", u"\uFFFD"},
                    TUtf8Case{"NonCharacterFFFE", "\xEF\xBF\xBE", u"\uFFFD"},
                    TUtf8Case{"NonCharacter1FFFF", "\xF0\x9F\xBF\xBF", u"\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextString, UnicodeToUtf8) {
    EXPECT_EQ(UnicodeToUtf8(u"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Lone surrogates are each written as EF BF BD.
    EXPECT_EQ(UnicodeToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // Only a leading U+FEFF is dropped; a later one is written as EF BB BF.
    EXPECT_EQ(UnicodeToUtf8(u"\uFEFFa\uFEFF"), "a\xEF\xBB\xBF");
    // The marked prefix is unwrapped before encoding, so only the first two letters remain.
    EXPECT_EQ(UnicodeToUtf8(u"\uE702\uF800abc"), "ab");
    EXPECT_EQ(UnicodeToUtf8(u""), "");
}

// The prefix is taken only when the first unit lies in E700..E7FF and the second in F800..F8FF.
// The rows fit a kept length of (second − 0xF800) × 256 + (first − 0xE700), so E703 F800 keeps 3
// letters and E700 F800 keeps none.
TEST(TextString, UnwrapMarkedText) {
    EXPECT_EQ(UnwrapMarkedText(u"\uE703\uF800abcdef"), u"abc");
    EXPECT_EQ(UnwrapMarkedText(u"\uE709\uF800abc"), u"abc");  // limit beyond the text
    EXPECT_EQ(UnwrapMarkedText(u"\uE700\uF800abc"), u"");
    EXPECT_EQ(UnwrapMarkedText(u"\uE700\uF8FFabc"), u"abc");  // n = 0xFF00
    EXPECT_EQ(UnwrapMarkedText(u"\uE6FF\uF800abc"), u"\uE6FF\uF800abc");
    EXPECT_EQ(UnwrapMarkedText(u"\uE703\uF900abc"), u"\uE703\uF900abc");
    EXPECT_EQ(UnwrapMarkedText(u"\uE703"), u"\uE703");
}

// NUL and bytes up to "~" map to themselves, while 0x7F and every byte above it become U+FFFD.
TEST(TextString, AsciiToUnicode) {
    EXPECT_EQ(AsciiToUnicode(std::string("A~\x7F\x80\xFF\0", 6)),
              std::u16string(u"A~\uFFFD\uFFFD\uFFFD\0", 6));
}

}  // namespace
}  // namespace tallowin
