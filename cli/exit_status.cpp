/*
 * Formats the program's error lines and maps a failure to open a file to an exit status and a
 * one-line reason. PrintError and UsageError write to standard error at once, while
 * DescribeFactsFailure only appends to the caller's string.
 */
#include "cli/exit_status.h"

#include <iostream>

#include "cli/text_conversion.h"
#include "facts/unreadable_file.h"

namespace tallowin::cli {

std::string ErrorLine(const std::string& message) {
    return std::string(kProgramName) + ": " + message + '\n';
}

void PrintError(const std::string& message) {
    std::cerr << ErrorLine(message);
}

int UsageError(const std::string& command, const std::string& message) {
    PrintError(message);
    // An empty command gives "Try 'tallowin-cli --help'"; otherwise the hint names the command,
    // e.g. "Try 'tallowin-cli info --help'".
    std::cerr << "Try '" << kProgramName << ' ' << (command.empty() ? "" : command + " ")
              << "--help' for more information.\n";
    return kExitUsage;
}

int DescribeFactsFailure(const std::string& fileArgument, facts::TFactsFailure failure,
                         const std::string& failureReason, bool passwordGiven, std::string& err) {
    using facts::TFactsFailure;
    std::string reason;
    int status = kExitFile;
    switch (failure) {
        // None appends nothing and returns 0.
        case TFactsFailure::None:
            return kExitOk;
        // A cancelled prompt is reported like a missing or wrong password, with status 3.
        case TFactsFailure::Cancelled:
        case TFactsFailure::Password:
            reason = passwordGiven ? "wrong password" : "password required";
            status = kExitPassword;
            break;
        case TFactsFailure::OtherSecurityHandler:
            // The handler name comes from the file, so it is escaped to keep the report on one
            // line.
            reason = failureReason == facts::kCertificateSecurityHandler
                         ? "encrypted for certificates, which this tool cannot open"
                         : "encrypted with the security handler " + EscapeForLine(failureReason) +
                               ", which this tool cannot open";
            status = kExitPassword;
            break;
        case TFactsFailure::NotFound:
        case TFactsFailure::CannotRead:
        case TFactsFailure::Folder:
        case TFactsFailure::NotPdf:
            // These keep status 2; the wording comes from UnreadableReason.
            reason = facts::UnreadableReason(failure, failureReason);
            break;
    }
    err += ErrorLine(fileArgument + ": " + reason);
    return status;
}

}  // namespace tallowin::cli
