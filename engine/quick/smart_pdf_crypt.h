// The quick reader's security handler: the shared standard security handler with the quick
// reader's reading rules selected (StdCF /Length as written, any non-zero /V counts as
// encrypted, the owner test only when the user test fails).
#pragma once

#include <cstdint>
#include <string>

#include "engine/security/encryption_settings.h"
#include "engine/security/security_handler.h"

namespace tallowin {

class TPDFDictionary;

// The values read from /Encrypt; the quick reader's record starts with a key length of 0.
using TSmartPDFEncryption = TPDFEncryptionSettings;

// Reads an /Encrypt dictionary (nullptr: none) the quick reader's way; returns the
// EncryptionState (0 none, 1 a non-zero /V, 2 a /V missing or 0).
int32_t ReadSmartPDFEncryption(const TPDFDictionary* encrypt, TSmartPDFEncryption& encryption);

class TSmartPDFCrypt : public TPDFSecurityHandler {
  public:
    TSmartPDFCrypt(const TSmartPDFEncryption& encryption, const std::string& fileId,
                   int32_t encryptionState);

    // Keeps the password and the file key when the user or the owner test accepts it, and
    // forgets both otherwise.
    void SetPassword(const std::u16string& password) { Authenticate(password); }
};

}  // namespace tallowin
