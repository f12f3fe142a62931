#include "engine/writer/save_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tallowin {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "";
}

// Write permission as the permission bits give it to this user. access() would say yes to the
// superuser for every file; a file nobody may write was marked read-only on purpose.
bool ReadOnlyForUser(const std::string& path, const struct stat& info) {
    if (::geteuid() == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // access() also weighs access control lists and group membership.
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

}  // namespace

bool FindSaveTarget(const std::string& path, bool refuseReadOnly, TSaveTarget& target,
                    TSaveError& error) {
    target = {};
    target.path = path;
    if (path.empty() || path.back() == '/') {
        error = SystemSaveError(path.empty() ? ENOENT : EISDIR);
        return false;
    }
    struct stat link {};
    const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (::stat(path.c_str(), &target.info) == 0) {
        target.exists = true;
    } else if (errno == ENOENT && isLink) {
        error.reason = TSaveFailure::DanglingLink;
        return false;
    } else if (errno != ENOENT) {
        error = SystemSaveError(errno);
        return false;
    }
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        error.reason = TSaveFailure::NotRegularFile;
        error.fileKind = KindOf(target.info.st_mode);
        return false;
    }
    if (isLink) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            error = SystemSaveError(errno);
            return false;
        }
        target.path = resolved;
    }
    if (target.exists && refuseReadOnly && ReadOnlyForUser(target.path, target.info)) {
        error.reason = TSaveFailure::ReadOnly;
        return false;
    }
    return true;
}

}  // namespace tallowin
