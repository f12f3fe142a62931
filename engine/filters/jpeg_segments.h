// The segments of JPEG data (DCTDecode image data), walked without decoding the image: segment
// headers are read and the entropy-coded data of each scan is scanned for the next marker, so
// the cost is linear in the bytes and nothing is allocated by a length the data states. The
// metadata segments can then be cut losslessly: the segments that draw the image (frame,
// tables, scans) stay byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowin {

// What a segment holds, as far as metadata is concerned.
enum class TJpegMetadata : uint8_t {
    None,       // draws the image or describes how (JFIF APP0, ICC APP2, Adobe APP14, SOF ...)
    Exif,       // APP1 "Exif"
    Xmp,        // APP1 XMP packet or its extension
    Iptc,       // APP13 (Photoshop resources, IPTC among them)
    Comment,    // COM
    Other,      // any other application segment: APP1 of another kind, APP3 to APP12, APP15
    Thumbnail,  // an APP0 JFXX extension (a thumbnail)
    Trailing,   // bytes after the end-of-image marker (a second image, with its own EXIF)
};

struct TJpegSegment {
    uint8_t marker = 0;
    // From the segment's 0xFF to the end of its payload (for Trailing, to the end of data).
    size_t offset = 0;
    size_t length = 0;
    TJpegMetadata metadata = TJpegMetadata::None;
};

struct TJpegWalk {
    bool ok = false;
    // Why the segments could not be walked (empty when ok).
    std::string error;
    // The metadata segments in data order.
    std::vector<TJpegSegment> segments;
};

TJpegWalk WalkJpegSegments(std::string_view data);

// The data without the walked segments for which cut answers true; everything else is
// copied as it stands.
template <class Cut>
std::string CutJpegSegments(std::string_view data, const TJpegWalk& walk, Cut cut) {
    std::string out;
    out.reserve(data.size());
    size_t from = 0;
    for (const TJpegSegment& segment : walk.segments) {
        if (!cut(segment.metadata)) continue;
        out.append(data.substr(from, segment.offset - from));
        from = segment.offset + segment.length;
    }
    out.append(data.substr(from));
    return out;
}

// A short text of what a segment's payload says: the camera, the owner and the GPS position
// of EXIF data, the by-line and copyright of IPTC data, the text of a comment or an XMP
// packet. At most about maxBytes bytes; empty when nothing readable was found.
std::string JpegSegmentExcerpt(std::string_view data, const TJpegSegment& segment,
                               size_t maxBytes = 100);

}  // namespace tallowin
