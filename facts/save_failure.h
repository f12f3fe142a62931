// Why a save could not write its target, for the messages of set and strip.
#pragma once

#include <string>

namespace tallowin::facts {

// The file system usually tells (a missing or read-only folder, a folder at the target);
// else the document itself could not be written.
std::string SaveFailureReason(const std::string& target);

}  // namespace tallowin::facts
