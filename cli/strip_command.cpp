// tallowin-cli strip PATH... [-o OUT]: removes the document information and the XMP metadata
// of each file and saves it, in place unless -o names another file. Nothing else is written
// differently; an encrypted file stays encrypted with the same settings.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/command_registry.h"
#include "cli/edit_outcome.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/same_file_turns.h"
#include "cli/save_options.h"
#include "cli/text_conversion.h"
#include "facts/file_edits.h"

namespace tallowin::cli {

namespace {

TFileOutcome StripOne(const std::string& file, const std::string& output,
                      const std::u16string& password, bool passwordGiven,
                      const facts::TSaveRequest& request) {
    const facts::TEditResult result = facts::StripMetadata(
        PathArgumentToUtf16(file), PathArgumentToUtf16(output), password, request);
    return EditOutcome(file, output.empty() ? file : output, result, passwordGiven);
}

const char* const kStripHelp =
    "Usage: tallowin-cli strip [OPTIONS] PATH...\n"
    "\n"
    "Removes every entry of the document information dictionary (Title, Author, dates,\n"
    "...) and the document's XMP metadata stream from each PDF file and saves it, in place\n"
    "unless -o is given. No new modification date is written. Objects that nothing refers\n"
    "to any more (old copies of the metadata) are not written either, so the removed values\n"
    "appear nowhere in the saved file. Everything else reads back as it was; an encrypted\n"
    "file stays encrypted with the same settings. Each file is written beside its target\n"
    "and put in its place only when complete. A file without write permission is not\n"
    "replaced unless --force is given.\n"
    "\n"
    "A signed file cannot both lose its old values and keep its signatures valid: it is\n"
    "refused unless --incremental (the removal is appended, the signatures stay valid and\n"
    "the old values stay readable in the signed revision) or --break-signatures (written\n"
    "anew without the old values; the signatures are no longer valid) is given.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT      write to OUT instead of replacing the file (one file only)\n"
    "  --incremental         append the removal to the file instead of writing it anew;\n"
    "                        the old values stay readable in the earlier revision\n"
    "  --break-signatures    write a signed file anew without the old values: its\n"
    "                        signatures are no longer valid\n"
    "  -f, --force           also replace files without write permission (read-only), and\n"
    "                        append to certified files\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n"
    "\n"
    "Exit status: 0 stripped; 1 wrong usage; 2 a file is missing, unreadable or not a PDF\n"
    "file; 3 a password is needed, the given one is wrong, or the file is encrypted for\n"
    "certificates; 4 saving failed; with several files the highest of these.\n";

std::string StripHelp() {
    return std::string(kStripHelp) + '\n' + BatchOptionsHelp() + '\n' + PasswordOptionsHelp();
}

int RunStrip(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    std::optional<std::string> output;
    facts::TSaveRequest request;
    request.keepReadOnly = true;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, paths)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << StripHelp();
            return kExitOk;
        }
        if (TakeSaveOption(arg, request)) continue;
        if (arg == "-o" || arg == "--output" || arg.compare(0, 9, "--output=") == 0) {
            if (arg.size() > 9) {
                output = arg.substr(9);
            } else if (i + 1 < args.size()) {
                output = args[++i];
            } else {
                return UsageError("strip", arg + " needs a value");
            }
            continue;
        }
        std::string error;
        const TOptionMatch batch = MatchBatchOption(args, i, batchOptions, error);
        if (batch == TOptionMatch::Error) return UsageError("strip", error);
        if (batch == TOptionMatch::Consumed) continue;
        if (const auto status = TakePasswordOption("strip", args, i, passwordOptions))
            return *status;
    }
    if (output && output->empty()) return UsageError("strip", "-o needs a file name");
    TFileList list;
    if (const auto status =
            CollectCommandFiles("strip", paths, batchOptions, passwordOptions, list))
        return *status;
    if (output && (list.many || list.items.size() != 1))
        return UsageError("strip", "-o needs exactly one FILE");
    std::string password;
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    const bool passwordGiven = !password.empty();
    TSameFileTurns turns(list);
    return RunBatch(list, {JobCount(batchOptions), ""}, [&](size_t index, const std::string& file) {
        const TSameFileTurns::TTurn turn(turns, index);
        return StripOne(file, output.value_or(""), password16, passwordGiven, request);
    });
}

const TCliCommandRegistrar kStripRegistrar(
    {"strip", "remove the document information and XMP metadata of PDF files", StripHelp(),
     RunStrip});

}  // namespace

}  // namespace tallowin::cli
