/*
 * Tests InflateBytes and DeflateBytes against zlib's own compress2. The checks cover round trips
 * at sizes around 8 KiB and far beyond, and show that empty and non-zlib input give nothing.
 * Damaged or truncated streams keep the bytes decoded before the damage, trailing bytes are
 * ignored and preset-dictionary streams give nothing. The output cap stops the decode, and
 * DeflateBytes matches zlib's level 6 byte for byte. Same keeps failures of multi-megabyte
 * comparisons readable.
 */
#include "engine/filters/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace tallowin {
namespace {

// compress2 at the given level into a compressBound buffer, shrunk to the written size; a zlib
// error fails the calling test.
std::string ZlibCompress(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), level),
              Z_OK);
    out.resize(size);
    return out;
}

// Compares long byte strings without dumping them on failure.
testing::AssertionResult Same(const std::string& a, const std::string& b) {
    // On a mismatch the result reports both sizes and the first index where they differ; when one
    // string is a prefix of the other, that index equals the shorter size.
    if (a == b) return testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return testing::AssertionFailure()
           << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// A content-stream line repeated and cut to exactly n bytes, giving text that compresses well.
std::string Text(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "BT /F1 12 Tf 72 712 Td (Quarterly figures) Tj ET\n";
    s.resize(n);
    return s;
}

TEST(InflateBytes, RoundTripsAcrossBufferSizes) {
    // Sizes around the first buffer and far beyond it exercise the growth path.
    const std::string cases[] = {Text(1),    Text(8191),      Text(8192),
                                 Text(8193), Text(3'000'000), RandomBytes(300'000, 7)};
    // Each size goes through both compressors, so InflateBytes must read zlib's output and
    // DeflateBytes' output alike.
    for (const std::string& original : cases) {
        EXPECT_TRUE(Same(InflateBytes(ZlibCompress(original)), original)) << original.size();
        EXPECT_TRUE(Same(InflateBytes(DeflateBytes(original)), original)) << original.size();
    }
}

TEST(InflateBytes, EmptyAndNonZlibInputGiveNothing) {
    EXPECT_EQ(InflateBytes(""), "");
    EXPECT_EQ(InflateBytes("not compressed at all"), "");
}

TEST(InflateBytes, TruncatedStreamKeepsItsIntactPrefix) {
    const std::string original = RandomBytes(100'000, 1) + Text(100'000);
    const std::string packed = ZlibCompress(original);
    // Cuts at a third, at half and just before the 4-byte Adler-32 trailer; each result must be a
    // non-empty prefix of the original and no longer than it.
    for (const std::size_t cut : {packed.size() / 3, packed.size() / 2, packed.size() - 4}) {
        const std::string out = InflateBytes(packed.substr(0, cut));
        EXPECT_GT(out.size(), 0u) << cut;
        EXPECT_LT(out.size(), original.size() + 1) << cut;
        EXPECT_TRUE(Same(out, original.substr(0, out.size()))) << cut;
    }
    // Only the Adler-32 trailer missing: every byte is there.
    EXPECT_TRUE(Same(InflateBytes(packed.substr(0, packed.size() - 4)), original));
}

TEST(InflateBytes, CorruptionMidStreamKeepsWhatCameBefore) {
    const std::string original = Text(200'000) + RandomBytes(50'000, 2);
    std::string packed = ZlibCompress(original, 1);
    // Overwrites 1000 packed bytes that end 1000 bytes before the end. At level 1 the 200000 bytes
    // of text pack into a small front part, so the damage lands in the poorly compressing random
    // tail.
    for (std::size_t i = packed.size() - 2000; i < packed.size() - 1000; ++i) packed[i] = '\xFF';
    // Bytes decoded from the damaged part may be garbage until zlib sees the error; all
    // that came before is intact.
    const std::string out = InflateBytes(packed);
    EXPECT_GE(out.size(), 200'000u);
    EXPECT_LT(out.size(), original.size());
    EXPECT_TRUE(out.compare(0, 200'000, original, 0, 200'000) == 0);
}

TEST(InflateBytes, TrailingBytesAfterTheStreamAreIgnored) {
    EXPECT_EQ(InflateBytes(ZlibCompress("abc") + "\r\nendstream"), "abc");
}

TEST(InflateBytes, PresetDictionaryStreamStopsWithNothing) {
    // The stream is packed after deflateSetDictionary, so inflating it needs that dictionary;
    // InflateBytes is given none and must return nothing.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
    const std::string dictionary = "the quick brown fox";
    ASSERT_EQ(deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                                   dictionary.size()),
              Z_OK);
    std::string input = "the quick brown fox jumps";
    std::string out(256, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(input.data());
    zs.avail_in = input.size();
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = out.size();
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    EXPECT_EQ(InflateBytes(out), "");
}

TEST(InflateBytes, OutputCapEndsDecodingLikeADataError) {
    // 64 MB of zeros packs into a few kilobytes: a small cap must hold it.
    const std::string bomb = ZlibCompress(std::string(64 << 20, '\0'), 9);
    const std::string out = InflateBytes(bomb, 100'000);
    EXPECT_TRUE(Same(out, std::string(100'000, '\0')));
    const std::string text = Text(50'000);
    EXPECT_TRUE(Same(InflateBytes(ZlibCompress(text), 12'345), text.substr(0, 12'345)));
    // A cap of 0 gives an empty string.
    EXPECT_EQ(InflateBytes(ZlibCompress(text), 0), "");
}

TEST(DeflateBytes, MatchesZlibAtItsDefaultLevel) {
    // Empty input gives an empty string, not the header and trailer of an empty zlib stream.
    EXPECT_EQ(DeflateBytes(""), "");
    for (const std::string& data : {Text(10), Text(70'000), RandomBytes(20'000, 3)}) {
        const std::string packed = DeflateBytes(data);
        // 6 is zlib's default level, so the bytes must equal those of compress2 at level 6.
        EXPECT_TRUE(Same(packed, ZlibCompress(data, 6)));
        // 0x78 is the zlib header byte for deflate with a 32 KiB window.
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78u);  // zlib wrapper
    }
}

}  // namespace
}  // namespace tallowin
