/*
 * Makes a folder with a unique name under the system temporary directory with mkdtemp, writes
 * named files into it, and removes the folder with everything in it when the object is destroyed.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>

#include <stdexcept>

namespace tallowin::testing {

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tallowin-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern holds the path of the created
    // folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error is swallowed, so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::string& name,
                                           const std::string& bytes) const {
    const std::filesystem::path path = path_ / name;
    WriteFileBytes(path, bytes);
    return path;
}

}  // namespace tallowin::testing
