#include "cli/save_options.h"

namespace tallowin::cli {

bool TakeSaveOption(const std::string& arg, facts::TSaveRequest& request) {
    if (arg == "--incremental") {
        request.incremental = true;
    } else if (arg == "--break-signatures") {
        request.breakSignatures = true;
    } else if (arg == "-f" || arg == "--force") {
        request.force = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace tallowin::cli
