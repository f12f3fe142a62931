/*
 * Walks JPEG data marker by marker, records each segment that Classify reports as metadata, and
 * turns a recorded segment into a short text. WalkJpegSegments starts after the start-of-image
 * marker and skips fill bytes and segments that have no length. It reads each two-byte big-endian
 * length and, after a start-of-scan, jumps over the entropy-coded data with EndOfScan. Every
 * structural problem goes through Failed, which clears what was collected, so a walk's segments
 * are either complete or empty. JpegSegmentExcerpt expects a segment from a successful walk over
 * the same data and hands its payload to the metadata_excerpt helpers.
 */
#include "engine/filters/jpeg_segments.h"

#include <algorithm>

#include "engine/filters/metadata_excerpt.h"

namespace tallowin {

namespace {

constexpr uint8_t kSOI = 0xD8;
constexpr uint8_t kEOI = 0xD9;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kCOM = 0xFE;
constexpr uint8_t kAPP0 = 0xE0;

bool StartsWith(std::string_view payload, std::string_view prefix) {
    return payload.substr(0, prefix.size()) == prefix;
}

// The payload is the bytes after the length field. None means the segment stays as image data;
// every marker other than COM and APP0 to APP15 gives None, so frame, table and scan segments are
// never recorded.
TJpegMetadata Classify(uint8_t marker, std::string_view payload) {
    if (marker == kCOM) return TJpegMetadata::Comment;
    if (marker < kAPP0 || marker > kAPP0 + 15) return TJpegMetadata::None;
    switch (marker - kAPP0) {
        case 0:
            // JFIF (and other APP0 kinds) says how to read the pixels; JFXX only adds a
            // thumbnail.
            return StartsWith(payload, std::string_view("JFXX\0", 5)) ? TJpegMetadata::Thumbnail
                                                                      : TJpegMetadata::None;
        case 1:
            if (StartsWith(payload, std::string_view("Exif\0", 5))) return TJpegMetadata::Exif;
            // Either of two namespace prefixes marks an XMP packet or its extension; any other
            // APP1 payload is Other.
            if (StartsWith(payload, "http://ns.adobe.com/xap/1.0/") ||
                StartsWith(payload, "http://ns.adobe.com/xmp/extension/"))
                return TJpegMetadata::Xmp;
            return TJpegMetadata::Other;
        case 2:   // ICC profile: the colours
        case 14:  // Adobe: the colour transform
            return TJpegMetadata::None;
        // APP13 is taken as IPTC without looking at its payload; PhotoshopResourceSummary copes
        // with payloads that hold no records.
        case 13:
            return TJpegMetadata::Iptc;
        default:
            return TJpegMetadata::Other;
    }
}

// Unchecked: every caller has already tested i against the size.
uint8_t At(std::string_view data, size_t i) { return static_cast<uint8_t>(data[i]); }

// Clears the segments already pushed and returns a copy, so a caller never sees a partial list
// beside ok == false.
TJpegWalk Failed(TJpegWalk& walk, std::string why) {
    walk.ok = false;
    walk.error = std::move(why);
    walk.segments.clear();
    return walk;
}

// The position of the marker that ends the entropy-coded data starting at from: a 0xFF that
// is followed by neither a stuffed 0x00, a restart marker nor another fill byte. size when
// none does.
size_t EndOfScan(std::string_view data, size_t from) {
    // Stopping at i + 1 < size keeps the byte after each 0xFF readable. For example, FF 00
    // (stuffed), FF D3 (restart) and FF FF (fill) are passed over, while FF D9 returns the
    // position of its FF; a lone 0xFF as the last byte is never a marker.
    for (size_t i = from; i + 1 < data.size(); ++i) {
        if (At(data, i) != 0xFF) continue;
        const uint8_t next = At(data, i + 1);
        if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) continue;
        return i;
    }
    return data.size();
}

}  // namespace

