// What set and strip report for one file: the load failure, the save failure or refusal
// (with how to override it), the notes of a save that went ahead.
#pragma once

#include <string>

#include "cli/batch_runner.h"
#include "facts/file_edits.h"

namespace tallowin::cli {

TFileOutcome EditOutcome(const std::string& file, const std::string& target,
                         const facts::TEditResult& result, bool passwordGiven);

}  // namespace tallowin::cli
