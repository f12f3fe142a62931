// A file's bytes given from memory, opened by the engine as a file: an anonymous memory file
// (memfd) holding them, named by its /proc/self/fd path. Nothing is written to any folder, so
// bytes from object stores need no temporary file; the memory goes with the object.
#pragma once

#include <cstddef>
#include <string>

namespace tallowin::python {

class TMemoryFile {
  public:
    // Throws std::system_error when the memory file cannot be made or filled.
    TMemoryFile(const char* data, size_t size);
    ~TMemoryFile();
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    // The path the engine opens, as bytes.
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace tallowin::python
