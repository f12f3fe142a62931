/*
 * Reverses the PNG and TIFF predictors applied before Flate or LZW compression. UndoPredictor
 * sizes one row from the parameters, cuts the data into rows, and decodes each row against the row
 * above. PNG rows go through UndoPngRow, which uses PaethChoice for type 4. TIFF predictor 2 rows
 * go through UndoTiffRow. Two buffers swap after each row, so the decoded row becomes the next
 * row's "above".
 */
#include "engine/filters/predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tallowin {

namespace {

using Byte = unsigned char;

// Picks whichever of the three neighbours lies nearest to left + up - upperLeft, with ties going
// to left and then to up; e.g. left 10, up 20, upperLeft 15 gives an estimate of 15 and distances
// 5, 5 and 0, so upperLeft is chosen.
Byte PaethChoice(int left, int up, int upperLeft) {
    const int estimate = left + up - upperLeft;
    const int dLeft = std::abs(estimate - left);
    const int dUp = std::abs(estimate - up);
    const int dUpperLeft = std::abs(estimate - upperLeft);
    if (dLeft <= dUp && dLeft <= dUpperLeft) return static_cast<Byte>(left);
    if (dUp <= dUpperLeft) return static_cast<Byte>(up);
    return static_cast<Byte>(upperLeft);
}

// Undoes the TIFF predictor on one whole row: components of `bits` bits, most significant
// first, each added to the same component of the pixel before, modulo 2^bits.
void UndoTiffRow(Byte* row, std::size_t rowLength, int bits, int colors, std::size_t columns) {
    if (bits == 8) {
        // Byte arithmetic wraps modulo 256, and the first pixel's bytes have no predecessor, so
        // they stay as stored.
        for (std::size_t i = colors; i < rowLength; ++i) row[i] += row[i - colors];
        return;
    }
    if (bits == 16) {
        // Each 16-bit component spans two bytes, so the same component of the previous pixel is 2
        // * colors bytes back; a trailing odd byte is left alone.
        const std::size_t stride = 2 * static_cast<std::size_t>(colors);
        for (std::size_t i = stride; i + 1 < rowLength; i += 2) {
            const unsigned sum =
                ((row[i] << 8) | row[i + 1]) + ((row[i - stride] << 8) | row[i - stride + 1]);
            row[i] = static_cast<Byte>(sum >> 8);
            row[i + 1] = static_cast<Byte>(sum);
        }
        return;
    }
    // Other widths (1, 2, 4 and unusual ones up to 16): a 24-bit window holds any component.
    unsigned running[kMaxTiffColors] = {};
    // Bits above the component width are dropped after each addition.
    const unsigned mask = (1u << bits) - 1;
    const std::size_t count = columns * static_cast<std::size_t>(colors);
    std::size_t bitPos = 0;
    for (std::size_t c = 0; c < count; ++c, bitPos += bits) {
        const std::size_t at = bitPos / 8;
        unsigned window = 0;
        for (std::size_t j = 0; j < 3; ++j)
            window = (window << 8) | (at + j < rowLength ? row[at + j] : 0u);
        // Counts from the top of the 24-bit window; e.g. 4 bits at bit position 4 gives shift 16,
        // the low nibble of the first byte. A 16-bit component starting at bit 7 still fits, since
        // 7 + 16 <= 24.
        const int shift = 24 - static_cast<int>(bitPos % 8) - bits;
        // Running sums start at zero, so each colour's first component is kept as stored.
        unsigned& run = running[c % colors];
        run = (run + ((window >> shift) & mask)) & mask;
        window = (window & ~(mask << shift)) | (run << shift);
        // Window bytes past the row were read as zero and are not written back.
        for (std::size_t j = 0; j < 3; ++j)
            if (at + j < rowLength) row[at + j] = static_cast<Byte>(window >> (8 * (2 - j)));
    }
}

}  // namespace

