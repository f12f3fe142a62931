#include "engine/writer/incremental_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/file_copy.h"
#include "engine/writer/incremental_update.h"
#include "engine/writer/locked_commit.h"
#include "engine/writer/read_back.h"
#include "engine/writer/save_stage.h"
#include "engine/writer/save_target.h"
#include "engine/writer/signal_hold.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

namespace {

constexpr int64_t kCopyBytes = 1 << 20;

bool BuildUpdate(TPDFDocument& document, std::string& update, TSaveError& error) {
    switch (BuildIncrementalUpdate(document, update)) {
        case TIncrementalUpdateResult::Built:
            return true;
        case TIncrementalUpdateResult::NoChainToExtend:
            error.reason = TSaveFailure::NoChainToExtend;
            return false;
        case TIncrementalUpdateResult::Failed:
            break;
    }
    error.reason = TSaveFailure::NotWritten;
    return false;
}

// Whether this user may write the file: an owner without write permission (a file marked
// read-only) gets a copy put in its place instead, so that its mode never changes.
bool CanWrite(const std::string& target) {
    const int handle = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (handle >= 0) {
        ::close(handle);
        return true;
    }
    return errno != EACCES && errno != EPERM;
}

bool AppendInPlace(TPDFDocument& document, const std::u16string& path, const std::string& target,
                   const TLockWatch* watch, TSaveError& error) {
    // Another save of this file waits here: the check that the file is as loaded, the append
    // and reading the file again are one step for it.
    TTargetLock lock;
    if (!LockForSave(lock, target, watch, error)) return false;
    ReachSaveStage(TSaveStage::Locked);
    const int64_t length = document.WholeFile().Size();
    struct stat info {};
    if (!document.SourceUnchanged() || ::stat(target.c_str(), &info) != 0 ||
        info.st_size != length) {
        error.reason = TSaveFailure::ChangedSinceRead;
        return false;
    }
    std::string update;
    if (!BuildUpdate(document, update, error)) return false;
    if (update.empty()) return true;
    const int handle = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) {
        error = SystemSaveError(errno);
        return false;
    }
    ReachSaveStage(TSaveStage::OverwritingTarget);
    const auto size = static_cast<int64_t>(update.size());
    struct stat written {};
    const bool appended = (WriteFileBytesAt(handle, update.data(), size, length) == size &&
                           ::fsync(handle) == 0 && ::fstat(handle, &written) == 0);
    if (!appended) {
        error = SystemSaveError(errno);
        // The file as it was: its old length, flushed.
        while (::ftruncate(handle, static_cast<off_t>(length)) != 0 && errno == EINTR) {
        }
        ::fsync(handle);
    }
    ::close(handle);
    // The file now holds more than what the document read: it is read anew, as just opened.
    return appended && ReadBackSaved(document, path, written, error);
}

// The source's bytes, then the update, into a new file put in the target's place whole, as a
// full save puts its file: the source's bytes are copied as they are (by the kernel where it
// can), so every signature over them stays valid.
bool WriteCopy(TPDFDocument& document, const std::u16string& path, const std::string& target,
               bool overSource, const TLockWatch* watch, TSaveError& error, bool refuseReadOnly) {
    std::string update;
    if (!BuildUpdate(document, update, error)) return false;
    // Nothing changed and the file is its own target: it stays as it is.
    if (overSource && update.empty()) return true;
    TPDFAtomicFile file(target, refuseReadOnly);
    if (!file.IsOpen()) {
        error = file.Error();
        return false;
    }
    TPDFByteSource& source = document.WholeFile();
    const int64_t length = source.Size();
    int handle = -1;
    int64_t fileOffset = 0;
    bool copied = true;
    if (source.Locate(0, handle, fileOffset)) {
        copied = file.CopyFrom(handle, fileOffset, length) == length;
    } else {
        for (int64_t at = 0; at < length && copied; at += kCopyBytes) {
            const std::string piece = source.Read(at, std::min(kCopyBytes, length - at));
            copied = !piece.empty() && file.Write(piece.data(), static_cast<int64_t>(piece.size())) ==
                                           static_cast<int64_t>(piece.size());
        }
    }
    copied = copied && file.Write(update.data(), static_cast<int64_t>(update.size())) ==
                           static_cast<int64_t>(update.size());
    // What was copied must still be what was loaded.
    if (!document.SourceUnchanged()) {
        error.reason = TSaveFailure::ChangedWhileSaving;
        return false;
    }
    if (!copied) {
        error = file.Error().Failed() ? file.Error() : SystemSaveError(0);
        return false;
    }
    TTargetLock lock;
    if (!CommitUnderLock(document, file, lock, watch, error)) return false;
    // The document reads its file anew, as after an append.
    return !overSource || ReadBackSaved(document, path, file.WrittenState(), error);
}

}  // namespace

bool SaveIncrementalToFile(TPDFDocument& document, const std::u16string& path, TSaveError& error,
                           bool refuseReadOnly, const TLockWatch* watch) {
    error = {};
    // Outermost: the file is whole again before a held signal ends the process.
    const TSignalHold hold;
    if (!document.SourceUnchanged()) {
        error.reason = TSaveFailure::ChangedSinceRead;
        return false;
    }
    TSaveTarget found;
    if (!FindSaveTarget(PathToUtf8(path), refuseReadOnly, found, error)) return false;
    const bool overSource = document.SourceIsFileAt(found.path);
    if (overSource && CanWrite(found.path)) return AppendInPlace(document, path, found.path, watch, error);
    return WriteCopy(document, path, found.path, overSource, watch, error, refuseReadOnly);
}

}  // namespace tallowin
