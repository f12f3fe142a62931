/*
 * Registers the three save flags; each writes straight into the request during option parsing.
 */
#include "cli/save_options.h"

namespace tallowin::cli {

void AddSaveOptions(TOptions& options, facts::TSaveRequest& request) {
    options.push_back(FlagOption("incremental", 0, request.incremental));
    options.push_back(FlagOption("break-signatures", 0, request.breakSignatures));
    options.push_back(FlagOption("force", 'f', request.force));
}

}  // namespace tallowin::cli
