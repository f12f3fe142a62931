#include "engine/api/document_facts.h"

#include "engine/api/library_impl.h"

namespace tallowin {

struct TPDFLibraryAccess {
    static TPDFDocument* SelectedDocument(TPDFLibrary& library) {
        return library.impl_->selectedDocument;
    }
};

TDocumentFacts SelectedDocumentFacts(TPDFLibrary& library) {
    TDocumentFacts facts;
    try {
        TPDFDocument* document = TPDFLibraryAccess::SelectedDocument(library);
        if (document == nullptr) return facts;
        facts.pageCount = document->PageCount();
        facts.encryptionState = document->Security().SecurityInfo(0);
        facts.encryptionMethodCode = document->Security().SecurityInfo(10);
    } catch (...) {
        // A page tree that cannot be read counts no pages.
    }
    return facts;
}

}  // namespace tallowin
