// Metadata an engine instance's selected document keeps outside its information dictionary
// and its XMP packet (in images, on pages, in annotations, in earlier revisions ...): listed,
// and removed before a save (hidden_metadata_operations.cpp).
#pragma once

#include <string>
#include <vector>

#include "engine/api/pdf_library.h"

namespace tallowin {

struct THiddenPlace {
    // One of HiddenMetadataKinds().
    std::string kind;
    // The object, with its page when it is on one ("image 12 0 R on page 3").
    std::string where;
    // A short excerpt of the value.
    std::string what;
};

struct THiddenStripResult {
    // What could not be removed and stays, one line each.
    std::vector<std::string> kept;
    // The file's encryption key is made from the first /ID string, which therefore stays.
    bool idFirstPartKept = false;
};

// The kind names, in the order they are documented.
std::vector<std::string> HiddenMetadataKinds();
// The kinds that a full save removes in any case and that no strip can keep.
bool HiddenKindAlwaysRemoved(const std::string& kind);

// False (and ErrorCode set) when the document could not be walked; never throws.
bool FindHiddenMetadata(TPDFLibrary& library, std::vector<THiddenPlace>& places);
// Removes every kind but those in keep from the selected document; StripMetadata and a
// full save complete it. Never throws.
bool StripHiddenMetadata(TPDFLibrary& library, const std::vector<std::string>& keep,
                         THiddenStripResult& result);

}  // namespace tallowin
