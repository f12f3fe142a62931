// Stands in for the C library's flock (failing_locks.h says when it fails).
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int flock(int handle, int operation) noexcept {
    if (const char* error = std::getenv("TALLOWIN_FAILING_LOCKS")) {
        errno = std::atoi(error);
        return -1;
    }
    return static_cast<int>(syscall(SYS_flock, handle, operation));
}
