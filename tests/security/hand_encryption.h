// Encryption written by hand for fixtures no tool here makes (files without /ID, AES data
// with damaged padding): the standard handler's /Encrypt values and per-object ciphers,
// computed with OpenSSL's primitives from a password pair and a first /ID string.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin::testing {

enum class THandMethod { RC4_40, RC4_128, AES128, AES256 };

struct THandOptions {
    int32_t permissions = -4;
    // /EncryptMetadata: false leaves metadata plain and changes the key of revisions 4 to 6.
    bool encryptMetadata = true;
};

class THandEncryption {
  public:
    // fileId is the first /ID string the keys derive from (empty for a file without /ID).
    THandEncryption(THandMethod method, const std::string& user, const std::string& owner,
                    const std::string& fileId, THandOptions options = {});

    // The /Encrypt dictionary text.
    std::string Dictionary() const;
    // Its password entries only (/O /U /P, and /OE /UE /Perms for AES-256), for a dictionary
    // with crypt filters of one's own.
    std::string PasswordEntries() const;
    // Strings and stream data of object `number` (generation 0) as stored: RC4, or AES with a
    // fixed vector and standard padding.
    std::string Encrypt(int32_t number, const std::string& plain) const;
    // AES data without padding: the plain text must be whole blocks and is stored as it is,
    // its last block read as padding by whoever decrypts it.
    std::string EncryptUnpadded(int32_t number, const std::string& plain) const;
    std::string ObjectKey(int32_t number) const;

  private:
    THandMethod method_;
    THandOptions options_;
    std::string fileKey_;
    std::string o_, u_, oe_, ue_, perms_;
};

// "<hex>" of the bytes.
std::string HexString(const std::string& bytes);

}  // namespace tallowin::testing
