#include "engine/writer/target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "engine/writer/save_stage.h"
#include "engine/writer/signal_hold.h"

namespace tallowin {

namespace {

// How long a wait goes between two tries of the lock: short enough that a stop signal or a
// Cancel ends it at once for a person, long enough to cost nothing while it lasts.
constexpr long kPollNanoseconds = 25'000'000;
// After this long the face is told that the save waits.
constexpr std::chrono::milliseconds kWaitNotice{1000};

bool SameFile(int handle, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(handle, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A busy lock, or a try that a signal cut short: worth another try.
bool Busy(int error) {
    return error == EWOULDBLOCK || error == EINTR;
}

TLockResult LockHandle(int handle, const TLockWatch* watch) {
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return TLockResult::Locked;
    if (!Busy(errno)) return TLockResult::Unavailable;
    ReachSaveStage(TSaveStage::LockBusy);
    // A blocking flock would outlast stop signals: their handler restarts it, and another
    // thread may be the one that receives them.
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    for (;;) {
        if (TSignalHold::StopRequested()) return TLockResult::Interrupted;
        if (watch != nullptr && watch->cancelled && watch->cancelled())
            return TLockResult::Cancelled;
        if (!told && std::chrono::steady_clock::now() - start >= kWaitNotice) {
            told = true;
            if (watch != nullptr && watch->waiting) watch->waiting();
        }
        const struct timespec pause {0, kPollNanoseconds};
        ::nanosleep(&pause, nullptr);
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return TLockResult::Locked;
        if (!Busy(errno)) return TLockResult::Unavailable;
    }
}

}  // namespace

TTargetLock::~TTargetLock() {
    // Closing the last handle of the open file releases its lock.
    if (handle_ >= 0) ::close(handle_);
}

TLockResult TTargetLock::Lock(const std::string& path, const TLockWatch* watch) {
    for (;;) {
        // Non-blocking open: a pipe put at the path meanwhile must not stop the save here.
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (handle < 0) return TLockResult::NoFile;
        const TLockResult result = LockHandle(handle, watch);
        if (result != TLockResult::Locked) {
            const int error = errno;
            ::close(handle);
            if (result == TLockResult::Unavailable && watch != nullptr && watch->unavailable)
                watch->unavailable(error);
            return result;
        }
        // The save that held the lock may have renamed a new file over the path.
        if (SameFile(handle, path)) {
            handle_ = handle;
            return TLockResult::Locked;
        }
        ::close(handle);
    }
}

bool LockForSave(TTargetLock& lock, const std::string& path, const TLockWatch* watch,
                 TSaveError& error) {
    switch (lock.Lock(path, watch)) {
        case TLockResult::Locked:
        case TLockResult::NoFile:
        case TLockResult::Unavailable:
            return true;
        case TLockResult::Interrupted:
            error.reason = TSaveFailure::Interrupted;
            return false;
        case TLockResult::Cancelled:
            error.reason = TSaveFailure::Cancelled;
            return false;
    }
    return true;
}

}  // namespace tallowin
