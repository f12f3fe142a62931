// Works on the files of a command, several at once, and writes what each gave in the order of
// the files: its output, its error lines, then a summary when there were many.
#pragma once

#include <functional>
#include <string>

#include "cli/file_list.h"

namespace tallowin::cli {

// What one file gave: its exit status, its standard output and its standard error text.
struct TFileOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Works on the file of item index; called on several threads at once, so it shares no engine
// instance.
using TFileTask = std::function<TFileOutcome(size_t index, const std::string& file)>;

struct TBatchRun {
    int jobs = 1;
    // Written between the outputs of two files that printed something.
    std::string separator;
};

// Runs task for every item with run.jobs threads; returns the highest exit status. Items that
// failed to be listed count as failed with exit status 2.
int RunBatch(const TFileList& list, const TBatchRun& run, const TFileTask& task);

}  // namespace tallowin::cli
