// The image-data walkers stripping relies on: the JPEG segment walk with its cut and its
// excerpts (EXIF, IPTC, XMP readers), and the JPEG 2000 box walk. The first byte chooses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/filters/jpeg_segments.h"
#include "engine/filters/jpx_boxes.h"
#include "engine/filters/metadata_excerpt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1) return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    switch (bytes[0] % 4) {
        case 0: {
            const tallowin::TJpegWalk walk = tallowin::WalkJpegSegments(data);
            for (const tallowin::TJpegSegment& segment : walk.segments)
                (void)tallowin::JpegSegmentExcerpt(data, segment);
            const std::string cut = tallowin::CutJpegSegments(
                data, walk, [](tallowin::TJpegMetadata) { return true; });
            // What the cut leaves walks again, with no metadata left in it.
            if (walk.ok) {
                const tallowin::TJpegWalk again = tallowin::WalkJpegSegments(cut);
                if (!again.ok || !again.segments.empty()) __builtin_trap();
            }
            break;
        }
        case 1: {
            const tallowin::TJpxWalk walk = tallowin::WalkJpxBoxes(data);
            for (const tallowin::TJpxBox& box : walk.metadata)
                (void)tallowin::JpxBoxExcerpt(data, box);
            (void)tallowin::CutJpxBoxes(data, walk);
            break;
        }
        case 2:
            (void)tallowin::ExifSummary(data, 100);
            break;
        default:
            (void)tallowin::PhotoshopResourceSummary(data, 100);
            (void)tallowin::XmpTextExcerpt(data, 100);
            break;
    }
    return 0;
}
