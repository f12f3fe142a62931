// PNG and TIFF predictors that follow Flate and LZW, and the parameters that drive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/filters/decode_limit.h"

namespace tallowin {

class TPDFDictionary;

struct TPredictorParams {
    int32_t Predictor = 1;
    int32_t Colors = 1;
    int32_t BitsPerComponent = 8;
    int32_t Columns = 1;
    int32_t EarlyChange = 1;
};

// The TIFF predictor keeps one running value per component; more colours than this are
// refused (the data is left as it is).
inline constexpr int32_t kMaxTiffColors = 32;

// Each entry resolved and read as an integer when it is a number, else its default; a null
// dictionary gives all defaults.
TPredictorParams ReadPredictorParams(const TPDFDictionary* parameters);

// Undoes the predictor on decompressed data. Predictor 2 is TIFF (components of 1 to 16
// bits, 16 bits big-endian); 10 and above are PNG rows with a leading type byte; other values
// of 2 or more only cut the data into rows. Parameters giving no sensible row leave the data
// unchanged; the output never exceeds `limit` bytes.
std::string UndoPredictor(std::string data, const TPredictorParams& params,
                          std::size_t limit = kMaxDecodedStreamSize);

// Undoes one PNG row of the given filter type in place over its first `present` bytes;
// `prev` is the decoded row above (all zeros for the first row), bpp bytes per pixel.
void UndoPngRow(unsigned char type, unsigned char* cur, const unsigned char* prev,
                std::size_t present, std::size_t bpp);

}  // namespace tallowin
