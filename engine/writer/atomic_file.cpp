#include "engine/writer/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

bool WriteAll(int handle, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(handle, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TPDFAtomicFile::TPDFAtomicFile(const std::string& path) : target_(ResolveTarget(path)) {
    if (target_.empty() || target_.back() == '/') return;
    // A short name of our own in the same folder: rename stays within one file system and a
    // target name near the length limit still leaves room.
    temporary_ = FolderOf(target_) + "/.tallowin-save-XXXXXX";
    handle_ = mkstemp(temporary_.data());
    if (handle_ < 0) temporary_.clear();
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
            if (!WriteAll(handle_, bytes, n)) {
                failed_ = true;
                return 0;
            }
            written_ += count;
            return count;
        }
    }
    buffer_.append(bytes, n);
    written_ += count;
    return count;
}

int64_t TPDFAtomicFile::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == TSeekOrigin::Beginning && offset == written_) return written_;
    if (origin != TSeekOrigin::Beginning && offset == 0) return written_;
    return -1;
}

bool TPDFAtomicFile::Flush() {
    if (handle_ < 0 || failed_) return false;
    if (!buffer_.empty() && !WriteAll(handle_, buffer_.data(), buffer_.size())) {
        failed_ = true;
        return false;
    }
    buffer_.clear();
    return true;
}

bool TPDFAtomicFile::Commit() {
    bool ok = Flush();
    if (ok) {
        // Keep the permission bits of the file replaced; a new file gets what creat would
        // give it under the current umask.
        struct stat info {};
        mode_t mode = 0;
        if (::stat(target_.c_str(), &info) == 0) {
            mode = info.st_mode & 07777;
            if (::fchown(handle_, info.st_uid, info.st_gid) != 0) {
                // Only a privileged process may give the file away; keeping our own owner
                // is the best an ordinary user can do.
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ok = ::fchmod(handle_, mode) == 0;
    }
    if (ok) ok = ::fsync(handle_) == 0;
    if (handle_ >= 0) {
        if (::close(handle_) != 0) ok = false;
        handle_ = -1;
    }
    if (ok) ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    temporary_.clear();
    // Make the rename itself durable.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace tallowin
