/*
 * Reads, writes and seeks through a byte string held in memory, sharing one position; writing at
 * or past the end grows the string, while seeking beyond it is allowed.
 */
#include "engine/document/memory_stream.h"

#include <cstring>

namespace tallowin {

int64_t TPDFMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    if (count <= 0 || buffer == nullptr || position_ >= size) return 0;
    // Takes only the bytes left: with size 10, position 7 and count 5, three bytes are read.
    const int64_t n = count < size - position_ ? count : size - position_;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TPDFMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0 || buffer == nullptr) return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    const size_t at = static_cast<size_t>(position_);
    // A position sought past the end leaves a gap, filled with zero bytes before the data.
    if (at > bytes_.size()) bytes_.resize(at, '\0');
    const size_t n = static_cast<size_t>(count);
    if (at == bytes_.size()) {
        bytes_.append(bytes, n);
    } else {
        if (at + n > bytes_.size()) bytes_.resize(at + n);
        std::memcpy(bytes_.data() + at, bytes, n);
    }
    position_ += count;
    return count;
}

int64_t TPDFMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = position_;
    if (origin == TSeekOrigin::End) base = Size();
    const int64_t target = base + offset;
    // A target before the start returns -1 and leaves the position unchanged.
    if (target < 0) return -1;
    position_ = target;
    return position_;
}

}  // namespace tallowin
