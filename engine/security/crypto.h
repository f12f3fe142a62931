// Cryptographic primitives of the standard security handler. Digests, AES and random bytes
// come from OpenSSL's libcrypto; RC4 is a small own implementation because OpenSSL 3 keeps it
// in its legacy provider, which is not loaded everywhere. Every operation works on byte
// strings, keeps no state between calls and never throws.
#pragma once

#include <cstddef>
#include <string>

namespace tallowin {

// 16, 32, 48 and 64 bytes.
std::string MD5Digest(const std::string& data);
std::string SHA256Digest(const std::string& data);
std::string SHA384Digest(const std::string& data);
std::string SHA512Digest(const std::string& data);

// RC4 keystream XORed onto data; the same call decrypts. Keys longer than 256 bytes use their
// first 256 bytes (the key schedule never reaches further); an empty key returns data as is.
std::string RC4Crypt(const std::string& key, const std::string& data);

// AES-CBC without padding. The key has 16, 24 or 32 bytes, the vector 16 and the data whole
// 16-byte blocks; anything else gives an empty result.
std::string AESEncryptCBCNoPadding(const std::string& key, const std::string& iv,
                                   const std::string& data);
std::string AESDecryptCBCNoPadding(const std::string& key, const std::string& iv,
                                   const std::string& data);

// PDF string encryption: a fresh random 16-byte vector, then the CBC ciphertext of data padded
// with n bytes of value n (1 <= n <= 16, so padding is always added). Empty on a bad key.
std::string AESEncryptString(const std::string& key, const std::string& data);
// The same with a given vector, for reproducible tests.
std::string AESEncryptStringWithIV(const std::string& key, const std::string& iv,
                                   const std::string& data);
// The inverse: vector in front, padding checked and removed. Data without a whole ciphertext
// block gives an empty result; a last block without valid padding (n bytes of value n,
// 1 <= n <= 16) keeps all its bytes.
std::string AESDecryptString(const std::string& key, const std::string& data);

// The first 16 bytes as an unsigned big-endian number modulo 3 (fewer bytes: those present).
int RemainderMod3(const std::string& bytes);

// count unpredictable bytes from the system's cryptographic generator.
std::string RandomBytes(size_t count);

}  // namespace tallowin
