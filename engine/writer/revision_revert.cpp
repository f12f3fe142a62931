/*
 * Both ways of going back to a revision run under a TSignalHold. TruncateToRevision resolves the
 * target, takes its save lock, checks the source and end, then shortens the file in place and
 * flushes it. WriteRevisionCopy copies the first end bytes into a TPDFAtomicFile and commits it
 * only if the source stayed unchanged.
 */
#include "engine/writer/revision_revert.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/objects/file_stream.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/save_stage.h"
#include "engine/writer/save_target.h"
#include "engine/writer/signal_hold.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

bool TruncateToRevision(const TPDFFileSource& source, const std::u16string& path, int64_t end,
                        TSaveError& error, bool refuseReadOnly) {
    error = {};
    const TSignalHold hold;
    TSaveTarget found;
    // A link is followed here, so the lock, the check and the truncation all use the resolved
    // path.
    if (!FindSaveTarget(PathToUtf8(path), refuseReadOnly, found, error)) return false;
    // A save of this file waits here, and this waits for one: the file the revisions were
    // read from is the one cut, or nothing is.
    TTargetLock lock;
    lock.Lock(found.path);
    ReachSaveStage(TSaveStage::Locked);
    // end must lie in 0..Size(): 0 cuts the file to empty, and Size() keeps its length as it is.
    if (!source.Unchanged() || !source.IsFileAt(found.path) || end < 0 || end > source.Size()) {
        error.reason = TSaveFailure::ChangedSinceRead;
        return false;
    }
    if (TSignalHold::StopRequested()) {
        error.reason = TSaveFailure::Interrupted;
        return false;
    }
    // The file is opened without O_CREAT or O_TRUNC, so a file gone since the check makes this
    // fail rather than being created.
    const int handle = ::open(found.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) {
        error = SystemSaveError(errno);
        return false;
    }
    ReachSaveStage(TSaveStage::OverwritingTarget);
    // One truncation: the file has either length, never part of a change.
    int result = 0;
    while ((result = ::ftruncate(handle, static_cast<off_t>(end))) != 0 && errno == EINTR) {
    }
    // fsync runs only after a successful truncation; errno then comes from whichever call failed.
    const bool done = result == 0 && ::fsync(handle) == 0;
    if (!done) error = SystemSaveError(errno);
    ::close(handle);
    return done;
}

bool WriteRevisionCopy(TPDFFileSource& source, const std::u16string& path, int64_t end,
                       TSaveError& error, bool refuseReadOnly) {
    error = {};
    const TSignalHold hold;
    TPDFAtomicFile file(PathToUtf8(path), refuseReadOnly);
    if (!file.IsOpen()) {
        error = file.Error();
        return false;
    }
    int handle = -1;
    int64_t fileOffset = 0;
    const bool copied = end >= 0 && end <= source.Size() && source.Locate(0, handle, fileOffset) &&
                        file.CopyFrom(handle, fileOffset, end) == end;
    // This is checked after copying, so a source changed during the copy fails the save even when
    // the copy itself succeeded.
    if (!source.Unchanged()) {
        error.reason = TSaveFailure::ChangedWhileSaving;
        return false;
    }
    if (!copied || !file.Commit()) {
        // SystemSaveError(0) gives the generic phrase when the file recorded no error of its own.
        error = file.Error().Failed() ? file.Error() : SystemSaveError(0);
        return false;
    }
    return true;
}

}  // namespace tallowin
