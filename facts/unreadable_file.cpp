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
        if (errno == ENOENT || errno == ENOTDIR) return TFactsFailure::NotFound;
        reason = std::strerror(errno);
        return TFactsFailure::CannotRead;
    }
    if (S_ISDIR(info.st_mode)) return TFactsFailure::Folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return TFactsFailure::CannotRead;
    }
    ::close(fd);
    return TFactsFailure::NotPdf;
}

bool OpensForReading(const std::u16string& path) {
    std::string reason;
    return ClassifyUnreadable(path, reason) == TFactsFailure::NotPdf;
}

}  // namespace tallowin::facts
