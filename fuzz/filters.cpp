// One target for every stream decoder: the first bytes choose the filter and its parameters,
// the rest is the encoded data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/filters/ascii85.h"
#include "engine/filters/ascii_hex.h"
#include "engine/filters/flate.h"
#include "engine/filters/flate_decoder.h"
#include "engine/filters/lzw.h"
#include "engine/filters/predictor.h"
#include "engine/filters/run_length.h"

namespace {

// Small enough that a decompression bomb costs nothing, large enough to reach the cap paths.
constexpr std::size_t kFuzzLimit = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const uint8_t choice = data[0];
    tallowin::TPredictorParams params;
    const int32_t predictors[] = {1, 2, 10, 11, 12, 13, 14, 15, 3, 0};
    params.Predictor = predictors[data[1] % 10];
    params.Colors = static_cast<int8_t>(data[2]) % 40;  // also zero and negative
    params.BitsPerComponent = static_cast<int8_t>(data[3]) % 20;
    params.Columns = static_cast<int16_t>(data[4] << 8 | data[5]);
    params.EarlyChange = choice & 0x10 ? 0 : 1;
    const std::string input(reinterpret_cast<const char*>(data + 6), size - 6);

    switch (choice % 7) {
        case 0:
            tallowin::InflateBytes(input, kFuzzLimit);
            break;
        case 1:
            tallowin::UndoPredictor(tallowin::InflateBytes(input, kFuzzLimit), params, kFuzzLimit);
            break;
        case 2:
            tallowin::UndoPredictor(input, params, kFuzzLimit);
            break;
        case 3: {
            tallowin::TPDFLZWDecompressor lzw;
            lzw.Decompress(input, params, kFuzzLimit);
            break;
        }
        case 4:
            tallowin::DecodeAscii85(input, kFuzzLimit);
            break;
        case 5:
            tallowin::DecodeAsciiHex(input);
            break;
        default:
            tallowin::DecodeRunLength(input, kFuzzLimit);
            break;
    }
    // Flate read on in steps gives the whole decode.
    if (choice % 7 <= 1) {
        const tallowin::TPredictorParams used =
            choice % 7 == 1 ? params : tallowin::TPredictorParams();
        if (auto decoder = tallowin::TPDFFlateDecoder::Create(input, used, kFuzzLimit)) {
            const std::string whole =
                used.Predictor >= 2
                    ? tallowin::UndoPredictor(tallowin::InflateBytes(input, kFuzzLimit), used,
                                              kFuzzLimit)
                    : tallowin::InflateBytes(input, kFuzzLimit);
            const std::size_t step = 1 + (static_cast<std::size_t>(data[5]) << 6);
            std::string out;
            for (std::size_t want = step; !decoder->Finished(); want += step)
                decoder->DecodeTo(out, want);
            if (out != whole) __builtin_trap();
        }
    }
    // Round trip: what deflate writes, inflate must give back.
    if (choice & 0x80 && tallowin::InflateBytes(tallowin::DeflateBytes(input)) != input)
        __builtin_trap();
    return 0;
}
