// The standard security handler: reads /Encrypt, tests passwords, keeps the file key, answers
// the security facts and decrypts or encrypts the strings and streams of indirect objects.
// The document loader and the quick reader each own one; TPDFCryptVariant selects the few
// places where their behaviour differs. No password, key or decrypted byte is ever logged.
//
// Typical use:
//   TPDFSecurityHandler handler(TPDFCryptVariant::Document);
//   handler.ReadEncryptDictionary(trailer->GetValue("Encrypt", false), FileIdOf(trailer));
//   if (handler.EncryptionState() == 1 && handler.Authenticate(password)) {
//       std::string key = handler.ComputeObjectKey(number, generation);
//       handler.DecryptObject(key, value);                    // in place, on first access
//       std::string text = handler.EncryptedText(key, value);  // what the writer writes
//   }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/security/encryption_settings.h"
#include "engine/security/object_crypt.h"

namespace tallowin {

class TPDFObject;
class TPDFDictionary;
class TPDFStream;

// The first element of a trailer's /ID when it is a string, else empty.
std::string FileIdOf(const TPDFDictionary* trailer);

class TPDFSecurityHandler {
  public:
    explicit TPDFSecurityHandler(TPDFCryptVariant variant = TPDFCryptVariant::Document);

    // Reads the trailer's /Encrypt value (nullptr when absent; a reference is resolved through
    // its pool and its object number kept so that the object is never decrypted) and the
    // first /ID element. Forgets any earlier password and key.
    void ReadEncryptDictionary(TPDFObject* encryptValue, const std::string& fileId);
    // The same from a record read elsewhere (the quick reader keeps its own copy).
    void Configure(const TPDFEncryptionSettings& settings, const std::string& fileId,
                   int32_t encryptionState, uint32_t encryptObjectNumber = 0);

    // Tests only: true when the password passes. They change nothing the handler keeps. In
    // state 0 they pass exactly for the empty password; in state 2 never.
    bool AuthenticateUser(const std::u16string& password) const;
    bool AuthenticateOwner(const std::u16string& password) const;
    // The reader's combined test; on success keeps the password and the file key, on failure
    // forgets both. A document that opens without a password (only its attachments need
    // one) passes whatever is given, without a key when the tests fail. For AES-256 a confirmed /Perms replaces P.
    bool Authenticate(const std::u16string& password);

    // Security facts 0 to 13 of the file-information list (see the .cpp for the table).
    int32_t SecurityInfo(int32_t type) const;

    // Per-object key (empty: leave the object as it is, e.g. the /Encrypt object itself or no
    // password accepted yet).
    std::string ComputeObjectKey(int32_t objectNumber, int32_t generationNumber) const;
    // In-place walks of one indirect object's value; see object_crypt.h. With an undo record
    // the replaced bytes can be restored exactly.
    void DecryptObject(const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo = nullptr) const;
    void EncryptObject(const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo = nullptr) const;
    // The value's PDF text (its ToText) with its strings and stream data encrypted under key,
    // leaving the value in memory exactly as it was: what the writer writes for an object of
    // an encrypted document.
    std::string EncryptedText(const std::string& key, TPDFObject* value) const;
    std::string DecryptBytes(const std::string& key, const std::string& bytes) const;
    std::string EncryptBytes(const std::string& key, const std::string& bytes) const;
    bool IsExemptStream(const TPDFStream* stream) const;

    TPDFCryptVariant Variant() const { return variant_; }
    int32_t EncryptionState() const { return state_; }
    const TPDFEncryptionSettings& Settings() const { return settings_; }
    TPDFEncryptionMethod EncryptionMethod() const { return method_; }
    // The method as the file-information list codes it (SecurityInfo type 10): 7 40-bit RC4,
    // 8 128-bit RC4, 12 AES-128, 13 AES-256 R5, 14 RC4 of another key length, 15 AES-256 R6,
    // 11 none; kAttachmentsOnlyCode more when only the embedded files are encrypted.
    int32_t MethodCode() const;
    static constexpr int32_t kAttachmentsOnlyCode = 100;
    const std::string& FileID() const { return fileId_; }
    uint32_t EncryptObjectNumber() const { return encryptObjectNumber_; }
    bool UserPassed() const { return userPassed_; }
    bool OwnerPassed() const { return ownerPassed_; }
    // State 1 and a password accepted: objects need decrypting.
    bool IsDecrypting() const {
        return state_ == kEncryptionSupported && (userPassed_ || ownerPassed_);
    }
    const std::u16string& Password() const { return password_; }
    const std::string& FileKey() const { return fileKey_; }

  private:
    // The method code without the attachments-only mark.
    int32_t CipherCode() const;
    // The bytes a typed password may have been hashed as.
    std::vector<std::string> PasswordCandidates(const std::u16string& password) const;
    bool TestUser(const std::u16string& password, std::string* fileKey) const;
    bool TestOwner(const std::u16string& password, std::string* fileKey) const;
    void Forget();
    TPDFObjectCipher Cipher() const;

    TPDFCryptVariant variant_;
    TPDFEncryptionSettings settings_;
    std::string fileId_;
    int32_t state_ = kEncryptionNone;
    TPDFEncryptionMethod method_ = TPDFEncryptionMethod::None;
    uint32_t encryptObjectNumber_ = 0;
    bool userPassed_ = false;
    bool ownerPassed_ = false;
    std::u16string password_;
    std::string fileKey_;
};

}  // namespace tallowin
