// What keeps an archival file archival when its metadata is edited or stripped: the standards
// a file claims (PDF/A, PDF/UA, PDF/X), the schemas and properties an archival packet may use
// without describing them, the descriptions added for any other, the values refused because
// they would break a claim, and what a strip keeps.
#pragma once

#include <string>
#include <vector>

#include "engine/api/archival_metadata.h"
#include "engine/api/pdf_library.h"

namespace tallowin::facts {

struct TFieldEdits;

// The claims of the selected document.
struct TClaims {
    // pdfaid:part as a number (0: no PDF/A claim), and the conformance level as written.
    int pdfaPart = 0;
    std::string pdfaConformance;
    // pdfuaid:part (0: none).
    int pdfuaPart = 0;
    // The PDF/X version the packet or /Info gives ("PDF/X-1a:2001"); empty when none.
    std::string pdfxVersion;
    // /Info names a PDF/X version (PDF/X keeps /Trapped True or False there).
    bool pdfxInfo = false;

    // A PDF/A part whose packet describes every schema that is not predefined (1 to 3).
    bool NeedsExtensionSchemas() const { return pdfaPart >= 1 && pdfaPart <= 3; }
    // "PDF/A-2B", "PDF/UA-1", "PDF/X-4", in that order.
    std::vector<std::string> Labels() const;
};

TClaims ReadClaims(TPDFLibrary& library);
TClaims ClaimsOf(const TConformanceIds& ids);

// Why the document's metadata does not hold its claim as it stands (an information entry
// without its XMP equivalent, a property of a schema nobody describes); empty when it holds.
std::vector<std::string> ClaimProblems(TPDFLibrary& library, const TClaims& claims);

// The warning an edit of a file whose claim did not hold gives ("the file's PDF/A-1B claim did
// not hold before the edit: /Title and dc:title differ"); empty when it held.
std::string ClaimNoteBefore(TPDFLibrary& library, const TClaims& claims);

// Why setting the property (namespace, local name) to the values would break the PDF/A claim
// of the part: a name the predefined schema does not define, or a value of the wrong type.
// Empty when the edit keeps the claim, or the schema is not predefined (it is described).
std::string PredefinedPropertyRefusal(int pdfaPart, const std::string& namespaceUri,
                                      const std::string& local,
                                      const std::vector<std::u16string>& values);

// Whether the namespace is a schema the part predefines.
bool IsPredefinedSchema(int pdfaPart, const std::string& namespaceUri);

// After an edit of the given namespaces: every property of a touched schema that is not
// predefined gets its description, and the description of a touched schema of which nothing
// is left in the file goes.
TFieldEditOutcome KeepExtensionSchemas(TPDFLibrary& library, const TClaims& claims,
                                       const std::vector<std::string>& touchedNamespaces);

// What a strip keeps of a file with these claims, and the sentence that says so ("kept for
// PDF/A-2B: pdfaid, ..."); keepNothing when the file claims nothing.
struct TStripPlan {
    bool keepNothing = true;
    TStripKeep keep;
    std::string said;
};
TStripPlan PlanStrip(TPDFLibrary& library, const TClaims& claims);

// Removes the information entries and the document's XMP, keeping what the file's claims
// need; said gets the sentence that names what was kept. False when the removal failed.
bool StripMetadataForClaims(TPDFLibrary& library, std::string& said);

}  // namespace tallowin::facts
