/*
 * Builds the error line for a failed save from the engine's reason, adding the --force hint only
 * for read-only targets.
 */
#include "cli/save_failure.h"

#include "cli/exit_status.h"
#include "engine/api/library_codes.h"
#include "facts/save_failure.h"

namespace tallowin::cli {

std::string SaveFailureLine(const std::string& target, const TPDFLibrary& library) {
    std::string reason = facts::SaveFailureReason(library);
    if (library.SaveFailure() == SaveFailureReason::kReadOnly) reason += "; --force replaces it";
    return ErrorLine("cannot save " + target + ": " + reason);
}

}  // namespace tallowin::cli
