// LZW decoding of stream data (the variant with 9- to 12-bit codes, clear code 256 and
// end-of-data code 257), followed by the predictor its parameters ask for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/filters/decode_limit.h"
#include "engine/filters/predictor.h"

namespace tallowin {

class TPDFLZWDecompressor {
  public:
    // Never fails: a truncated or damaged code stream gives what could be decoded, and at
    // most `limit` bytes are produced.
    std::string Decompress(const std::string& bytes, const TPredictorParams& params,
                           std::size_t limit = kMaxDecodedStreamSize);

  private:
    static constexpr int32_t kInitialCodeWidth = 9;
    static constexpr int32_t kMaxCodeWidth = 12;
    static constexpr int32_t kClearCode = 256;
    static constexpr int32_t kEndOfDataCode = 257;
    static constexpr int32_t kFirstFreeCode = 258;
    static constexpr int32_t kTableSize = 4096;

    // Every entry is a run of bytes already written to the output (entries 0-255 are the
    // single bytes themselves), so the table costs no copies of its strings.
    struct Entry {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    int32_t ReadCode();
    void ResetWidth();
    // Grows the output geometrically so appends from within it stay linear and valid.
    void Reserve(std::size_t extra);
    // Appends the entry's bytes; false when the output cap was reached.
    bool Emit(int32_t code);

    const std::string* input_ = nullptr;
    uint64_t bitPosition_ = 0;
    uint64_t bitCount_ = 0;
    bool earlyChange_ = true;
    int32_t codeWidth_ = kInitialCodeWidth;
    int32_t changeCode_ = 0;
    int32_t nextCode_ = kFirstFreeCode;
    std::array<Entry, kTableSize> table_{};
    std::string output_;
    std::size_t limit_ = 0;
};

}  // namespace tallowin
