#include "engine/filters/ascii_hex.h"

namespace tallowin {

namespace {

// Value of a kept character: 0-15 for a hex digit, -1 for a letter beyond F, -2 for a byte
// that is dropped.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'G' && c <= 'Z') return -1;
    return -2;
}

}  // namespace

std::string DecodeAsciiHex(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() / 2 + 1);
    int high = -3;  // no pending digit
    for (const char ch : bytes) {
        if (ch == '>') break;  // end-of-data marker: what follows is not stream data
        const int value = HexValue(static_cast<unsigned char>(ch));
        if (value == -2) continue;
        if (high == -3) {
            high = value;
            continue;
        }
        out.push_back(high < 0 || value < 0 ? '\0' : static_cast<char>(high * 16 + value));
        high = -3;
    }
    if (high != -3) out.push_back(high < 0 ? '\0' : static_cast<char>(high * 16));
    return out;
}

}  // namespace tallowin
