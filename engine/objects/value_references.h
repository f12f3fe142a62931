// The object numbers a value refers to: what decides which objects a save must keep.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tallowin {

class TPDFObject;

// Appends the object number of every reference inside the value (a stream: inside its
// dictionary), however deep; the walk keeps its own stack.
void CollectReferences(const TPDFObject* value, std::vector<int32_t>& numbers);

// The same over bytes that do not parse as a value: every "N G R" among their tokens.
void ScanReferences(std::string_view bytes, std::vector<int32_t>& numbers);

}  // namespace tallowin
