// The password options every subcommand that opens a file accepts. A password on the command
// line is visible to other users (ps, /proc), so the safer sources come first in the help.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.h"

namespace tallowin::cli {

constexpr const char* kPasswordEnvironmentVariable = "TALLOWIN_PASSWORD";

struct TPasswordOptions {
    bool fromStdin = false;
    bool fromFile = false;
    std::string fileName;
    bool fromArgument = false;
    std::string argument;
};

// The help lines describing the options, for a command's --help.
std::string PasswordOptionsHelp();

// Adds --password-stdin, --password-file F and --password P, read into password; a second
// source is refused.
void AddPasswordOptions(TOptions& options, TPasswordOptions& password);

// The password bytes from the chosen source: standard input (one line), the first line of the
// file, the command line, else the environment variable, else empty. False with error set
// when the source cannot be read.
bool ResolvePassword(const TPasswordOptions& options, std::string& password, std::string& error);

// ResolvePassword that reports a failure on standard error; the command then exits with
// kExitUsage.
bool ResolvePasswordOrReport(const TPasswordOptions& options, std::string& password);

}  // namespace tallowin::cli
