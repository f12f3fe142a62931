// Password text (UTF-16, as typed) to the bytes the key derivations hash.
#pragma once

#include <optional>
#include <string>

namespace tallowin {

// AES-256: UTF-8 without normalisation, at most 127 bytes. A leading byte-order mark is
// dropped; a text starting with the length markers U+E7xx U+F8xx keeps only the characters
// they count; unpaired surrogates and non-characters become U+FFFD.
std::string PasswordBytesUtf8(const std::u16string& password);
// The same after SASLprep, as AES-256 writers prepare a password before hashing it; nullopt
// when the text holds what SASLprep prohibits.
std::optional<std::string> PreparedPasswordBytesUtf8(const std::u16string& password);

// Every other method: one Windows-1252 byte per character ("?" when it has none), at most 32.
std::string PasswordBytes1252(const std::u16string& password);

}  // namespace tallowin
