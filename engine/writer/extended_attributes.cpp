#include "engine/writer/extended_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace tallowin {

namespace {

// The kernel limits a list of names and a value to 64 KiB each; a size that grows between
// asking and reading is retried a few times, never beyond that limit.
constexpr ssize_t kMaxBytes = 65536;
constexpr int kAttempts = 4;

bool Unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// Reads with a call that takes (buffer, size) and returns the size, as the xattr calls do.
template <typename Call>
std::optional<std::string> ReadSized(Call call) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return std::nullopt;
        if (size == 0) return std::string();
        std::string bytes(static_cast<size_t>(std::min(size, kMaxBytes)), '\0');
        const ssize_t n = call(bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<size_t>(n));
            return bytes;
        }
        if (errno != ERANGE || size >= kMaxBytes) return std::nullopt;
    }
    return std::nullopt;
}

// The names in a list the kernel returns: each ends with a NUL.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find('\0', start);
        if (end == std::string::npos) break;
        if (end > start) names.emplace_back(list, start, end - start);
        start = end + 1;
    }
    return names;
}

std::optional<std::vector<std::string>> NamesOfPath(const std::string& path) {
    const auto list = ReadSized(
        [&](char* buffer, size_t size) { return ::listxattr(path.c_str(), buffer, size); });
    if (list) return SplitNames(*list);
    if (Unsupported(errno)) return std::vector<std::string>{};
    return std::nullopt;
}

std::optional<std::vector<std::string>> NamesOfHandle(int handle) {
    const auto list =
        ReadSized([&](char* buffer, size_t size) { return ::flistxattr(handle, buffer, size); });
    if (list) return SplitNames(*list);
    if (Unsupported(errno)) return std::vector<std::string>{};
    return std::nullopt;
}

}  // namespace

bool CopyExtendedAttributes(const std::string& from, int to) {
    const auto wanted = NamesOfPath(from);
    const auto present = NamesOfHandle(to);
    if (!wanted || !present) return false;
    bool ok = true;
    for (const std::string& name : *present) {
        if (std::find(wanted->begin(), wanted->end(), name) != wanted->end()) continue;
        if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) ok = false;
    }
    for (const std::string& name : *wanted) {
        const auto value = ReadSized([&](char* buffer, size_t size) {
            return ::getxattr(from.c_str(), name.c_str(), buffer, size);
        });
        if (!value) {
            // Removed since it was listed: nothing left to keep.
            if (errno != ENODATA) ok = false;
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) ok = false;
    }
    return ok;
}

}  // namespace tallowin
