/*
 * Copies bytes into a close-on-exec anonymous memfd and keeps its /proc/self/fd path for the
 * engine to open; the close in the destructor frees the memory.
 */
#include "core/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tallowin::python {

TMemoryFile::TMemoryFile(const char* data, size_t size) {
    fd_ = ::memfd_create("tallowin-source", MFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    // Partial writes resume where they stopped and EINTR retries; a zero return counts as EIO, so
    // the loop cannot spin.
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd_, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "writing the memory file");
        }
        done += static_cast<size_t>(written);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TMemoryFile::~TMemoryFile() {
    ::close(fd_);
}

}  // namespace tallowin::python
