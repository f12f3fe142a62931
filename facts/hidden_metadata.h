// Metadata kept outside the information dictionary and the document's XMP packet (in images,
// on pages, in annotations, in earlier revisions ...): the list every face shows, and the
// strip that removes it with the document information.
#pragma once

#include <string>
#include <vector>

#include "engine/api/hidden_metadata_operations.h"
#include "facts/file_edits.h"
#include "facts/file_facts.h"
#include "facts/info_json.h"

namespace tallowin::facts {

struct THiddenFacts {
    TFactsFailure failure = TFactsFailure::None;
    std::string reason;
    std::vector<THiddenPlace> places;
};

// Never throws.
THiddenFacts ReadHiddenMetadata(const std::u16string& path, const std::u16string& password);

// The places as a JSON list of {"kind", "where", "what"}.
TJson HiddenJson(const std::vector<THiddenPlace>& places);
// The places a person is told of: every one but the /ID, which nearly every file has.
size_t CountedHiddenPlaces(const std::vector<THiddenPlace>& places);
// "Hidden metadata in 7 places" ("in 1 place"); empty for none.
std::string HiddenPlacesText(size_t counted);

// Reads "exif,xmp" style lists of kind names into kinds; false with error set for a name that
// is no kind or one that cannot be kept.
bool ParseHiddenKinds(const std::string& list, std::vector<std::string>& kinds,
                      std::string& error);

struct THiddenStripResult {
    TEditResult edit;
    // What could not be removed and stays (an image whose data cannot be walked ...).
    std::vector<std::string> kept;
    // The first /ID string stays, as the encryption key is made from it.
    bool idFirstPartKept = false;
};

// strip with every hidden kind but those in keep. Never throws.
THiddenStripResult StripHiddenMetadata(const std::u16string& path, const std::u16string& target,
                                       const std::u16string& password,
                                       const std::vector<std::string>& keep,
                                       TSaveRequest request = {});

}  // namespace tallowin::facts
