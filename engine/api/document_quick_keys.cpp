#include "engine/api/document_quick_keys.h"

#include "engine/api/caught_exception.h"
#include "engine/api/library_access.h"
#include "engine/api/quick_information.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

// The quick reader's answers for what no keys of the facts need are left out; each rule below
// is the quick reader's own (smart_pdf_facts.cpp), over the document's objects.
class TQuickView {
  public:
    explicit TQuickView(TPDFDocument& document) : document_(document) {}

    // An object by its number alone, as the quick reader fetches it: none for a number the
    // file's table does not list.
    TPDFObject* Object(int32_t number) const {
        TPDFIndObj* slot = document_.FindObject(number);
        return slot != nullptr && FromFile(*slot) ? slot->FetchValue() : nullptr;
    }
    // One level of reference, as the quick reader resolves.
    TPDFObject* Resolve(TPDFObject* value) const {
        if (const auto* reference = PDFCast<TPDFIndRef>(value))
            return Object(reference->RefObjectNumber);
        return value;
    }
    TPDFDictionary* TrailerDictionary(const char* key) const {
        return PDFCast<TPDFDictionary>(Resolve(document_.Trailer->GetValue(key, false)));
    }

    // False where the quick reader would count the page tree's leaves or read the file again
    // as a rebuild would: those readings are its own.
    bool PageCount(int32_t& count) const {
        count = 0;
        TPDFDictionary* catalog = TrailerDictionary("Root");
        if (catalog == nullptr) return false;
        TPDFObject* pages = catalog->GetValue("Pages", false);
        if (pages == nullptr) return true;
        auto* root = PDFCast<TPDFDictionary>(Resolve(pages));
        if (root == nullptr) return false;
        if (root->TypeName() != "Pages" && root->IndexOf("Kids") < 0) return true;
        const auto* stored = PDFCast<TPDFNumeric>(Resolve(root->GetValue("Count", false)));
        if (stored == nullptr) return false;
        const double value = stored->Value();
        if (value < 0 || value > kMaxPageCount || value != stored->AsInteger()) return false;
        count = stored->AsInteger();
        // The quick reader believes a /Count whose last page number the table lists.
        return count <= 1 || ListedInFile(count - 1);
    }

    bool ListedInFile(int32_t number) const {
        const TPDFIndObj* slot = document_.FindObject(number);
        return slot != nullptr && FromFile(*slot);
    }

    // Given by the file's table (by offset or in an object stream), not added by the loaded
    // document (a page's own content stream).
    static bool FromFile(const TPDFIndObj& slot) { return slot.Offset > 0 || slot.Compressed; }

    // The entry's text, or false for a text in a stream.
    bool InfoText(TPDFDictionary* information, const char* key, std::u16string& text) const {
        text.clear();
        if (information == nullptr) return true;
        TPDFObject* value = Resolve(information->GetValue(key, false));
        if (PDFCast<TPDFStream>(value) != nullptr) return false;
        if (const auto* string = PDFCast<TPDFString>(value))
            text = Utf8ToUnicode(QuickKeyText(string->AsUnicode()));
        return true;
    }

  private:
    // One more than the highest object number a file may have.
    static constexpr double kMaxPageCount = 8388608;
    TPDFDocument& document_;
};

bool LoadedAsItStands(const TPDFDocument& document) {
    return document.Repairs.Empty() && document.SectionCount() == 1 &&
           document.Trailer != nullptr && document.Trailer->IndexOf("Encrypt") < 0 &&
           document.EncryptionState() == kEncryptionNone;
}

}  // namespace

std::optional<TDocumentQuickKeys> SelectedDocumentQuickKeys(TPDFLibrary& library) {
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        if (!LoadedAsItStands(document)) return std::nullopt;
        const TQuickView view(document);
        TDocumentQuickKeys keys;
        if (!view.PageCount(keys.pageCount)) return std::nullopt;
        TPDFDictionary* information = view.TrailerDictionary("Info");
        const std::pair<const char*, std::u16string*> texts[] = {
            {"Title", &keys.title},
            {"Subject", &keys.subject},
            {"Author", &keys.author},
            {"Keywords", &keys.keywords},
            {"Creator", &keys.creator},
            {"Producer", &keys.producer},
            {"CreationDate", &keys.creationDate},
            {"ModDate", &keys.modDate}};
        for (const auto& [key, text] : texts) {
            if (!view.InfoText(information, key, *text)) return std::nullopt;
        }
        keys.version = Utf8ToUnicode(document.Version);
        keys.fileSize = document.FileSize;
        keys.encrypted = document.Security().SecurityInfo(0);
        keys.methodCode = document.Security().SecurityInfo(10);
        keys.keyLength = document.Security().SecurityInfo(13);
        // Reading these objects repaired one: the quick reader may read it otherwise.
        if (!document.Repairs.Empty()) return std::nullopt;
        return keys;
    } catch (...) {
        NoteCaughtException();
        return std::nullopt;
    }
}

}  // namespace tallowin
