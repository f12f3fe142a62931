/*
 * Lists the metadata a file keeps outside its information dictionary and XMP packet, and strips
 * it. ReadHiddenMetadata loads the file for reading and collects the places. HiddenJson,
 * CountedHiddenPlaces and HiddenPlacesText turn that list into output. ParseHiddenKinds reads a
 * comma list of kinds to keep. StripHiddenMetadata runs as an edit inside EditFile, removing the
 * hidden kinds before the plain metadata strip.
 */
#include "facts/hidden_metadata.h"

#include <algorithm>

#include "engine/api/pdf_library.h"
#include "facts/archival_rules.h"
#include "facts/edit_session.h"

namespace tallowin::facts {

THiddenFacts ReadHiddenMetadata(const std::u16string& path, const std::u16string& password) {
    THiddenFacts result;
    TPDFLibrary library;
    if (library.LoadFromFileForReading(path, password) != 1) {
        // Open failures are classified the same way as for edits, with the reason filled in by
        // ClassifyOpenFailure.
        result.failure = ClassifyOpenFailure(path, library.ErrorCode(), result.reason);
        return result;
    }
    // The file loaded, but its objects could not be walked, so this is reported as NotPdf.
    if (!FindHiddenMetadata(library, result.places)) {
        result.failure = TFactsFailure::NotPdf;
        result.reason = "the document's objects could not be read";
    }
    return result;
}

TJson HiddenJson(const std::vector<THiddenPlace>& places) {
    TJson list = TJson::array();
    for (const THiddenPlace& place : places)
        list.push_back({{"kind", place.kind}, {"where", place.where}, {"what", place.what}});
    return list;
}

size_t CountedHiddenPlaces(const std::vector<THiddenPlace>& places) {
    return static_cast<size_t>(std::count_if(places.begin(), places.end(), [](const THiddenPlace& place) {
        // Places of kind "document-id" are left out of the count shown to a person.
        return place.kind != "document-id";
    }));
}

std::string HiddenPlacesText(size_t counted) {
    // Zero gives an empty string; a count of 1 gives "Hidden metadata in 1 place".
    if (counted == 0) return std::string();
    return "Hidden metadata in " + std::to_string(counted) + (counted == 1 ? " place" : " places");
}

bool ParseHiddenKinds(const std::string& list, std::vector<std::string>& kinds,
                      std::string& error) {
    const std::vector<std::string> known = HiddenMetadataKinds();
    size_t start = 0;
    // Using <= lets the piece after the last comma be read. "exif,,xmp" yields "exif", "" and
    // "xmp", and the empty piece is skipped. An empty list adds no kinds and returns true.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string kind = list.substr(start, comma - start);
        start = comma + 1;
        if (kind.empty()) continue;
        if (std::find(known.begin(), known.end(), kind) == known.end()) {
            error = "unknown kind '" + kind + "'";
            return false;
        }
        // Kinds that the strip always removes are refused here, rather than silently not kept.
        if (HiddenKindAlwaysRemoved(kind)) {
            error = "'" + kind + "' cannot be kept: the file is written anew with only what it "
                    "refers to (--incremental appends instead)";
            return false;
        }
        kinds.push_back(kind);
    }
    return true;
}

THiddenStripResult StripHiddenMetadata(const std::u16string& path, const std::u16string& target,
                                       const std::u16string& password,
                                       const std::vector<std::string>& keep,
                                       TSaveRequest request) {
    request.strip = true;
    THiddenStripResult result;
    // The lambda captures result by reference and fills kept and idFirstPartKept while the edit
    // runs; EditFile's own result then lands in result.edit.
    result.edit = EditFile(path, target, password, request, [&](TPDFLibrary& library) {
        TEditStep step;
        // The hidden kinds go first: a PDF/A file is known by the document's XMP packet,
        // which the plain strip then removes, keeping what the file's claims need (the
        // extension schemas still used are counted after page and image packets went).
        tallowin::THiddenStripResult hidden;
        // Both steps must succeed. If the hidden strip fails, the claims strip is not run, and the
        // refusal stops the save.
        if (!tallowin::StripHiddenMetadata(library, keep, hidden) ||
            !StripMetadataForClaims(library, step.said)) {
            step.refusal = "the metadata could not be removed";
            return step;
        }
        // Filled only after both strips succeeded.
        result.kept = std::move(hidden.kept);
        result.idFirstPartKept = hidden.idFirstPartKept;
        return step;
    });
    return result;
}

}  // namespace tallowin::facts
