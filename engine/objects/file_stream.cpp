// File stream over POSIX descriptors. Positions are kept here and every transfer is
// positional (pread/pwrite), so reads anywhere in files beyond 4 GiB work alike.
#include "engine/objects/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "engine/objects/utf_codec.h"

namespace tallowin {
namespace {

// ---- opening ---------------------------------------------------------------------------

struct TOpenPlan {
    int flags = 0;
    bool truncate = false;
    bool canRead = false;
    bool canWrite = false;
    bool denyReaders = false;
    bool denyWriters = false;
};

bool PlanOpen(uint16_t mode, TOpenPlan& plan) {
    if (mode == kFileModeCreate) {
        plan = {O_RDWR | O_CREAT, true, true, true, true, true};
        return true;
    }
    const unsigned access = mode & 0x3u;
    const unsigned share = (mode >> 4) & 0xFu;
    if (access == 3 || share > 4) return false;
    plan.flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    plan.canRead = access != 1;
    plan.canWrite = access != 0;
    plan.denyReaders = share <= 1 || share == 3;
    plan.denyWriters = share <= 2;
    return true;
}

bool LockConflicts(int fd, short type) {
    struct flock probe {};
    probe.l_type = type;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &probe) != 0) return false;  // locks unsupported: nothing to honour
    return probe.l_type != F_UNLCK;
}

// Honours other processes' sharing locks, then takes ours. A write lock keeps other
// processes from reading or writing, a read lock from writing. Denying readers while
// allowing writers has no advisory equivalent, so that mode takes no lock.
bool ApplySharing(int fd, const TOpenPlan& plan) {
    if (plan.canWrite && LockConflicts(fd, F_WRLCK)) return false;
    if (plan.canRead && LockConflicts(fd, F_RDLCK)) return false;
    short type = F_UNLCK;
    if (plan.denyReaders && plan.denyWriters) {
        type = plan.canWrite ? F_WRLCK : F_RDLCK;
    } else if (plan.denyWriters && plan.canRead) {
        type = F_RDLCK;
    }
    if (type == F_UNLCK) return true;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0) return true;
    return errno != EACCES && errno != EAGAIN;  // only a held lock denies; no support is fine
}

int OpenFile(const std::u16string& path, uint16_t mode) {
    TOpenPlan plan;
    if (!PlanOpen(mode, plan)) return -1;
    const std::string name = PathToUtf8(path);
    // A NUL would silently name a different file.
    if (name.empty() || name.find('\0') != std::string::npos) return -1;
    int fd = -1;
    // Opened without blocking, so that a pipe waiting for its other end is refused instead of
    // holding the caller; reads and writes of what is kept block again.
    do {
        fd = ::open(name.c_str(), plan.flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info {};
    // Directories open for reading on Linux but are no files to read or write.
    bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISFIFO(info.st_mode) &&
              !S_ISSOCK(info.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
              ApplySharing(fd, plan);
    // Emptying waits for the lock so that a file another process holds is left intact.
    if (ok && plan.truncate) ok = ftruncate(fd, 0) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::u16string NormalisePath(const std::string& absolute) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= absolute.size()) {
        size_t slash = absolute.find('/', i);
        if (slash == std::string::npos) slash = absolute.size();
        const std::string part = absolute.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) return u"/";
    // A trailing slash names a folder; keep it as given.
    if (absolute.size() > 1 && absolute.back() == '/') result += '/';
    return PathFromUtf8(result);
}

}  // namespace

std::string PathToUtf8(const std::u16string& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        // Most names are ASCII, which is the same in both forms.
        if (path[i] < 0x80) {
            out.push_back(static_cast<char>(path[i++]));
            continue;
        }
        char32_t c = NextUtf16CodePoint(path, i);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));  // an escaped non-UTF-8 byte
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string PathFromUtf8(const std::string& path) {
    std::u16string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        if (static_cast<unsigned char>(path[i]) < 0x80) {
            out.push_back(static_cast<char16_t>(path[i++]));
            continue;
        }
        char32_t c = 0;
        const size_t length = DecodeUtf8(path, i, c);
        if (length == 0) {
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(path[i])));
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

TPDFWideFileStream::TPDFWideFileStream(const std::u16string& path, uint16_t mode)
    : Handle(OpenFile(path, mode)) {
    if (Handle < 0) throw EPDFFileCreateError();
}

TPDFWideFileStream::~TPDFWideFileStream() {
    if (Handle >= 0) ::close(Handle);
}

int64_t TPDFWideFileStream::ReadAt(int64_t position, void* buffer, int64_t count) {
    if (Handle < 0 || buffer == nullptr || count <= 0 || position < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(Handle, out + done, static_cast<size_t>(count - done),
                                    static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done;  // a failed read yields what arrived (0 when nothing)
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t TPDFWideFileStream::Read(void* buffer, int64_t count) {
    const int64_t got = ReadAt(CurrentPosition, buffer, count);
    CurrentPosition += got;
    return got;
}

int64_t TPDFWideFileStream::Write(const void* buffer, int64_t count) {
    if (Handle < 0 || buffer == nullptr || count <= 0) return 0;
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(Handle, in + done, static_cast<size_t>(count - done),
                                     static_cast<off_t>(CurrentPosition + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += put;
    }
    CurrentPosition += done;
    return done;
}

int64_t TPDFWideFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = CurrentPosition;
    if (origin == TSeekOrigin::End) {
        base = Size();
        if (base < 0) return -1;
    }
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    CurrentPosition = base + offset;
    return CurrentPosition;
}

int64_t TPDFWideFileStream::Size() {
    struct stat info {};
    if (Handle < 0 || fstat(Handle, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool WideFileExists(const std::u16string& path) {
    const std::string name = PathToUtf8(path);
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool WideDeleteFile(const std::u16string& path) {
    const std::string name = PathToUtf8(path);
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    return ::unlink(name.c_str()) == 0;
}

bool CanOpenFile(const std::u16string& path, uint16_t mode) {
    const int fd = OpenFile(path, mode);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::u16string WideFullPath(const std::u16string& path) {
    if (path.empty()) return {};
    std::string name = PathToUtf8(path);
    if (name.front() != '/') {
        std::vector<char> buffer(4096);
        while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
            buffer.resize(buffer.size() * 2);
        }
        name = std::string(buffer.data()) + "/" + name;
    }
    return NormalisePath(name);
}

std::u16string TempFolder() {
    std::string folder = "/tmp";
    const char* fromEnvironment = std::getenv("TMPDIR");
    struct stat info {};
    if (fromEnvironment != nullptr && fromEnvironment[0] == '/' &&
        ::stat(fromEnvironment, &info) == 0 && S_ISDIR(info.st_mode)) {
        folder = fromEnvironment;
    }
    if (folder.back() != '/') folder += '/';
    return PathFromUtf8(folder);
}

}  // namespace tallowin
