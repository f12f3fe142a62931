// Taking updates back: a file cut back to the end of one of its revisions. The bytes kept are
// the file's own, so nothing is written but the new length (or, to another file, a copy of
// those bytes).
#pragma once

#include <cstdint>
#include <string>

#include "engine/writer/save_failure.h"

namespace tallowin {

class TPDFFileSource;

// Cuts the file at path to its first end bytes and flushes it, under the lock of a save and
// with the signals a save holds: interrupted at any point, the file has its old length or the
// new one. source is the file as it was read; a file changed since (or another file now at
// path) is left alone. False with the reason in error.
bool TruncateToRevision(const TPDFFileSource& source, const std::u16string& path, int64_t end,
                        TSaveError& error, bool refuseReadOnly);

// Writes the first end bytes of source to the file at path as a save writes a new file
// (a temporary file renamed over the target when complete).
bool WriteRevisionCopy(TPDFFileSource& source, const std::u16string& path, int64_t end,
                       TSaveError& error, bool refuseReadOnly);

}  // namespace tallowin
