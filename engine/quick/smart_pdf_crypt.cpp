#include "engine/quick/smart_pdf_crypt.h"

namespace tallowin {

int32_t ReadSmartPDFEncryption(const TPDFDictionary* encrypt, TSmartPDFEncryption& encryption) {
    return ReadEncryptionSettings(encrypt, TPDFCryptVariant::Quick, encryption);
}

TSmartPDFCrypt::TSmartPDFCrypt(const TSmartPDFEncryption& encryption, const std::string& fileId,
                               int32_t encryptionState)
    : TPDFSecurityHandler(TPDFCryptVariant::Quick) {
    // The quick reader never decrypts the /Encrypt object itself, so no number is exempted.
    Configure(encryption, fileId, encryptionState);
}

}  // namespace tallowin
