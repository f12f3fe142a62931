// tallowin-cli keys PATH...: the 44 facts of a quick open, one line per key.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/batch_runner.h"
#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/revision_option.h"
#include "cli/text_conversion.h"
#include "facts/quick_keys.h"

namespace tallowin::cli {

namespace {

const char* const kKeysHelp =
    "Usage: tallowin-cli keys [OPTIONS] PATH...\n"
    "\n"
    "Opens each PDF file with the quick reader and prints its 44 information keys, one line\n"
    "per key in key order (files separated by a blank line), as the key number, a tab and the text "
    "(UTF-8). Line breaks, tabs, other\n"
    "control characters and backslashes inside a text are written as \\n, \\r, \\t, \\xHH and\n"
    "\\\\ so that every key stays on one line. The keys are:\n"
    "  0 full path            1 size in bytes        2 Author      3 Title\n"
    "  4 Subject              5 Keywords             6 Creator     7 Producer\n"
    "  8 header version       9 page count          10 CreationDate (as stored)\n"
    " 11 ModDate (as stored) 13 access: None, User or Owner\n"
    " 14 usage rights: Yes or No                    15 usage rights name\n"
    " 20-30 security facts 0-10 (20: encrypted, 30: encryption method)\n"
    " 31 number of form fields                      41-43 security facts 11-13\n"
    " 12, 16-19 and 32-40 are always empty.\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a PATH that begins with -)\n";

// The fixed text is followed by the revision, batch and password sections, each after a blank
// line.
std::string KeysHelp() {
    return std::string(kKeysHelp) + '\n' + RevisionOptionHelp() + '\n' + BatchOptionsHelp() +
           '\n' + PasswordOptionsHelp();
}

// Gathers one file's key lines, error text and status in a TFileOutcome and prints nothing itself.
TFileOutcome KeysOfOne(const std::string& file, const std::u16string& password,
                       bool passwordGiven, std::optional<int32_t> revision) {
    TFileOutcome outcome;
    // RevisionReadEnd sets end from the revision option. When it fails it has already filled
    // outcome with a status and message, so outcome is returned as is.
    int64_t end = -1;
    if (!RevisionReadEnd(file, password, passwordGiven, revision, end, outcome)) return outcome;
    const facts::TQuickKeys result =
        facts::ReadQuickKeys(PathArgumentToUtf16(file), password, end);
    // On a read failure no key line is written; the status that DescribeFactsFailure chooses
    // becomes the file's status.
    if (result.failure != facts::TFactsFailure::None) {
        outcome.status =
            DescribeFactsFailure(file, result.failure, result.reason, passwordGiven, outcome.err);
        return outcome;
    }
    // The key number is the vector index, so a title in slot 3 prints as "3", a tab, then the
    // text. EscapeForLine keeps a text with line breaks on its one line.
    for (size_t key = 0; key < result.keys.size(); ++key) {
        outcome.out += std::to_string(key);
        outcome.out += '\t';
        outcome.out += EscapeForLine(Utf16ToUtf8(result.keys[key]));
        outcome.out += '\n';
    }
    // A failure after the file opened leaves the keys read so far; say so, but the file did
    // open.
    if (result.incomplete) outcome.err = ErrorLine(file + ": some facts could not be read");
    return outcome;
}

int RunKeys(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    TBatchOptions batchOptions;
    std::vector<std::string> paths;
    std::optional<int32_t> revision;
    TOptions options{RevisionOption(revision)};
    AddBatchOptions(options, batchOptions);
    AddPasswordOptions(options, passwordOptions);
    // ParseOptions returns a status only when the run must end, after help or a usage error.
    if (const auto status = ParseOptions("keys", KeysHelp(), args, options, paths)) return *status;
    TFileList list;
    if (const auto status = CollectCommandFiles("keys", paths, batchOptions, passwordOptions, list))
        return *status;
    std::string password;
    // The password is read only after the options and the file list have passed their checks, so a
    // bad command line never consumes standard input.
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    const std::u16string password16 = PasswordToUtf16(password);
    // An empty password counts as not given, the same as when no password option is used.
    const bool passwordGiven = !password.empty();
    // The "\n" separator gives the blank line between files. The lambda captures password16 and
    // revision by reference; both live until RunBatch returns.
    return RunBatch(list, {JobCount(batchOptions), "\n"}, [&](size_t, const std::string& file) {
        return KeysOfOne(file, password16, passwordGiven, revision);
    });
}

const TCliCommandRegistrar kKeysRegistrar({"keys",
                                           "print the 44 quick information keys of PDF files",
                                           KeysHelp(), RunKeys});

}  // namespace

}  // namespace tallowin::cli
