// The keys of a quick open that the facts of a file show, answered by the loaded document when
// it holds the very objects the quick reader would read: then the file is read once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/api/pdf_library.h"

namespace tallowin {

// Each as QuickGetInformation gives it for the key of the same name.
struct TDocumentQuickKeys {
    std::u16string title, subject, author, keywords, creator, producer, creationDate, modDate;
    std::u16string version;
    int64_t fileSize = 0;
    int32_t pageCount = 0;
    // Security facts 0 (encrypted), 10 (method code) and 13 (key length).
    int32_t encrypted = 0;
    int32_t methodCode = 0;
    int32_t keyLength = 0;
};

// The keys of the selected document, read from its objects the way the quick reader reads the
// file. None unless both readers certainly see the same objects: a document loaded as it
// stands (nothing repaired, one cross-reference section, no /Encrypt) whose catalog, page
// tree root and information dictionary lie one reference away, and whose page count the
// quick reader takes from /Count. None also for information held in streams and for anything
// that fails; the caller then opens the file with the quick reader. Never throws.
std::optional<TDocumentQuickKeys> SelectedDocumentQuickKeys(TPDFLibrary& library);

}  // namespace tallowin
