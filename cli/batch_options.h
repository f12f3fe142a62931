// The options of the commands that work on many files: recursion, the number of files worked
// on at once, and a list of paths from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_list.h"
#include "cli/option_parser.h"
#include "cli/password_options.h"

namespace tallowin::cli {

struct TBatchOptions {
    TFileListOptions files;
    // Files worked on at once; 0: one per processor core.
    int jobs = 0;
};

// The help lines describing the options, for a command's --help.
std::string BatchOptionsHelp();

// Adds -r/--recursive, -j/--jobs N, --files-from F and -0/--null, read into batch.
void AddBatchOptions(TOptions& options, TBatchOptions& batch);

// The number of files worked on at once for the options.
int JobCount(const TBatchOptions& options);

// The files of a command's PATH arguments and --files-from list. A usage error (nothing
// named, standard input wanted twice, a list that cannot be read) is reported and its exit
// status returned.
std::optional<int> CollectCommandFiles(const std::string& command,
                                       const std::vector<std::string>& paths,
                                       const TBatchOptions& options,
                                       const TPasswordOptions& passwordOptions, TFileList& list);

}  // namespace tallowin::cli
