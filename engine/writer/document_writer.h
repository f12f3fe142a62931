// Saving a document as a complete new file: a header, every indirect object as an ordinary
// object (object streams are unpacked), one classic cross-reference table and a trailer.
// An encrypted document stays encrypted under its own key.
#pragma once

#include <string>

#include "engine/writer/save_failure.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

class TPDFByteStream;
class TPDFDocument;
class TPDFIndObj;

// Writes the document to the stream; false when anything could not be written (a failed
// write, offsets beyond the table's ten digits). Throws only when memory runs out.
bool WriteDocument(TPDFDocument& document, TPDFByteStream& target);
// Writes to a temporary file beside the path and puts it in the path's place when complete
// (TPDFAtomicFile), if the source is still what was loaded (checked under the target's lock);
// false, with the reason in error, or an exception when memory runs out, leaves an existing
// file at the path as it was. Stop signals wait for the end of the save (TSignalHold).
// refuseReadOnly: a target without write permission is not replaced. watch: what the face is
// told while the save waits for another save's lock, and its answer (target_lock.h). A copy
// over the very file the document reads from is followed by reading it anew, and a failure
// of that reading fails the save.
bool SaveDocumentToFile(TPDFDocument& document, const std::u16string& path, TSaveError& error,
                        bool refuseReadOnly = false, const TLockWatch* watch = nullptr);
bool SaveDocumentToFile(TPDFDocument& document, const std::u16string& path);
// Writes one object as a complete save writes it ("N G obj" to "endobj"): copied where it is
// unchanged, else serialised, under its object key when the document is encrypted. False when
// a write failed.
bool WriteObject(TPDFDocument& document, TPDFIndObj& slot, TPDFByteStream& target);
// One 20-byte table entry: ten digits of offset, five of generation, the kind ('n' or 'f'),
// a blank and a line end. The values must fit (offsets below 10^10, generations 0-65535).
void FormatTableLine(char (&line)[20], int64_t offset, int32_t generation, char kind);

}  // namespace tallowin
