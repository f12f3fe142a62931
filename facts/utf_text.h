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

}  // namespace tallowin::facts
