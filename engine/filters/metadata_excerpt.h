// Short texts of what embedded metadata says, for a list a person reads: the camera, owner
// and position in EXIF data, the names in IPTC data, the values in an XMP packet. Each reader
// is bounded by the bytes it is given and follows no offset outside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowin {

// EXIF data from its TIFF header on: "Canon EOS 5D, owner Jane Doe, GPS 48.8584 N 2.2945 E".
std::string ExifSummary(std::string_view tiff, size_t maxBytes);
// Photoshop image resources ("Photoshop 3.0" and its 8BIM blocks) with IPTC records in them:
// the by-line, copyright, caption, city ... as found.
std::string PhotoshopResourceSummary(std::string_view payload, size_t maxBytes);
// The text of an XMP packet's values (element text and attribute values, namespaces left
// out), separated by ", ".
std::string XmpTextExcerpt(std::string_view packet, size_t maxBytes);
// The printable runs of bytes, separated by spaces.
std::string PrintableExcerpt(std::string_view bytes, size_t maxBytes);

}  // namespace tallowin
