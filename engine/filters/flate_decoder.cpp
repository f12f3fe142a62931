#include "engine/filters/flate_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tallowin {

namespace {

// Inflated at once while reading on: large enough for zlib's fast path, small against the
// data a read asks for.
constexpr std::size_t kChunk = 65536;

}  // namespace

struct TPDFFlateDecoder::TZStream {
    z_stream zs{};
    bool open = false;
};

TPDFFlateDecoder::TPDFFlateDecoder(std::string_view data, std::size_t limit)
    : zlib_(std::make_unique<TZStream>()), data_(data), limit_(limit) {
    if (data_.empty() || limit_ == 0 || inflateInit(&zlib_->zs) != Z_OK) {
        inflateEnded_ = true;
        return;
    }
    zlib_->open = true;
    // The checksum after the data changes nothing: a mismatch ends decoding where the data
    // ends anyway.
    inflateValidate(&zlib_->zs, 0);
}

TPDFFlateDecoder::~TPDFFlateDecoder() {
    if (zlib_->open) inflateEnd(&zlib_->zs);
}

std::unique_ptr<TPDFFlateDecoder> TPDFFlateDecoder::Create(std::string_view data,
                                                           const TPredictorParams& params,
                                                           std::size_t limit) {
    const bool rowsUndone = params.Predictor >= 2 && params.BitsPerComponent > 0 &&
                            params.Colors > 0 && params.Columns > 0;
    if (rowsUndone && params.Predictor < 10) return nullptr;
    std::unique_ptr<TPDFFlateDecoder> decoder(new TPDFFlateDecoder(data, limit));
    if (rowsUndone) {
        decoder->png_ = true;
        decoder->params_ = params;
    }
    decoder->finished_ = decoder->inflateEnded_ && !decoder->png_;
    return decoder;
}

std::size_t TPDFFlateDecoder::Inflate(char* target, std::size_t room) {
    z_stream& zs = zlib_->zs;
    std::size_t produced = 0;
    // The same stops as InflateBytes: the end of the data, a data error, the input used up
    // with room to spare, no progress, or the limit.
    while (!inflateEnded_ && produced < room) {
        if (inflated_ >= limit_) {
            inflateEnded_ = true;
            break;
        }
        const std::size_t chunk =
            std::min({room - produced, limit_ - inflated_, static_cast<std::size_t>(UINT_MAX)});
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data_.data() + used_));
        zs.avail_in = static_cast<uInt>(std::min<std::size_t>(data_.size() - used_, UINT_MAX));
        zs.next_out = reinterpret_cast<Bytef*>(target + produced);
        zs.avail_out = static_cast<uInt>(chunk);
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        const int status = inflate(&zs, Z_NO_FLUSH);
        used_ += inBefore - zs.avail_in;
        produced += outBefore - zs.avail_out;
        inflated_ += outBefore - zs.avail_out;
        if (status == Z_STREAM_END || status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            inflateEnded_ = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            // InflateBytes gives nothing at all then; zlib fails so only before any output
            // could be kept (its window is allocated on the first call).
            inflateEnded_ = true;
            produced = 0;
        } else if ((used_ == data_.size() && zs.avail_out > 0) ||
                   (inBefore == zs.avail_in && outBefore == zs.avail_out && zs.avail_out > 0)) {
            inflateEnded_ = true;
        }
    }
    return produced;
}

void TPDFFlateDecoder::DecodeTo(std::string& out, std::size_t want) {
    if (png_) {
        DecodeRows(out, want);
        return;
    }
    while (out.size() < want && !inflateEnded_) {
        // Grown geometrically with what really comes, never to a size the data only claims.
        const std::size_t size = out.size();
        const std::size_t grow = std::min(want - size, std::max(size, kChunk));
        out.resize(size + grow);
        out.resize(size + Inflate(out.data() + size, grow));
    }
    finished_ = inflateEnded_;
}

void TPDFFlateDecoder::EmitRow(const unsigned char* row, std::size_t present, std::string& out) {
    std::memcpy(cur_.data(), row + 1, present);
    std::fill(cur_.begin() + static_cast<std::ptrdiff_t>(present), cur_.end(), 0);
    UndoPngRow(row[0], cur_.data(), prev_.data(), present, bpp_);
    const std::size_t take = std::min(rowLength_, limit_ - std::min(emitted_, limit_));
    out.append(reinterpret_cast<const char*>(cur_.data()), take);
    emitted_ += take;
    cur_.swap(prev_);
}

void TPDFFlateDecoder::DecodeRows(std::string& out, std::size_t want) {
    const uint64_t bitsPerPixel =
        static_cast<uint64_t>(params_.BitsPerComponent) * static_cast<uint64_t>(params_.Colors);
    while (out.size() < want && !finished_) {
        const std::size_t held = pending_.size();
        pending_.resize(held + kChunk);
        pending_.resize(held + Inflate(pending_.data() + held, kChunk));
        if (rowLength_ == 0 && !pending_.empty() &&
            static_cast<uint64_t>(params_.Columns) <=
                8 * static_cast<uint64_t>(inflated_ - 1) / bitsPerPixel) {
            // The data now holds a whole row: UndoPredictor takes the rows as the parameters
            // give them, whatever follows.
            rowLength_ = static_cast<std::size_t>(
                (bitsPerPixel * static_cast<uint64_t>(params_.Columns) + 7) / 8);
            bpp_ = std::max<std::size_t>(1, static_cast<std::size_t>((bitsPerPixel + 7) / 8));
            prev_.assign(rowLength_, 0);
            cur_.assign(rowLength_, 0);
        }
        if (rowLength_ == 0) {
            if (inflateEnded_) {
                // Too little data for one row: the whole-data rule, on what little there is.
                out += UndoPredictor(std::move(pending_), params_, limit_);
                pending_.clear();
                finished_ = true;
            }
            continue;
        }
        const std::size_t inRow = rowLength_ + 1;
        const auto* in = reinterpret_cast<const unsigned char*>(pending_.data());
        std::size_t at = 0;
        // Whole rows under the limit are undone in place in the output: one resize a chunk
        // instead of a copy, a fill and an append a row (a cross-reference stream has rows
        // of a few bytes, hundreds of thousands of them).
        const std::size_t whole = pending_.size() / inRow;
        const std::size_t direct =
            emitted_ < limit_ ? std::min(whole, (limit_ - emitted_) / rowLength_) : 0;
        if (direct > 0) {
            const std::size_t start = out.size();
            out.resize(start + direct * rowLength_);
            auto* row = reinterpret_cast<unsigned char*>(out.data() + start);
            const unsigned char* above = prev_.data();
            for (std::size_t r = 0; r < direct; ++r, at += inRow, row += rowLength_) {
                std::memcpy(row, in + at + 1, rowLength_);
                UndoPngRow(in[at], row, above, rowLength_, bpp_);
                above = row;
            }
            std::memcpy(prev_.data(), above, rowLength_);
            emitted_ += direct * rowLength_;
        }
        for (; at + inRow <= pending_.size(); at += inRow) EmitRow(in + at, rowLength_, out);
        if (inflateEnded_) {
            if (at < pending_.size()) EmitRow(in + at, pending_.size() - at - 1, out);
            at = pending_.size();
            finished_ = true;
        }
        pending_.erase(0, at);
    }
}

}  // namespace tallowin
