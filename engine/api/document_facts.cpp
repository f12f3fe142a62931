#include "engine/api/document_facts.h"

#include "engine/api/caught_exception.h"
#include "engine/api/library_access.h"
#include "engine/document/page_tree.h"
#include "engine/document/signature_facts.h"

namespace tallowin {

TDocumentFacts SelectedDocumentFacts(TPDFLibrary& library) {
    TDocumentFacts facts;
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        facts.pageCount = document.PageCount();
        // Each page is an object of its own: a larger /Count cannot be right.
        if (facts.pageCount > static_cast<int64_t>(document.SlotCount()) &&
            document.PageTree() != nullptr)
            facts.pageCount = document.PageTree()->CountLeaves();
        facts.encryptionState = document.Security().SecurityInfo(0);
        facts.encryptionMethodCode = document.Security().SecurityInfo(10);
        facts.keyLength = document.Security().SecurityInfo(13);
        const TSignatureFacts signatures = ReadSignatureFacts(document);
        facts.signatures = signatures.signatures;
        facts.certification = signatures.certification;
        facts.usageRights = signatures.usageRights;
    } catch (...) {
        NoteCaughtException();
        // A page tree that cannot be read counts no pages.
    }
    return facts;
}

}  // namespace tallowin
