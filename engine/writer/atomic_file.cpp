#include "engine/writer/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/writer/extended_attributes.h"
#include "engine/writer/file_copy.h"
#include "engine/writer/save_stage.h"
#include "engine/writer/save_target.h"
#include "engine/writer/signal_hold.h"

namespace tallowin {

namespace {

constexpr size_t kBufferBytes = 1 << 20;
// Large copies from the source go in pieces of this size, so that a stop signal is heeded
// between them.
constexpr int64_t kCopyPieceBytes = int64_t{64} << 20;
// A copy in place starts with this much, then reports the stage: a test can act while the
// target holds part new, part old bytes.
constexpr int64_t kFirstInPlaceBytes = 64 * 1024;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file of our own in folder, named stem and a random suffix (name gets the whole path).
int MakeTemporary(const std::string& folder, const std::string& stem, std::string& name) {
    name = folder;
    if (name.back() != '/') name += '/';
    name += stem;
    name += "-XXXXXX";
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) name.clear();
    return handle;
}

// Where the original bytes wait while a copy in place runs. It is the file a user looks for
// after a crash, so it is named after the target and stays out of a temporary folder the
// machine empties at start-up where it can.
int MakeBackup(const std::string& target, bool besideTarget, std::string& name) {
    const std::string stem = NameOf(target) + ".tallowin-original";
    if (besideTarget) {
        const int handle = MakeTemporary(FolderOf(target), stem, name);
        if (handle >= 0) return handle;
    }
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folders[] = {fromEnvironment != nullptr ? fromEnvironment : "", "/var/tmp", "/tmp"};
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/') continue;
        int handle = MakeTemporary(folder, stem, name);
        // A target name near the length limit leaves no room for the suffix.
        if (handle < 0 && errno == ENAMETOOLONG)
            handle = MakeTemporary(folder, "tallowin-original", name);
        if (handle >= 0) return handle;
    }
    return -1;
}

bool CanWriteInPlace(const std::string& target) {
    const int handle = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (handle < 0) return false;
    ::close(handle);
    return true;
}

