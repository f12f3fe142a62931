/*
 * Walks the top-level boxes of JPEG 2000 file data by their headers alone, records the XML and
 * UUID boxes, and can drop them or describe one. Each header is a four-byte big-endian length and
 * a four-byte type. A length of 1 means an eight-byte length follows the type, and 0 means the box
 * runs to the end of the data. A truncated or overlong box clears the recorded boxes and leaves ok
 * false, so CutJpxBoxes and JpxBoxExcerpt expect a successful walk over the same data.
 */
#include "engine/filters/jpx_boxes.h"

#include <cstdint>

#include "engine/filters/metadata_excerpt.h"

namespace tallowin {

namespace {

// Reads without bounds checks; callers ensure that at + bytes is within the data. For example, 00
// 00 01 02 gives 258.
uint64_t BigEndian(std::string_view data, size_t at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
}

}  // namespace

TJpxWalk WalkJpxBoxes(std::string_view data) {
    TJpxWalk walk;
    static constexpr std::string_view kSignature("\0\0\0\x0CjP  \r\n\x87\n", 12);
    // The signature is itself the first box, so the walk begins at 0 and steps over it like any
    // other.
    if (data.substr(0, kSignature.size()) != kSignature) {
        walk.error = "no JPEG 2000 signature box";
        return walk;
    }
    size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 8) {
            walk.error = "the data ends inside a box header";
            walk.metadata.clear();
            return walk;
        }
        uint64_t length = BigEndian(data, at, 4);
        size_t header = 8;
        if (length == 1) {
            if (data.size() - at < 16) {
                walk.error = "the data ends inside a box header";
                walk.metadata.clear();
                return walk;
            }
            length = BigEndian(data, at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = data.size() - at;  // the last box runs to the end
        }
        // Both the header and the whole box must fit. Because every accepted length is at least 8,
        // at always advances and the loop ends.
        if (length < header || length > data.size() - at) {
            walk.error = "a box's length runs past the end of the data";
            walk.metadata.clear();
            return walk;
        }
        // The type is the four bytes after the first length field, including for extended-length
        // boxes.
        const std::string type(data.substr(at + 4, 4));
        if (type == "xml " || type == "uuid")
            walk.metadata.push_back({at, static_cast<size_t>(length), type});
        at += static_cast<size_t>(length);
    }
    walk.ok = true;
    return walk;
}

// The boxes are in data order and do not overlap, so copying the gaps between them in order
// rebuilds everything else byte for byte.
std::string CutJpxBoxes(std::string_view data, const TJpxWalk& walk) {
    std::string out;
    out.reserve(data.size());
    size_t from = 0;
    for (const TJpxBox& box : walk.metadata) {
        out.append(data.substr(from, box.offset - from));
        from = box.offset + box.length;
    }
    out.append(data.substr(from));
    return out;
}

std::string JpxBoxExcerpt(std::string_view data, const TJpxBox& box, size_t maxBytes) {
    const std::string_view whole = data.substr(box.offset, box.length);
    // The header size is worked out again from the box's own first four bytes, as the walk did.
    const size_t header = BigEndian(whole, 0, 4) == 1 ? 16 : 8;
    const std::string_view payload = whole.substr(std::min(header, whole.size()));
    if (box.type == "xml ") return XmpTextExcerpt(payload, maxBytes);
    // The 16 bytes skipped here are the UUID box's identifier; the rest goes through the XML
    // excerpt on half the budget, after a label.
    return "UUID box, " + std::to_string(box.length) + " bytes: " +
           XmpTextExcerpt(payload.substr(std::min<size_t>(16, payload.size())), maxBytes / 2);
}

}  // namespace tallowin
