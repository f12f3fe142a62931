/*
 * Applies the options of the commands that work on many files. AddBatchOptions registers handlers
 * that write straight into a TBatchOptions; their lambdas capture it by reference, so it must
 * outlive option parsing. After parsing, JobCount turns the jobs value into a count of files
 * worked on at once. CollectCommandFiles checks that the arguments name something and do not want
 * standard input twice, then fills the file list.
 */
#include "cli/batch_options.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "cli/exit_status.h"

namespace tallowin::cli {

namespace {

// The most files worked on at once: each holds an engine instance and one open file.
constexpr int kMaxJobs = 256;

// The whole text must be a decimal number from 1 to kMaxJobs, or jobs is left unchanged.
// from_chars rejects a leading '+' or space and reports overflow through ec. The end check rejects
// trailing text: "4x" fails, "0" and "257" fail on the range, and "256" is accepted.
bool ParseJobs(const std::string& text, int& jobs) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs)
        return false;
    jobs = value;
    return true;
}

}  // namespace

std::string BatchOptionsHelp() {
    return "Many files (a folder means the files in it whose names end in .pdf, in any case,\n"
           "sorted by name; symbolic links to folders inside it are not followed):\n"
           "  -r, --recursive       also take the PDF files of subfolders\n"
           "  -j, --jobs N          work on N files at once (default: one per processor\n"
           "                        core); the output comes in the order of the files\n"
           "  --files-from F        also take the paths named in file F, one per line\n"
           "                        (F = -: standard input)\n"
           "  -0, --null            the paths in F are separated by NUL bytes (find -print0)\n"
           "With more than one file, a file that fails is named on standard error with the\n"
           "reason and the others go on; a summary line (\"12 files, 11 done, 1 failed\") ends\n"
           "the run on standard error, and the exit status is the highest of the files'. While\n"
           "it runs, a progress line is shown when standard error is a terminal.\n";
}

// The two flags are set through FlagOption. The jobs and files-from entries receive the text that
// follows the option as value.
void AddBatchOptions(TOptions& options, TBatchOptions& batch) {
    options.push_back(FlagOption("recursive", 'r', batch.files.recursive));
    options.push_back(FlagOption("null", '0', batch.files.nulSeparated));
    options.push_back({"jobs", 'j', true,
                       [&batch](const std::string&, const std::string& value, std::string& error) {
                           // On a bad value batch.jobs keeps what it had, and the error text is
                           // left for the parser to report.
                           if (!ParseJobs(value, batch.jobs))
                               error = "--jobs needs a whole number from 1 to " +
                                       std::to_string(kMaxJobs);
                       }});
    // This option has no short letter. haveFilesFrom is kept apart from the path, so an empty
    // value still counts as given.
    options.push_back({"files-from", 0, true,
                       [&batch](const std::string&, const std::string& value, std::string&) {
                           batch.files.filesFrom = value;
                           batch.files.haveFilesFrom = true;
                       }});
}

// An explicit --jobs wins. Otherwise the core count is capped at kMaxJobs, so 512 cores give 256.
// hardware_concurrency returns 0 when the count is unknown, and that gives 1.
int JobCount(const TBatchOptions& options) {
    if (options.jobs > 0) return options.jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxJobs));
}

// Returns nullopt when the command should go on, or else the exit status from UsageError. The
// checks run in order: nothing named, then the standard input conflict, then the collection
// itself.
std::optional<int> CollectCommandFiles(const std::string& command,
                                       const std::vector<std::string>& paths,
                                       const TBatchOptions& options,
                                       const TPasswordOptions& passwordOptions, TFileList& list) {
    if (paths.empty() && !options.files.haveFilesFrom) return UsageError(command, "no FILE given");
    // A list named "-" is read from standard input, which a password read from standard input
    // would also consume.
    if (options.files.haveFilesFrom && options.files.filesFrom == "-" && passwordOptions.fromStdin)
        return UsageError(command, "--files-from - and --password-stdin both want standard input");
    std::string error;
    if (!CollectFiles(paths, options.files, list, error)) return UsageError(command, error);
    return std::nullopt;
}

}  // namespace tallowin::cli
