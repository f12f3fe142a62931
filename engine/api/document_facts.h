// Facts of an engine instance's selected document that the operations of TPDFLibrary do not
// give: the page count from the page tree, the security and signature facts of the loaded
// document. The command-line tool shows them for files that only the full loader can read.
#pragma once

#include <cstdint>

#include "engine/api/pdf_library.h"

namespace tallowin {

struct TDocumentFacts {
    // The page tree root's /Count, or its leaves when no document could hold that many.
    int32_t pageCount = 0;
    // Security fact 0: 0 not encrypted, 1 a supported method, 2 another one.
    int32_t encryptionState = 0;
    // Security fact 10: the encryption method code (11 when not encrypted).
    int32_t encryptionMethodCode = 11;
    // Security fact 13: the RC4 key length in bits when it is between 41 and 127, else 0.
    int32_t keyLength = 0;
    // Signature fields that hold a signature.
    int32_t signatures = 0;
    // A certification's level: 1 no changes, 2 forms, 3 forms and annotations; 0 none.
    int32_t certification = 0;
    // Usage rights granted while their signature holds.
    bool usageRights = false;
    // Any of the three: a save that rewrites the file breaks what is signed.
    bool Signed() const { return signatures > 0 || certification > 0 || usageRights; }
};

// The facts of the selected document; never throws.
TDocumentFacts SelectedDocumentFacts(TPDFLibrary& library);

}  // namespace tallowin
