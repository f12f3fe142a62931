// tallowin-cli revert FILE: takes appended updates back, cutting the file to the end of an
// earlier revision (one truncation and a flush, as safe as a save).
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/exit_status.h"
#include "cli/password_options.h"
#include "cli/revision_option.h"
#include "cli/text_conversion.h"
#include "facts/revisions.h"

namespace tallowin::cli {

namespace {

const char* const kRevertHelp =
    "Usage: tallowin-cli revert [OPTIONS] FILE\n"
    "\n"
    "Removes the last revision of the PDF file (the last update appended to it), or with\n"
    "--to N every revision after N ('tallowin-cli revisions FILE' lists them). The file is\n"
    "then byte for byte what it was at that revision: it is cut to that revision's end and\n"
    "flushed to disk, under the lock every save takes, so that an interrupted revert leaves\n"
    "the file as it was or reverted. An incomplete revision (an append that was interrupted)\n"
    "is removed like any other. Reverting past a signed revision removes its signature and is\n"
    "refused unless --force; reverting to a signed revision makes its signature cover the\n"
    "whole file again. A file whose chain of revisions is damaged is not reverted.\n"
    "\n"
    "Options:\n"
    "  --to N                keep revisions 1 to N (default: all but the last)\n"
    "  -o, --output OUT      write the kept bytes to OUT and leave FILE as it is\n"
    "  -f, --force           revert a file without write permission, and past signatures\n"
    "  -h, --help            show this help and exit\n"
    "  --                    end of options (for a FILE that begins with -)\n"
    "\n"
    "Exit status: 0 reverted; 1 wrong usage (also --to 0 or beyond the last revision); 2 the\n"
    "file is missing, unreadable or not a PDF file; 3 a password is needed or the given one\n"
    "is wrong; 4 not reverted: the file has one revision, reverting would remove a signature,\n"
    "its chain is damaged, it is read-only, or writing failed.\n";

// Only the password section is appended; revert takes one file and has no batch or revision
// options.
std::string RevertHelp() {
    return std::string(kRevertHelp) + '\n' + PasswordOptionsHelp();
}

int RunRevert(const std::vector<std::string>& args) {
    TPasswordOptions passwordOptions;
    std::vector<std::string> paths;
    facts::TRevertRequest request;
    std::optional<std::string> output;
    TOptions options{
        FlagOption("force", 'f', request.force),
        {"to", 0, true,
         [&request](const std::string&, const std::string& value, std::string& error) {
             // A value that does not parse leaves request.to empty and refuses the command line; a
             // later valid --to overwrites an earlier one.
             request.to = ParseRevisionNumber(value);
             if (!request.to) error = "--to takes a revision number from 1 on, not '" + value + "'";
         }},
        {"output", 'o', true,
         [&output](const std::string& typed, const std::string& value, std::string& error) {
             // An empty value, such as "--output=", is refused, and the message names the form
             // that was typed.
             if (value.empty()) error = typed + " needs a file name";
             output = value;
         }}};
    AddPasswordOptions(options, passwordOptions);
    if (const auto status = ParseOptions("revert", RevertHelp(), args, options, paths))
        return *status;
    // No path and several paths are both refused.
    if (paths.size() != 1) return UsageError("revert", "revert takes exactly one FILE");
    const std::string& file = paths.front();
    std::string password;
    // The password is read only after the command line has passed its checks.
    if (!ResolvePasswordOrReport(passwordOptions, password)) return kExitUsage;
    request.password = PasswordToUtf16(password);
    // Without -o, request.out stays unset.
    if (output) request.out = PathArgumentToUtf16(*output);
    const facts::TRevertResult result = facts::RevertRevisions(PathArgumentToUtf16(file), request);
    // Done goes on to the report, Unreadable gets the file-failure status, NoSuchRevision is a
    // usage error, and every other outcome exits with kExitSave. The hint text given to
    // RevertFailureText differs between the usage error and the save failure.
    switch (result.outcome) {
        case facts::TRevertOutcome::Done:
            break;
        case facts::TRevertOutcome::Unreadable: {
            std::string err;
            const int status =
                DescribeFactsFailure(file, result.failure, result.reason, !password.empty(), err);
            std::cerr << err;
            return status;
        }
        case facts::TRevertOutcome::NoSuchRevision:
            return UsageError("revert", file + ": " + facts::RevertFailureText(result, "--force"));
        default:
            PrintError(file + ": " + facts::RevertFailureText(result, "give --force"));
            return kExitSave;
    }
    // With kept 3, count 5 and end 1200 this reads "revision 3 of 5 (1200 bytes)".
    const std::string kept = "revision " + std::to_string(result.kept) + " of " +
                             std::to_string(result.count) + " (" + std::to_string(result.end) +
                             " bytes)";
    // With -o the kept bytes went to OUT, so OUT is named even when nothing was cut.
    if (output) {
        std::cout << file << ": " << kept << " written to " << *output << '\n';
    } else if (result.kept == result.count) {
        std::cout << file << ": already at " << kept << "; nothing changed\n";
    } else {
        std::cout << file << ": reverted to " << kept << '\n';
    }
    return kExitOk;
}

const TCliCommandRegistrar kRevertRegistrar(
    {"revert", "take appended updates back: cut a PDF file to an earlier revision", RevertHelp(),
     RunRevert});

}  // namespace

}  // namespace tallowin::cli
