// Flate through zlib: tolerant inflate and deflate at the default level.
#pragma once

#include <cstddef>
#include <string>

#include "engine/filters/decode_limit.h"

namespace tallowin {

class TPDFDictionary;

// Decompresses with the zlib wrapper; a data error ends decoding with the bytes produced so far.
std::string InflateBytes(const std::string& bytes);
// Compresses with the zlib wrapper at zlib's default level; a failure gives empty data.
std::string DeflateBytes(const std::string& bytes);
// Inflate followed by the predictor step that the parameters ask for.
std::string ApplyPredictor(const std::string& bytes, const TPDFDictionary* parameters);

// The same with an explicit output cap (at most `limit` bytes are produced; reaching it ends
// decoding like a data error).
std::string InflateBytes(const std::string& bytes, std::size_t limit);
std::string ApplyPredictor(const std::string& bytes, const TPDFDictionary* parameters,
                           std::size_t limit);

}  // namespace tallowin
