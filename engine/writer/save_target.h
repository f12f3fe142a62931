// The file a save writes, found before anything is written: a symbolic link is followed, so
// that the link stays and the file it names gets the new bytes; a target the save must not
// replace is refused with its reason.
#pragma once

#include <sys/stat.h>

#include <string>

#include "engine/writer/save_failure.h"

namespace tallowin {

struct TSaveTarget {
    // The path the new bytes go to (UTF-8), a link's destination where the path is a link.
    std::string path;
    bool exists = false;
    // Of the file at path, when it exists.
    struct stat info {};
};

// Refuses a folder, device, pipe or socket, a symbolic link that leads nowhere, and, when
// refuseReadOnly, a file the user has no write permission for (as the permission bits say:
// also for the superuser, who could write anyway). False with the reason in error.
bool FindSaveTarget(const std::string& path, bool refuseReadOnly, TSaveTarget& target,
                    TSaveError& error);

}  // namespace tallowin
