// The facts a quick-open handle reports, worked out on an opened quick reader: encryption
// and password checks, the catalog, the document information entries as text, the page
// count, the form field count and the usage rights.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/quick/smart_pdf_crypt.h"

namespace tallowin {

class TSmartPDFReader;
class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;

class TSmartPDFFacts {
  public:
    // Reads /Encrypt and creates the security handler with the given password; with
    // readRootsNow the roots and form fields are read when the password opens the file.
    TSmartPDFFacts(TSmartPDFReader* reader, bool readRootsNow, const std::u16string& password);
    ~TSmartPDFFacts();
    TSmartPDFFacts(const TSmartPDFFacts&) = delete;
    TSmartPDFFacts& operator=(const TSmartPDFFacts&) = delete;

    // The user test first, then the owner test.
    bool CheckPassword(const std::u16string& password) const;
    // Stores the password, hands it to the security handler and reads the roots.
    void SetPassword(const std::u16string& password);
    void ReadRoots();
    void ReadFormFields();
    // The information entry as text; dates as stored.
    std::u16string InfoText(const std::string& key);
    // Decimal text of the security handler's fact n.
    std::string SecurityFact(int32_t n) const;
    bool IsOwnerPassword() const;
    bool HasUsageRights();
    std::u16string UsageRightsName();

    const TSmartPDFCrypt& Crypt() const { return *crypt_; }
    // A string's or stream's text, decrypted under the numbers of the indirect object that
    // holds it when the file is encrypted and that object is not inside an object stream.
    std::u16string TextOf(TPDFObject* value, const TPDFIndRef* holder);

    std::string Version;
    int32_t PageCount = 0;
    int32_t FieldCount = 0;
    // 0 no /Encrypt; 1 /Encrypt with a non-zero /V; 2 /Encrypt whose /V is missing or 0.
    int32_t EncryptionState = 0;
    TSmartPDFEncryption Encryption;
    std::string FileID;
    std::u16string Password;

    TPDFDictionary* Catalog = nullptr;
    TPDFIndRef* CatalogReference = nullptr;
    TPDFDictionary* InformationDictionary = nullptr;
    TPDFIndRef* InformationReference = nullptr;
    // The root's own entries; a /Kids array of references in it reads as empty.
    TPDFDictionary* PageTreeRoot = nullptr;
    TPDFIndRef* PageTreeReference = nullptr;
    TPDFDictionary* EncryptionDictionary = nullptr;
    TPDFDictionary* FormDictionary = nullptr;

  private:
    void ReadEncryption();
    // Pages found by walking the tree below PageTreeRoot, each object visited once.
    int32_t CountPageLeaves();
    // Reads the roots again with the reader reading as a rebuild would; false when it already
    // did.
    bool RereadAsRebuilt();
    // Decrypts the object stream's data before it is decoded.
    void OnObjectStream(int32_t streamNumber, TPDFStream* stream);
    // /Perms /UR3 of the catalog, or nullptr; holder names the indirect object holding it.
    TPDFDictionary* UsageRightsDictionary(TPDFIndRef** holder);

    TSmartPDFReader* reader_;
    std::unique_ptr<TSmartPDFCrypt> crypt_;
};

}  // namespace tallowin
