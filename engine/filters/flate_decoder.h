// Flate decoded as far as it is read: zlib's state (and, under a PNG predictor, the row
// above) is kept between calls, so that reading on continues where the last read stopped and
// every byte is inflated once. The bytes produced are always the first bytes of what
// InflateBytes, followed by UndoPredictor, gives for the same data and limit.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filters/predictor.h"

namespace tallowin {

class TPDFFlateDecoder {
  public:
    // Over the stored data, which the caller keeps unchanged while the decoder lives,
    // producing at most limit bytes. nullptr for a predictor that needs more than the row
    // above (TIFF, or 2 to 9).
    static std::unique_ptr<TPDFFlateDecoder> Create(std::string_view data,
                                                    const TPredictorParams& params,
                                                    std::size_t limit);
    ~TPDFFlateDecoder();
    TPDFFlateDecoder(const TPDFFlateDecoder&) = delete;
    TPDFFlateDecoder& operator=(const TPDFFlateDecoder&) = delete;

    // Appends to out, which holds what earlier calls appended, until it holds want bytes or
    // the data ends. Without a predictor it stops at exactly want; with one, at a row's end.
    void DecodeTo(std::string& out, std::size_t want);
    // Nothing more will come.
    bool Finished() const { return finished_; }
    // A PNG predictor is undone (reads then end at whole rows).
    bool UndoesRows() const { return png_; }

  private:
    TPDFFlateDecoder(std::string_view data, std::size_t limit);
    // Inflates up to room bytes into target; the count produced.
    std::size_t Inflate(char* target, std::size_t room);
    void DecodeRows(std::string& out, std::size_t want);
    // Appends one undone row (present stored bytes after the type byte) within the limit.
    void EmitRow(const unsigned char* row, std::size_t present, std::string& out);

    struct TZStream;
    std::unique_ptr<TZStream> zlib_;
    std::string_view data_;
    std::size_t used_ = 0;
    std::size_t limit_ = 0;
    std::size_t inflated_ = 0;
    bool inflateEnded_ = false;
    bool finished_ = false;

    // PNG rows: the layout is fixed once enough data has come to tell it.
    bool png_ = false;
    TPredictorParams params_;
    std::size_t rowLength_ = 0;
    std::size_t bpp_ = 1;
    std::string pending_;
    std::vector<unsigned char> prev_;
    std::vector<unsigned char> cur_;
    std::size_t emitted_ = 0;
};

}  // namespace tallowin
