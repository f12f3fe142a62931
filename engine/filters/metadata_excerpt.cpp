#include "engine/filters/metadata_excerpt.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tallowin {

namespace {

// Joins parts with ", " and stops near maxBytes.
class TExcerpt {
  public:
    explicit TExcerpt(size_t maxBytes) : maxBytes_(maxBytes) {}
    bool Full() const { return text_.size() >= maxBytes_; }
    void Add(std::string_view part) {
        if (part.empty() || Full()) return;
        if (!text_.empty()) text_ += ", ";
        // The separator is added before the room is measured, and the part is cut to what room is
        // left. For example, maxBytes 10 with 6 bytes held leaves 2 bytes of the part after ", ".
        text_.append(part.substr(0, maxBytes_ - std::min(maxBytes_, text_.size())));
    }
    // Moves the text out; the excerpt is not used afterwards.
    std::string Take() { return std::move(text_); }

  private:
    size_t maxBytes_;
    std::string text_;
};

// Only control bytes and DEL are rejected; bytes of 0x80 and above pass, so multibyte UTF-8 stays
// whole.
bool Printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// Printable bytes of a field, with trailing NULs and spaces dropped; others become spaces.
std::string Clean(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // A field ends at its first NUL. Other control bytes become spaces, and both ends are
        // trimmed. For example, "\tAB \0x" gives "AB".
        if (u == 0) break;
        out += Printable(u) ? c : ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    size_t first = 0;
    while (first < out.size() && out[first] == ' ') ++first;
    return out.substr(first);
}

// A TIFF structure read within its bytes.
class TTiff {
  public:
    // Byte order is little only for "II"; the magic 42 is then read in that order.
    explicit TTiff(std::string_view data) : data_(data) {
        if (data.size() >= 8 && data.substr(0, 2) == "II") little_ = true;
        valid_ = data.size() >= 8 && (data.substr(0, 2) == "II" || data.substr(0, 2) == "MM") &&
                 U16(2) == 42;
    }
    bool Valid() const { return valid_; }
    uint32_t FirstIfd() const { return U32(4); }
    // Out-of-range reads give 0. For a directory offset, 0 means that there is no directory.
    uint16_t U16(size_t at) const {
        if (at + 2 > data_.size()) return 0;
        const auto a = static_cast<uint8_t>(data_[at]);
        const auto b = static_cast<uint8_t>(data_[at + 1]);
        return little_ ? static_cast<uint16_t>(b << 8 | a) : static_cast<uint16_t>(a << 8 | b);
    }
    uint32_t U32(size_t at) const {
        if (at + 4 > data_.size()) return 0;
        const uint32_t a = U16(at);
        const uint32_t b = U16(at + 2);
        return little_ ? (b << 16 | a) : (a << 16 | b);
    }
    struct TEntry {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        size_t valueAt = 0;  // where the value's bytes start (inline or at the offset)
    };
    // The entries of the directory at offset (at most 512; none when out of the bytes).
    std::vector<TEntry> Directory(uint32_t offset) const {
        std::vector<TEntry> entries;
        if (offset == 0 || offset + 2 > data_.size()) return entries;
        // The count is capped at 512, and each entry is 12 bytes: tag, type, count, then the value
        // or its offset.
        const size_t count = std::min<size_t>(U16(offset), 512);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = offset + 2 + i * 12;
            if (at + 12 > data_.size()) break;
            TEntry entry{U16(at), U16(at + 2), U32(at + 4), at + 8};
            // Values longer than four bytes are stored elsewhere, and the last four bytes hold
            // their offset. For example, a 20-byte text is read at that offset.
            if (ValueBytes(entry) > 4) entry.valueAt = U32(at + 8);
            entries.push_back(entry);
        }
        return entries;
    }
    std::string Ascii(const TEntry& entry) const {
        // Only the two types accepted here are read as text, at most 200 bytes of it, cleaned.
        if (entry.type != 2 && entry.type != 7) return std::string();
        if (entry.valueAt >= data_.size()) return std::string();
        return Clean(data_.substr(entry.valueAt, std::min<size_t>(entry.count, 200)));
    }
    // The i-th unsigned rational as a double; negative when unreadable.
    double Rational(const TEntry& entry, size_t i) const {
        // Each rational is two 32-bit values, numerator then denominator; 3 over 2 gives 1.5. A
        // wrong type, an index past count, bytes out of range or a zero denominator all give -1.
        if (entry.type != 5 || i >= entry.count) return -1;
        const size_t at = entry.valueAt + i * 8;
        if (at + 8 > data_.size()) return -1;
        const uint32_t denominator = U32(at + 4);
        return denominator == 0 ? -1 : static_cast<double>(U32(at)) / denominator;
    }

