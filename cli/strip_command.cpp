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
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/text_conversion.h"
#include "facts/file_edits.h"

namespace tallowin::cli {

namespace {

TFileOutcome StripOne(const std::string& file, const std::string& output,
                      const std::u16string& password, bool passwordGiven) {
    TFileOutcome outcome;
    const facts::TEditResult result = facts::StripMetadata(
        PathArgumentToUtf16(file), PathArgumentToUtf16(output), password);
    if (result.failure != facts::TFactsFailure::None) {
        outcome.status =
            DescribeFactsFailure(file, result.failure, result.reason, passwordGiven, outcome.err);
    } else if (result.saveFailed) {
        const std::string target = output.empty() ? file : output;
        outcome.err = ErrorLine("cannot save " + target + ": " + result.saveReason);
        outcome.status = kExitSave;
    }
    return outcome;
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
    "and put in its place only when complete.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT      write to OUT instead of replacing the file (one file only)\n"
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
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (TakeFileArgument(arg, optionsEnded, paths)) continue;
        if (arg == "-h" || arg == "--help") {
            std::cout << StripHelp();
            return kExitOk;
        }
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
    return RunBatch(list, {JobCount(batchOptions), ""}, [&](size_t, const std::string& file) {
        return StripOne(file, output.value_or(""), password16, passwordGiven);
    });
}

const TCliCommandRegistrar kStripRegistrar(
    {"strip", "remove the document information and XMP metadata of PDF files", StripHelp(),
     RunStrip});

}  // namespace

}  // namespace tallowin::cli
