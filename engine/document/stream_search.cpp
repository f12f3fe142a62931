// Positions of "endstream" and "endobj" in the file bytes, found in one pass when first
// needed. Streams whose /Length is wrong or missing look their end up here, so a damaged
// file with many such streams is still read in linear time.
#include <algorithm>
#include <string_view>

#include "engine/document/document.h"

namespace tallowin {

namespace {

std::vector<size_t> AllPositions(const std::string& bytes, std::string_view what) {
    std::vector<size_t> positions;
    const std::string_view view(bytes);
    for (size_t at = view.find(what); at != std::string_view::npos;
         at = view.find(what, at + what.size())) {
        positions.push_back(at);
    }
    return positions;
}

size_t FirstFrom(const std::vector<size_t>& positions, size_t from) {
    auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it == positions.end() ? std::string::npos : *it;
}

}  // namespace

size_t TPDFDocument::NextEndstream(size_t from) {
    if (!endPositionsBuilt_) {
        endstreamPositions_ = AllPositions(FileBytes, "endstream");
        endobjPositions_ = AllPositions(FileBytes, "endobj");
        endPositionsBuilt_ = true;
    }
    return FirstFrom(endstreamPositions_, from);
}

size_t TPDFDocument::NextEndobj(size_t from) {
    NextEndstream(0);
    return FirstFrom(endobjPositions_, from);
}

}  // namespace tallowin
