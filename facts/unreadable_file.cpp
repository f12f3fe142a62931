/*
 * Works out why a path the engine would not load is unreadable, using stat and a trial open, and
 * words each kind of failure for messages. A path that passes every check is taken to be a file
 * that is not a PDF.
 */
#include "facts/unreadable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/api/text_codec.h"

namespace tallowin::facts {

TFactsFailure ClassifyUnreadable(const std::u16string& path, std::string& reason) {
    reason.clear();
    const std::string name = PathToUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        // A missing file, or a path through something that is not a folder, both count as not
        // found; any other stat error keeps the system's text.
        if (errno == ENOENT || errno == ENOTDIR) return TFactsFailure::NotFound;
        reason = std::strerror(errno);
        return TFactsFailure::CannotRead;
    }
    if (S_ISDIR(info.st_mode)) return TFactsFailure::Folder;
    // A pipe, socket or device holds no file to read (and opening a pipe would wait).
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return TFactsFailure::CannotRead;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return TFactsFailure::CannotRead;
    }
    ::close(fd);
    return TFactsFailure::NotPdf;
}

std::string UnreadableReason(TFactsFailure failure, const std::string& systemReason) {
    switch (failure) {
        case TFactsFailure::NotFound:
            return "file not found";
        case TFactsFailure::CannotRead:
            return "cannot be read: " + systemReason;
        case TFactsFailure::Folder:
            return "is a folder, not a file";
        case TFactsFailure::NotPdf:
            return "not a PDF file or damaged beyond repair";
        default:
            return {};
    }
}

// True exactly when every check passes, because NotPdf is the only outcome left after a successful
// open.
bool OpensForReading(const std::u16string& path) {
    std::string reason;
    return ClassifyUnreadable(path, reason) == TFactsFailure::NotPdf;
}

}  // namespace tallowin::facts
