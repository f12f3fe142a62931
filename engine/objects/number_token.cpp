#include "engine/objects/number_token.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/objects/serializer.h"

namespace tallowin {

namespace {

// A decimal of at most this many significant digits reads into a double and writes back
// as the same decimal (the decimal precision of a double).
constexpr size_t kExactDigits = 15;
// A plain decimal this short lies in the normal range of a double or is zero.
constexpr size_t kNormalRangeLength = 300;

// The decimal value of a plain decimal as sign, significant digits and the power of ten of
// the last one ("-125e-2" for "-1.250"), so that equal values give equal texts.
std::string Canonical(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    digits.reserve(text.size());
    int64_t exponent = 0;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.') {
            fraction = true;
            continue;
        }
        digits += text[i];
        if (fraction) --exponent;
    }
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    const size_t last = digits.find_last_not_of('0');
    exponent += static_cast<int64_t>(digits.size() - 1 - last);
    std::string out = negative ? "-" : "";
    out.append(digits, first, last - first + 1);
    out += 'e';
    out += std::to_string(exponent);
    return out;
}

}  // namespace

bool ReadNumberToken(std::string_view token, TNumberToken& out) {
    size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) ++i;
    const std::string_view magnitude = token.substr(i);
    size_t digits = 0;
    size_t significant = 0;
    bool dot = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (c != '0' || significant > 0) ++significant;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    out.integer = !dot;

    const bool plain = significant <= kExactDigits && token.size() <= kNormalRangeLength;
    double value = 0;
    if (plain && !dot) {
        int64_t whole = 0;
        for (char c : magnitude) whole = whole * 10 + (c - '0');
        value = static_cast<double>(whole);
    } else {
        const auto [end, ec] = std::from_chars(
            magnitude.data(), magnitude.data() + magnitude.size(), value, std::chars_format::fixed);
        if (ec == std::errc::result_out_of_range) {
            // Too large when a digit other than 0 comes before the "." (or there is none).
            const size_t point = magnitude.find('.');
            const bool large =
                magnitude.substr(0, point).find_first_not_of('0') != std::string_view::npos;
            value = large ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    out.value = negative ? -value : value;
    const bool integral = std::isfinite(value) && std::trunc(value) == value;
    out.keepText =
        (dot && integral) || (!plain && Canonical(token) != Canonical(FormatNumber(out.value)));
    return true;
}

}  // namespace tallowin
