// Exit statuses shared by every subcommand, and the one-line reports of a file that could not
// be opened. Reports are returned as text so that files worked on at once report in order.
#pragma once

#include <string>

#include "facts/file_facts.h"

namespace tallowin::cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
// Missing, unreadable or not a PDF.
constexpr int kExitFile = 2;
// A password is needed, the given one is wrong, or no password can open the file.
constexpr int kExitPassword = 3;
// Saving failed.
constexpr int kExitSave = 4;

constexpr const char* kProgramName = "tallowin-cli";

// "tallowin-cli: message\n".
std::string ErrorLine(const std::string& message);
// Writes ErrorLine(message) to standard error.
void PrintError(const std::string& message);
// Writes a usage error and a pointer to the help; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// Explains why the file (as the user wrote it) could not be opened: appends the line to err
// and returns the exit status. reason: as in facts::TFactsResult. passwordGiven says whether a
// non-empty password was tried.
int DescribeFactsFailure(const std::string& fileArgument, facts::TFactsFailure failure,
                         const std::string& reason, bool passwordGiven, std::string& err);

}  // namespace tallowin::cli
