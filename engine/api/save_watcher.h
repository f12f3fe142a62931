// What a face is told while a save waits for another save of the same file, and how it ends
// that wait. A save waits only where another save holds the file's lock; the engine itself
// says nothing, so each face says it its own way (a line on standard error, a message with
// Cancel).
#pragma once

#include <string>

namespace tallowin {

class TSaveWatcher {
  public:
    virtual ~TSaveWatcher() = default;
    // The save of path (as the save was given it) has waited about a second for another save
    // of the file; called once a save.
    virtual void WaitingForOtherSave(const std::u16string& path) = 0;
    // Asked several times a second while the save waits: true ends the wait, and the save
    // fails with SaveFailureReason::kCancelled, the file as it was.
    virtual bool CancelWait() = 0;
    // The file system of path cannot lock files (error: its errno, ENOLCK, EOPNOTSUPP ...):
    // the save goes on, and only its check that the file did not change since it was read
    // guards against another save at the same time.
    virtual void LockUnavailable(const std::u16string& path, int error) = 0;
};

}  // namespace tallowin
