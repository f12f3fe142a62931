// How a viewer should open the document: the catalog's /PageLayout, /PageMode and
// /ViewerPreferences as the small numbers the window shows. Reading only.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/object.h"

namespace tallowin {

namespace {

// Position of the name among the candidates, or -1.
int32_t NamePosition(const TPDFObject* value, const std::vector<std::string>& names) {
    // Anything but a direct name, null included, matches nothing; references are not resolved
    // here.
    const auto* name = PDFCast<TPDFName>(value);
    if (name == nullptr) return -1;
    // The result is the candidate's zero-based index: for the page-layout list, /TwoColumnLeft
    // gives 2.
    int32_t position = 0;
    for (const std::string& candidate : names) {
        if (name->Value() == candidate) return position;
        ++position;
    }
    return -1;
}

enum class TOptionKind { Boolean, Name, Number };

struct TViewerOption {
    const char* key;
    TOptionKind kind;
    // Candidates for a Name option, in the order their positions are returned; empty for the other
    // kinds.
    std::vector<std::string> names;
};

// Shared by the four box options, so each returns the same position for a box: /CropBox gives 1.
const std::vector<std::string> kBoxNames = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// An option number is its position here plus one: 1 is HideToolbar and 16 is NumCopies, so
// reordering entries renumbers what callers get.
const std::array<TViewerOption, 16> kViewerOptions = {{
    {"HideToolbar", TOptionKind::Boolean, {}},
    {"HideMenubar", TOptionKind::Boolean, {}},
    {"HideWindowUI", TOptionKind::Boolean, {}},
    {"FitWindow", TOptionKind::Boolean, {}},
    {"CenterWindow", TOptionKind::Boolean, {}},
    {"DisplayDocTitle", TOptionKind::Boolean, {}},
    {"NonFullScreenPageMode", TOptionKind::Name, {"UseNone", "UseOutlines", "UseThumbs", "UseOC"}},
    {"Direction", TOptionKind::Name, {"L2R", "R2L"}},
    {"ViewArea", TOptionKind::Name, kBoxNames},
    {"ViewClip", TOptionKind::Name, kBoxNames},
    {"PrintArea", TOptionKind::Name, kBoxNames},
    {"PrintClip", TOptionKind::Name, kBoxNames},
    {"PrintScaling", TOptionKind::Name, {"None", "AppDefault"}},
    {"Duplex", TOptionKind::Name, {"Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"}},
    {"PickTrayByPDFSize", TOptionKind::Boolean, {}},
    {"NumCopies", TOptionKind::Number, {}},
}};

}  // namespace

int32_t TPDFDocument::ReadPageLayout() {
    // A reference is not followed here: only a direct name counts.
    const int32_t position = NamePosition(GetCatalog()->GetValue("PageLayout", false),
                                          {"SinglePage", "OneColumn", "TwoColumnLeft",
                                           "TwoColumnRight", "TwoPageLeft", "TwoPageRight"});
    // A missing or unknown layout returns 6, one past the last known name, so it stays distinct
    // from SinglePage at 0.
    return position < 0 ? 6 : position;
}

int32_t TPDFDocument::ReadPageMode() {
    const int32_t position = NamePosition(
        GetCatalog()->GetValue("PageMode", false),
        {"UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"});
    // Here a missing or unknown mode returns 0, the same as UseNone.
    return position < 0 ? 0 : position;
}

TPDFObject* TPDFDocument::ViewerPreference(const std::string& key) {
    auto* preferences =
        PDFCast<TPDFDictionary>(Resolve(GetCatalog()->GetValue("ViewerPreferences", false)));
    if (preferences == nullptr) return nullptr;
    // Both the dictionary and the entry may be indirect and are resolved; a missing dictionary or
    // key gives null.
    return Resolve(preferences->GetValue(key, false));
}

int32_t TPDFDocument::ViewerPreferenceOption(int32_t option) {
    // Options are 1-based; 0, negatives or anything above 16 return 0.
    if (option < 1 || option > static_cast<int32_t>(kViewerOptions.size())) return 0;
    const TViewerOption& entry = kViewerOptions[option - 1];
    const TPDFObject* value = ViewerPreference(entry.key);
    switch (entry.kind) {
        case TOptionKind::Boolean: {
            const auto* boolean = PDFCast<TPDFBoolean>(value);
            return boolean != nullptr && boolean->Value() ? 1 : 0;
        }
        case TOptionKind::Name: {
            const int32_t position = NamePosition(value, entry.names);
            // An absent or unknown name returns 0, the same as the first candidate: a file without
            // /Direction reads as L2R.
            return position < 0 ? 0 : position;
        }
        case TOptionKind::Number: {
            const auto* number = PDFCast<TPDFNumeric>(value);
            // A missing or non-numeric value reads as 0.
            return number != nullptr ? number->AsInteger() : 0;
        }
    }
    return 0;
}

}  // namespace tallowin
