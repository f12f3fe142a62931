// The PDFDocEncoding table: single-byte text strings of PDF. Built at compile time, so it
// exists before any engine code runs and never changes.
#include <array>

#include "engine/objects/text_string.h"

namespace tallowin {
namespace {

constexpr std::array<char16_t, 256> BuildTable() {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char16_t>(i);
    table[0x16] = 0x0017;  // no byte maps to U+0016
    constexpr char16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                     0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i) table[0x18 + i] = accents[i];
    table[0x7F] = 0xFFFD;
    constexpr char16_t upper[32] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD};
    for (int i = 0; i < 32; ++i) table[0x80 + i] = upper[i];
    table[0xA0] = 0x20AC;
    table[0xAD] = 0xFFFD;
    return table;
}

constexpr std::array<char16_t, 256> kTable = BuildTable();

}  // namespace

char16_t PdfDocEncodingToUnicode(unsigned char byte) {
    return kTable[byte];
}

int PdfDocEncodingFromUnicode(char16_t unit) {
    // Most text is Latin-1 and hits the entry at its own low byte; the scan is for the rest.
    const unsigned low = unit & 0xFFu;
    if (kTable[low] == unit) return static_cast<int>(low);
    for (int i = 0; i < 256; ++i) {
        if (kTable[i] == unit) return i;
    }
    return -1;
}

}  // namespace tallowin
