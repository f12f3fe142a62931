#include "engine/writer/target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/writer/save_stage.h"

namespace tallowin {

namespace {

bool SameFile(int handle, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(handle, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool LockHandle(int handle) {
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ReachSaveStage(TSaveStage::LockBusy);
    while (::flock(handle, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

TTargetLock::~TTargetLock() {
    // Closing the last handle of the open file releases its lock.
    if (handle_ >= 0) ::close(handle_);
}

void TTargetLock::Lock(const std::string& path) {
    while (handle_ < 0) {
        // Non-blocking open: a pipe put at the path meanwhile must not stop the save here.
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (handle < 0) return;
        if (!LockHandle(handle)) {
            ::close(handle);
            return;
        }
        // The save that held the lock may have renamed a new file over the path.
        if (SameFile(handle, path)) {
            handle_ = handle;
        } else {
            ::close(handle);
        }
    }
}

}  // namespace tallowin
