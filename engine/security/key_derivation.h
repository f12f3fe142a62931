// The standard security handler's password tests and key derivations, as pure functions of
// the /Encrypt settings, the first /ID element and the password bytes. The handler class
// keeps the state; these functions keep none, so each reader and each test can call them.
#pragma once

#include <optional>
#include <string>

#include "engine/security/encryption_settings.h"

namespace tallowin {

// The fixed 32-byte password padding of the standard handler.
const std::string& PasswordPadding();

// File key for RC4 and AES-128 (the standard's Algorithm 2).
std::string ComputeFileKey(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                           const std::string& fileId, const std::string& passwordBytes);

// The U value a file key gives (Algorithms 4 and 5; 32 bytes).
std::string ComputeUValue(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                          const std::string& fileId, const std::string& fileKey);

// The user password bytes that O holds under an owner password (Algorithms 3 and 7).
std::string UserPasswordFromO(const TPDFEncryptionSettings& settings, TPDFEncryptionMethod method,
                              const std::string& ownerPasswordBytes);

// The AES-256 password hash: SHA-256 for revision 5, the iterated hash of revision 6.
std::string AES256Hash(TPDFEncryptionMethod method, const std::string& passwordBytes,
                       const std::string& salt, const std::string& extra);
std::string Revision6Hash(const std::string& passwordBytes, const std::string& salt,
                          const std::string& extra);

// Password tests on bytes already converted for the method. On success they give the file
// key; on failure std::nullopt.
std::optional<std::string> TestUserPassword(const TPDFEncryptionSettings& settings,
                                            TPDFEncryptionMethod method, const std::string& fileId,
                                            const std::string& passwordBytes);
std::optional<std::string> TestOwnerPassword(const TPDFEncryptionSettings& settings,
                                             TPDFEncryptionMethod method, const std::string& fileId,
                                             const std::string& passwordBytes);

// The permissions /Perms confirms under an AES-256 file key, or std::nullopt when it does
// not decrypt to the "adb" marker.
std::optional<int32_t> PermissionsFromPerms(const std::string& perms, const std::string& fileKey);

}  // namespace tallowin
