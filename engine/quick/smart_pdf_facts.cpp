#include "engine/quick/smart_pdf_facts.h"

#include <unordered_set>
#include <vector>

#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/quick/smart_pdf_reader.h"
#include "engine/security/object_crypt.h"

namespace tallowin {

TSmartPDFFacts::TSmartPDFFacts(TSmartPDFReader* reader, bool readRootsNow,
                               const std::u16string& password)
    : reader_(reader) {
    reader_->OnObjectStream = [this](int32_t number, TPDFStream* stream) {
        OnObjectStream(number, stream);
    };
    Version = reader_->HeaderVersion;
    ReadEncryption();
    FileID = FileIdOf(reader_->MainTrailer);
    crypt_ = std::make_unique<TSmartPDFCrypt>(Encryption, FileID, EncryptionState);
    crypt_->SetPassword(password);
    if (readRootsNow && (EncryptionState == kEncryptionNone ||
                         (EncryptionState == kEncryptionSupported && CheckPassword(password)))) {
        ReadRoots();
        ReadFormFields();
    }
}

TSmartPDFFacts::~TSmartPDFFacts() {
    // The reader outlives this object; its hook must not call back into freed memory.
    reader_->OnObjectStream = nullptr;
}

void TSmartPDFFacts::ReadEncryption() {
    EncryptionDictionary = reader_->TrailerDictionary("Encrypt");
    EncryptionState = ReadSmartPDFEncryption(EncryptionDictionary, Encryption);
}

bool TSmartPDFFacts::CheckPassword(const std::u16string& password) const {
    return crypt_->AuthenticateUser(password) || crypt_->AuthenticateOwner(password) ||
           (EncryptionState == kEncryptionSupported && OpensWithoutPassword(crypt_->Settings()));
}

void TSmartPDFFacts::SetPassword(const std::u16string& password) {
    Password = password;
    crypt_->SetPassword(password);
    ReadRoots();
}

void TSmartPDFFacts::ReadRoots() {
    if (reader_->MainTrailer == nullptr) return;
    CatalogReference = reader_->TrailerReference("Root");
    Catalog = reader_->TrailerDictionary("Root");
    InformationReference = reader_->TrailerReference("Info");
    InformationDictionary = reader_->TrailerDictionary("Info");
    PageTreeRoot = nullptr;
    PageTreeReference = nullptr;
    if (Catalog == nullptr) {
        if (CatalogReference != nullptr) RereadAsRebuilt();
        return;
    }
    TPDFObject* pages = Catalog->GetValue("Pages", false);
    const bool hasPages = pages != nullptr;
    if (auto* ref = PDFCast<TPDFIndRef>(pages)) {
        PageTreeReference = ref;
        // Only the root's own entries are needed unless its /Count is not believed.
        pages = reader_->GetNodeWithoutKids(ref->RefObjectNumber);
    }
    PageTreeRoot = PDFCast<TPDFDictionary>(pages);
    if (PageTreeRoot == nullptr && hasPages && RereadAsRebuilt()) return;
    if (PageTreeRoot == nullptr ||
        (PageTreeRoot->TypeName() != "Pages" && PageTreeRoot->IndexOf("Kids") < 0))
        return;
    // The root's /Count as stored, unless no file could hold that many pages (each page is an
    // object of its own): then the leaves of the tree are counted.
    const auto* count =
        PDFCast<TPDFNumeric>(reader_->Resolve(PageTreeRoot->GetValue("Count", false)));
    const double stored = count != nullptr ? count->Value() : -1;
    if (stored >= 0 && stored <= TSmartPDFReader::kMaxObjectNumber + 1 &&
        stored == count->AsInteger() && reader_->ListsNumber(count->AsInteger() - 1)) {
        PageCount = count->AsInteger();
    } else {
        PageCount = CountPageLeaves();
    }
}

bool TSmartPDFFacts::RereadAsRebuilt() {
    // A chain that reads but leads to no catalog or page tree (a later section freeing them,
    // entries into nowhere): the objects are in the file, where the full loader's rebuild
    // finds them too.
    if (reader_->ReadsAsRebuilt()) return false;
    reader_->ReadAsRebuilt();
    ReadRoots();
    return true;
}

int32_t TSmartPDFFacts::CountPageLeaves() {
    // Node numbers still to visit; each object is visited once, so cycles and shared nodes
    // end the walk and it reads at most every object of the table.
    std::vector<int32_t> pending;
    std::unordered_set<int32_t> visited;
    const auto pushKids = [&](TPDFDictionary* node) {
        const auto* kids = PDFCast<TPDFArray>(reader_->Resolve(node->GetValue("Kids", false)));
        if (kids == nullptr) return;
        for (int32_t i = kids->Count(); i-- > 0;) {
            if (const auto* ref = PDFCast<TPDFIndRef>(kids->Item(i)))
                pending.push_back(ref->RefObjectNumber);
        }
    };
    TPDFDictionary* root = PageTreeRoot;
    if (PageTreeReference != nullptr) {
        visited.insert(PageTreeReference->RefObjectNumber);
        root = PDFCast<TPDFDictionary>(reader_->GetObject(PageTreeReference->RefObjectNumber));
    }
    if (root != nullptr) pushKids(root);
    int32_t leaves = 0;
    while (!pending.empty()) {
        const int32_t number = pending.back();
        pending.pop_back();
        if (!visited.insert(number).second) continue;
        auto* node = PDFCast<TPDFDictionary>(reader_->GetObject(number));
        // A kid that leads nowhere is a blank page to the full loader.
        if (node == nullptr) {
            ++leaves;
            continue;
        }
        // A kid with a /Kids array is a node, any other dictionary a page (as the full loader
        // and the peers read kids).
        if (node->TypeName() != "Page" &&
            PDFCast<TPDFArray>(reader_->Resolve(node->GetValue("Kids", false))) != nullptr) {
            pushKids(node);
        } else {
            ++leaves;
        }
    }
    return leaves;
}

void TSmartPDFFacts::ReadFormFields() {
    if (Catalog == nullptr) return;
    FormDictionary =
        PDFCast<TPDFDictionary>(reader_->Resolve(Catalog->GetValue("AcroForm", false)));
    if (FormDictionary == nullptr) return;
    const auto* fields =
        PDFCast<TPDFArray>(reader_->Resolve(FormDictionary->GetValue("Fields", false)));
    if (fields != nullptr) FieldCount = fields->Count();
}

std::u16string TSmartPDFFacts::TextOf(TPDFObject* value, const TPDFIndRef* holder) {
    auto* string = PDFCast<TPDFString>(value);
    auto* stream = PDFCast<TPDFStream>(value);
    if (string == nullptr && stream == nullptr) return {};
    // Strings inside object streams were decrypted with their stream.
    const bool decrypt = holder != nullptr && crypt_->EncryptionState() == kEncryptionSupported &&
                         !reader_->IsCompressed(holder->RefObjectNumber);
    const std::string key =
        decrypt ? crypt_->ComputeObjectKey(holder->RefObjectNumber, holder->RefGenerationNumber)
                : std::string();
    // Decrypted for reading only: the undo record puts the stored bytes back exactly, so the
    // cached object stays as it is in the file.
    TPDFCryptUndo undo;
    if (!key.empty()) crypt_->DecryptObject(key, value, &undo);
    std::u16string text = string != nullptr ? string->AsUnicode() : DecodeStreamText(*stream);
    undo.Restore();
    return text;
}

std::u16string TSmartPDFFacts::InfoText(const std::string& key) {
    if (InformationDictionary == nullptr) return {};
    TPDFObject* value = InformationDictionary->GetValue(key, false);
    const TPDFIndRef* holder = InformationReference;
    if (auto* ref = PDFCast<TPDFIndRef>(value)) {
        holder = ref;
        value = reader_->GetObject(ref->RefObjectNumber);
    }
    return TextOf(value, holder);
}

std::string TSmartPDFFacts::SecurityFact(int32_t n) const {
    return std::to_string(crypt_->SecurityInfo(n));
}

bool TSmartPDFFacts::IsOwnerPassword() const {
    return crypt_->AuthenticateOwner(Password);
}

TPDFDictionary* TSmartPDFFacts::UsageRightsDictionary(TPDFIndRef** holder) {
    if (Catalog == nullptr) return nullptr;
    TPDFIndRef* nearest = CatalogReference;
    TPDFObject* perms = Catalog->GetValue("Perms", false);
    if (auto* ref = PDFCast<TPDFIndRef>(perms)) nearest = ref;
    auto* permsDictionary = PDFCast<TPDFDictionary>(reader_->Resolve(perms));
    if (permsDictionary == nullptr) return nullptr;
    TPDFObject* rights = permsDictionary->GetValue("UR3", false);
    if (auto* ref = PDFCast<TPDFIndRef>(rights)) nearest = ref;
    auto* rightsDictionary = PDFCast<TPDFDictionary>(reader_->Resolve(rights));
    if (holder != nullptr) *holder = nearest;
    return rightsDictionary;
}

bool TSmartPDFFacts::HasUsageRights() {
    return UsageRightsDictionary(nullptr) != nullptr;
}

std::u16string TSmartPDFFacts::UsageRightsName() {
    TPDFIndRef* holder = nullptr;
    TPDFDictionary* rights = UsageRightsDictionary(&holder);
    if (rights == nullptr) return {};
    auto* name = PDFCast<TPDFString>(rights->GetValue("Name", false));
    // Decrypted like any other string of an encrypted file; stored ciphertext would be noise.
    return name != nullptr ? TextOf(name, holder) : std::u16string();
}

void TSmartPDFFacts::OnObjectStream(int32_t streamNumber, TPDFStream* stream) {
    // crypt_ is still missing while /Encrypt itself is fetched.
    if (stream == nullptr || crypt_ == nullptr || crypt_->EncryptionState() != kEncryptionSupported)
        return;
    const std::string key = crypt_->ComputeObjectKey(streamNumber, 0);
    if (key.empty() || crypt_->IsExemptStream(stream)) return;
    stream->MutableRawData() = crypt_->DecryptBytes(key, stream->RawData());
}

}  // namespace tallowin
