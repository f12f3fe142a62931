// A save as every window of the program asks about it and reports it: the questions before a
// file is replaced, and the result in the words of the command line.
#pragma once

#include <cstdint>
#include <string>

#include "facts/file_edits.h"
#include "facts/save_choice.h"

namespace tallowin::app {

using namespace tallowin::facts;

struct TSaveOutcome {
    bool saved = false;
    // Why not, and the file it concerns: the source that no longer loads, or the target.
    std::u16string path;
    std::string reason;
};

TSaveOutcome OutcomeOf(const TEditResult& result, const std::u16string& source,
                       const std::u16string& target);

// "Successfully saved.", or "Save failed ." with the file and the reason on a second line.
std::string SaveResultText(const TSaveOutcome& outcome);

// Why a file's fields cannot be read, as the tools word it; empty when the user cancelled.
std::string ReadFailureReason(TFactsFailure failure, const std::string& reason);

// Before a save replaces `target`: asks whether to save over a file without write permission,
// and over a file (`source`) that is certified (any level: none allows a change of the
// document information). No raises the silent abort; the request says what the user allowed.
TSaveRequest AskBeforeSaving(const std::u16string& source, const std::u16string& target,
                             int32_t certification);

}  // namespace tallowin::app
