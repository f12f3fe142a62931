#include "cli/password_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "cli/exit_status.h"

namespace tallowin::cli {

namespace {

int SourceCount(const TPasswordOptions& options) {
    return int(options.fromStdin) + int(options.fromFile) + int(options.fromArgument);
}

// One line without its line end; a password may begin or end with blanks, so nothing else is
// trimmed.
bool ReadOneLine(std::istream& in, std::string& line) {
    line.clear();
    if (!std::getline(in, line) && line.empty()) return in.eof();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The value of "--name=value" or of the next argument.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string& value, std::string& error) {
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           arg[name.size()] == '=');
}

}  // namespace

std::string PasswordOptionsHelp() {
    return "Password (for encrypted files; without one the empty password is tried):\n"
           "  --password-stdin      read the password from the first line of standard input\n"
           "  --password-file F     read the password from the first line of file F\n"
           "  TALLOWIN_PASSWORD     environment variable holding the password, used when no\n"
           "                        password option is given\n"
           "  --password P          the password itself; note that a password on the command\n"
           "                        line is visible to other users of this computer (for\n"
           "                        example in the process list), so prefer the options above\n"
           "Only one password option may be given. The password is never printed.\n";
}

TOptionMatch MatchPasswordOption(const std::vector<std::string>& args, size_t& i,
                                 TPasswordOptions& options, std::string& error) {
    const std::string& arg = args[i];
    if (arg == "--password-stdin") {
        options.fromStdin = true;
    } else if (IsOption(arg, "--password-file")) {
        if (!TakeValue(args, i, "--password-file", options.fileName, error))
            return TOptionMatch::Error;
        options.fromFile = true;
    } else if (IsOption(arg, "--password")) {
        if (!TakeValue(args, i, "--password", options.argument, error)) return TOptionMatch::Error;
        options.fromArgument = true;
    } else {
        return TOptionMatch::NotTaken;
    }
    if (SourceCount(options) > 1) {
        error = "give only one of --password-stdin, --password-file and --password";
        return TOptionMatch::Error;
    }
    return TOptionMatch::Consumed;
}

bool ResolvePassword(const TPasswordOptions& options, std::string& password, std::string& error) {
    password.clear();
    if (options.fromStdin) {
        if (!ReadOneLine(std::cin, password)) {
            error = "cannot read the password from standard input";
            return false;
        }
        return true;
    }
    if (options.fromFile) {
        std::ifstream file(options.fileName, std::ios::binary);
        if (!file) {
            error =
                "cannot read the password file " + options.fileName + ": " + std::strerror(errno);
            return false;
        }
        if (!ReadOneLine(file, password)) {
            error = "cannot read the password file " + options.fileName;
            return false;
        }
        return true;
    }
    if (options.fromArgument) {
        password = options.argument;
        return true;
    }
    if (const char* value = std::getenv(kPasswordEnvironmentVariable)) password = value;
    return true;
}

std::optional<int> TakePasswordOption(const std::string& command,
                                      const std::vector<std::string>& args, size_t& i,
                                      TPasswordOptions& options) {
    const std::string arg = args[i];
    std::string error;
    switch (MatchPasswordOption(args, i, options, error)) {
        case TOptionMatch::Consumed:
            return std::nullopt;
        case TOptionMatch::Error:
            return UsageError(command, error);
        case TOptionMatch::NotTaken:
            break;
    }
    return UsageError(command, "unknown option " + OptionName(arg));
}

bool ResolvePasswordOrReport(const TPasswordOptions& options, std::string& password) {
    std::string error;
    if (ResolvePassword(options, password, error)) return true;
    PrintError(error);
    return false;
}

}  // namespace tallowin::cli
