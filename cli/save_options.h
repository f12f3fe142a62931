// The options of set and strip that choose how a file is saved: --incremental,
// --break-signatures and -f/--force (read-only targets, and certifications that allow no
// changes).
#pragma once

#include "cli/option_parser.h"
#include "facts/save_choice.h"

namespace tallowin::cli {

// Adds them, noted in request.
void AddSaveOptions(TOptions& options, facts::TSaveRequest& request);

}  // namespace tallowin::cli
