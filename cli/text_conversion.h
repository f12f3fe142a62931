// Conversions between the bytes of the command line and the engine's UTF-16 text.
#pragma once

#include <string>

namespace tallowin::cli {

// A file name as the engine expects it: UTF-8 decoded, and every byte that is not part of a
// valid UTF-8 sequence carried as the lone surrogate U+DC80 + (byte - 0x80), which the engine
// turns back into the same byte when it opens the file.
std::u16string PathArgumentToUtf16(const std::string& bytes);
// A password: UTF-8 decoded; a byte that is not valid UTF-8 (typed in a Latin-1 terminal) is
// taken as the Latin-1 character of the same value.
std::u16string PasswordToUtf16(const std::string& bytes);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

// Keeps a text on one output line: line breaks, tabs, other control characters and the
// backslash that introduces these escapes are written as \n, \r, \t, \xHH and \\.
std::string EscapeForLine(const std::string& text);

}  // namespace tallowin::cli
