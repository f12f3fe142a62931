// Conversions between the bytes of the command line and the engine's UTF-16 text.
#pragma once

#include <string>

#include "facts/utf_text.h"

namespace tallowin::cli {

// File names and passwords are taken as every face takes them.
using facts::PasswordToUtf16;
using facts::PathArgumentToUtf16;

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// Keeps a text on one output line: line breaks, tabs, other control characters and the
// backslash that introduces these escapes are written as \n, \r, \t, \xHH and \\.
std::string EscapeForLine(const std::string& text);

}  // namespace tallowin::cli
