// The filter chain that turns a stream's stored bytes into its decoded bytes.
#pragma once

#include <string>

namespace tallowin {

class TPDFStream;

// Runs the filters the stream's dictionary names over its current RawData. Never throws:
// bad data gives what could be decoded.
std::string RunFilterChain(const TPDFStream& stream);

}  // namespace tallowin
