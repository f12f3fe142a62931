// The options of the commands that work on many files: recursion, the number of files worked
// on at once, and a list of paths from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/file_list.h"
#include "cli/password_options.h"

namespace tallowin::cli {

struct TBatchOptions {
    TFileListOptions files;
    // Files worked on at once; 0: one per processor core.
    int jobs = 0;
};

// The help lines describing the options, for a command's --help.
std::string BatchOptionsHelp();

// Looks at args[i]: -r, --recursive, -j N, -jN, --jobs N, --jobs=N, --files-from F,
// --files-from=F, -0, --null. Error sets error to a message for the user.
TOptionMatch MatchBatchOption(const std::vector<std::string>& args, size_t& i,
                              TBatchOptions& options, std::string& error);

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
