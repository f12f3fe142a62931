// A byte stream over a byte string in memory: loading from a buffer, saving to memory.
#pragma once

#include <cstdint>
#include <string>

#include "engine/objects/file_stream.h"

namespace tallowin {

class TPDFMemoryStream : public TPDFByteStream {
  public:
    TPDFMemoryStream() = default;
    explicit TPDFMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes() { return std::move(bytes_); }

  private:
    std::string bytes_;
    int64_t position_ = 0;
};

}  // namespace tallowin
