// Small byte-level helpers shared by the structure readers: PDF white space, digit runs and
// bounded number conversion of text read from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallowin {

inline bool IsPdfWhiteSpace(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

inline bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Blanks and control characters, as trimmed around numbers read from text.
inline bool IsTrimmable(unsigned char c) {
    return c <= 32;
}

// Decimal integer with optional leading blanks and sign, nothing after the digits.
// False when the text is not such a number or does not fit in 64 bits.
bool ParseInt64(std::string_view text, int64_t& value);

// Like ParseInt64, but the number must fit in 32 bits and have no sign or blanks.
bool ParseDigitsInt32(std::string_view digits, int32_t& value);

// A finite double as a 64-bit integer (truncated towards zero), clamped to the int64 range;
// NaN gives 0.
int64_t ClampToInt64(double value);

// Same, clamped to the int32 range.
int32_t ClampToInt32(double value);

// Where the object header "N G obj" whose keyword starts at keyword begins (at N, which
// follows white space or the start of the text), with N; npos when the bytes before the
// keyword are not a number, a generation and white space.
size_t HeaderStartBefore(std::string_view text, size_t keyword, int32_t& number);

}  // namespace tallowin
