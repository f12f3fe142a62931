// ASCII85 (base-85) decoding of stream data.
#pragma once

#include <cstddef>
#include <string>

#include "engine/filters/decode_limit.h"

namespace tallowin {

// Decodes up to the first byte that cannot belong to the encoding (normally the "~" of
// "~>"); white space is skipped, "z" stands for four zero bytes, and a short last group gives
// its partial bytes. Never fails; at most `limit` bytes are produced.
std::string DecodeAscii85(const std::string& bytes, std::size_t limit = kMaxDecodedStreamSize);

}  // namespace tallowin
