// ASCIIHex decoding of stream data.
#pragma once

#include <string>

namespace tallowin {

// Decodes pairs of hexadecimal digits up to the ">" end marker. Letters and digits are kept
// (a pair with a letter beyond F gives 0), everything else is dropped; an odd last digit is
// completed with 0. Never fails; the output is at most half the input.
std::string DecodeAsciiHex(const std::string& bytes);

}  // namespace tallowin
