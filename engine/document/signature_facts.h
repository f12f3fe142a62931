// What a document says of its signatures: the signature fields that hold a value, a
// certification (the author's signature that states which changes it allows) and usage
// rights. A file that has any of them keeps them valid only if its signed bytes stay as
// they are, so saving it must append rather than rewrite.
#pragma once

#include <cstdint>

namespace tallowin {

class TPDFDocument;

struct TSignatureFacts {
    // Signature fields (/FT /Sig, inherited through the field tree) that hold a /V, whether
    // the form lists them or only a page's widgets name them.
    int32_t signatures = 0;
    // The changes the signers allow, as a certification's /P states them: 1 no changes, 2
    // forms and signing, 3 also annotations; 0 when nothing limits them. The strictest of the
    // certification's level and the level a signed field's /Lock dictionary sets (/P).
    int32_t certification = 0;
    // The catalog's /Perms names usage rights, which a reader grants only while their
    // signature holds.
    bool usageRights = false;

    bool Signed() const { return signatures > 0 || certification > 0 || usageRights; }
};

// Reads the facts from the catalog's /AcroForm and /Perms and from the pages' widgets; a
// damaged or hostile field or page tree (cycles, depth, a huge number of fields) is read as
// far as it is sound. Never throws for bad data.
TSignatureFacts ReadSignatureFacts(TPDFDocument& document);

}  // namespace tallowin
