/*
 * Checks the single-byte text encoding against a table built here: Latin-1 for each byte except a
 * listed set. Decoding is checked byte by byte, both directly and through DecodeTextString on a
 * one-byte string. Encoding is checked in the other direction, including bytes that share a code
 * unit. Every code unit that no byte decodes to must encode to -1.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/objects/text_string.h"

namespace tallowin {
namespace {

// The table written out independently of the engine: Latin-1 except these bytes.
std::array<char16_t, 256> ExpectedTable() {
    // Start from the identity, byte b to code unit b, and then overwrite only the listed entries.
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(i);
    const std::pair<int, char16_t> changes[] = {
        {0x16, 0x0017}, {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9},
        {0x1C, 0x02DD}, {0x1D, 0x02DB}, {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x7F, 0xFFFD},
        {0x80, 0x2022}, {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026}, {0x84, 0x2014},
        {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044}, {0x88, 0x2039}, {0x89, 0x203A},
        {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C}, {0x8E, 0x201D},
        {0x8F, 0x2018}, {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01},
        {0x94, 0xFB02}, {0x95, 0x0141}, {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178},
        {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142}, {0x9C, 0x0153}, {0x9D, 0x0161},
        {0x9E, 0x017E}, {0x9F, 0xFFFD}, {0xA0, 0x20AC}, {0xAD, 0xFFFD}};
    for (const auto& [byte, unit] : changes) t[byte] = unit;
    return t;
}

TEST(PdfDocEncoding, EveryByteDecodesToItsTableEntry) {
    const auto table = ExpectedTable();
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(PdfDocEncodingToUnicode(static_cast<unsigned char>(b)), table[b]);
        EXPECT_EQ(DecodeTextString(std::string(1, static_cast<char>(b))),
                  std::u16string(1, table[b]));
    }
}

TEST(PdfDocEncoding, EveryByteEncodesBackExceptTheDuplicates) {
    const auto table = ExpectedTable();
    // Where two bytes decode to the same unit, encoding can give back only one of them. So the
    // expected byte is the one named here, not b itself.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // 0x16 shares U+0017 with 0x17; 0x9F and 0xAD share U+FFFD with 0x7F.
        int expected = b;
        if (b == 0x16) expected = 0x17;
        if (b == 0x9F || b == 0xAD) expected = 0x7F;
        EXPECT_EQ(PdfDocEncodingFromUnicode(table[b]), expected);
    }
}

TEST(PdfDocEncoding, CodeUnitsOutsideTheTableHaveNoByte) {
    const auto table = ExpectedTable();
    // For each of the 65536 code units, scan all 256 table entries. A unit found in no entry must
    // have no byte.
    for (int unit = 0; unit < 0x10000; ++unit) {
        bool inTable = false;
        for (char16_t entry : table) inTable = inTable || entry == unit;
        if (!inTable) {
            ASSERT_EQ(PdfDocEncodingFromUnicode(static_cast<char16_t>(unit)), -1) << unit;
        }
    }
    // Both units lie in the identity range, but their own bytes are remapped and no other byte
    // decodes to them. So they have no byte at all.
    EXPECT_EQ(PdfDocEncodingFromUnicode(0x0016), -1);
    EXPECT_EQ(PdfDocEncodingFromUnicode(0x00A0), -1);  // byte 0xA0 is the euro sign
}

}  // namespace
}  // namespace tallowin
