#include "engine/writer/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/writer/extended_attributes.h"
#include "engine/writer/file_copy.h"

namespace tallowin {

namespace {

constexpr size_t kBufferBytes = 1 << 20;

// The file a save replaces: a symbolic link is followed, so that the link stays and the
// file it names gets the new bytes.
std::string ResolveTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A new file of our own in folder, named stem and a random suffix (name gets the whole path).
// Short, so that a target name near the length limit still leaves room.
int MakeTemporary(const std::string& folder, const char* stem, std::string& name) {
    name = folder;
    if (name.back() != '/') name += '/';
    name += stem;
    name += "-XXXXXX";
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) name.clear();
    return handle;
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

int64_t FileSize(int handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

}  // namespace

TPDFAtomicFile::TPDFAtomicFile(const std::string& path) : target_(ResolveTarget(path)) {
    if (target_.empty() || target_.back() == '/') return;
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    // A device, pipe or folder is never replaced by a file.
    if (exists && !S_ISREG(info.st_mode)) return;
    temporaryFolder_ = FolderOf(target_);
    handle_ = MakeTemporary(temporaryFolder_, ".tallowin-save", temporary_);
    if (handle_ >= 0) {
        besideTarget_ = true;
        return;
    }
    // The folder takes no new file: an existing target the user may write is overwritten in
    // place from a file in the system's temporary folder.
    if (!exists || !CanWriteInPlace(target_)) return;
    temporaryFolder_ = PathToUtf8(TempFolder());
    std::string name;
    handle_ = MakeTemporary(temporaryFolder_, "tallowin-save", name);
    if (handle_ >= 0) ::unlink(name.c_str());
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
                failed_ = true;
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
        failed_ = true;
        return 0;
    }
    // buffer_ is empty after the flush: its storage serves as the chunk for a copy by hand.
    const int64_t copied = CopyFileBytes(handle, offset, handle_, flushed_, count, buffer_);
    buffer_.clear();
    flushed_ += copied;
    written_ += copied;
    if (copied != count) failed_ = true;
    return copied;
}

int64_t TPDFAtomicFile::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::Beginning && offset == written_) return written_;
    if (origin != TSeekOrigin::Beginning && offset == 0) return written_;
    return -1;
}

bool TPDFAtomicFile::Flush() {
    if (handle_ < 0 || failed_) return false;
    if (!buffer_.empty()) {
        const auto count = static_cast<int64_t>(buffer_.size());
        if (WriteFileBytesAt(handle_, buffer_.data(), count, flushed_) != count) {
            failed_ = true;
            return false;
        }
        flushed_ += count;
    }
    buffer_.clear();
    return true;
}

bool TPDFAtomicFile::Commit() {
    const bool ok = Flush() && Replace();
    Discard();
    return ok;
}

bool TPDFAtomicFile::Replace() {
    struct stat info {};
    if (::stat(target_.c_str(), &info) != 0) {
        if (errno != ENOENT || !besideTarget_) return false;
        return TakeNewFileMode() && SyncAndRename();
    }
    if (!S_ISREG(info.st_mode)) return false;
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
    if (!besideTarget_) return false;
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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(handle_, 0666 & ~mask) == 0;
}

bool TPDFAtomicFile::SyncAndRename() {
    if (::fsync(handle_) != 0) return false;
    const int handle = handle_;
    handle_ = -1;
    if (::close(handle) != 0) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    // Make the rename itself durable.
    SyncFolder(FolderOf(target_));
    return true;
}

TPDFAtomicFile::TInPlace TPDFAtomicFile::OverwriteInPlace() {
    const int target = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (target < 0) return TInPlace::Unavailable;
    std::string backupName;
    const int backup = MakeTemporary(
        temporaryFolder_, besideTarget_ ? ".tallowin-original" : "tallowin-original", backupName);
    const int64_t oldSize = FileSize(target);
    // The original bytes are on disk before the target is touched.
    bool ok = backup >= 0 && oldSize >= 0 &&
              CopyFileBytes(target, 0, backup, 0, oldSize, buffer_) == oldSize &&
              ::fsync(backup) == 0;
    bool touched = false;
    if (ok) {
        const int64_t copied = CopyFileBytes(handle_, 0, target, 0, flushed_, buffer_);
        touched = copied > 0;
        ok = copied == flushed_;
        if (ok) {
            touched = true;
            ok = ::ftruncate(target, flushed_) == 0 && ::fsync(target) == 0;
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
    return ok ? TInPlace::Done : TInPlace::Failed;
}

}  // namespace tallowin
