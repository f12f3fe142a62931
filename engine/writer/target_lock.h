// An exclusive lock on the file a save replaces, held while the save checks that its source
// is unchanged and puts the new bytes in place, so that two saves of one file (two processes,
// two threads) cannot both pass the check: the later one finds the earlier one's result and
// fails instead of undoing it.
//
// The lock is advisory (flock) on the file the path names: other programs that do not lock
// are not kept out. A path that names no file yet has nothing to lock. A save that finds the
// lock held waits for it, but never beyond a stop signal or the user's wish: the wait asks
// the lock again every few hundredths of a second and looks in between whether to give up.
#pragma once

#include <functional>
#include <string>

#include "engine/writer/save_failure.h"

namespace tallowin {

// What a face is told of a save's lock, and what it may answer. Called on the saving thread;
// every member may be empty.
struct TLockWatch {
    // The save has waited about a second for another save of the file; called once.
    std::function<void()> waiting;
    // Asked while the save waits: true gives up the wait.
    std::function<bool()> cancelled;
    // The file system refused the lock itself (errno: ENOLCK, EOPNOTSUPP, EBADF on network
    // file systems ...): the save goes on without it.
    std::function<void(int error)> unavailable;
};

enum class TLockResult {
    Locked,
    // Nothing to lock: no file at the path, or one that cannot be opened for reading.
    NoFile,
    // The file system cannot lock; the watch was told.
    Unavailable,
    // A stop signal arrived during the wait (TSignalHold).
    Interrupted,
    // The watch gave up the wait.
    Cancelled,
};

class TTargetLock {
  public:
    TTargetLock() = default;
    ~TTargetLock();
    TTargetLock(const TTargetLock&) = delete;
    TTargetLock& operator=(const TTargetLock&) = delete;

    // Locks the file path names now, waiting while another save holds it; when the path was
    // given another file meanwhile, that one is locked instead.
    TLockResult Lock(const std::string& path, const TLockWatch* watch = nullptr);
    bool Held() const { return handle_ >= 0; }

  private:
    int handle_ = -1;
};

// Lock for a save: a file that cannot be locked is saved without (the watch was told); false,
// with the reason in error, when the wait was given up.
bool LockForSave(TTargetLock& lock, const std::string& path, const TLockWatch* watch,
                 TSaveError& error);

}  // namespace tallowin
