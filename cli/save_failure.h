// The message of a save that failed, in the engine's words for the reason.
#pragma once

#include <string>

#include "engine/api/pdf_library.h"

namespace tallowin::cli {

// "cannot save OUT: the file is read-only (no write permission)" and a line end; a read-only
// target also says how to replace it anyway.
std::string SaveFailureLine(const std::string& target, const TPDFLibrary& library);

}  // namespace tallowin::cli
