/*
 * Adds the three password options to a command's option list, and later turns the recorded choice
 * into password bytes. Each option's take records its source in the shared TPasswordOptions and
 * counts the sources chosen so far. A second, different source refuses the command line; repeating
 * the same option keeps its last value. ResolvePassword must run after parsing. It takes standard
 * input first, then the file, then the argument, then the environment variable.
 * ResolvePasswordOrReport prints its error.
 */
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
    // Each bool adds 0 or 1, so giving --password twice still counts one source.
    return int(options.fromStdin) + int(options.fromFile) + int(options.fromArgument);
}

// One line without its line end; a password may begin or end with blanks, so nothing else is
// trimmed.
bool ReadOneLine(std::istream& in, std::string& line) {
    line.clear();
    // When the input is empty, getline fails with nothing read and eof set; the empty password is
    // then accepted. A failure before eof is an error.
    if (!std::getline(in, line) && line.empty()) return in.eof();
    // A CRLF line end is dropped as well: "secret\r\n" gives "secret".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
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

void AddPasswordOptions(TOptions& options, TPasswordOptions& password) {
    // A second source is refused rather than one of them silently winning.
    const auto chosen = [&password](bool& source, std::string& error) {
        // The flag is set before counting so that this source is included.
        source = true;
        if (SourceCount(password) > 1)
            error = "give only one of --password-stdin, --password-file and --password";
    };
    options.push_back({"password-stdin", 0, false,
                       [&password, chosen](const std::string&, const std::string&,
                                           std::string& error) {
                           chosen(password.fromStdin, error);
                       }});
    options.push_back({"password-file", 0, true,
                       [&password, chosen](const std::string&, const std::string& value,
                                           std::string& error) {
                           // The name is stored even when the count below refuses the option; the
                           // command line fails anyway.
                           password.fileName = value;
                           chosen(password.fromFile, error);
                       }});
    options.push_back({"password", 0, true,
                       [&password, chosen](const std::string&, const std::string& value,
                                           std::string& error) {
                           password.argument = value;
                           chosen(password.fromArgument, error);
                       }});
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
        // Binary mode reads the bytes as they are; ReadOneLine strips the \r of a CRLF line end.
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
    // Used only when no option was given; an unset variable leaves the password empty.
    if (const char* value = std::getenv(kPasswordEnvironmentVariable)) password = value;
    return true;
}

bool ResolvePasswordOrReport(const TPasswordOptions& options, std::string& password) {
    std::string error;
    if (ResolvePassword(options, password, error)) return true;
    PrintError(error);
    return false;
}

}  // namespace tallowin::cli
