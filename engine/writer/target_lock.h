// An exclusive lock on the file a save replaces, held while the save checks that its source
// is unchanged and puts the new bytes in place, so that two saves of one file (two processes,
// two threads) cannot both pass the check: the later one finds the earlier one's result and
// fails instead of undoing it.
//
// The lock is advisory (flock) on the file the path names: other programs that do not lock
// are not kept out. A path that names no file yet has nothing to lock.
#pragma once

#include <string>

namespace tallowin {

class TTargetLock {
  public:
    TTargetLock() = default;
    ~TTargetLock();
    TTargetLock(const TTargetLock&) = delete;
    TTargetLock& operator=(const TTargetLock&) = delete;

    // Locks the file path names now, waiting while another save holds it; when the path was
    // given another file meanwhile, that one is locked instead. A file that cannot be opened
    // (none there, no read permission) is left unlocked.
    void Lock(const std::string& path);
    bool Held() const { return handle_ >= 0; }

  private:
    int handle_ = -1;
};

}  // namespace tallowin
