/*
 * Tests the JPEG segment walker and cutter, the EXIF, IPTC and XMP summaries, and the JPEG 2000
 * box walker, all on byte strings built here from hand-made segments and boxes. WalkJpegSegments
 * must report ok before its result is handed to CutJpegSegments. The cutter takes a predicate over
 * the metadata kinds the walk found and drops the chosen segments, while every other byte stays in
 * place. A refused walk carries an error text and no segments. JPEG 2000 data goes the same way:
 * WalkJpxBoxes lists metadata boxes, JpxBoxExcerpt reads one and CutJpxBoxes removes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filters/jpeg_segments.h"
#include "engine/filters/jpx_boxes.h"
#include "engine/filters/metadata_excerpt.h"

namespace tallowin {
namespace {

// 0xFF and the marker byte, then a big-endian 16-bit length that counts its own two bytes plus the
// payload: a 14-byte payload gives 00 10. Payloads must stay below 65534 bytes for the length to
// fit.
std::string Segment(int marker, const std::string& payload) {
    const size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

const std::string kSOI("\xFF\xD8", 2);
const std::string kEOI("\xFF\xD9", 2);
const std::string kJfif = Segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14));
const std::string kIcc = Segment(0xE2, std::string("ICC_PROFILE\0\x01\x01profile", 21));
const std::string kAdobe = Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12));
const std::string kQuant = Segment(0xDB, std::string(65, '\x01'));
const std::string kFrame = Segment(0xC0, std::string("\x08\0\x01\0\x01\x01\x01\x11\0", 9));
// The same frame body as kFrame under marker 0xC2 instead of 0xC0.
const std::string kProgressiveFrame = Segment(0xC2, std::string("\x08\0\x01\0\x01\x01\x01\x11\0", 9));
// A scan header and entropy-coded data holding a stuffed 0xFF00, a restart marker and fill
// bytes, none of which ends the scan.
const std::string kScan = Segment(0xDA, std::string("\x01\x01\0\0\x3F\0", 6)) +
                          std::string("\x12\xFF\x00\x34\xFF\xD0\x56\xE1", 8);
const std::string kExif = Segment(0xE1, std::string("Exif\0\0MM\0\x2A\0\0\0\x08\0\0", 16));
const std::string kXmp = Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33));
const std::string kIptc = Segment(0xED, std::string("Photoshop 3.0\0", 14));
const std::string kComment = Segment(0xFE, "made by someone");
const std::string kJfxx = Segment(0xE0, std::string("JFXX\0\x10thumbnail", 15));
const std::string kApp12 = Segment(0xEC, "Ducky");

// What stays of an image: the segments that draw it.
const std::string kDrawn = kSOI + kJfif + kIcc + kAdobe + kQuant + kFrame + kScan + kEOI;

// Walks the data, fails the test if the walk is refused, then cuts every kind the walk reported.
std::string CutAll(const std::string& data) {
    const TJpegWalk walk = WalkJpegSegments(data);
    EXPECT_TRUE(walk.ok) << walk.error;
    return CutJpegSegments(data, walk, [](TJpegMetadata) { return true; });
}

TEST(JpegSegments, MetadataIsCutWhereverItStandsAndTheRestStaysByteForByte) {
    struct Case {
        const char* name;
        std::string data;
        std::string kept;
        std::vector<TJpegMetadata> found;
    };
    // The second kQuant between the scans stays while the comment and EXIF around it go, so the
    // cut keeps scans and tables in their places.
    const std::string progressiveDrawn =
        kSOI + kJfif + kProgressiveFrame + kScan + kQuant + kScan + kEOI;
    // found lists the reported kinds in the order the segments stand; JFIF, ICC, Adobe,
    // quantisation, frame and scan segments are never reported and stay. Everything after the
    // first end-of-image marker is reported once as Trailing and dropped, and fill bytes before a
    // cut segment stay.
    const Case cases[] = {
        {"baseline with every kind",
         kSOI + kJfif + kExif + kXmp + kIcc + kIptc + kAdobe + kComment + kQuant + kFrame + kScan +
             kEOI,
         kDrawn,
         {TJpegMetadata::Exif, TJpegMetadata::Xmp, TJpegMetadata::Iptc, TJpegMetadata::Comment}},
        {"nothing to cut", kDrawn, kDrawn, {}},
        {"progressive, a comment and an EXIF between the scans",
         kSOI + kJfif + kProgressiveFrame + kScan + kComment + kQuant + kScan + kExif + kEOI,
         progressiveDrawn,
         {TJpegMetadata::Comment, TJpegMetadata::Exif}},
        {"a second image after the end",
         kDrawn + kSOI + kExif + kFrame + kScan + kEOI,
         kDrawn,
         {TJpegMetadata::Trailing}},
        {"a JFXX thumbnail and other application data",
         kSOI + kJfif + kJfxx + kApp12 + kQuant + kFrame + kScan + kEOI,
         kSOI + kJfif + kQuant + kFrame + kScan + kEOI,
         {TJpegMetadata::Thumbnail, TJpegMetadata::Other}},
        {"fill bytes before a marker",
         kSOI + "\xFF\xFF" + kComment + kJfif + kFrame + kScan + kEOI,
         kSOI + "\xFF\xFF" + kJfif + kFrame + kScan + kEOI,
         {TJpegMetadata::Comment}},
    };
    for (const Case& c : cases) {
        const TJpegWalk walk = WalkJpegSegments(c.data);
        ASSERT_TRUE(walk.ok) << c.name << ": " << walk.error;
        std::vector<TJpegMetadata> found;
        // Each reported segment contributes its kind, so found mirrors walk.segments one to one.
        for (const TJpegSegment& segment : walk.segments) found.push_back(segment.metadata);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(CutAll(c.data), c.kept) << c.name;
    }
}

TEST(JpegSegments, OnlyTheChosenKindsAreCut) {
    const std::string data = kSOI + kJfif + kExif + kXmp + kFrame + kScan + kEOI;
    const TJpegWalk walk = WalkJpegSegments(data);
    ASSERT_TRUE(walk.ok);
    // kExif and kXmp both use marker 0xE1, yet only the EXIF one is cut, so the two are told apart
    // by their payloads.
    EXPECT_EQ(CutJpegSegments(data, walk,
                              [](TJpegMetadata metadata) { return metadata == TJpegMetadata::Exif; }),
              kSOI + kJfif + kXmp + kFrame + kScan + kEOI);
}

TEST(JpegSegments, DataThatCannotBeWalkedIsRefused) {
    const std::string whole = kSOI + kJfif + kExif + kFrame + kScan + kEOI;
    struct Case {
        const char* name;
        std::string data;
    };
    // Each case breaks the walk at a different point: a declared length 0xFFF0 longer than the
    // data, a length of 1 that can't cover itself, data ending inside a header, inside a scan or
    // before the end marker, stray bytes where a marker should start, and a second start-of-image.
    const Case cases[] = {
        {"empty", ""},
        {"no start-of-image marker", kJfif + kFrame + kScan + kEOI},
        {"PNG data", "\x89PNG\r\n\x1A\n"},
        {"a length past the end", kSOI + std::string("\xFF\xE1\xFF\xF0" "Exif", 8)},
        {"a length below two", kSOI + std::string("\xFF\xE1\0\x01", 4) + kEOI},
        {"truncated inside a header", kSOI + std::string("\xFF\xE1\0", 3)},
        {"truncated inside a scan", whole.substr(0, whole.size() - 2)},
        {"truncated before the end marker", kSOI + kJfif},
        {"bytes where a marker belongs", kSOI + kJfif + "xyz" + kEOI},
        {"a second start-of-image marker", kSOI + kSOI + kEOI},
    };
    for (const Case& c : cases) {
        const TJpegWalk walk = WalkJpegSegments(c.data);
        // A refused walk must give an error text and expose no partial segment list.
        EXPECT_FALSE(walk.ok) << c.name;
        EXPECT_FALSE(walk.error.empty()) << c.name;
        EXPECT_TRUE(walk.segments.empty()) << c.name;
    }
}

// EXIF data in TIFF form, big-endian: Make, Model, Artist and a GPS directory.
std::string ExifTiff() {
    // Big-endian writers for 16- and 32-bit values, matching the MM byte-order mark.
    auto u16 = [](int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    auto u32 = [&](uint32_t v) { return u16(static_cast<int>(v >> 16)) + u16(static_cast<int>(v & 0xFFFF)); };
    const std::string make("Canon\0", 6), model("Canon EOS 5D\0", 13), artist("Jane Doe\0", 9);
    // The strings start after the 8-byte header, the 2-byte entry count, four 12-byte entries and
    // the 4-byte next-directory offset: 8 + 2 + 48 + 4 = 62.
    const uint32_t dataAt = 8 + 2 + 4 * 12 + 4;
    // 62 + 6 + 13 + 9 = 90, where the GPS directory follows the three strings.
    const uint32_t gpsAt = dataAt + static_cast<uint32_t>(make.size() + model.size() + artist.size());
    // Byte order MM, 42, first directory at offset 8, then four entries: Make, Model and Artist as
    // ASCII (type 2) at offsets 62, 68 and 81, and the GPS directory pointer 0x8825 as a LONG.
    std::string out = "MM" + u16(42) + u32(8) + u16(4);
    out += u16(0x010F) + u16(2) + u32(6) + u32(dataAt);
    out += u16(0x0110) + u16(2) + u32(13) + u32(dataAt + 6);
    out += u16(0x013B) + u16(2) + u32(9) + u32(dataAt + 19);
    out += u16(0x8825) + u16(4) + u32(1) + u32(gpsAt);
    out += u32(0) + make + model + artist;
    // 90 + 2 + 48 + 4 = 144; latitude's three rationals take 24 bytes, so longitude's start at
    // 168.
    const uint32_t rationalsAt = gpsAt + 2 + 4 * 12 + 4;
    out += u16(4);
    // Reference letters fit in the 4-byte value field and are stored inline; latitude and
    // longitude are three RATIONALs (type 5) stored at offsets.
    out += u16(1) + u16(2) + u32(2) + std::string("S\0\0\0", 4);
    out += u16(2) + u16(5) + u32(3) + u32(rationalsAt);
    out += u16(3) + u16(2) + u32(2) + std::string("W\0\0\0", 4);
    out += u16(4) + u16(5) + u32(3) + u32(rationalsAt + 24);
    out += u32(0);
    // Numerator and denominator pairs: 33/1, 52/1 and 1800/100 for latitude, then 151/1, 12/1 and
    // 0/1 for longitude.
    for (uint32_t v : {33u, 1u, 52u, 1u, 1800u, 100u, 151u, 1u, 12u, 1u, 0u, 1u}) out += u32(v);
    return out;
}

TEST(MetadataExcerpt, NamesTheCameraTheOwnerAndThePosition) {
    // 33 + 52/60 + 18/3600 ≈ 33.8717 and 151 + 12/60 = 151.2000; the expected text carries the
    // model string and no separate make.
    EXPECT_EQ(ExifSummary(ExifTiff(), 200), "Canon EOS 5D, artist Jane Doe, GPS 33.8717 S 151.2000 W");
    // Offsets that lead outside the data read as nothing, not past it.
    const std::string tiff = ExifTiff();
    // The results are discarded; the loop only requires that no shortened buffer makes a call read
    // past its end.
    for (size_t cut = 0; cut < tiff.size(); cut += 7) (void)ExifSummary(tiff.substr(0, cut), 200);
    // A first-directory offset of 0xFFFFFFFF points outside the data and yields an empty summary.
    EXPECT_EQ(ExifSummary("MM\0\x2A\xFF\xFF\xFF\xFF", 100), "");

    // The resource's declared size 0x14 covers exactly the 20 bytes of the two records that
    // follow, which hold 8 and 1 bytes of text.
    const std::string iptc = std::string("Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\x14", 26) +
                             std::string("\x1C\x02\x50\0\x08Jane Doe\x1C\x02\x74\0\x01X", 20);
    // Record texts are joined with ", " in the order they appear.
    EXPECT_EQ(PhotoshopResourceSummary(iptc, 100), "Jane Doe, X");

    // Both the CreatorTool attribute value and the dc:creator element text are picked out of the
    // packet, with no markup or namespaces in the result.
    EXPECT_EQ(XmpTextExcerpt("<?xpacket begin='' id='W5M0'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                             "<rdf:Description rdf:about='' xmp:CreatorTool='Paint 3'>"
                             "<dc:creator>Jane</dc:creator></rdf:Description></x:xmpmeta>",
                             100),
              "Paint 3, Jane");
}

TEST(JpxBoxes, XmlAndUuidBoxesGoTheCodestreamStays) {
    // A box is a 4-byte big-endian length counting the 8-byte header, then the 4-character type
    // and the payload; only the low 16 bits of the length are written, so payloads here stay
    // small.
    auto box = [](const std::string& type, const std::string& payload) {
        const size_t length = payload.size() + 8;
        return std::string{0, 0, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
               type + payload;
    };
    const std::string signature("\0\0\0\x0CjP  \r\n\x87\n", 12);
    const std::string header = box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12)) + box("jp2h", "hdr");
    const std::string codestream = box("jp2c", "\xFF\x4F\xFF\x51");
    const std::string data = signature + header + box("xml ", "<a>secret</a>") +
                             box("uuid", std::string(16, 'u') + "data") + codestream;
    const TJpxWalk walk = WalkJpxBoxes(data);
    ASSERT_TRUE(walk.ok) << walk.error;
    // The xml and uuid boxes are the two metadata entries, in data order; the excerpt of the first
    // returns the element text without its tags.
    ASSERT_EQ(walk.metadata.size(), 2u);
    EXPECT_EQ(JpxBoxExcerpt(data, walk.metadata[0]), "secret");
    // Cutting keeps the signature, ftyp, jp2h and jp2c boxes byte for byte.
    EXPECT_EQ(CutJpxBoxes(data, walk), signature + header + codestream);

    // Refused inputs: a bare codestream with no signature box, data missing its last 3 bytes so
    // jp2c's length runs past the end, and a box whose length of 4 is below its 8-byte header.
    for (const std::string& bad : {std::string("\xFF\x4F\xFF\x51", 4), data.substr(0, data.size() - 3),
                                   signature + std::string("\0\0\0\x04xml ", 8)}) {
        const TJpxWalk refused = WalkJpxBoxes(bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.metadata.empty());
    }
}

}  // namespace
}  // namespace tallowin
