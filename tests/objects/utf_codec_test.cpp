/*
 * Checks the UTF-8 and UTF-16 helpers three ways: DecodeUtf8 against sequences at the edges of
 * each lead byte's range, a round trip through the Append and decode functions at every unit-width
 * boundary, and NextUtf16CodePoint on surrogates that have no partner. A decoded length of zero is
 * how DecodeUtf8 reports a refused sequence, so every case carries its expected length next to its
 * code point.
 */
#include "engine/objects/utf_codec.h"

#include <gtest/gtest.h>

namespace tallowin {
namespace {

// DecodeUtf8 decides what paths, passwords and JSON output treat as undecodable, so the
// edges of each lead byte's range matter more than the middle.
TEST(UtfCodec, DecodeUtf8AcceptsOnlyWellFormedSequences) {
    struct Case {
        const char* bytes;
        size_t length;
        char32_t codePoint;
    };
    // C1 BF would decode to 0x7F, which fits in one byte, so it is overlong. E0 9F BF and F0 8F BF
    // BF are likewise one below the smallest value that needs three and four bytes. ED A0 80 is
    // the first surrogate, and F4 90 80 80 is one past U+10FFFF.
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\xC2\x80", 2, 0x80},
        {"\xC1\xBF", 0, 0},  // overlong
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE0\x9F\xBF", 0, 0},  // overlong
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xED\xA0\x80", 0, 0},  // surrogate
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xE2\x82", 0, 0},          // truncated
        {"\x80", 0, 0},
    };
    for (const Case& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(DecodeUtf8(c.bytes, 0, cp), c.length) << c.bytes;
        // A refused sequence has no code point to compare, so only the accepted ones are checked.
        if (c.length != 0) {
            EXPECT_EQ(cp, c.codePoint) << c.bytes;
        }
    }
}

TEST(UtfCodec, EncodesAndReadsBackAcrossUnitWidths) {
    // The first and last code point of each UTF-8 width from one to four bytes, plus the last
    // one-unit and the first two-unit UTF-16 values. Decoding must consume exactly the bytes that
    // were appended.
    for (char32_t c : {U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string utf8;
        AppendUtf8(utf8, c);
        char32_t decoded = 0;
        EXPECT_EQ(DecodeUtf8(utf8, 0, decoded), utf8.size());
        EXPECT_EQ(decoded, c);

        std::u16string utf16;
        AppendUtf16(utf16, c);
        size_t i = 0;
        EXPECT_EQ(NextUtf16CodePoint(utf16, i), c);
        // Ending at the string's size shows that a surrogate pair is consumed as one code point.
        EXPECT_EQ(i, utf16.size());
    }
}

TEST(UtfCodec, UnpairedSurrogatesComeBackAsThemselves) {
    // A low surrogate standing first, a high one followed by a plain letter, and a high one at the
    // very end: none of them pairs, so each comes back alone and moves i by exactly one unit.
    const std::u16string units = {0xDC00, 0xD800, u'a', 0xD800};
    size_t i = 0;
    EXPECT_EQ(NextUtf16CodePoint(units, i), char32_t{0xDC00});
    EXPECT_EQ(NextUtf16CodePoint(units, i), char32_t{0xD800});
    EXPECT_EQ(NextUtf16CodePoint(units, i), U'a');
    EXPECT_EQ(NextUtf16CodePoint(units, i), char32_t{0xD800});
    EXPECT_EQ(i, units.size());
}

}  // namespace
}  // namespace tallowin
