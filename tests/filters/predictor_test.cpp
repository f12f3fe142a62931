/*
 * Checks UndoPredictor, which reverses PNG row filters and TIFF horizontal differencing, against
 * hand-worked vectors and against two reference encoders built into the test. In the round-trip
 * tests, random rows are encoded with PngEncode or TiffEncode and must decode back to the same
 * bytes. Params fills the four fields each test sets. Other tests cover zero padding of a short
 * last row, parameters that leave the data untouched, rows stated longer than the data, and the
 * optional third argument that caps output length.
 */
#include "engine/filters/predictor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tallowin {
namespace {

using Bytes = std::vector<unsigned char>;

// Turns a byte vector into a string, so expectations compare as std::string and can hold bytes
// above 127.
std::string S(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Only these four fields are set; any other field keeps its default.
TPredictorParams Params(int predictor, int colors, int bits, int columns) {
    TPredictorParams p;
    p.Predictor = predictor;
    p.Colors = colors;
    p.BitsPerComponent = bits;
    p.Columns = columns;
    return p;
}

// Straightforward PNG filtering, written from the PNG rules, to check decoding against.
std::string PngEncode(const std::string& raw, std::size_t rowLength, std::size_t bpp,
                      const std::vector<int>& types) {
    std::string out;
    // Integer division drops a trailing partial row, so callers pass whole rows only.
    const std::size_t rows = raw.size() / rowLength;
    // Reads the byte as unsigned 0 to 255, so the predictor sums below never see negative chars.
    auto at = [&](std::size_t r, std::size_t i) -> int {
        return static_cast<unsigned char>(raw[r * rowLength + i]);
    };
    for (std::size_t r = 0; r < rows; ++r) {
        // Filter types cycle by row index; with seven types and twelve rows, every type appears
        // after rows of several types.
        const int type = types[r % types.size()];
        out.push_back(static_cast<char>(type));
        for (std::size_t i = 0; i < rowLength; ++i) {
            // Neighbours outside the image count as zero. Left steps back a whole pixel of bpp
            // bytes, so with 16-bit grey (bpp 2) a high byte is predicted from the previous high
            // byte.
            const int left = i >= bpp ? at(r, i - bpp) : 0;
            const int up = r > 0 ? at(r - 1, i) : 0;
            const int upperLeft = r > 0 && i >= bpp ? at(r - 1, i - bpp) : 0;
            int predicted = 0;
            if (type == 1) predicted = left;
            if (type == 2) predicted = up;
            // Both operands are non-negative, so this rounds down: left 3 and up 4 predict 3.
            if (type == 3) predicted = (left + up) / 2;
            if (type == 4) {
                // Paeth predictor: the neighbour nearest to the estimate wins, ties going to left,
                // then up. For left 10, up 20 and upper-left 15, e is 15 and the distances are 5,
                // 5 and 0, so upper-left is chosen.
                const int e = left + up - upperLeft;
                const int a = std::abs(e - left), b = std::abs(e - up), c = std::abs(e - upperLeft);
                predicted = a <= b && a <= c ? left : b <= c ? up : upperLeft;
            }
            // The difference is stored modulo 256 through the char cast.
            out.push_back(static_cast<char>(at(r, i) - predicted));
        }
    }
    return out;
}

// TIFF differencing of components of `bits` bits, most significant first.
std::string TiffEncode(const std::string& raw, std::size_t rowLength, int bits, int colors,
                       int columns) {
    // Starting from a copy leaves each row's first pixel and any padding bits after the last
    // component as they were.
    std::string out = raw;
    // For 16 bits this is 0xFFFF, so differences wrap modulo 65536.
    const unsigned mask = (1u << bits) - 1;
    auto get = [&](const std::string& s, std::size_t row, std::size_t c) {
        unsigned v = 0;
        for (int b = 0; b < bits; ++b) {
            // Absolute bit index: row start in bits plus the component's bit offset, read most
            // significant bit first.
            const std::size_t bit = row * rowLength * 8 + c * bits + b;
            v = (v << 1) | ((static_cast<unsigned char>(s[bit / 8]) >> (7 - bit % 8)) & 1u);
        }
        return v;
    };
    auto set = [&](std::string& s, std::size_t row, std::size_t c, unsigned v) {
        for (int b = 0; b < bits; ++b) {
            const std::size_t bit = row * rowLength * 8 + c * bits + b;
            const unsigned char m = static_cast<unsigned char>(1u << (7 - bit % 8));
            const bool on = (v >> (bits - 1 - b)) & 1u;
            s[bit / 8] = static_cast<char>(on ? (s[bit / 8] | m) : (s[bit / 8] & ~m));
        }
    };
    // Every component from the second pixel on becomes itself minus the same colour one pixel to
    // the left. Both values come from raw, not from out, so each difference is taken between
    // original values.
    for (std::size_t r = 0; r < raw.size() / rowLength; ++r)
        for (std::size_t c = colors; c < static_cast<std::size_t>(columns * colors); ++c)
            set(out, r, c, (get(raw, r, c) - get(raw, r, c - colors)) & mask);
    return out;
}

// Deterministic for a given seed; about one draw in seven yields a zero byte, and every other byte
// comes from a further draw.
std::string Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 7 == 0 ? 0 : rng());
    return s;
}

