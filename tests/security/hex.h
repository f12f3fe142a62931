// Hex helpers for the security tests' known-answer vectors.
#pragma once

#include <string>

namespace tallowin::testing {

// Reads pairs of hex digits of either case into bytes and skips any other character, so "0a ff"
// gives 0A FF; a trailing lone digit is dropped.
inline std::string FromHex(const std::string& hex) {
    std::string out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;  // blanks between bytes
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// Writes two lowercase digits per byte, high nibble first, so 0x0A becomes "0a".
inline std::string ToHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace tallowin::testing
