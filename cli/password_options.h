// The password options every subcommand that opens a file accepts. A password on the command
// line is visible to other users (ps, /proc), so the safer sources come first in the help.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

enum class TOptionMatch { NotTaken, Consumed, Error };

// Looks at args[i]; when it is a password option (--password-stdin, --password-file F,
// --password-file=F, --password P, --password=P) it is taken into options and i is moved past
// its value. Error sets error to a message for the user (a missing value, a second source).
TOptionMatch MatchPasswordOption(const std::vector<std::string>& args, size_t& i,
                                 TPasswordOptions& options, std::string& error);

// The password bytes from the chosen source: standard input (one line), the first line of the
// file, the command line, else the environment variable, else empty. False with error set
// when the source cannot be read.
bool ResolvePassword(const TPasswordOptions& options, std::string& password, std::string& error);

// For an argument that is none of the command's own options: a password option is taken
// (nullopt), anything else is reported as a usage error of command and its exit status
// returned.
std::optional<int> TakePasswordOption(const std::string& command,
                                      const std::vector<std::string>& args, size_t& i,
                                      TPasswordOptions& options);

// ResolvePassword that reports a failure on standard error; the command then exits with
// kExitUsage.
bool ResolvePasswordOrReport(const TPasswordOptions& options, std::string& password);

}  // namespace tallowin::cli
