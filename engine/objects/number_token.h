// Number tokens of PDF syntax: which tokens are numbers, the value of one, and whether the
// value alone writes the token's decimal back.
#pragma once

#include <string_view>

namespace tallowin {

struct TNumberToken {
    double value = 0;
    // Written without ".".
    bool integer = false;
    // The token must be kept to write the number back: a double cannot hold its decimal
    // (too many digits, or beyond a double's range), or it is a real with an integral value.
    bool keepText = false;
};

// Reads an optional sign followed by digits with at most one "." and at least one digit
// (the number syntax of PDF, which has no exponent); false for any other token. The value is
// the nearest double.
bool ReadNumberToken(std::string_view token, TNumberToken& out);

}  // namespace tallowin
