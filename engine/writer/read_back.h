// A save that wrote into the very file its document reads from (an update appended, a copy
// in place) leaves the document reading bytes that moved: the document is read anew from the
// file, as if just opened. That reading is part of the save: when it fails, or finds another
// file than the one the save left (something replaced or wrote it in between), the save
// failed, whatever it wrote.
#pragma once

#include <sys/stat.h>

#include <string>

#include "engine/writer/save_failure.h"

namespace tallowin {

class TPDFDocument;

// written: the file as the save left it (fstat after its last write and flush).
bool ReadBackSaved(TPDFDocument& document, const std::u16string& path, const struct stat& written,
                   TSaveError& error);

}  // namespace tallowin
