// A file written elsewhere and put in its target's place only when complete, so that a failure
// at any step leaves an existing target byte for byte as it was.
//
// Where the target's folder is writable and the target has a single link, the bytes go to a
// temporary file in that folder, which takes the target's owner, group, permission bits and
// extended attributes (ACLs included), is flushed to disk and renamed over the target.
// Otherwise (a folder the user cannot write to, hard links, an owner or attribute the
// temporary file cannot take) the complete new file is copied over the target in place, so the
// target keeps its inode, links and identity; the original bytes are kept in a file named after
// the target first (beside it, else in the temporary folder) and put back when that copy fails.
// That file stays only when putting them back failed too, or when the process was killed
// outright during the copy. A symbolic link stays: the file it names gets the new bytes.
//
// Every failure leaves its reason in Error() and removes the temporary files. The caller holds
// a TSignalHold around the whole save, so that a stop signal ends the writing of the temporary
// file early and waits for a copy in place to be complete.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "engine/objects/file_stream.h"
#include "engine/writer/save_failure.h"

namespace tallowin {

class TPDFAtomicFile : public TPDFByteStream {
  public:
    // path is UTF-8. Opening fails (IsOpen false) when no temporary file can be created, or
    // the target is refused (FindSaveTarget: not a regular file, a link to nothing, read-only
    // when refuseReadOnly).
    explicit TPDFAtomicFile(const std::string& path, bool refuseReadOnly = false);
    ~TPDFAtomicFile() override;
    TPDFAtomicFile(const TPDFAtomicFile&) = delete;
    TPDFAtomicFile& operator=(const TPDFAtomicFile&) = delete;

    bool IsOpen() const { return handle_ >= 0; }
    // The file the new bytes replace: the path, or the file a symbolic link there names.
    const std::string& Target() const { return target_; }
    // Why opening, a write or Commit failed; the first reason counts.
    const TSaveError& Error() const { return error_; }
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
    // After a Commit: the target as the save left it (its identity, size and modification
    // time), to tell it from a file something else put there afterwards.
    const struct stat& WrittenState() const { return writtenState_; }

  private:
    enum class TInPlace { Done, Failed, Unavailable };

    bool Flush();
    // Records the reason of the first failure; returns false.
    bool Fail(const TSaveError& error);
    bool FailSystem(int error);
    bool Stopped();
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
    bool firstFlush_ = true;
    struct stat writtenState_ {};
    TSaveError error_;
    int64_t written_ = 0;
    int64_t flushed_ = 0;
    std::string buffer_;
};

}  // namespace tallowin
