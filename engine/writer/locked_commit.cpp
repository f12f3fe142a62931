/*
 * Locks the target, checks the source once more, then commits the new file; the lock stays in the
 * caller's TTargetLock after return and is held until that object is destroyed.
 */
#include "engine/writer/locked_commit.h"

#include "engine/document/document.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/save_stage.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

bool CommitUnderLock(TPDFDocument& document, TPDFAtomicFile& file, TTargetLock& lock,
                     const TLockWatch* watch, TSaveError& error) {
    // This also returns true when no file or no lock was available, so the check below may then
    // run unlocked.
    if (!LockForSave(lock, file.Target(), watch, error)) return false;
    if (!document.SourceUnchanged()) {
        error.reason = TSaveFailure::ChangedWhileSaving;
        return false;
    }
    ReachSaveStage(TSaveStage::Locked);
    if (!file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

}  // namespace tallowin
