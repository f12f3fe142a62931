// Why a save could not write its target, for the message of set and strip.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin::cli {

// The file system usually tells (a missing or read-only folder, a folder at the target);
// else the document itself could not be written.
std::string SaveFailureReason(const std::string& target);
// The same, where the engine's error code tells more than the file system.
std::string SaveFailureReason(const std::string& target, int32_t errorCode);

}  // namespace tallowin::cli