void SyncFolder(const std::string& folder) {
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

// The process's file mode creation mask, read without changing it: umask() only reads it by
// setting another, and files other threads create in between would get the wrong mode.
bool ReadUmask(mode_t& mask) {
    const int handle = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    char text[4096];
    ssize_t length = 0;
    while (length < static_cast<ssize_t>(sizeof text) - 1) {
        const ssize_t n = ::read(handle, text + length, sizeof text - 1 - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += n;
    }
    ::close(handle);
    text[length] = '\0';
    // A kernel older than 4.7 has no such line.
    const char* line = std::strstr(text, "\nUmask:");
    if (line == nullptr) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || value > 0777) return false;
    mask = static_cast<mode_t>(value);
    return true;
}

int64_t FileSize(int handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

}  // namespace

TPDFAtomicFile::TPDFAtomicFile(const std::string& path, bool refuseReadOnly) {
    TSaveTarget target;
    if (!FindSaveTarget(path, refuseReadOnly, target, error_)) return;
    target_ = target.path;
    temporaryFolder_ = FolderOf(target_);
    handle_ = MakeTemporary(temporaryFolder_, ".tallowin-save", temporary_);
    if (handle_ >= 0) {
        besideTarget_ = true;
        return;
    }
    const int folderError = errno;
    // The folder takes no new file: an existing target the user may write is overwritten in
    // place from a file in the system's temporary folder.
    if (!target.exists || !CanWriteInPlace(target_)) {
        error_ = SystemSaveError(folderError);
        return;
    }
    temporaryFolder_ = PathToUtf8(TempFolder());
    std::string name;
    handle_ = MakeTemporary(temporaryFolder_, "tallowin-save", name);
    if (handle_ < 0) {
        error_ = SystemSaveError(errno);
        return;
    }
    ::unlink(name.c_str());
}

TPDFAtomicFile::~TPDFAtomicFile() {
    Discard();
}

void TPDFAtomicFile::Discard() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool TPDFAtomicFile::Fail(const TSaveError& error) {
    if (!error_.Failed()) error_ = error;
    failed_ = true;
    return false;
}

bool TPDFAtomicFile::FailSystem(int error) {
    return Fail(SystemSaveError(error));
}

bool TPDFAtomicFile::Stopped() {
    if (!TSignalHold::StopRequested()) return false;
    TSaveError interrupted;
    interrupted.reason = TSaveFailure::Interrupted;
    return !Fail(interrupted);
}

int64_t TPDFAtomicFile::Read(void*, int64_t) {
    return 0;
}

int64_t TPDFAtomicFile::Write(const void* buffer, int64_t count) {
    if (handle_ < 0 || failed_ || count <= 0 || buffer == nullptr) return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    const size_t n = static_cast<size_t>(count);
    if (buffer_.size() + n > kBufferBytes) {
        if (!Flush()) return 0;
        if (n >= kBufferBytes) {
            if (WriteFileBytesAt(handle_, bytes, count, flushed_) != count) {
                FailSystem(errno);
                return 0;
            }
            flushed_ += count;
            written_ += count;
            return count;
        }
    }
    buffer_.append(bytes, n);
    written_ += count;
    return count;
}

int64_t TPDFAtomicFile::CopyFrom(int handle, int64_t offset, int64_t count) {
    if (count <= 0 || !Flush()) return 0;
    if (handle < 0 || offset < 0) {
        FailSystem(EBADF);
        return 0;
    }
    int64_t copied = 0;
    while (copied < count && !Stopped()) {
        const int64_t piece = std::min(count - copied, kCopyPieceBytes);
        int failure = 0;
        // buffer_ is empty after the flush: its storage serves as the chunk for a copy by hand.
        const int64_t n =
            CopyFileBytes(handle, offset + copied, handle_, flushed_, piece, buffer_, &failure);
        flushed_ += n;
        written_ += n;
        copied += n;
        if (n == piece) continue;
        if (failure != 0) {
            FailSystem(failure);
        } else {
            // The source ended before the bytes it had when it was loaded.
            TSaveError changed;
            changed.reason = TSaveFailure::ChangedWhileSaving;
            Fail(changed);
        }
        break;
    }
    buffer_.clear();
    return copied;
}

int64_t TPDFAtomicFile::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::Beginning && offset == written_) return written_;
    if (origin != TSeekOrigin::Beginning && offset == 0) return written_;
    return -1;
}

bool TPDFAtomicFile::Flush() {
    if (handle_ < 0 || failed_ || Stopped()) return false;
    if (!buffer_.empty()) {
        const auto count = static_cast<int64_t>(buffer_.size());
        if (WriteFileBytesAt(handle_, buffer_.data(), count, flushed_) != count) {
            return FailSystem(errno);
        }
        flushed_ += count;
        if (firstFlush_) {
            firstFlush_ = false;
            ReachSaveStage(TSaveStage::WritingTemporary);
        }
    }
    buffer_.clear();
    return true;
}

bool TPDFAtomicFile::Commit() {
    const bool ok = Flush() && !Stopped() && Replace();
    Discard();
    return ok;
}

bool TPDFAtomicFile::Replace() {
    struct stat info {};
    if (::stat(target_.c_str(), &info) != 0) {
        if (errno != ENOENT || !besideTarget_) return FailSystem(errno);
        return TakeNewFileMode() && SyncAndRename();
    }
    if (!S_ISREG(info.st_mode)) {
        TSaveError notRegular;
        notRegular.reason = TSaveFailure::NotRegularFile;
        return Fail(notRegular);
    }
    if (besideTarget_ && info.st_nlink == 1 && TakeIdentity(info)) return SyncAndRename();
    switch (OverwriteInPlace()) {
        case TInPlace::Done:
            return true;
        case TInPlace::Failed:
            return false;
        case TInPlace::Unavailable:
            break;
    }
    // A target the user may not write whose folder takes a rename: it gets as much of the
    // target's identity as could be given.
    if (!besideTarget_) return FailSystem(EACCES);
    TakeIdentity(info);
    return SyncAndRename();
}

