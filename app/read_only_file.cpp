/*
 * Treats a path as read-only when stat finds it and it is no directory, and either it has no write
 * bit at all or access denies writing.
 */
#include "app/read_only_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/api/text_codec.h"

namespace tallowin::app {

bool IsReadOnlyFile(const std::u16string& path) {
    const std::string name = PathToUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(name.c_str(), W_OK) != 0;
}

}  // namespace tallowin::app
