/*
 * Byte sources giving bounds-checked random reads over memory, a byte stream or a file opened by
 * path, plus wrappers that shift or cut another source. Stream and file sources pass reads through
 * TPDFReadBlocks, which serves small reads from cached 64 KiB blocks and sends larger ones to the
 * source's direct read. TPDFFileSource records the file's identity when opening, so callers can
 * later ask whether the file on disk still matches it.
 */
#include "engine/structure/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/objects/file_stream.h"

namespace tallowin {

void TPDFReadBlocks::ReadInto(int64_t position, int64_t count, int64_t size,
                              const TDirectRead& direct, std::string& out) {
    constexpr int64_t kBlockBytes = 64 * 1024;
    constexpr int64_t kSmallRead = 4 * 1024;
    out.clear();
    // Out-of-range requests leave out empty. Count is then cut to what remains, so a 100-byte read
    // 30 bytes before the end asks for 30.
    if (position < 0 || count <= 0 || position >= size) return;
    count = std::min(count, size - position);
    // Reads over 4 KiB go straight to direct and leave the cached blocks untouched.
    if (count > kSmallRead) {
        direct(position, count, out);
        return;
    }
    // Only a block holding the whole range is used; a range straddling a block's end loads a new
    // block.
    for (const Block& block : blocks_) {
        const auto held = static_cast<int64_t>(block.bytes.size());
        if (block.position >= 0 && position >= block.position &&
            position + count <= block.position + held) {
            out.assign(block.bytes, static_cast<size_t>(position - block.position),
                       static_cast<size_t>(count));
            return;
        }
    }
    // Blocks are replaced in turn, the one loaded longest ago first, however recently it was hit.
    Block& block = blocks_[nextBlock_];
    nextBlock_ = (nextBlock_ + 1) % std::size(blocks_);
    // A little before the position too: headers are looked for a few bytes before offsets.
    block.position = std::max<int64_t>(0, position - 64);
    // For position 1000 the block starts at 936 and the request is served from offset 64. A full
    // block is asked for even near the end; both direct reads in this file stop at the source's
    // size.
    direct(block.position, kBlockBytes, block.bytes);
    const auto held = static_cast<int64_t>(block.bytes.size());
    // A short block read that ends before position leaves out empty; otherwise out may hold fewer
    // than count bytes.
    if (position >= block.position + held) return;
    out.assign(block.bytes, static_cast<size_t>(position - block.position),
               static_cast<size_t>(std::min(count, block.position + held - position)));
}

std::string TPDFMemorySource::Read(int64_t position, int64_t count) {
    if (position < 0 || count <= 0 || position >= size_) return {};
    const int64_t n = std::min(count, size_ - position);
    return std::string(data_ + position, static_cast<size_t>(n));
}

TPDFStreamSource::TPDFStreamSource(TPDFByteStream& stream, int64_t end)
    : stream_(stream), size_(0) {
    // A negative stream size counts as empty, and an end that is not negative hides every byte
    // from end on.
    size_ = std::max<int64_t>(0, stream_.Size());
    if (end >= 0) size_ = std::min(size_, end);
}

std::string TPDFStreamSource::Read(int64_t position, int64_t count) {
    std::string bytes;
    blocks_.ReadInto(
        position, count, size_,
        [this](int64_t at, int64_t n, std::string& out) { out = ReadDirect(at, n); }, bytes);
    return bytes;
}

std::string TPDFStreamSource::ReadDirect(int64_t position, int64_t count) {
    if (position < 0 || count <= 0 || position >= size_) return {};
    const int64_t n = std::min(count, size_ - position);
    std::string bytes(static_cast<size_t>(n), '\0');
    int64_t got = 0;
    // Other streams are moved by Seek, which changes their shared position; a seek landing
    // anywhere else gives empty bytes.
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

std::string TPDFOwnedMemorySource::Read(int64_t position, int64_t count) {
    const auto size = static_cast<int64_t>(bytes_.size());
    if (position < 0 || count <= 0 || position >= size) return {};
    return bytes_.substr(static_cast<size_t>(position),
                         static_cast<size_t>(std::min(count, size - position)));
}

std::unique_ptr<TPDFFileSource> TPDFFileSource::Open(const std::string& path) {
    // A name the system would cut at a NUL names another file.
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    // Not blocking: a pipe or a device would wait for a writer before the check below.
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return nullptr;
    struct stat status {};
    // Only regular files are kept, and the handle is closed on each failure after open.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        return nullptr;
    }
    return std::unique_ptr<TPDFFileSource>(new TPDFFileSource(path, handle, status));
}

// Device, inode, size and nanosecond modification time are what OpenedAs compares later.
TPDFFileSource::TPDFFileSource(std::string path, int handle, const struct stat& status)
    : path_(std::move(path)),
      handle_(handle),
      size_(static_cast<int64_t>(status.st_size)),
      device_(static_cast<uint64_t>(status.st_dev)),
      inode_(static_cast<uint64_t>(status.st_ino)),
      modifiedSeconds_(static_cast<int64_t>(status.st_mtim.tv_sec)),
      modifiedNanoseconds_(static_cast<int64_t>(status.st_mtim.tv_nsec)) {}

TPDFFileSource::~TPDFFileSource() {
    ::close(handle_);
}

std::string TPDFFileSource::Read(int64_t position, int64_t count) {
    std::string bytes;
    ReadInto(position, count, bytes);
    return bytes;
}

void TPDFFileSource::ReadInto(int64_t position, int64_t count, std::string& out) {
    blocks_.ReadInto(
        position, count, size_,
        [this](int64_t at, int64_t n, std::string& into) { ReadDirectInto(at, n, into); }, out);
}

void TPDFFileSource::ReadDirectInto(int64_t position, int64_t count, std::string& out) {
    out.clear();
    if (position < 0 || count <= 0 || position >= size_) return;
    const int64_t n = std::min(count, size_ - position);
    out.resize(static_cast<size_t>(n));
    int64_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(handle_, out.data() + got, static_cast<size_t>(n - got),
                                  static_cast<off_t>(position + got));
        // A signal interrupting pread retries the same chunk; any other error or end of file
        // stops, and out keeps the bytes read so far.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    out.resize(static_cast<size_t>(got));
}

// Positions map one to one onto this descriptor with no size check; the wrappers below add their
// shift or bound.
bool TPDFFileSource::Locate(int64_t position, int& handle, int64_t& fileOffset) const {
    handle = handle_;
    fileOffset = position;
    return true;
}

bool TPDFFileSource::Unchanged() const {
    // By path: a file replaced by another program's rename leaves the open one as it was.
    struct stat status {};
    // A different inode shows a replaced file; a different size or modification time shows one
    // written in place.
    return ::stat(path_.c_str(), &status) == 0 && OpenedAs(status);
}

bool TPDFFileSource::OpenedAs(const struct stat& status) const {
    return static_cast<uint64_t>(status.st_dev) == device_ &&
           static_cast<uint64_t>(status.st_ino) == inode_ &&
           static_cast<int64_t>(status.st_size) == size_ &&
           static_cast<int64_t>(status.st_mtim.tv_sec) == modifiedSeconds_ &&
           static_cast<int64_t>(status.st_mtim.tv_nsec) == modifiedNanoseconds_;
}

bool TPDFFileSource::IsFileAt(const std::string& path) const {
    struct stat status {};
    struct stat open {};
    // Only device and inode are compared, so a file edited in place at path still matches.
    return ::stat(path.c_str(), &status) == 0 && ::fstat(handle_, &open) == 0 &&
           status.st_dev == open.st_dev && status.st_ino == open.st_ino;
}

TPDFOffsetSource::TPDFOffsetSource(std::shared_ptr<TPDFByteSource> inner, int64_t base)
    : inner_(std::move(inner)), base_(std::clamp<int64_t>(base, 0, inner_->Size())) {}

int64_t TPDFOffsetSource::Size() const {
    return inner_->Size() - base_;
}

std::string TPDFOffsetSource::Read(int64_t position, int64_t count) {
    // Rejected here so that a negative position cannot reach bytes before base.
    if (position < 0) return {};
    return inner_->Read(position + base_, count);
}

void TPDFOffsetSource::ReadInto(int64_t position, int64_t count, std::string& out) {
    if (position < 0) {
        out.clear();
        return;
    }
    inner_->ReadInto(position + base_, count, out);
}

bool TPDFOffsetSource::Locate(int64_t position, int& handle, int64_t& fileOffset) const {
    return inner_->Locate(position + base_, handle, fileOffset);
}

TPDFBoundedSource::TPDFBoundedSource(std::shared_ptr<TPDFByteSource> inner, int64_t size)
    : inner_(std::move(inner)), size_(std::clamp<int64_t>(size, 0, inner_->Size())) {}

std::string TPDFBoundedSource::Read(int64_t position, int64_t count) {
    if (position >= size_) return {};
    // With size 100, a 20-byte read at 90 asks inner for 10.
    return inner_->Read(position, std::min(count, size_ - position));
}

void TPDFBoundedSource::ReadInto(int64_t position, int64_t count, std::string& out) {
    if (position >= size_) {
        out.clear();
        return;
    }
    inner_->ReadInto(position, std::min(count, size_ - position), out);
}

bool TPDFBoundedSource::Locate(int64_t position, int& handle, int64_t& fileOffset) const {
    // Positions at or past the bound are refused before the inner source is asked.
    return position < size_ && inner_->Locate(position, handle, fileOffset);
}

}  // namespace tallowin
