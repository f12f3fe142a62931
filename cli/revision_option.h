// --revision N of info and keys: the file read as it was at revision N (as if it ended at that
// revision's end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/option_parser.h"
#include "cli/password_options.h"

namespace tallowin::cli {

// The help line of the option.
std::string RevisionOptionHelp();

// A revision number as the user wrote it: 1 or more; nullopt for anything else.
std::optional<int32_t> ParseRevisionNumber(const std::string& text);

// --revision N, read into revision; a number that is no revision is refused.
TOption RevisionOption(std::optional<int32_t>& revision);

// Where the file is read to: -1 (the whole file) without a revision, else that revision's
// end. False with outcome filled (exit status and message) when the file cannot be read or
// has no such revision (wrong usage).
bool RevisionReadEnd(const std::string& file, const std::u16string& password, bool passwordGiven,
                     std::optional<int32_t> revision, int64_t& end, TFileOutcome& outcome);

}  // namespace tallowin::cli
