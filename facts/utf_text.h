// UTF-8 <-> UTF-16 conversions for the faces over the facts. File names and passwords stay Unicode end
// to end so that non-ASCII paths and passwords work; the engine takes UTF-16, the file system
// and the command line speak UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace tallowin::facts {

// Invalid input becomes U+FFFD; never throws.
std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& utf16);
std::filesystem::path ToPath(const std::u16string& utf16);

// A file name given as bytes (a command-line argument, a Python path) as the engine takes it:
// UTF-8 decoded, and every byte that is not part of a valid UTF-8 sequence carried as the lone
// surrogate U+DC80 + (byte - 0x80), which the engine turns back into the same byte.
std::u16string PathArgumentToUtf16(const std::string& bytes);
// A password: UTF-8 decoded; a byte that is not valid UTF-8 (typed in a Latin-1 terminal) is
// taken as the Latin-1 character of the same value.
std::u16string PasswordToUtf16(const std::string& bytes);

}  // namespace tallowin::facts
