#include "engine/writer/incremental_save.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/incremental_update.h"

namespace tallowin {

namespace {

constexpr int64_t kCopyBytes = 1 << 20;

// While the file holds part of an update, the signals that end a process wait: it ends
// once the file is whole again (complete, or cut back). A file size limit reached by the
// append is a failure the save reports, not a reason to end: its signal is taken here.
class TSignalHold {
  public:
    TSignalHold() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~TSignalHold() {
        sigset_t sizeLimit;
        sigemptyset(&sizeLimit);
        sigaddset(&sizeLimit, SIGXFSZ);
        const timespec now{0, 0};
        while (sigtimedwait(&sizeLimit, nullptr, &now) == SIGXFSZ) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    TSignalHold(const TSignalHold&) = delete;
    TSignalHold& operator=(const TSignalHold&) = delete;

  private:
    sigset_t previous_;
};

bool WriteAll(int handle, const std::string& bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(handle, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

TIncrementalSave AppendInPlace(TPDFDocument& document, const std::string& target,
                               int& errorNumber) {
    const int handle = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) {
        errorNumber = errno;
        return TIncrementalSave::WriteFailed;
    }
    // Another save of this file waits here; the check that the file is as loaded and the
    // append are one step for it.
    while (::flock(handle, LOCK_EX) != 0 && errno == EINTR) {
    }
    TIncrementalSave result = TIncrementalSave::Saved;
    struct stat info {};
    const int64_t length = document.WholeFile().Size();
    std::string update;
    if (!document.SourceUnchanged() || ::fstat(handle, &info) != 0 || info.st_size != length) {
        result = TIncrementalSave::SourceChanged;
    } else if (const TIncrementalUpdateResult built = BuildIncrementalUpdate(document, update);
               built != TIncrementalUpdateResult::Built) {
        result = built == TIncrementalUpdateResult::TableRebuilt ? TIncrementalSave::TableRebuilt
                                                                 : TIncrementalSave::WriteFailed;
    } else if (!update.empty()) {
        TSignalHold hold;
        if (!WriteAll(handle, update, length) || ::fsync(handle) != 0) {
            errorNumber = errno;
            result = TIncrementalSave::WriteFailed;
            // The file as it was: its old length, flushed.
            while (::ftruncate(handle, static_cast<off_t>(length)) != 0 && errno == EINTR) {
            }
            ::fsync(handle);
        }
    }
    ::close(handle);
    return result;
}

// The source's bytes, then the update, into a new file put in the target's place whole.
TIncrementalSave WriteCopy(TPDFDocument& document, const std::string& target, int& errorNumber) {
    std::string update;
    if (const TIncrementalUpdateResult built = BuildIncrementalUpdate(document, update);
        built != TIncrementalUpdateResult::Built) {
        return built == TIncrementalUpdateResult::TableRebuilt ? TIncrementalSave::TableRebuilt
                                                               : TIncrementalSave::WriteFailed;
    }
    TPDFAtomicFile file(target);
    if (!file.IsOpen()) {
        errorNumber = errno;
        return TIncrementalSave::WriteFailed;
    }
    TPDFByteSource& source = document.WholeFile();
    const int64_t length = source.Size();
    int handle = -1;
    int64_t fileOffset = 0;
    if (source.Locate(0, handle, fileOffset)) {
        if (file.CopyFrom(handle, fileOffset, length) != length) return TIncrementalSave::WriteFailed;
    } else {
        for (int64_t at = 0; at < length; at += kCopyBytes) {
            const std::string piece = source.Read(at, std::min(kCopyBytes, length - at));
            if (piece.empty()) return TIncrementalSave::SourceChanged;
            if (file.Write(piece.data(), static_cast<int64_t>(piece.size())) !=
                static_cast<int64_t>(piece.size()))
                return TIncrementalSave::WriteFailed;
        }
    }
    if (file.Write(update.data(), static_cast<int64_t>(update.size())) !=
        static_cast<int64_t>(update.size()))
        return TIncrementalSave::WriteFailed;
    // What was copied must still be what was loaded.
    if (!document.SourceUnchanged()) return TIncrementalSave::SourceChanged;
    if (!file.Commit()) {
        errorNumber = errno;
        return TIncrementalSave::WriteFailed;
    }
    return TIncrementalSave::Saved;
}

}  // namespace

TIncrementalSave SaveIncrementalToFile(TPDFDocument& document, const std::u16string& path,
                                       int& errorNumber) {
    errorNumber = 0;
    const std::string target = PathToUtf8(path);
    if (!document.SourceIsFileAt(target)) return WriteCopy(document, target, errorNumber);
    const TIncrementalSave result = AppendInPlace(document, target, errorNumber);
    // The file now holds more than what the document read (unless there was nothing to
    // append): read it anew, as just opened.
    if (result == TIncrementalSave::Saved && !document.SourceUnchanged()) {
        const std::u16string password = document.Password;
        document.LoadFromPath(path, password);
    }
    return result;
}

}  // namespace tallowin
