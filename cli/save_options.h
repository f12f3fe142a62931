// The options of set and strip that choose how a file is saved: --incremental,
// --break-signatures and -f/--force (read-only targets, and certifications that allow no
// changes).
#pragma once

#include <string>

#include "facts/save_choice.h"

namespace tallowin::cli {

// True when arg is one of them (and notes it in request).
bool TakeSaveOption(const std::string& arg, facts::TSaveRequest& request);

}  // namespace tallowin::cli
