// Where the structure readers take their bytes from: a file stream read in windows (the
// quick reader never loads a file whole) or a buffer already in memory (the document loader).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct stat;

namespace tallowin {

class TPDFByteStream;

class TPDFByteSource {
  public:
    virtual ~TPDFByteSource() = default;
    virtual int64_t Size() const = 0;
    // Up to count bytes from position; the caller keeps 0 <= position and count >= 0.
    // Fewer bytes come back at the end of the data or when the stream fails.
    virtual std::string Read(int64_t position, int64_t count) = 0;
    // The same bytes into out, whose memory a source may reuse: for the many small reads of
    // one pass over the objects.
    virtual void ReadInto(int64_t position, int64_t count, std::string& out) {
        out = Read(position, count);
    }
    // The open file and its offset behind a position, for copies the kernel can make
    // without the bytes passing through the process; false for sources in memory.
    virtual bool Locate(int64_t /*position*/, int& /*handle*/, int64_t& /*fileOffset*/) const {
        return false;
    }
};

// Serves many small reads near each other (headers, dictionaries, keywords, table entries)
// from a few cached blocks, so that reading a whole object table costs a few system calls a
// block; larger reads go straight to the data.
class TPDFReadBlocks {
  public:
    // Reads count bytes at position directly from the data into out.
    using TDirectRead = std::function<void(int64_t position, int64_t count, std::string& out)>;
    // Up to count bytes from position of data of size bytes, into out.
    void ReadInto(int64_t position, int64_t count, int64_t size, const TDirectRead& direct,
                  std::string& out);

  private:
    struct Block {
        int64_t position = -1;
        std::string bytes;
    };
    Block blocks_[4];
    size_t nextBlock_ = 0;
};

// A buffer the caller keeps alive for the source's lifetime.
class TPDFMemorySource final : public TPDFByteSource {
  public:
    TPDFMemorySource(const char* data, int64_t size)
        : data_(data), size_(data == nullptr || size < 0 ? 0 : size) {}
    int64_t Size() const override { return size_; }
    std::string Read(int64_t position, int64_t count) override;

  private:
    const char* data_;
    int64_t size_;
};

// Any readable stream, usually a TPDFWideFileStream; the size is taken once at creation.
// The stream is not owned, and is taken not to change while the source reads it. With an end
// (>= 0) the stream reads as if it ended there: an earlier revision of a file.
class TPDFStreamSource final : public TPDFByteSource {
  public:
    explicit TPDFStreamSource(TPDFByteStream& stream, int64_t end = -1);
    int64_t Size() const override { return size_; }
    std::string Read(int64_t position, int64_t count) override;

  private:
    std::string ReadDirect(int64_t position, int64_t count);
    TPDFByteStream& stream_;
    int64_t size_;
    TPDFReadBlocks blocks_;
};

// Bytes the source owns (a document loaded from memory).
class TPDFOwnedMemorySource final : public TPDFByteSource {
  public:
    explicit TPDFOwnedMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    std::string Read(int64_t position, int64_t count) override;

  private:
    std::string bytes_;
};

// A file kept open and read with positioned reads, never mapped: a file that another program
// shortens meanwhile gives short reads instead of ending the process. The size and
// modification time taken at opening tell a later save whether the file changed since.
class TPDFFileSource final : public TPDFByteSource {
  public:
    // path is UTF-8; nullptr when the file cannot be opened for reading.
    static std::unique_ptr<TPDFFileSource> Open(const std::string& path);
    ~TPDFFileSource() override;
    TPDFFileSource(const TPDFFileSource&) = delete;
    TPDFFileSource& operator=(const TPDFFileSource&) = delete;

    int64_t Size() const override { return size_; }
    std::string Read(int64_t position, int64_t count) override;
    void ReadInto(int64_t position, int64_t count, std::string& out) override;
    bool Locate(int64_t position, int& handle, int64_t& fileOffset) const override;
    // The file still has the size and modification time it had when opened.
    bool Unchanged() const;
    // status (of a file, from stat) is the file as it was when this source opened it: the
    // same file, size and modification time.
    bool OpenedAs(const struct stat& status) const;
    // The open file is the one the path names now.
    bool IsFileAt(const std::string& path) const;

  private:
    TPDFFileSource(std::string path, int handle, const struct stat& status);
    void ReadDirectInto(int64_t position, int64_t count, std::string& out);
    TPDFReadBlocks blocks_;

    std::string path_;
    int handle_;
    int64_t size_;
    uint64_t device_;
    uint64_t inode_;
    int64_t modifiedSeconds_;
    int64_t modifiedNanoseconds_;
};

// Another source seen from base on: a file whose header comes after junk is read as if the
// junk were not there, so its offsets count from the header.
class TPDFOffsetSource final : public TPDFByteSource {
  public:
    TPDFOffsetSource(std::shared_ptr<TPDFByteSource> inner, int64_t base);
    int64_t Size() const override;
    std::string Read(int64_t position, int64_t count) override;
    void ReadInto(int64_t position, int64_t count, std::string& out) override;
    bool Locate(int64_t position, int& handle, int64_t& fileOffset) const override;

  private:
    std::shared_ptr<TPDFByteSource> inner_;
    int64_t base_;
};

// Another source read as if it ended after size bytes: an earlier revision of a file, without
// a copy of it.
class TPDFBoundedSource final : public TPDFByteSource {
  public:
    TPDFBoundedSource(std::shared_ptr<TPDFByteSource> inner, int64_t size);
    int64_t Size() const override { return size_; }
    std::string Read(int64_t position, int64_t count) override;
    void ReadInto(int64_t position, int64_t count, std::string& out) override;
    bool Locate(int64_t position, int& handle, int64_t& fileOffset) const override;

  private:
    std::shared_ptr<TPDFByteSource> inner_;
    int64_t size_;
};

// Forwards to a source owned elsewhere (a reader that wants to own its source, over the
// document's).
class TPDFBorrowedSource final : public TPDFByteSource {
  public:
    explicit TPDFBorrowedSource(TPDFByteSource& inner) : inner_(inner) {}
    int64_t Size() const override { return inner_.Size(); }
    std::string Read(int64_t position, int64_t count) override {
        return inner_.Read(position, count);
    }
    bool Locate(int64_t position, int& handle, int64_t& fileOffset) const override {
        return inner_.Locate(position, handle, fileOffset);
    }

  private:
    TPDFByteSource& inner_;
};

}  // namespace tallowin
