// The most bytes one stream may decode to: hostile data (a tiny Flate bomb, a runaway LZW
// table, a RunLength flood) stops there as at a data error instead of exhausting memory.
#pragma once

#include <cstddef>

namespace tallowin {

inline constexpr std::size_t kMaxDecodedStreamSize = std::size_t{1} << 30;  // 1 GiB

// A stream decoded for a purpose stops where that purpose ends, whatever its data would give.
// Text (an information value stored as a stream): no field shows more.
inline constexpr std::size_t kMaxDecodedTextSize = std::size_t{8} << 20;
// Structure (object streams): real object text compresses a few times, never a thousand as a
// Flate bomb does; the floor leaves small streams room to spare.
inline constexpr std::size_t kDecodedPerStoredByte = 16;
inline constexpr std::size_t kMinStructureDecodeLimit = std::size_t{16} << 20;
inline constexpr std::size_t StructureDecodeLimit(std::size_t storedSize) {
    return storedSize > (kMaxDecodedStreamSize - kMinStructureDecodeLimit) / kDecodedPerStoredByte
               ? kMaxDecodedStreamSize
               : kMinStructureDecodeLimit + kDecodedPerStoredByte * storedSize;
}

}  // namespace tallowin
