// Flate read on in steps gives the bytes the whole decode gives, however the reads are cut.
#include "engine/filters/flate_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/filters/flate.h"

namespace tallowin {
namespace {

// PNG predictor 12 with the given columns and colours per pixel; the other fields keep
// TPredictorParams' defaults.
TPredictorParams Png(int columns, int colors = 1) {
    TPredictorParams params;
    params.Predictor = 12;
    params.Columns = columns;
    params.Colors = colors;
    return params;
}

// Only bytes 0 to 6 from a fixed seed, so the data repeats a lot and deflates small while staying
// reproducible.
std::string Random(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 7);  // compressible
    return bytes;
}

// PNG rows of random filter types over random data: whatever UndoPngRow makes of them.
std::string RandomRows(std::size_t rows, std::size_t rowLength, unsigned seed) {
    // Each row is one type byte from 0 to 5 followed by rowLength random bytes, so with seven data
    // bytes a row is 8 bytes long.
    std::mt19937 random(seed);
    std::string bytes;
    for (std::size_t r = 0; r < rows; ++r) {
        bytes += static_cast<char>(random() % 6);  // 5: an unknown type, stored as is
        for (std::size_t i = 0; i < rowLength; ++i) bytes += static_cast<char>(random());
    }
    return bytes;
}

// Decoded in steps of `step` bytes asked for, to the end.
std::string InSteps(const std::string& data, const TPredictorParams& params, std::size_t limit,
                    std::size_t step) {
    // want grows by step on each call. A null decoder fails the EXPECT and leaves out empty, so
    // the case then compares an empty result.
    auto decoder = TPDFFlateDecoder::Create(data, params, limit);
    EXPECT_NE(decoder, nullptr);
    std::string out;
    for (std::size_t want = step; decoder != nullptr && !decoder->Finished(); want += step) {
        // before lets each call be checked never to shrink the output.
        const std::size_t before = out.size();
        decoder->DecodeTo(out, want);
        // A plain read stops exactly where asked; rows stop at the row that reaches it.
        if (!decoder->UndoesRows() && !decoder->Finished()) {
            EXPECT_EQ(out.size(), want);
        }
        EXPECT_GE(out.size(), before);
    }
    return out;
}

TEST(FlateDecoder, ReadingOnGivesTheWholeDecode) {
    const std::string text = Random(300000, 1);
    const std::string deflated = DeflateBytes(text);
    std::string badChecksum = deflated;
    // Flipping the low bit of the last byte damages only the Adler-32 trailer, the last four bytes
    // of a zlib stream.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    const std::string rows = DeflateBytes(RandomRows(5000, 7, 2));
    // The limits 100001 and 12345 end inside the data, 12345 inside an 8-byte row; Png(1 << 20)
    // makes one row longer than all the data, and Png(0) has no columns.
    struct Case {
        const char* name;
        std::string data;
        TPredictorParams params;
        std::size_t limit;
    } cases[] = {
        {"plain", deflated, {}, kMaxDecodedStreamSize},
        {"plain cut by the limit", deflated, {}, 100001},
        {"truncated data", deflated.substr(0, deflated.size() / 2), {}, kMaxDecodedStreamSize},
        {"checksum damaged", badChecksum, {}, kMaxDecodedStreamSize},
        {"not zlib data", "this is no deflate", {}, kMaxDecodedStreamSize},
        {"empty", "", {}, kMaxDecodedStreamSize},
        {"png rows of every type", rows, Png(7), kMaxDecodedStreamSize},
        {"png, two bytes a pixel", rows, Png(3, 2), kMaxDecodedStreamSize},
        {"png rows cut by the limit", rows, Png(7), 12345},
        {"png, last row partial", DeflateBytes(RandomRows(40, 7, 3) + "\x02\x01\x02"), Png(7),
         kMaxDecodedStreamSize},
        {"png, less data than one row", DeflateBytes("\x01\x05\x06"), Png(7),
         kMaxDecodedStreamSize},
        {"png, rows of the whole data", rows.substr(0, rows.size() / 3), Png(1 << 20),
         kMaxDecodedStreamSize},
        {"png parameters out of range", rows, Png(0), kMaxDecodedStreamSize},
    };
    for (const Case& c : cases) {
        // The reference result is the whole inflate, then UndoPredictor for predictors of 2 and
        // up, both under the same limit; every step size must match it.
        const std::string whole =
            c.params.Predictor >= 2
                ? UndoPredictor(InflateBytes(c.data, c.limit), c.params, c.limit)
                : InflateBytes(c.data, c.limit);
        // 2^30 asks for everything in one call, while 1000 and 65536 force many partial reads.
        for (const std::size_t step :
             {std::size_t{1000}, std::size_t{65536}, std::size_t{1} << 30}) {
            EXPECT_EQ(InSteps(c.data, c.params, c.limit, step), whole) << c.name << " " << step;
        }
    }
}

TEST(FlateDecoder, UndoesUpRowsToTheOriginal) {
    // Rows written with the PNG Up filter by hand: each byte minus the one above.
    const std::string original = Random(7 * 1000, 4);
    // Up encoding by hand: each byte minus the byte above, wrapping modulo 256 through char, with
    // 0 above the first row. The 100-byte steps cut through rows.
    std::string encoded;
    for (std::size_t r = 0; r < 1000; ++r) {
        encoded += '\x02';
        for (std::size_t i = 0; i < 7; ++i) {
            const char up = r > 0 ? original[(r - 1) * 7 + i] : 0;
            encoded += static_cast<char>(original[r * 7 + i] - up);
        }
    }
    EXPECT_EQ(InSteps(DeflateBytes(encoded), Png(7), kMaxDecodedStreamSize, 100), original);
}

TEST(FlateDecoder, LeavesPredictorsThatNeedMoreThanTheRowAbove) {
    TPredictorParams tiff;
    tiff.Predictor = 2;
    // Create returns null for predictor 2, the TIFF predictor, even on valid deflate data.
    EXPECT_EQ(TPDFFlateDecoder::Create(DeflateBytes("abc"), tiff, 100), nullptr);
}

}  // namespace
}  // namespace tallowin