TJpegWalk WalkJpegSegments(std::string_view data) {
    TJpegWalk walk;
    if (data.size() < 2 || At(data, 0) != 0xFF || At(data, 1) != kSOI)
        return Failed(walk, "no start-of-image marker");
    // Position 2 is just past the FF D8 checked above.
    size_t pos = 2;
    while (true) {
        if (pos >= data.size()) return Failed(walk, "the data ends before the end-of-image marker");
        if (At(data, pos) != 0xFF)
            return Failed(walk, "no marker at byte " + std::to_string(pos));
        // Fill bytes may stand before any marker.
        size_t markerAt = pos;
        while (markerAt + 1 < data.size() && At(data, markerAt + 1) == 0xFF) ++markerAt;
        if (markerAt + 1 >= data.size())
            return Failed(walk, "the data ends before the end-of-image marker");
        const uint8_t marker = At(data, markerAt + 1);
        // Trailing bytes get marker 0. For example, 1000 bytes with EOI at 900: end is 902, and
        // the Trailing segment is 98 bytes from 902.
        if (marker == kEOI) {
            const size_t end = markerAt + 2;
            if (end < data.size())
                walk.segments.push_back({0, end, data.size() - end, TJpegMetadata::Trailing});
            walk.ok = true;
            return walk;
        }
        // A second start-of-image or FF 00 cannot stand between segments.
        if (marker == kSOI || marker == 0x00)
            return Failed(walk, "a misplaced marker at byte " + std::to_string(markerAt));
        // Restart markers and marker 0x01 carry no length field, so only their two bytes are
        // skipped.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos = markerAt + 2;
            continue;
        }
        // The FF, the marker and both length bytes must be present before the length is read.
        if (markerAt + 4 > data.size())
            return Failed(walk, "the data ends inside a segment header");
        // The length counts its own two bytes but not the marker. For example, 0x0010 gives a
        // 14-byte payload and end = markerAt + 18.
        const size_t length = static_cast<size_t>(At(data, markerAt + 2)) << 8 | At(data, markerAt + 3);
        if (length < 2) return Failed(walk, "a segment length below 2 at byte " + std::to_string(markerAt));
        const size_t end = markerAt + 2 + length;
        if (end > data.size()) return Failed(walk, "a segment's length runs past the end of the data");
        const TJpegMetadata metadata =
            Classify(marker, data.substr(markerAt + 4, length - 2));
        if (metadata != TJpegMetadata::None)
            walk.segments.push_back({marker, markerAt, end - markerAt, metadata});
        pos = end;
        // The scan header's length does not cover the coded data that follows, so EndOfScan finds
        // the next marker and pos lands on its 0xFF.
        if (marker == kSOS) {
            pos = EndOfScan(data, end);
            if (pos >= data.size())
                return Failed(walk, "the data ends inside a scan, before the end-of-image marker");
        }
    }
}

std::string JpegSegmentExcerpt(std::string_view data, const TJpegSegment& segment,
                               size_t maxBytes) {
    // Every recorded segment except Trailing starts with FF, the marker and two length bytes,
    // which the payload skips; the min keeps a short view from being cut past its end.
    const std::string_view whole = data.substr(segment.offset, segment.length);
    const std::string_view payload =
        segment.metadata == TJpegMetadata::Trailing ? whole : whole.substr(std::min<size_t>(4, whole.size()));
    switch (segment.metadata) {
        case TJpegMetadata::Exif:
            // ExifSummary wants the bytes from the TIFF header on, which start six bytes into the
            // payload.
            return ExifSummary(payload.substr(6), maxBytes);
        case TJpegMetadata::Xmp: {
            // The packet follows its namespace name and a NUL.
            const size_t packet = payload.find('\0');
            return XmpTextExcerpt(packet == std::string_view::npos ? payload : payload.substr(packet + 1),
                                  maxBytes);
        }
        case TJpegMetadata::Iptc:
            return PhotoshopResourceSummary(payload, maxBytes);
        case TJpegMetadata::Comment:
            return PrintableExcerpt(payload, maxBytes);
        case TJpegMetadata::Thumbnail:
            // A thumbnail is only counted.
            return "JFXX thumbnail, " + std::to_string(segment.length) + " bytes";
        case TJpegMetadata::Trailing: {
            // A second image keeps its EXIF near its start.
            const size_t exif = payload.find(std::string_view("Exif\0\0", 6));
            std::string text = std::to_string(segment.length) + " bytes after the image";
            if (exif != std::string_view::npos) {
                const std::string summary = ExifSummary(payload.substr(exif + 6), maxBytes);
                if (!summary.empty()) text += ": " + summary;
            }
            return text;
        }
        case TJpegMetadata::Other:
            // marker - kAPP0 is the APP number; for example, 0xE3 gives "APP3". Half the budget
            // goes to the printable bytes because a label precedes them.
            return "APP" + std::to_string(segment.marker - kAPP0) + ", " +
                   std::to_string(segment.length) + " bytes: " +
                   PrintableExcerpt(payload, maxBytes / 2);
        case TJpegMetadata::None:
            break;
    }
    // None is never recorded by the walk; an empty text also stands for it.
    return std::string();
}

}  // namespace tallowin
