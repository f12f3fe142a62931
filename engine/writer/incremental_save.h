// Saving a document by appending an update to its file rather than writing it anew: the
// file's bytes stay exactly as they are (so every signature over them stays valid), and the
// cost is the update and one flush, whatever the file's size.
#pragma once

#include <string>

#include "engine/writer/save_failure.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

class TPDFDocument;

// Appends the document's edits to the file at path when that is the file the document was
// loaded from and the user may write it; else (another path, or the source marked read-only
// for its owner) writes the source's bytes followed by the update to a new file put in the
// path's place when complete, as a full save does, so that a read-only file keeps its mode
// at every moment. Nothing is written when nothing changed in the source's own file. While
// the target is checked and written it is locked against other saves (watch: what the face is
// told of a wait, and may cancel it) and the signals that end a process wait; a failed append
// cuts the file back to its old length. After a save over its source the document is read
// anew from the longer file, and a failure of that reading fails the save. False with the
// reason in error; when refuseReadOnly, a file without write permission is not written.
bool SaveIncrementalToFile(TPDFDocument& document, const std::u16string& path, TSaveError& error,
                           bool refuseReadOnly, const TLockWatch* watch = nullptr);

}  // namespace tallowin
