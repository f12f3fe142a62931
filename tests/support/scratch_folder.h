// Scratch folders for tests: each is made fresh (unique to the process and the call, so
// suites running in parallel under CTest never share one) and removed with its contents when
// the object goes.
#pragma once

#include <filesystem>
#include <string>

#include "support/file_bytes.h"

namespace tallowin::testing {

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes the bytes to <folder>/<name> and returns the file's path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// One file with the given bytes in a temporary folder of its own.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& bytes, const std::string& suffix = ".pdf")
        : path_(folder_.Write("file" + suffix, bytes).string()) {}

    const std::string& Path() const { return path_; }
    std::u16string WidePath() const { return std::u16string(path_.begin(), path_.end()); }

  private:
    ScratchFolder folder_;
    std::string path_;
};

}  // namespace tallowin::testing
