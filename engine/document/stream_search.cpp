// Forward searches in the document's file, read in windows: streams whose /Length is wrong or
// missing and damaged objects look their end up here. Each search reads only as far as its
// match, so a damaged file costs what its damaged streams span.
#include <algorithm>
#include <string>

#include "engine/document/document.h"

namespace tallowin {

namespace {

constexpr int64_t kFirstWindow = 256;
constexpr int64_t kMaxWindow = 4 * 1024 * 1024;
constexpr size_t kKeptWindowBytes = size_t{1} << 20;

}  // namespace

int64_t TPDFDocument::FindForward(std::string_view what, int64_t from, int64_t limit) {
    const auto keep = static_cast<int64_t>(what.size()) - 1;
    limit = std::min(limit, SourceSize());
    int64_t window = kFirstWindow;
    // Kept from one search to the next: a save searches after every stream's dictionary.
    thread_local std::string bytes;
    // A window grown large for a long search is given back when the search ends.
    struct TRelease {
        std::string& held;
        ~TRelease() {
            if (held.capacity() > kKeptWindowBytes) std::string().swap(held);
        }
    } release{bytes};
    for (int64_t start = std::max<int64_t>(from, 0); start < limit;) {
        ReadSourceInto(start, std::min(window, limit - start), bytes);
        if (bytes.empty()) return -1;
        const size_t at = bytes.find(what);
        if (at != std::string::npos) {
            const int64_t found = start + static_cast<int64_t>(at);
            return found + static_cast<int64_t>(what.size()) <= limit ? found : -1;
        }
        if (start + static_cast<int64_t>(bytes.size()) >= limit) return -1;
        // The next window repeats the last bytes, where a match may begin.
        start += std::max<int64_t>(1, static_cast<int64_t>(bytes.size()) - keep);
        window = std::min(window * 2, kMaxWindow);
    }
    return -1;
}

}  // namespace tallowin
