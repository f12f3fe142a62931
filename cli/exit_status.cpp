#include "cli/exit_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace tallowin::cli {

namespace {
constexpr int32_t kErrorNotLoadable = 401;
constexpr int32_t kErrorPassword = 404;
constexpr int32_t kErrorNoStructure = 409;

// The engine says only "missing, unreadable or not loadable"; the file system tells which.
std::string ReasonForUnloadable(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "file not found";
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
    if (access(path.c_str(), R_OK) != 0) return "cannot be read: permission denied";
    return "not a PDF file or damaged beyond repair";
}
}  // namespace

void PrintError(const std::string& message) {
    std::cerr << kProgramName << ": " << message << '\n';
}

int UsageError(const std::string& command, const std::string& message) {
    PrintError(message);
    std::cerr << "Try '" << kProgramName << ' ' << (command.empty() ? "" : command + " ")
              << "--help' for more information.\n";
    return kExitUsage;
}

int ReportOpenFailure(const std::string& fileArgument, int32_t errorCode, bool passwordGiven) {
    switch (errorCode) {
        case kErrorPassword:
            // Also the answer for an encryption method the engine does not support.
            PrintError(fileArgument + ": " +
                       (passwordGiven ? "wrong password" : "password required"));
            return kExitPassword;
        case kErrorNoStructure:
            PrintError(fileArgument + ": not a PDF file or damaged beyond repair");
            return kExitFile;
        case kErrorNotLoadable:
            PrintError(fileArgument + ": " + ReasonForUnloadable(fileArgument));
            return kExitFile;
        default:
            PrintError(fileArgument + ": cannot be opened (engine error " +
                       std::to_string(errorCode) + ")");
            return kExitFile;
    }
}

}  // namespace tallowin::cli
