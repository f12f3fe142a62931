// Why a file the engine refused cannot be shown: the engine says only "missing, unreadable or
// not loadable"; the file system tells which.
#pragma once

#include <string>

#include "facts/file_facts.h"

namespace tallowin::facts {

// NotFound, Folder, CannotRead (reason: the system's text) or, for a file that opens for
// reading, NotPdf. Paths are the engine's UTF-16 (lone surrogates carry undecodable bytes).
TFactsFailure ClassifyUnreadable(const std::u16string& path, std::string& reason);

// The reason a file of that failure is not shown, as the tools word it: "file not found",
// "cannot be read: <systemReason>", "is a folder, not a file", "not a PDF file or damaged
// beyond repair". Empty for the failures that are about passwords.
std::string UnreadableReason(TFactsFailure failure, const std::string& systemReason);

// True when the file opens for reading and is not a folder: a refusal of the engine then came
// from inside the file.
bool OpensForReading(const std::u16string& path);

}  // namespace tallowin::facts
