// RunLength decoding of stream data.
#pragma once

#include <cstddef>
#include <string>

#include "engine/filters/decode_limit.h"

namespace tallowin {

// Decodes literal runs (length byte 0-127) and repeats (129-255) until 128 or the end of the
// input. Never fails; truncated input gives what could be decoded, at most `limit` bytes.
std::string DecodeRunLength(const std::string& bytes, std::size_t limit = kMaxDecodedStreamSize);

}  // namespace tallowin