// Types 1 to 4 are Sub, Up, Average and Paeth, each undone by adding its prediction to the stored
// byte.
void UndoPngRow(unsigned char type, unsigned char* cur, const unsigned char* prev,
                std::size_t present, std::size_t bpp) {
    switch (type) {
        case 1:
            for (std::size_t i = bpp; i < present; ++i) cur[i] += cur[i - bpp];
            break;
        case 2:
            for (std::size_t i = 0; i < present; ++i) cur[i] += prev[i];
            break;
        case 3:
            for (std::size_t i = 0; i < present; ++i) {
                const int left = i >= bpp ? cur[i - bpp] : 0;
                // The sum is taken in int before halving, so 200 + 200 averages to 200 instead of
                // wrapping.
                cur[i] += static_cast<Byte>((left + prev[i]) / 2);
            }
            break;
        case 4:
            for (std::size_t i = 0; i < present; ++i) {
                const int left = i >= bpp ? cur[i - bpp] : 0;
                const int upperLeft = i >= bpp ? prev[i - bpp] : 0;
                cur[i] += PaethChoice(left, prev[i], upperLeft);
            }
            break;
        default:
            break;  // type 0 and unknown types: stored as is
    }
}

// The data is taken by value and returned as is whenever no row can be formed.
std::string UndoPredictor(std::string data, const TPredictorParams& params, std::size_t limit) {
    const int32_t p = params.Predictor;
    const int32_t bits = params.BitsPerComponent;
    const int32_t colors = params.Colors;
    const int32_t columns = params.Columns;
    if (p < 2 || bits <= 0 || colors <= 0 || columns <= 0) return data;
    // Wider TIFF components would not fit the 24-bit window, and more colours would overrun the
    // running sums.
    if (p == 2 && (bits > 16 || colors > kMaxTiffColors)) return data;

    const bool png = p >= 10;
    const uint64_t bitsPerPixel = static_cast<uint64_t>(bits) * static_cast<uint64_t>(colors);
    // A row cannot be longer than the data it decodes: such a row is cut to the data, which
    // is then one short row decoded as it stands.
    const std::size_t rowInData = png && !data.empty() ? data.size() - 1 : data.size();
    std::size_t rowLength = 0;
    std::size_t rowColumns = static_cast<std::size_t>(columns);
    // E.g. 8 bits, 3 colours and 100 columns over 31 PNG bytes: 30 bytes hold only 10 pixels, so
    // rowLength is 30 and rowColumns is 10.
    if (static_cast<uint64_t>(columns) > 8 * static_cast<uint64_t>(rowInData) / bitsPerPixel) {
        rowLength = rowInData;
        rowColumns = static_cast<std::size_t>(
            (8 * static_cast<uint64_t>(rowInData) + bitsPerPixel - 1) / bitsPerPixel);
    } else {
        rowLength = static_cast<std::size_t>((bitsPerPixel * columns + 7) / 8);
    }
    if (rowLength == 0 || rowLength > limit) return data;

    // PNG's rule: whole bytes per pixel, rounded up, at least one.
    const std::size_t bpp = std::max<std::size_t>(1, (bitsPerPixel + 7) / 8);
    const std::size_t inRow = rowLength + (png ? 1 : 0);
    // Rounded up, so a partial last row still counts as a row.
    const std::size_t rows = (data.size() + inRow - 1) / inRow;
    const std::size_t outSize = std::min(limit, rows * rowLength);

    std::string out(outSize, '\0');
    std::vector<Byte> prev(rowLength, 0);
    std::vector<Byte> cur(rowLength, 0);
    const Byte* in = reinterpret_cast<const Byte*>(data.data());
    for (std::size_t r = 0; r < rows && r * rowLength < outSize; ++r) {
        const std::size_t start = r * inRow;
        // Never zero, because each row start lies inside the data; after the PNG type byte it may
        // be zero.
        std::size_t present = std::min(inRow, data.size() - start);
        Byte type = 0;
        if (png) {
            type = in[start];
            --present;
        }
        std::memcpy(cur.data(), in + start + (png ? 1 : 0), present);
        // Clears bytes that the previous use of this buffer left past the short input.
        std::fill(cur.begin() + present, cur.end(), Byte{0});
        if (png) {
            UndoPngRow(type, cur.data(), prev.data(), present, bpp);
        } else if (p == 2) {
            UndoTiffRow(cur.data(), rowLength, bits, colors, rowColumns);
            // A short last row is padded with zeros, not with predicted values.
            std::fill(cur.begin() + present, cur.end(), Byte{0});
        }
        // Only the final row can be cut by the limit; other predictors of 2 or more reach here
        // with rows copied unchanged.
        const std::size_t take = std::min(rowLength, outSize - r * rowLength);
        std::memcpy(out.data() + r * rowLength, cur.data(), take);
        // After the swap, cur holds the older row, which the next memcpy and fill overwrite.
        cur.swap(prev);
    }
    return out;
}

}  // namespace tallowin
