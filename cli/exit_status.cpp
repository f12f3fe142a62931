#include "cli/exit_status.h"

#include <iostream>

#include "cli/text_conversion.h"
#include "engine/api/library_codes.h"
#include "engine/api/security_handler_name.h"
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
    std::cerr << "Try '" << kProgramName << ' ' << (command.empty() ? "" : command + " ")
              << "--help' for more information.\n";
    return kExitUsage;
}

std::string OptionName(const std::string& arg) {
    if (arg.compare(0, 2, "--") == 0) return arg.substr(0, arg.find('='));
    // A short option may carry its value glued on ("-psecret").
    return arg.substr(0, 2);
}

int DescribeFactsFailure(const std::string& fileArgument, const facts::TFactsResult& result,
                         bool passwordGiven, std::string& err) {
    using facts::TFactsFailure;
    std::string reason;
    int status = kExitFile;
    switch (result.failure) {
        case TFactsFailure::None:
            return kExitOk;
        case TFactsFailure::Cancelled:
        case TFactsFailure::Password:
            reason = passwordGiven ? "wrong password" : "password required";
            status = kExitPassword;
            break;
        case TFactsFailure::OtherSecurityHandler:
            reason = result.reason == facts::kCertificateSecurityHandler
                         ? "encrypted for certificates, which this tool cannot open"
                         : "encrypted with the security handler " + EscapeForLine(result.reason) +
                               ", which this tool cannot open";
            status = kExitPassword;
            break;
        case TFactsFailure::NotFound:
        case TFactsFailure::CannotRead:
        case TFactsFailure::Folder:
        case TFactsFailure::NotPdf:
            reason = facts::UnreadableReason(result.failure, result.reason);
            break;
    }
    err += ErrorLine(fileArgument + ": " + reason);
    return status;
}

int DescribeOpenFailure(const std::string& fileArgument, int32_t errorCode, bool passwordGiven,
                        std::string& err) {
    const std::u16string path = PathArgumentToUtf16(fileArgument);
    facts::TFactsResult result;
    switch (errorCode) {
        case kErrorPassword: {
            std::string handler = SecurityHandlerName(path);
            if (!handler.empty() && handler != "Standard") {
                result.failure = facts::TFactsFailure::OtherSecurityHandler;
                result.reason = std::move(handler);
            } else {
                result.failure = facts::TFactsFailure::Password;
            }
            break;
        }
        case kErrorNoStructure:
            result.failure = facts::TFactsFailure::NotPdf;
            break;
        case kErrorNotLoadable:
            result.failure = facts::ClassifyUnreadable(path, result.reason);
            break;
        default:
            err += ErrorLine(fileArgument + ": cannot be opened (engine error " +
                             std::to_string(errorCode) + ")");
            return kExitFile;
    }
    return DescribeFactsFailure(fileArgument, result, passwordGiven, err);
}

}  // namespace tallowin::cli
