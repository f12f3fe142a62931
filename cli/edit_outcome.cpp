/*
 * Turns the result of editing one file into its exit status and error text, checking a load
 * failure first, then a failed save, then the notes of a save that went ahead.
 */
#include "cli/edit_outcome.h"

#include "cli/exit_status.h"

namespace tallowin::cli {

TFileOutcome EditOutcome(const std::string& file, const std::string& target,
                         const facts::TEditResult& result, bool passwordGiven) {
    TFileOutcome outcome;
    if (result.failure != facts::TFactsFailure::None) {
        outcome.status =
            DescribeFactsFailure(file, result.failure, result.reason, passwordGiven, outcome.err);
        return outcome;
    }
    if (result.saveFailed) {
        std::string reason = result.saveReason;
        // A read-only target adds the --force hint to the save reason.
        if (result.readOnly) reason += "; --force replaces it";
        outcome.err = ErrorLine("cannot save " + target + ": " + reason);
        outcome.status = kExitSave;
        return outcome;
    }
    // Warnings leave the status at 0; err is still empty at this point, so the note is assigned
    // and the later lines are appended after it.
    if (!result.note.empty()) outcome.err = ErrorLine("warning: " + file + ": " + result.note);
    if (!result.said.empty()) outcome.err += ErrorLine(file + ": " + result.said);
    if (result.xmpKept) {
        outcome.err += ErrorLine("warning: " + file +
                                 ": the XMP metadata could not be read and was left unchanged");
    }
    return outcome;
}

}  // namespace tallowin::cli
