#include "engine/filters/ascii85.h"

#include <cstdint>

namespace tallowin {

namespace {

bool IsAscii85Blank(unsigned char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '\f' || c == '\0';
}

}  // namespace

std::string DecodeAscii85(const std::string& bytes, std::size_t limit) {
    std::string out;
    std::size_t pos = 0;
    // Some writers keep the PostScript "<~" opener; it is not data.
    while (pos < bytes.size() && IsAscii85Blank(static_cast<unsigned char>(bytes[pos]))) ++pos;
    if (bytes.compare(pos, 2, "<~") == 0) pos += 2;

    uint32_t group = 0;
    int digits = 0;
    auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count && out.size() < limit; ++i)
            out.push_back(static_cast<char>(value >> (24 - 8 * i)));
    };
    for (; pos < bytes.size() && out.size() < limit; ++pos) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (IsAscii85Blank(c)) continue;
        if (c == 'z') {
            group = 0;
            digits = 0;  // digits of an unfinished group are dropped
            put(0, 4);
            continue;
        }
        if (c < '!' || c > 'u') break;   // end of data ("~>" or a stray byte)
        group = group * 85 + (c - '!');  // wraps modulo 2^32 on overflowing groups
        if (++digits == 5) {
            put(group, 4);
            group = 0;
            digits = 0;
        }
    }
    if (digits >= 2 && out.size() < limit) {
        for (int i = digits; i < 5; ++i) group = group * 85 + 84;
        put(group, digits - 1);
    }
    return out;
}

}  // namespace tallowin
