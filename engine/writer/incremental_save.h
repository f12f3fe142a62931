// Saving a document by appending an update to its file rather than writing it anew: the
// file's bytes stay exactly as they are (so every signature over them stays valid), and the
// cost is the update and one flush, whatever the file's size.
#pragma once

#include <string>

#include "engine/writer/save_failure.h"

namespace tallowin {

class TPDFDocument;

// Appends the document's edits to the file at path when that is the file the document was
// loaded from; else writes the source's bytes followed by the update to path, replacing it
// only when complete. Nothing is appended when nothing changed. While the update is written
// the target is locked against other saves and the signals that end a process wait; a failed
// append cuts the file back to its old length. After an append in place the document is read
// anew from the longer file. False with the reason in error; when refuseReadOnly, a file
// without write permission is not written.
bool SaveIncrementalToFile(TPDFDocument& document, const std::u16string& path, TSaveError& error,
                           bool refuseReadOnly);

}  // namespace tallowin