  private:
    // Bytes per value for each type; any type not listed counts as one byte.
    static size_t TypeSize(uint16_t type) {
        switch (type) {
            case 3: case 8: return 2;
            case 4: case 9: case 11: case 13: return 4;
            case 5: case 10: case 12: return 8;
            default: return 1;
        }
    }
    // For example, count 3 of an 8-byte type gives 24 bytes, which are stored at an offset.
    static size_t ValueBytes(const TEntry& entry) {
        return static_cast<size_t>(entry.count) * TypeSize(entry.type);
    }
    std::string_view data_;
    bool little_ = false;
    bool valid_ = false;
};

// Degrees, minutes and seconds; unreadable minutes or seconds count as 0, and unreadable degrees
// give an empty text. For example, 51, 30, 36 with "N" gives "51.5100 N".
std::string Coordinate(const TTiff& tiff, const TTiff::TEntry& value, const std::string& ref) {
    const double degrees = tiff.Rational(value, 0);
    const double minutes = tiff.Rational(value, 1);
    const double seconds = tiff.Rational(value, 2);
    if (degrees < 0) return std::string();
    const double decimal = degrees + std::max(minutes, 0.0) / 60 + std::max(seconds, 0.0) / 3600;
    char text[48];
    std::snprintf(text, sizeof text, "%.4f %s", decimal, ref.c_str());
    return text;
}

}  // namespace

std::string ExifSummary(std::string_view tiffBytes, size_t maxBytes) {
    const TTiff tiff(tiffBytes);
    if (!tiff.Valid()) return std::string();
    TExcerpt excerpt(maxBytes);
    std::string make, model, artist, copyright, owner, serial;
    uint32_t exifIfd = 0, gpsIfd = 0;
    // A later entry with the same tag overwrites an earlier one. The EXIF and GPS pointers are
    // read from the entry's inline value bytes.
    for (const TTiff::TEntry& entry : tiff.Directory(tiff.FirstIfd())) {
        switch (entry.tag) {
            case 0x010F: make = tiff.Ascii(entry); break;
            case 0x0110: model = tiff.Ascii(entry); break;
            case 0x013B: artist = tiff.Ascii(entry); break;
            case 0x8298: copyright = tiff.Ascii(entry); break;
            case 0x8769: exifIfd = tiff.U32(entry.valueAt); break;
            case 0x8825: gpsIfd = tiff.U32(entry.valueAt); break;
            default: break;
        }
    }
    // Without a pointer, exifIfd stays 0 and Directory returns nothing.
    for (const TTiff::TEntry& entry : tiff.Directory(exifIfd)) {
        if (entry.tag == 0xA430) owner = tiff.Ascii(entry);
        if (entry.tag == 0xA431) serial = tiff.Ascii(entry);
    }
    // The make is left out when the model already begins with it. For example, "AB" with "AB 100"
    // gives "AB 100", and "AB" with "X1" gives "AB X1".
    if (!make.empty() || !model.empty())
        excerpt.Add(make.empty() || model.rfind(make, 0) == 0 ? model
                    : model.empty()                          ? make
                                                             : make + " " + model);
    if (!serial.empty()) excerpt.Add("serial " + serial);
    if (!owner.empty()) excerpt.Add("owner " + owner);
    if (!artist.empty()) excerpt.Add("artist " + artist);
    if (!copyright.empty()) excerpt.Add("copyright " + copyright);
    if (gpsIfd != 0) {
        // Without readable references, north and east are assumed.
        std::string latRef = "N", lonRef = "E", lat, lon;
        const auto entries = tiff.Directory(gpsIfd);
        for (const TTiff::TEntry& entry : entries) {
            // References are gathered in a first pass so that they apply whatever order the
            // entries come in.
            if (entry.tag == 1 && !tiff.Ascii(entry).empty()) latRef = tiff.Ascii(entry);
            if (entry.tag == 3 && !tiff.Ascii(entry).empty()) lonRef = tiff.Ascii(entry);
        }
        for (const TTiff::TEntry& entry : entries) {
            if (entry.tag == 2) lat = Coordinate(tiff, entry, latRef);
            if (entry.tag == 4) lon = Coordinate(tiff, entry, lonRef);
        }
        // A space goes between the two only when both are present. A GPS directory with no
        // readable coordinates still yields "GPS data".
        if (!lat.empty() || !lon.empty()) {
            excerpt.Add("GPS " + lat + (lat.empty() || lon.empty() ? "" : " ") + lon);
        } else if (!entries.empty()) {
            excerpt.Add("GPS data");
        }
    }
    return excerpt.Take();
}

