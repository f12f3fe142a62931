/*
 * Converts digit text read from a file into integers that fit or fail, saturates doubles into
 * integer ranges, and finds an object header's number by walking back from its keyword. Overflow
 * is reported as failure rather than wrapped, and HeaderStartBefore relies on ParseDigitsInt32 for
 * the number it returns.
 */
#include "engine/structure/byte_scan.h"

#include <cmath>
#include <limits>

namespace tallowin {

bool ParseInt64(std::string_view text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // A sign or blanks with nothing after them, such as "-", fail here.
    if (i >= text.size()) return false;
    // Eighteen nines, 999,999,999,999,999,999, stay below INT64_MAX, about 9.22e18. Leading zeros
    // count as characters, so a long zero-padded field takes the checked path.
    if (text.size() - i <= 18) {
        // Too few digits to overflow: the common case of table fields, without a check a digit.
        int64_t small = 0;
        for (; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (!IsDigit(c)) return false;
            small = small * 10 + (c - '0');
        }
        value = negative ? -small : small;
        return true;
    }
    // Accumulate as a negative number so that INT64_MIN stays representable.
    int64_t result = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsDigit(c)) return false;
        const int digit = c - '0';
        // Keeps result * 10 - digit at or above INT64_MIN. For "-9223372036854775808", result
        // -922337203685477580 and digit 8 meet the bound exactly, giving INT64_MIN.
        if (result < (kMin + digit) / 10) return false;
        result = result * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart, so "9223372036854775808" fails.
        if (result == kMin) return false;
        result = -result;
    }
    value = result;
    return true;
}

bool ParseDigitsInt32(std::string_view digits, int32_t& value) {
    if (digits.empty()) return false;
    int64_t result = 0;
    for (char ch : digits) {
        const auto c = static_cast<unsigned char>(ch);
        if (!IsDigit(c)) return false;
        result = result * 10 + (c - '0');
        // Checked after every digit, so result never exceeds 2,147,483,647 × 10 + 9 and cannot
        // overflow; "2147483648" fails on its last digit.
        if (result > std::numeric_limits<int32_t>::max()) return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

int64_t ClampToInt64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int32_t ClampToInt32(double value) {
    const int64_t v = ClampToInt64(value);
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

size_t HeaderStartBefore(std::string_view text, size_t keyword, int32_t& number) {
    size_t p = keyword;
    const auto skip = [&](bool digits) {
        const size_t end = p;
        while (p > 0 && (digits ? IsDigit(static_cast<unsigned char>(text[p - 1]))
                                : IsPdfWhiteSpace(static_cast<unsigned char>(text[p - 1]))))
            --p;
        return p < end;
    };
    // Each skip must consume at least one byte. For "\n12 0 obj" with keyword 6, p goes to 5, 4
    // and 3, then to 1 after "12", and text[0] is white space.
    if (!skip(false) || !skip(true) || !skip(false)) return std::string_view::npos;
    const size_t digitsEnd = p;
    if (!skip(true)) return std::string_view::npos;
    if (p > 0 && !IsPdfWhiteSpace(static_cast<unsigned char>(text[p - 1])))
        return std::string_view::npos;
    if (!ParseDigitsInt32(text.substr(p, digitsEnd - p), number)) return std::string_view::npos;
    return p;
}

}  // namespace tallowin
