// Where the structure readers take their bytes from: a file stream read in windows (the
// quick reader never loads a file whole) or a buffer already in memory (the document loader).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallowin {

class TPDFByteStream;

class TPDFByteSource {
  public:
    virtual ~TPDFByteSource() = default;
    virtual int64_t Size() const = 0;
    // Up to count bytes from position; the caller keeps 0 <= position and count >= 0.
    // Fewer bytes come back at the end of the data or when the stream fails.
    virtual std::string Read(int64_t position, int64_t count) = 0;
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
// The stream is not owned.
class TPDFStreamSource final : public TPDFByteSource {
  public:
    explicit TPDFStreamSource(TPDFByteStream& stream);
    int64_t Size() const override { return size_; }
    std::string Read(int64_t position, int64_t count) override;

  private:
    TPDFByteStream& stream_;
    int64_t size_;
};

}  // namespace tallowin
