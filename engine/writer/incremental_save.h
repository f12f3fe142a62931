// Saving a document by appending an update to its file rather than writing it anew: the
// file's bytes stay exactly as they are (so every signature over them stays valid), and the
// cost is the update and one flush, whatever the file's size.
#pragma once

#include <string>

namespace tallowin {

class TPDFDocument;

enum class TIncrementalSave {
    Saved,
    // The file's cross-reference data was rebuilt when it was loaded: no chain to extend.
    TableRebuilt,
    // The file changed on disk since it was loaded.
    SourceChanged,
    // The target could not be opened, written or flushed; the system's errno is kept.
    WriteFailed,
};

// Appends the document's edits to the file at path when that is the file the document was
// loaded from; else writes the source's bytes followed by the update to path, replacing it
// only when complete. A failed append cuts the file back to its old length, and the
// signals that end a process wait until it is whole again. After an append in place the
// document is read anew from the longer file. errorNumber gets the system's reason of a
// failed write (0 otherwise).
TIncrementalSave SaveIncrementalToFile(TPDFDocument& document, const std::u16string& path,
                                       int& errorNumber);

}  // namespace tallowin
