#include "engine/writer/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tallowin {

namespace {

constexpr int64_t kChunkBytes = 1 << 20;
// The kernel caps one copy near 2 GiB; asking for less keeps the count in range everywhere.
constexpr int64_t kKernelChunkBytes = int64_t{1} << 30;

// Copied bytes from which the disk is asked to start writing them at once.
constexpr int64_t kWriteBehindBytes = int64_t{4} << 20;

// Asks the kernel to start writing the range to disk without waiting for it: a save flushes
// its file before it replaces the target, and a large copy that is already on its way to the
// disk leaves that flush little to wait for. Advice only; a failure changes nothing.
void StartWriteBack(int handle, int64_t offset, int64_t count) {
    if (count >= kWriteBehindBytes)
        ::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE);
}

}  // namespace

int64_t WriteFileBytesAt(int handle, const char* bytes, int64_t count, int64_t offset) {
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(handle, bytes + done, static_cast<size_t>(count - done),
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t CopyFileBytes(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count,
                      std::string& scratch, int* failure) {
    if (failure != nullptr) *failure = 0;
    int64_t copied = 0;
    bool kernel = true;
    while (copied < count) {
        if (kernel) {
            loff_t in = fromOffset + copied;
            loff_t out = toOffset + copied;
            const ssize_t n = ::copy_file_range(
                from, &in, to, &out,
                static_cast<size_t>(std::min(count - copied, kKernelChunkBytes)), 0);
            if (n > 0) {
                StartWriteBack(to, toOffset + copied, n);
                copied += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Unsupported here (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP...), or 0 bytes, which some
            // file systems report for files they cannot copy: reading tells what really holds.
            kernel = false;
            continue;
        }
        const int64_t want = std::min(count - copied, kChunkBytes);
        scratch.resize(static_cast<size_t>(want));
        const ssize_t n = ::pread(from, scratch.data(), static_cast<size_t>(want),
                                  static_cast<off_t>(fromOffset + copied));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0 && failure != nullptr) *failure = errno;
            break;
        }
        const int64_t written = WriteFileBytesAt(to, scratch.data(), n, toOffset + copied);
        copied += written;
        if (written != n) {
            if (failure != nullptr) *failure = errno;
            break;
        }
    }
    return copied;
}

}  // namespace tallowin
