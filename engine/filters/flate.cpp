#include "engine/filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace tallowin {

namespace {

constexpr std::size_t kMinInflateBuffer = 8192;

std::size_t RoundUp256(std::size_t n) {
    return (n + 255) / 256 * 256;
}

// zlib counts in uInt: larger buffers are fed in slices.
uInt Slice(std::size_t n) {
    return static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX));
}

}  // namespace

std::string InflateBytes(const std::string& bytes) {
    return InflateBytes(bytes, kMaxDecodedStreamSize);
}

std::string InflateBytes(const std::string& bytes, std::size_t limit) {
    std::string out;
    if (bytes.empty() || limit == 0) return out;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return out;
    // The checksum after the data changes nothing: a mismatch ends decoding where the data
    // ends anyway.
    inflateValidate(&zs, 0);

    // Geometric growth keeps the total copying linear in the output size.
    out.resize(std::min(limit, std::max(kMinInflateBuffer, RoundUp256(bytes.size()))));
    std::size_t inUsed = 0;
    std::size_t outUsed = 0;
    bool failed = false;
    for (;;) {
        if (outUsed == out.size()) {
            if (out.size() >= limit) break;  // the cap ends decoding like a data error
            out.resize(std::min(limit, out.size() * 2));
        }
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + inUsed));
        zs.avail_in = Slice(bytes.size() - inUsed);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + outUsed);
        zs.avail_out = Slice(out.size() - outUsed);
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        const int status = inflate(&zs, Z_NO_FLUSH);
        inUsed += inBefore - zs.avail_in;
        outUsed += outBefore - zs.avail_out;

        if (status == Z_STREAM_END || status == Z_DATA_ERROR || status == Z_NEED_DICT) break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failed = true;
            break;
        }
        // Input used up and zlib had room to spare: nothing more will come (truncated data).
        if (inUsed == bytes.size() && zs.avail_out > 0) break;
        // No progress with room and input left cannot happen with a sane zlib; never spin.
        if (inBefore == zs.avail_in && outBefore == zs.avail_out && zs.avail_out > 0) break;
    }
    inflateEnd(&zs);
    if (failed) return {};
    out.resize(outUsed);
    return out;
}

std::string DeflateBytes(const std::string& bytes) {
    std::string out;
    if (bytes.empty()) return out;

    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return out;
    const std::size_t n = bytes.size();
    out.resize(std::max<std::size_t>(256, RoundUp256(n + n / 10 + 12)));
    std::size_t inUsed = 0;
    std::size_t outUsed = 0;
    bool failed = false;
    for (;;) {
        if (outUsed == out.size()) out.resize(out.size() * 2);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + inUsed));
        zs.avail_in = Slice(n - inUsed);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + outUsed);
        zs.avail_out = Slice(out.size() - outUsed);
        const uInt inBefore = zs.avail_in;
        const uInt outBefore = zs.avail_out;
        const bool lastSlice = inUsed + inBefore == n;
        const int status = deflate(&zs, lastSlice ? Z_FINISH : Z_NO_FLUSH);
        inUsed += inBefore - zs.avail_in;
        outUsed += outBefore - zs.avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failed = true;
            break;
        }
    }
    deflateEnd(&zs);
    if (failed) return {};
    out.resize(outUsed);
    return out;
}

}  // namespace tallowin
