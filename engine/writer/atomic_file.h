// A file written beside its target and put in its place only when complete: the bytes go
// to a temporary file in the target's folder, are flushed to disk and the temporary file is
// renamed over the target. A failure at any step leaves an existing target as it was and
// removes the temporary file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/objects/file_stream.h"

namespace tallowin {

class TPDFAtomicFile : public TPDFByteStream {
  public:
    // path is UTF-8. Opening fails (IsOpen false) when no temporary file can be created.
    explicit TPDFAtomicFile(const std::string& path);
    ~TPDFAtomicFile() override;
    TPDFAtomicFile(const TPDFAtomicFile&) = delete;
    TPDFAtomicFile& operator=(const TPDFAtomicFile&) = delete;

    bool IsOpen() const { return handle_ >= 0; }
    // Writes are buffered; a failed write makes every later write and Commit fail.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Only the current position can be asked; the file is written sequentially.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return written_; }
    // Flushes, syncs and renames over the target (keeping its permission bits). False when
    // any step failed; the temporary file is then gone and the target untouched.
    bool Commit();

  private:
    bool Flush();
    void Discard();

    std::string target_;
    std::string temporary_;
    int handle_ = -1;
    bool failed_ = false;
    int64_t written_ = 0;
    std::string buffer_;
};

}  // namespace tallowin
