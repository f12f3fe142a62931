#include "engine/filters/lzw.h"

#include <algorithm>

namespace tallowin {

void TPDFLZWDecompressor::ResetWidth() {
    codeWidth_ = kInitialCodeWidth;
    changeCode_ = (1 << codeWidth_) - (earlyChange_ ? 2 : 1);
}

int32_t TPDFLZWDecompressor::ReadCode() {
    // A code that would need bits past the data is not a code: encoders pad the last code
    // to a byte boundary, so such bits are only padding or truncation.
    if (bitPosition_ + static_cast<uint64_t>(codeWidth_) > bitCount_) return kEndOfDataCode;
    const std::size_t at = static_cast<std::size_t>(bitPosition_ / 8);
    uint32_t window = 0;
    for (std::size_t j = 0; j < 3; ++j)
        window = (window << 8) |
                 (at + j < input_->size() ? static_cast<unsigned char>((*input_)[at + j]) : 0u);
    const int shift = 24 - static_cast<int>(bitPosition_ % 8) - codeWidth_;
    bitPosition_ += static_cast<uint64_t>(codeWidth_);
    return static_cast<int32_t>((window >> shift) & ((1u << codeWidth_) - 1));
}

void TPDFLZWDecompressor::Reserve(std::size_t extra) {
    const std::size_t need = output_.size() + extra;
    if (need > output_.capacity()) output_.reserve(std::max(need, 2 * output_.capacity()));
}

bool TPDFLZWDecompressor::Emit(int32_t code) {
    if (code < kClearCode) {
        if (output_.size() >= limit_) return false;
        output_.push_back(static_cast<char>(code));
        return true;
    }
    const Entry entry = table_[static_cast<std::size_t>(code)];
    const std::size_t room = limit_ - output_.size();
    const std::size_t count = std::min(entry.length, room);
    // The entry lies wholly before the current end, so the copy never overlaps itself; the
    // capacity is grown first so the source stays valid.
    Reserve(count);
    output_.append(output_.data() + entry.offset, count);
    return count == entry.length;
}

std::string TPDFLZWDecompressor::Decompress(const std::string& bytes,
                                            const TPredictorParams& params, std::size_t limit) {
    input_ = &bytes;
    bitPosition_ = 0;
    bitCount_ = static_cast<uint64_t>(bytes.size()) * 8;
    earlyChange_ = params.EarlyChange == 1;
    limit_ = limit;
    table_.fill(Entry{});
    nextCode_ = kFirstFreeCode;
    ResetWidth();
    output_.clear();
    output_.reserve(std::min<std::size_t>(limit, bytes.size() * 3 + 4096));

    std::size_t prevOffset = 0;
    std::size_t prevLength = 0;
    // Writes the code after a clear code (or the first code), which adds no entry.
    auto emitPlain = [&](int32_t code) {
        prevOffset = output_.size();
        const bool ok = Emit(code);
        prevLength = output_.size() - prevOffset;
        return ok;
    };

    int32_t code = ReadCode();
    if (code == kClearCode) code = ReadCode();
    bool running = code != kEndOfDataCode && emitPlain(code);
    while (running) {
        code = ReadCode();
        if (code == kEndOfDataCode) break;
        if (code == kClearCode) {
            ResetWidth();
            nextCode_ = kFirstFreeCode;
            code = ReadCode();
            running = code != kEndOfDataCode && emitPlain(code);
            continue;
        }
        const std::size_t start = output_.size();
        Entry& slot = table_[static_cast<std::size_t>(nextCode_)];
        if (code < nextCode_) {
            running = Emit(code);
            if (output_.size() > start) slot = Entry{prevOffset, prevLength + 1};
        } else if (prevLength == 0) {
            slot = Entry{start, 0};  // nothing to extend: the new entry stays empty
        } else {
            // The code being defined: the previous string plus its own first byte.
            if (output_.size() + prevLength + 1 > limit_) {
                Reserve(prevLength);
                output_.append(output_.data() + prevOffset,
                               std::min(prevLength, limit_ - output_.size()));
                break;
            }
            Reserve(prevLength + 1);
            output_.append(output_.data() + prevOffset, prevLength);
            output_.push_back(output_[prevOffset]);
            slot = Entry{start, prevLength + 1};
        }
        if (nextCode_ == changeCode_ && codeWidth_ < kMaxCodeWidth) {
            ++codeWidth_;
            changeCode_ = (1 << codeWidth_) - (earlyChange_ ? 2 : 1);
        }
        if (nextCode_ < kTableSize - 1) ++nextCode_;
        prevOffset = start;
        prevLength = output_.size() - start;
    }

    std::string out = std::move(output_);
    output_ = std::string();
    input_ = nullptr;
    if (params.Predictor >= 2) return UndoPredictor(std::move(out), params, limit);
    return out;
}

}  // namespace tallowin
