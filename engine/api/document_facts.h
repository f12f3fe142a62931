// Facts of an engine instance's selected document that the operations of TPDFLibrary do not
// give: the page count from the page tree and the security facts of the loaded document. The
// command-line tool shows them for files that only the full loader can read.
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
};

// The facts of the selected document; never throws.
TDocumentFacts SelectedDocumentFacts(TPDFLibrary& library);

}  // namespace tallowin