// Every step is tried, so that a rename after a failed one keeps what could be kept.
bool TPDFAtomicFile::TakeIdentity(const struct stat& target) {
    // Only a privileged process may give the file away; an ordinary user can keep the owner
    // only when it is themselves, and the group when they belong to it.
    bool all = ::fchown(handle_, target.st_uid, target.st_gid) == 0;
    if (!CopyExtendedAttributes(target_, handle_)) all = false;
    // Last: a change of owner may clear the set-ID bits.
    if (::fchmod(handle_, target.st_mode & 07777) != 0) all = false;
    return all;
}

// What creat would give a new file under the current umask.
bool TPDFAtomicFile::TakeNewFileMode() {
    mode_t mode = 0;
    if (ReadUmask(mode)) {
        mode = 0666 & ~mode;
    } else {
        // Without /proc: a file created beside the temporary one shows what creat gives.
        const std::string probe = temporary_ + ".mode";
        const int handle = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat info {};
        const bool known = handle >= 0 && ::fstat(handle, &info) == 0;
        const int error = errno;
        if (handle >= 0) {
            ::close(handle);
            ::unlink(probe.c_str());
        }
        if (!known) return FailSystem(error);
        mode = info.st_mode & 0777;
    }
    return ::fchmod(handle_, mode) == 0 || FailSystem(errno);
}

bool TPDFAtomicFile::SyncAndRename() {
    if (::fsync(handle_) != 0 || ::fstat(handle_, &writtenState_) != 0) return FailSystem(errno);
    const int handle = handle_;
    handle_ = -1;
    if (::close(handle) != 0) return FailSystem(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return FailSystem(errno);
    temporary_.clear();
    // Make the rename itself durable.
    SyncFolder(FolderOf(target_));
    return true;
}

TPDFAtomicFile::TInPlace TPDFAtomicFile::OverwriteInPlace() {
    const int target = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) return TInPlace::Unavailable;
    std::string backupName;
    const int backup = MakeBackup(target_, besideTarget_, backupName);
    int failure = backup < 0 ? errno : 0;
    const int64_t oldSize = FileSize(target);
    // The original bytes are on disk, under a name that lasts, before the target is touched.
    bool ok = backup >= 0 && oldSize >= 0 &&
              CopyFileBytes(target, 0, backup, 0, oldSize, buffer_, &failure) == oldSize &&
              (::fsync(backup) == 0 || (failure = errno, false));
    if (ok) SyncFolder(FolderOf(backupName));
    bool touched = false;
    if (ok) {
        const int64_t first = std::min(flushed_, kFirstInPlaceBytes);
        int64_t copied = CopyFileBytes(handle_, 0, target, 0, first, buffer_, &failure);
        touched = copied > 0;
        if (copied == first) {
            ReachSaveStage(TSaveStage::OverwritingTarget);
            copied +=
                CopyFileBytes(handle_, first, target, first, flushed_ - first, buffer_, &failure);
        }
        ok = copied == flushed_;
        if (ok) {
            touched = true;
            ok = (::ftruncate(target, flushed_) == 0 && ::fsync(target) == 0 &&
                  ::fstat(target, &writtenState_) == 0) ||
                 (failure = errno, false);
        }
    }
    bool keepBackup = false;
    if (!ok && touched) {
        const bool restored = CopyFileBytes(backup, 0, target, 0, oldSize, buffer_) == oldSize &&
                              ::ftruncate(target, oldSize) == 0 && ::fsync(target) == 0;
        // Otherwise the backup holds the only complete copy of the original bytes.
        keepBackup = !restored;
    }
    buffer_.clear();
    ::close(target);
    if (backup >= 0) {
        ::close(backup);
        if (!keepBackup) ::unlink(backupName.c_str());
    }
    replacedInPlace_ = ok;
    if (ok) return TInPlace::Done;
    TSaveError error = SystemSaveError(failure != 0 ? failure : EIO);
    if (keepBackup) error.keptOriginal = backupName;
    Fail(error);
    return TInPlace::Failed;
}

}  // namespace tallowin
