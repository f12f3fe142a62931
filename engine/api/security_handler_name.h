// The security handler a file is encrypted for, read without opening the document: an
// encrypted file that no password opens may use a handler other than the standard one (the
// public-key handler encrypts for certificates), and the user should be told which.
#pragma once

#include <string>

namespace tallowin {

// The /Filter name of the trailer's /Encrypt dictionary ("Standard", "Adobe.PubSec", ...);
// empty when the file is not encrypted, names no filter, or cannot be read. Never throws.
std::string SecurityHandlerName(const std::u16string& path);

}  // namespace tallowin
