#include "engine/security/security_handler.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/objects/object.h"
#include "engine/security/crypto.h"
#include "engine/security/key_derivation.h"
#include "engine/security/password_bytes.h"

namespace tallowin {

std::string FileIdOf(const TPDFDictionary* trailer) {
    if (trailer == nullptr) return std::string();
    const auto* ids = PDFCast<TPDFArray>(trailer->GetValue("ID", true));
    if (ids == nullptr || ids->Count() < 1) return std::string();
    const auto* first = PDFCast<TPDFString>(ids->Item(0));
    return first == nullptr ? std::string() : first->Value();
}

TPDFSecurityHandler::TPDFSecurityHandler(TPDFCryptVariant variant) : variant_(variant) {
    Configure(TPDFEncryptionSettings{}, std::string(), kEncryptionNone);
}

void TPDFSecurityHandler::ReadEncryptDictionary(TPDFObject* encryptValue,
                                                const std::string& fileId) {
    uint32_t objectNumber = 0;
    // A chain of references is followed a few steps; a loop of references reads as absent.
    for (int hops = 0; hops < 8; ++hops) {
        auto* ref = PDFCast<TPDFIndRef>(encryptValue);
        if (ref == nullptr) break;
        if (ref->RefObjectNumber > 0) objectNumber = static_cast<uint32_t>(ref->RefObjectNumber);
        encryptValue = ref->Resolve();
    }
    const auto* dict = PDFCast<TPDFDictionary>(encryptValue);
    if (dict != nullptr && dict->IsIndirect) objectNumber = dict->ObjectNumber;
    TPDFEncryptionSettings settings;
    int32_t state = ReadEncryptionSettings(dict, variant_, settings);
    // Present but not a dictionary: the document loader cannot use it (state 2); the quick
    // reader, which only looks for a dictionary, sees no encryption.
    const bool present = encryptValue != nullptr && PDFCast<TPDFNull>(encryptValue) == nullptr;
    if (dict == nullptr && present && variant_ == TPDFCryptVariant::Document)
        state = kEncryptionOther;
    Configure(settings, fileId, state, state == kEncryptionNone ? 0 : objectNumber);
}

void TPDFSecurityHandler::Configure(const TPDFEncryptionSettings& settings,
                                    const std::string& fileId, int32_t encryptionState,
                                    uint32_t encryptObjectNumber) {
    settings_ = settings;
    fileId_ = fileId;
    state_ = encryptionState;
    encryptObjectNumber_ = encryptObjectNumber;
    method_ = state_ == kEncryptionSupported ? DetermineMethod(settings_, variant_)
                                             : TPDFEncryptionMethod::None;
    Forget();
}

void TPDFSecurityHandler::Forget() {
    userPassed_ = false;
    ownerPassed_ = false;
    password_.clear();
    fileKey_.clear();
}

std::vector<std::string> TPDFSecurityHandler::PasswordCandidates(
    const std::u16string& password) const {
    if (!IsAES256Method(method_)) return {PasswordBytes1252(password)};
    // The prepared form first; the text as typed too, for writers that hash it unprepared.
    std::vector<std::string> candidates;
    if (std::optional<std::string> prepared = PreparedPasswordBytesUtf8(password))
        candidates.push_back(std::move(*prepared));
    std::string typed = PasswordBytesUtf8(password);
    if (candidates.empty() || candidates.front() != typed) candidates.push_back(std::move(typed));
    return candidates;
}

bool TPDFSecurityHandler::TestUser(const std::u16string& password, std::string* fileKey) const {
    if (state_ == kEncryptionNone) return password.empty();
    if (state_ != kEncryptionSupported) return false;
    for (const std::string& bytes : PasswordCandidates(password)) {
        if (auto key = TestUserPassword(settings_, method_, fileId_, bytes)) {
            if (fileKey != nullptr) *fileKey = std::move(*key);
            return true;
        }
    }
    return false;
}

bool TPDFSecurityHandler::TestOwner(const std::u16string& password, std::string* fileKey) const {
    if (state_ == kEncryptionNone) return password.empty();
    if (state_ != kEncryptionSupported) return false;
    for (const std::string& bytes : PasswordCandidates(password)) {
        if (auto key = TestOwnerPassword(settings_, method_, fileId_, bytes)) {
            if (fileKey != nullptr) *fileKey = std::move(*key);
            return true;
        }
    }
    return false;
}

bool TPDFSecurityHandler::AuthenticateUser(const std::u16string& password) const {
    return TestUser(password, nullptr);
}

bool TPDFSecurityHandler::AuthenticateOwner(const std::u16string& password) const {
    return TestOwner(password, nullptr);
}

bool TPDFSecurityHandler::Authenticate(const std::u16string& password) {
    Forget();
    std::string key;
    if (TestUser(password, &key)) {
        userPassed_ = true;
        fileKey_ = key;
    }
    // The quick reader asks the owner only when the user test failed; the document loader
    // always asks both. An empty AES-256 password that opens the file as user is not also
    // taken as the owner's (a file without passwords is not "opened by its owner"); where
    // the user password is set and the owner's is empty, it opens the file as owner, as
    // every other reader opens it.
    if (variant_ == TPDFCryptVariant::Document || !userPassed_) {
        if (TestOwner(password, &key) && !(variant_ == TPDFCryptVariant::Document &&
                                           IsAES256Method(method_) && password.empty() &&
                                           userPassed_)) {
            ownerPassed_ = true;
            fileKey_ = key;
        }
    }
    if (!userPassed_ && !ownerPassed_) {
        Forget();
        // Only the attachments need the password, when one is opened: the document opens
        // without it (and, with no key, its embedded files stay as stored).
        return state_ == kEncryptionSupported && OpensWithoutPassword(settings_);
    }
    password_ = password;
    if (IsAES256Method(method_)) {
        if (auto permissions = PermissionsFromPerms(settings_.Perms, fileKey_))
            settings_.P = *permissions;
    }
    return true;
}

int32_t TPDFSecurityHandler::MethodCode() const {
    const int32_t code = CipherCode();
    return code != 11 && EncryptsOnlyEmbeddedFiles(settings_) ? code + kAttachmentsOnlyCode : code;
}

int32_t TPDFSecurityHandler::CipherCode() const {
    if (settings_.Length >= 41 && settings_.Length <= 127) return 14;
    switch (method_) {
        case TPDFEncryptionMethod::RC4_40:
            return 7;
        case TPDFEncryptionMethod::RC4_128:
            return 8;
        case TPDFEncryptionMethod::AES128:
            return 12;
        case TPDFEncryptionMethod::AES256R5:
            return 13;
        case TPDFEncryptionMethod::AES256R6:
            return 15;
        case TPDFEncryptionMethod::RC4Other:
            return 14;
        default:
            return 11;
    }
}

// The answer codes of the file-information list: type 0 encrypted (1), types 1 and 2 whether
// a password is needed (2 no, 3 yes), types 3 to 9 the permissions, type 10 the method
// (MethodCode), types 11 and 12 what the stored password is (3 yes, 2 no), type 13 the key
// length; 9 for every type of an unsupported encryption, 11 for unknown types.
int32_t TPDFSecurityHandler::SecurityInfo(int32_t type) const {
    if (state_ == kEncryptionNone) {
        if (type == 0) return 0;
        if (type == 1 || type == 2) return 2;
        if (type == 3) return 4;
        if (type >= 4 && type <= 9) return 6;
        return 11;
    }
    if (state_ != kEncryptionSupported) return 9;
    const auto p = static_cast<uint32_t>(settings_.P);
    // Bits 9 to 12 mean something from revision 3 on, i.e. for every method but 40-bit RC4.
    const bool extendedBits = method_ != TPDFEncryptionMethod::RC4_40;
    auto allowed = [p](uint32_t bit) { return (p & bit) != 0 ? 6 : 5; };
    auto extended = [&](uint32_t bit) { return extendedBits && (p & bit) != 0 ? 6 : 5; };
    switch (type) {
        case 0:
            return 1;
        case 1:
            return OpensWithoutPassword(settings_) || AuthenticateUser(u"") ? 2 : 3;
        case 2:
            return AuthenticateOwner(u"") || AuthenticateOwner(password_) ? 2 : 3;
        case 3:
            if ((p & 4) == 0) return 5;
            return method_ == TPDFEncryptionMethod::RC4_40 || (p & 2048) != 0 ? 4 : 10;
        case 4:
            return allowed(8);
        case 5:
            return allowed(16);
        case 6:
            return allowed(32);
        case 7:
            return extended(256);
        case 8:
            return extended(512);
        case 9:
            return extended(1024);
        case 10:
            return MethodCode();
        case 11:
            return AuthenticateUser(password_) ? 3 : 2;
        case 12:
            return AuthenticateOwner(password_) ? 3 : 2;
        case 13:
            return settings_.Length >= 41 && settings_.Length <= 127 ? settings_.Length : 0;
        default:
            return 11;
    }
}

std::string TPDFSecurityHandler::ComputeObjectKey(int32_t objectNumber,
                                                  int32_t generationNumber) const {
    if (!IsDecrypting() || fileKey_.empty()) return std::string();
    if (encryptObjectNumber_ != 0 && objectNumber >= 0 &&
        static_cast<uint32_t>(objectNumber) == encryptObjectNumber_)
        return std::string();
    if (IsAES256Method(method_)) return fileKey_;
    std::string input = fileKey_;
    const auto number = static_cast<uint32_t>(objectNumber);
    const auto generation = static_cast<uint32_t>(generationNumber);
    for (int i = 0; i < 3; ++i) input.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    for (int i = 0; i < 2; ++i) input.push_back(static_cast<char>((generation >> (8 * i)) & 0xFF));
    if (method_ == TPDFEncryptionMethod::AES128) input += "sAlT";
    const size_t length = std::min<size_t>(fileKey_.size() + 5, 16);
    return MD5Digest(input).substr(0, length);
}

TPDFObjectCipher TPDFSecurityHandler::Cipher() const {
    return TPDFObjectCipher{method_, settings_.EncryptMetadata, settings_.EncryptStrings,
                            settings_.EncryptStreams, settings_.EncryptEmbeddedFiles};
}

void TPDFSecurityHandler::DecryptObject(const std::string& key, TPDFObject* value,
                                        TPDFCryptUndo* undo) const {
    DecryptObjectTree(Cipher(), key, value, undo);
}

void TPDFSecurityHandler::EncryptObject(const std::string& key, TPDFObject* value,
                                        TPDFCryptUndo* undo) const {
    EncryptObjectTree(Cipher(), key, value, undo);
}

std::string TPDFSecurityHandler::EncryptedText(const std::string& key, TPDFObject* value) const {
    if (value == nullptr) return std::string();
    TPDFCryptUndo undo;
    EncryptObject(key, value, &undo);
    std::string text = value->ToText();
    undo.Restore();
    return text;
}

std::string TPDFSecurityHandler::DecryptBytes(const std::string& key,
                                              const std::string& bytes) const {
    return tallowin::DecryptBytes(Cipher(), key, bytes);
}

std::string TPDFSecurityHandler::EncryptBytes(const std::string& key,
                                              const std::string& bytes) const {
    return tallowin::EncryptBytes(Cipher(), key, bytes);
}

bool TPDFSecurityHandler::IsExemptStream(const TPDFStream* stream) const {
    return stream != nullptr && tallowin::IsExemptStream(stream, Cipher());
}

}  // namespace tallowin
