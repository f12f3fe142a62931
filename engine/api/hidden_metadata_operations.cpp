/*
 * Wraps the document layer's hidden metadata search and strip for the selected document, copying
 * their results into the interface structs and turning any exception into false with
 * kErrorNotLoadable.
 */
#include "engine/api/hidden_metadata_operations.h"

#include <unordered_set>

#include "engine/api/caught_exception.h"
#include "engine/api/library_access.h"
#include "engine/api/library_codes.h"
#include "engine/document/hidden_metadata.h"

namespace tallowin {

std::vector<std::string> HiddenMetadataKinds() {
    return std::vector<std::string>(std::begin(kHiddenKinds), std::end(kHiddenKinds));
}

bool HiddenKindAlwaysRemoved(const std::string& kind) {
    // Only these two names give true; every other kind, and any unknown name, gives false.
    return kind == "revisions" || kind == "unreferenced";
}

bool FindHiddenMetadata(TPDFLibrary& library, std::vector<THiddenPlace>& places) {
    // Cleared first, so a success reports kErrorNone even after an earlier failure.
    TPDFLibraryAccess::Instance(library).errorCode = kErrorNone;
    try {
        // On failure, places may hold the entries copied before the exception.
        places.clear();
        for (TPDFHiddenPlace& place :
             FindHiddenMetadata(TPDFLibraryAccess::SelectedDocument(library)))
            places.push_back({std::move(place.kind), std::move(place.where), std::move(place.what)});
        return true;
    } catch (...) {
        NoteCaughtException();
        TPDFLibraryAccess::Instance(library).errorCode = kErrorNotLoadable;
        return false;
    }
}

bool StripHiddenMetadata(TPDFLibrary& library, const std::vector<std::string>& keep,
                         THiddenStripResult& result) {
    TPDFLibraryAccess::Instance(library).errorCode = kErrorNone;
    try {
        // Duplicates in keep collapse in the set.
        const std::unordered_set<std::string> kept(keep.begin(), keep.end());
        TPDFHiddenStripReport report =
            StripHiddenMetadata(TPDFLibraryAccess::SelectedDocument(library), kept);
        // result is written only on success; on failure it keeps what the caller passed.
        result.kept = std::move(report.kept);
        result.idFirstPartKept = report.idFirstPartKept;
        return true;
    } catch (...) {
        NoteCaughtException();
        TPDFLibraryAccess::Instance(library).errorCode = kErrorNotLoadable;
        return false;
    }
}

}  // namespace tallowin
