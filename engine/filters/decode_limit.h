// The most bytes one stream may decode to: hostile data (a tiny Flate bomb, a runaway LZW
// table, a RunLength flood) stops there as at a data error instead of exhausting memory.
#pragma once

#include <cstddef>

namespace tallowin {

inline constexpr std::size_t kMaxDecodedStreamSize = std::size_t{1} << 30;  // 1 GiB

}  // namespace tallowin
