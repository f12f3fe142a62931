#include "engine/structure/byte_source.h"

#include <algorithm>

#include "engine/objects/file_stream.h"

namespace tallowin {

std::string TPDFMemorySource::Read(int64_t position, int64_t count) {
    if (position < 0 || count <= 0 || position >= size_) return {};
    const int64_t n = std::min(count, size_ - position);
    return std::string(data_ + position, static_cast<size_t>(n));
}

TPDFStreamSource::TPDFStreamSource(TPDFByteStream& stream) : stream_(stream), size_(0) {
    size_ = std::max<int64_t>(0, stream_.Size());
}

std::string TPDFStreamSource::Read(int64_t position, int64_t count) {
    if (position < 0 || count <= 0 || position >= size_) return {};
    const int64_t n = std::min(count, size_ - position);
    std::string bytes(static_cast<size_t>(n), '\0');
    int64_t got = 0;
    if (auto* file = dynamic_cast<TPDFWideFileStream*>(&stream_)) {
        // Positioned reads leave the caller's stream position alone.
        while (got < n) {
            const int64_t r = file->ReadAt(position + got, bytes.data() + got, n - got);
            if (r <= 0) break;
            got += r;
        }
    } else if (stream_.Seek(position, TSeekOrigin::Beginning) == position) {
        while (got < n) {
            const int64_t r = stream_.Read(bytes.data() + got, n - got);
            if (r <= 0) break;
            got += r;
        }
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

}  // namespace tallowin
