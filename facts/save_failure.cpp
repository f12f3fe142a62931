/*
 * Guesses why writing a save target failed by checking, in order, its folder's existence, kind and
 * permissions, then whether the target is itself a folder. It falls back to a document-level
 * reason.
 */
#include "facts/save_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tallowin::facts {

std::string SaveFailureReason(const std::string& target) {
    const std::filesystem::path path(target);
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent, so the current folder is checked.
    if (folder.empty()) folder = ".";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return "folder " + folder.string() + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    // Creating a file in a folder needs both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "folder " + folder.string() + ": " + std::strerror(errno);
    }
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "it is a folder";
    return "the document could not be written (no space left, or too large for the file "
           "format)";
}

}  // namespace tallowin::facts
