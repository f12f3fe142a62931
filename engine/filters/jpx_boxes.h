// The top-level boxes of JPEG 2000 file data (JPXDecode image data in the JP2 or JPX file
// format), read from their headers only. XML boxes (XMP among them) and UUID boxes carry
// metadata; the header, the codestream and the other boxes draw the image.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tallowin {

struct TJpxBox {
    size_t offset = 0;
    size_t length = 0;
    // The four-character box type ("xml ", "uuid" ...).
    std::string type;
};

struct TJpxWalk {
    // False for a bare codestream (no boxes) and for boxes that run past the end.
    bool ok = false;
    std::string error;
    // The XML and UUID boxes, in data order.
    std::vector<TJpxBox> metadata;
};

TJpxWalk WalkJpxBoxes(std::string_view data);
// The data without the metadata boxes.
std::string CutJpxBoxes(std::string_view data, const TJpxWalk& walk);
// A short text of a box: an XML box's values, a UUID box's identifier and printable bytes.
std::string JpxBoxExcerpt(std::string_view data, const TJpxBox& box, size_t maxBytes = 100);

}  // namespace tallowin
