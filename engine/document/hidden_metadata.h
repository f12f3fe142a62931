// Metadata a document keeps outside its information dictionary and its own XMP packet:
// found by one walk over the objects the document refers to, and removed by the same walk.
// What draws a page or what a reader uses (the image data, the notes' text, the attachments'
// contents, the encryption) stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tallowin {

class TPDFDocument;

// The kinds, by the names the faces show.
inline constexpr const char* kHiddenKinds[] = {
    "xmp",        "jpeg-exif",    "jpeg-xmp",          "jpeg-iptc",        "jpeg-comment",
    "piece-info", "spider-info",  "thumbnail",         "pdftex",           "annotation-author",
    "attachment-dates", "thread-info", "creator-info", "jpx-metadata",     "revisions",
    "unreferenced", "document-id"};

bool IsHiddenKind(std::string_view kind);

struct TPDFHiddenPlace {
    std::string kind;
    // The object, with its page when it is on one ("image 12 0 R on page 3").
    std::string where;
    // A short excerpt of the value.
    std::string what;
};

// Every place, in the order the walk meets them; revisions, unreferenced and document-id
// last.
std::vector<TPDFHiddenPlace> FindHiddenMetadata(TPDFDocument& document);

struct TPDFHiddenStripReport {
    // What could not be removed, one line each ("image 12 0 R on page 3: kept: its segments
    // could not be read").
    std::vector<std::string> kept;
    // The file is encrypted with a key made from the first /ID string, which stays.
    bool idFirstPartKept = false;
};

// Removes every kind not in keep, except revisions and unreferenced objects, which the full
// save after StripMetadata leaves out. /ID is written anew as a random pair.
TPDFHiddenStripReport StripHiddenMetadata(TPDFDocument& document,
                                          const std::unordered_set<std::string>& keep);

}  // namespace tallowin
