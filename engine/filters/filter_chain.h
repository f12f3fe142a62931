// The filter chain that turns a stream's stored bytes into its decoded bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/filters/decode_limit.h"

namespace tallowin {

class TPDFFlateDecoder;
class TPDFStream;

// Runs the filters the stream's dictionary names over its current RawData. Never throws:
// bad data gives what could be decoded.
std::string RunFilterChain(const TPDFStream& stream);
// The same with an explicit cap on the bytes any filter of the chain may produce.
std::string RunFilterChain(const TPDFStream& stream, std::size_t limit);
// The same, telling whether some filter reached the cap (the result may then be cut short).
std::string RunFilterChain(const TPDFStream& stream, std::size_t limit, bool& reachedLimit);
// A decoder that reads the stream's data only as far as asked, when its chain is one Flate
// filter (with a PNG predictor or none); nullptr for any other chain. Its bytes are those of
// RunFilterChain with the same limit. The stream must keep its data while the decoder lives.
std::unique_ptr<TPDFFlateDecoder> OpenFlateDecoder(const TPDFStream& stream, std::size_t limit);
// The decoded bytes, at most kMaxDecodedTextSize of them, read as a PDF text string (a
// stream holding text, as /Info values may).
std::u16string DecodeStreamText(const TPDFStream& stream);

}  // namespace tallowin
