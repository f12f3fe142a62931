// Writing PDF values as text: number formatting and the escaping rules of strings and names.
// The ToText operations of the value classes are built on these.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

// The shortest plain decimal that reads back as the same double: never an exponent (PDF has
// none), no "." for integral values; NaN and infinities give "0".
std::string FormatNumber(double value);
// n in decimal with leading zeros up to width bytes; width zeros when n is negative.
std::string ZeroPadded(int32_t n, int32_t width);

// Appends bytes as a literal string "(...)" with the escapes the parser reverses.
void AppendLiteralString(std::string& out, const std::string& bytes);
// Appends bytes as a hex string "<...>" with upper-case digits.
void AppendHexString(std::string& out, const std::string& bytes);
// Appends "/" and the name bytes, writing delimiters, blanks and non-ASCII bytes as #xx.
void AppendName(std::string& out, const std::string& bytes);

}  // namespace tallowin
