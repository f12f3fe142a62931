// A file system that refuses locks, as some network file systems do (flock fails with ENOLCK,
// EOPNOTSUPP, or EBADF on a handle opened for reading), made here by standing in for flock:
// failing_locks.cpp is linked into a test program, or preloaded (LD_PRELOAD) into the tool
// and the Python interpreter as libtallowin_failing_locks.so. While the environment variable
// TALLOWIN_FAILING_LOCKS holds an errno number, every flock fails with it; otherwise flock is
// the system's.
#pragma once

#include <cstdlib>
#include <string>

namespace tallowin::testing {

inline constexpr const char* kFailingLocksVariable = "TALLOWIN_FAILING_LOCKS";

// For the scope of one in-process test (set before any thread that saves starts).
class FailingLocks {
  public:
    explicit FailingLocks(int error) {
        setenv(kFailingLocksVariable, std::to_string(error).c_str(), 1);
    }
    ~FailingLocks() { unsetenv(kFailingLocksVariable); }
    FailingLocks(const FailingLocks&) = delete;
    FailingLocks& operator=(const FailingLocks&) = delete;
};

}  // namespace tallowin::testing