// bpp is the byte count the encoder steps back for the left neighbour: colours times bits rounded
// up to whole bytes, at least 1. For example, 3 colours of 4 bits make 12 bits, so bpp is 2.
struct PngCase {
    int colors, bits, columns;
    std::size_t bpp;
};

TEST(UndoPredictor, PngRowsOfEveryTypeRoundTrip) {
    const PngCase cases[] = {{1, 8, 7, 1},  {3, 8, 5, 3},  {4, 8, 3, 4}, {1, 16, 6, 2},
                             {3, 16, 2, 6}, {1, 1, 21, 1}, {3, 4, 5, 2},  // 12-bit pixels
                             {5, 4, 3, 3}};
    for (const PngCase& c : cases) {
        // For 1 colour of 1 bit and 21 columns: 21 bits round up to 3 bytes per row.
        const std::size_t rowLength = (c.bits * c.colors * c.columns + 7) / 8;
        const std::string raw = Random(rowLength * 12, c.columns);
        const std::string encoded = PngEncode(raw, rowLength, c.bpp, {0, 1, 2, 3, 4, 4, 2});
        // Each row carries its own type byte, so predictors 10 to 15 must all decode the same data
        // identically.
        for (int predictor = 10; predictor <= 15; ++predictor)
            EXPECT_EQ(UndoPredictor(encoded, Params(predictor, c.colors, c.bits, c.columns)), raw)
                << c.colors << "x" << c.bits << " columns " << c.columns;
    }
}

TEST(UndoPredictor, PngHandVectors) {
    struct Case {
        const char* what;
        int colors, columns;
        Bytes in, out;
    };
    // Each input row is a type byte followed by columns bytes. In the Paeth rows, the first byte
    // has left and upper-left 0, so up wins: 251 + 15 wraps to 10.
    const Case cases[] = {
        {"Up adds the row above", 1, 4, {2, 1, 2, 3, 4, 2, 1, 1, 1, 1}, {1, 2, 3, 4, 2, 3, 4, 5}},
        {"Up on the first row adds nothing", 1, 2, {2, 9, 9}, {9, 9}},
        {"Sub wraps modulo 256", 1, 3, {1, 200, 100, 1}, {200, 44, 45}},
        {"Average rounds down", 1, 2, {0, 3, 4, 3, 1, 1}, {3, 4, 2, 4}},
        // Second byte of row 2 with (left, up, upper-left): the nearest to left + up -
        // upper-left wins, ties going to left, then up.
        {"Paeth (10,20,15) picks upper-left", 1, 2, {0, 15, 20, 4, 251, 0}, {15, 20, 10, 15}},
        {"Paeth (10,10,10) tie picks left", 1, 2, {0, 10, 10, 4, 0, 1}, {10, 10, 10, 11}},
        {"Paeth (4,13,10) left/upper-left tie picks left",
         1,
         2,
         {0, 10, 13, 4, 250, 0},
         {10, 13, 4, 4}},
        {"Paeth (13,4,10) up/upper-left tie picks up", 1, 2, {0, 10, 4, 4, 3, 0}, {10, 4, 13, 4}},
        {"Unknown type is left as stored", 1, 2, {7, 1, 2}, {1, 2}},
    };
    // Bits per component is 8 here, so a pixel is one byte and left is the byte just before.
    for (const Case& c : cases)
        EXPECT_EQ(UndoPredictor(S(c.in), Params(12, c.colors, 8, c.columns)), S(c.out)) << c.what;
}

TEST(UndoPredictor, ShortLastRowIsPaddedWithZeros) {
    // Two full rows of 4 and a last row holding its type byte and two bytes.
    const Bytes in = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1, 2, 5, 5};
    // The missing bytes come out as 0, 0, not the Up sums 3 and 4 that zero differences would
    // give, so padding is not decoded through the filter.
    EXPECT_EQ(UndoPredictor(S(in), Params(12, 1, 8, 4)), S({1, 2, 3, 4, 2, 3, 4, 5, 7, 8, 0, 0}));
    // A last row of only its type byte is a row of zeros.
    EXPECT_EQ(UndoPredictor(S({0, 1, 2, 2}), Params(12, 1, 8, 2)), S({1, 2, 0, 0}));
    // TIFF pads too, without carrying running values into the padding.
    EXPECT_EQ(UndoPredictor(S({1, 1, 1, 5, 1}), Params(2, 1, 8, 3)), S({1, 2, 3, 5, 6, 0}));
    // Predictors 3 to 9 only cut the data into rows.
    EXPECT_EQ(UndoPredictor(S({1, 2, 3, 4, 5}), Params(3, 1, 8, 3)), S({1, 2, 3, 4, 5, 0}));
}