std::string PhotoshopResourceSummary(std::string_view payload, size_t maxBytes) {
    TExcerpt excerpt(maxBytes);
    const std::string_view header("Photoshop 3.0\0", 14);
    // The 14-byte header is optional; without it, records are read from the start.
    size_t at = payload.substr(0, header.size()) == header ? header.size() : 0;
    auto u16 = [&](size_t i) {
        return static_cast<size_t>(static_cast<uint8_t>(payload[i])) << 8 |
               static_cast<uint8_t>(payload[i + 1]);
    };
    size_t records = 0;
    // Twelve bytes is the least a record can take: signature, id, an empty padded name and the
    // size. A record with another signature ends the walk.
    while (at + 12 <= payload.size() && payload.substr(at, 4) == "8BIM" && !excerpt.Full()) {
        const size_t id = u16(at + 4);
        const size_t nameLength = static_cast<uint8_t>(payload[at + 6]);
        // The name is a length byte plus its characters, padded to an even total. For example,
        // length 0 takes 2 bytes and length 3 takes 4.
        size_t sizeAt = at + 6 + ((nameLength + 2) & ~size_t{1});
        if (sizeAt + 4 > payload.size()) break;
        const size_t size = u16(sizeAt) << 16 | u16(sizeAt + 2);
        const size_t dataAt = sizeAt + 4;
        // A size running past the payload ends the walk, like a truncated header.
        if (size > payload.size() - dataAt) break;
        if (id == 0x0404) {
            // IPTC records: 0x1C, record, dataset, a two-byte length, the value.
            const std::string_view iptc = payload.substr(dataAt, size);
            size_t r = 0;
            while (r + 5 <= iptc.size() && iptc[r] == 0x1C && !excerpt.Full()) {
                const auto record = static_cast<uint8_t>(iptc[r + 1]);
                const size_t length = static_cast<size_t>(static_cast<uint8_t>(iptc[r + 3])) << 8 |
                                      static_cast<uint8_t>(iptc[r + 4]);
                // A length with the high bit set is not read as a length; the datasets end there.
                if (length & 0x8000 || r + 5 + length > iptc.size()) break;
                // Record 2 holds the application's values; 2:0 is only its version.
                if (record == 2 && iptc[r + 2] != 0) excerpt.Add(Clean(iptc.substr(r + 5, length)));
                // Every dataset read is counted, used or not, for the fallback text.
                ++records;
                r += 5 + length;
            }
        }
        // Data is padded to an even size.
        at = dataAt + size + (size & 1);
    }
    std::string text = excerpt.Take();
    if (text.empty())
        text = records > 0 ? std::to_string(records) + " IPTC records" : "Photoshop resources";
    return text;
}

// Alternates between tags, whose quoted attribute values are taken, and the text between tags.
std::string XmpTextExcerpt(std::string_view packet, size_t maxBytes) {
    TExcerpt excerpt(maxBytes);
    size_t i = 0;
    const size_t n = packet.size();
    while (i < n && !excerpt.Full()) {
        if (packet[i] == '<') {
            const size_t close = packet.find('>', i);
            if (close == std::string_view::npos) break;
            const std::string_view tag = packet.substr(i + 1, close - i - 1);
            // Attribute values, but not namespaces, identifiers or the packet's own marks.
            if (!tag.empty() && tag[0] != '?' && tag[0] != '!' && tag[0] != '/') {
                size_t a = 0;
                while ((a = tag.find('=', a)) != std::string_view::npos) {
                    // The attribute name runs from the last space before '='. For example, in
                    // `rdf:Description dc:x="Y"` the name is dc:x and the value is Y.
                    size_t nameStart = tag.rfind(' ', a);
                    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
                    const std::string_view name = tag.substr(nameStart, a - nameStart);
                    const size_t quote = a + 1;
                    // An unquoted or unclosed value ends the attributes of that tag.
                    if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) break;
                    const size_t end = tag.find(tag[quote], quote + 1);
                    if (end == std::string_view::npos) break;
                    const bool skip = name.rfind("xmlns", 0) == 0 || name.rfind("rdf:", 0) == 0 ||
                                      name.rfind("x:", 0) == 0 || name.rfind("xml:", 0) == 0;
                    if (!skip) excerpt.Add(Clean(tag.substr(quote + 1, end - quote - 1)));
                    a = end + 1;
                }
            }
            i = close + 1;
            continue;
        }
        const size_t next = packet.find('<', i);
        const std::string_view text =
            packet.substr(i, (next == std::string_view::npos ? n : next) - i);
        const std::string clean = Clean(text);
        // Text between tags that is only whitespace adds nothing.
        if (clean.find_first_not_of(" \t\r\n") != std::string::npos) excerpt.Add(clean);
        if (next == std::string_view::npos) break;
        i = next;
    }
    return excerpt.Take();
}

// Printable runs are joined by one space however many bytes lay between them; leading unprintable
// bytes add no space. For example, "ab\0\0cd" gives "ab cd".
std::string PrintableExcerpt(std::string_view bytes, size_t maxBytes) {
    std::string out;
    bool gap = false;
    for (const char c : bytes) {
        if (out.size() >= maxBytes) break;
        if (Printable(static_cast<unsigned char>(c))) {
            if (gap && !out.empty()) out += ' ';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

}  // namespace tallowin
