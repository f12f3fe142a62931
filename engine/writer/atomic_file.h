// A file written elsewhere and put in its target's place only when complete, so that a failure
// at any step leaves an existing target byte for byte as it was.
//
// Where the target's folder is writable and the target has a single link, the bytes go to a
// temporary file in that folder, which takes the target's owner, group, permission bits and
// extended attributes (ACLs included), is flushed to disk and renamed over the target.
// Otherwise (a folder the user cannot write to, hard links, an owner or attribute the
// temporary file cannot take) the complete new file is copied over the target in place, so the
// target keeps its inode, links and identity; the original bytes are kept in a file beside the
// new one first and put back when that copy fails. That file stays only when putting them back
// failed too. A symbolic link stays: the file it names gets the new bytes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "engine/objects/file_stream.h"

namespace tallowin {

class TPDFAtomicFile : public TPDFByteStream {
  public:
    // path is UTF-8. Opening fails (IsOpen false) when no temporary file can be created, or
    // the target exists and is not a regular file.
    explicit TPDFAtomicFile(const std::string& path);
    ~TPDFAtomicFile() override;
    TPDFAtomicFile(const TPDFAtomicFile&) = delete;
    TPDFAtomicFile& operator=(const TPDFAtomicFile&) = delete;

    bool IsOpen() const { return handle_ >= 0; }
    // Writes are buffered; a failed write makes every later write and Commit fail.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Appends count bytes of the open file handle from offset: the kernel copies them where
    // it can (copy_file_range), else pread and write in bounded chunks (1 MiB). Returns the
    // bytes appended; fewer means failure and makes Commit fail.
    int64_t CopyFrom(int handle, int64_t offset, int64_t count);
    // Only the current position can be asked; the file is written sequentially.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return written_; }
    // Puts the new file in the target's place. False when any step failed; the target then
    // holds its previous bytes and no temporary file is left.
    bool Commit();
    // True after a Commit that wrote into the target's own inode: handles already open on the
    // target now read the new bytes.
    bool ReplacedInPlace() const { return replacedInPlace_; }

  private:
    enum class TInPlace { Done, Failed, Unavailable };

    bool Flush();
    bool Replace();
    bool TakeIdentity(const struct stat& target);
    bool TakeNewFileMode();
    bool SyncAndRename();
    TInPlace OverwriteInPlace();
    void Discard();

    std::string target_;
    // Where the new bytes are: a named file beside the target, or an unnamed one in the
    // system's temporary folder when the target's folder cannot take one.
    std::string temporary_;
    std::string temporaryFolder_;
    bool besideTarget_ = false;
    int handle_ = -1;
    bool failed_ = false;
    bool replacedInPlace_ = false;
    int64_t written_ = 0;
    int64_t flushed_ = 0;
    std::string buffer_;
};

}  // namespace tallowin