TEST(UndoPredictor, TiffEightBitThreeColoursAddsTheByteThreeEarlier) {
    const Bytes in = {10, 20, 30, 1, 2, 3, 1, 1, 1, 5, 5, 5, 250, 0, 0, 10, 0, 0};
    // The second row restarts from its own first pixel, and 10 + 255 wraps to 9.
    EXPECT_EQ(UndoPredictor(S(in), Params(2, 3, 8, 3)),
              S({10, 20, 30, 11, 22, 33, 12, 23, 34, 5, 5, 5, 255, 5, 5, 9, 5, 5}));
}

TEST(UndoPredictor, TiffSixteenBitsIsBigEndianModulo65536) {
    // 0x01FF + 0x0001 carries into the high byte; 0x0200 + 0xFFFF wraps to 0x01FF.
    const Bytes in = {0x01, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x03};
    // In the second row, 0xFFFF + 0x0002 wraps to 0x0001.
    EXPECT_EQ(UndoPredictor(S(in), Params(2, 1, 16, 3)),
              S({0x01, 0xFF, 0x02, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x04}));
}

TEST(UndoPredictor, TiffRoundTripsForEveryComponentWidth) {
    struct Case {
        int bits, colors, columns;
    };
    const Case cases[] = {{1, 1, 13}, {1, 3, 7},  {2, 1, 9},  {2, 3, 5},  {4, 1, 7},
                          {4, 3, 5},  {8, 1, 9},  {8, 4, 6},  {16, 1, 5}, {16, 3, 4},
                          {5, 2, 7},  {12, 1, 5}, {4, 32, 3}, {8, 11, 2}};
    for (const Case& c : cases) {
        const std::size_t rowLength = (c.bits * c.colors * c.columns + 7) / 8;
        // Widths of 5 and 12 bits, and 11 or 32 colours, make components straddle byte boundaries.
        // The seed differs for each case.
        const std::string raw = Random(rowLength * 5, c.bits * 100 + c.colors);
        // Bits past the last component of a row are padding that the encoder leaves alone.
        const std::string encoded = TiffEncode(raw, rowLength, c.bits, c.colors, c.columns);
        EXPECT_EQ(UndoPredictor(encoded, Params(2, c.colors, c.bits, c.columns)), raw)
            << c.bits << " bits, " << c.colors << " colours";
    }
}

TEST(UndoPredictor, NonsenseParametersLeaveTheDataAsItIs) {
    const std::string data = S({2, 1, 2, 3, 4, 5, 6});
    // Covers zero or negative columns, colours and bits, 33 colours, 32-bit components, and
    // predictors 0 and 1. By contrast, 32 colours and 16 bits decode in the TIFF round trip above.
    const TPredictorParams cases[] = {
        Params(12, 1, 8, 0),  Params(12, 0, 8, 4), Params(12, 1, 0, 4),
        Params(12, -1, 8, 4), Params(2, 1, 8, -3), Params(2, 33, 8, 1),
        Params(2, 1, 32, 2),  Params(1, 1, 8, 4),  Params(0, 1, 8, 4)};
    for (const TPredictorParams& p : cases)
        EXPECT_EQ(UndoPredictor(data, p), data)
            << p.Predictor << " " << p.Colors << " " << p.BitsPerComponent << " " << p.Columns;
}

// A row cannot be longer than the data it decodes (hostile /Columns): the data is one short
// row, decoded as it stands, never padded out to the stated row.
TEST(UndoPredictor, RowsLongerThanTheDataAreCutToIt) {
    // Seven bytes hold one type byte and six data bytes; with Up on a first row, the six bytes
    // come back unchanged. This holds whether the stated row is huge, would overflow when
    // multiplied out, or is just one byte too long.
    const std::string data = S({2, 1, 2, 3, 4, 5, 6});
    for (const TPredictorParams& p :
         {Params(12, 1, 8, 2147483647), Params(12, 2147483647, 16, 1000), Params(12, 1, 8, 7)}) {
        EXPECT_EQ(UndoPredictor(data, p), S({1, 2, 3, 4, 5, 6})) << p.Colors << " " << p.Columns;
    }
    // The row is cut to the three bytes given: 1, 1 + 2 = 3, 3 + 3 = 6.
    EXPECT_EQ(UndoPredictor(S({1, 2, 3}), Params(2, 1, 8, 1000000000)), S({1, 3, 6}));
    // Nibbles 1, 2, 3, 4 accumulate to 1, 3, 6, 10, which pack into 0x13 and 0x6A.
    EXPECT_EQ(UndoPredictor(S({0x12, 0x34}), Params(2, 1, 4, 1000000000)), S({0x13, 0x6A}));
}

TEST(UndoPredictor, OutputStopsAtTheCap) {
    const std::string in = S({0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9});
    // With type 0 rows, output is the data bytes 1 to 9 in order, cut to five.
    EXPECT_EQ(UndoPredictor(in, Params(12, 1, 8, 3), 5), S({1, 2, 3, 4, 5}));
    // TIFF rows of four decode to 0,1,3,6 then 0,4,9,15; the cap keeps the first six bytes.
    EXPECT_EQ(UndoPredictor(in, Params(2, 1, 8, 4), 6), S({0, 1, 3, 6, 0, 4}));
}

}  // namespace
}  // namespace tallowin
