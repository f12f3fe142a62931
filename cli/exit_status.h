// Exit statuses shared by every subcommand, and the one-line report of a file that could not
// be opened.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin::cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
// Missing, unreadable or not a PDF.
constexpr int kExitFile = 2;
// A password is needed, or the given one is wrong.
constexpr int kExitPassword = 3;

constexpr const char* kProgramName = "tallowin-cli";

// Writes "tallowin-cli: message" to standard error.
void PrintError(const std::string& message);
// Writes a usage error and a pointer to the help; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// Explains an engine error code for the file (as the user wrote it) on standard error and
// returns the exit status. passwordGiven says whether a non-empty password was tried.
int ReportOpenFailure(const std::string& fileArgument, int32_t errorCode, bool passwordGiven);

}  // namespace tallowin::cli
