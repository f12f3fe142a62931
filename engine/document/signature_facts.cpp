#include "engine/document/signature_facts.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/indirect_object.h"
#include "engine/objects/object.h"

namespace tallowin {

namespace {

// A form with more fields than this is read no further: each field is an object of the file,
// and a hostile tree could name the same subtree many times.
constexpr size_t kMaxFieldsVisited = 200000;
constexpr int kMaxFieldDepth = 64;
// Updates that add a signature hold a few objects; one that rewrites a huge file's every
// object is looked at this far.
constexpr size_t kMaxUpdateObjectsRead = 100000;

bool IsName(const TPDFObject* value, const char* name) {
    const auto* text = PDFCast<TPDFName>(value);
    return text != nullptr && text->Value() == name;
}

bool HoldsValue(TPDFDocument& document, TPDFDictionary* field) {
    return PDFCast<TPDFDictionary>(document.Resolve(field->GetValue("V", false))) != nullptr;
}

// A permission level as read from /P: values outside 1 to 3 are read as the strictest level
// that the value does not exceed.
int32_t LevelOf(double value) {
    if (value < 2) return 1;
    if (value < 3) return 2;
    return 3;
}

// The stricter of two limits, 0 meaning none.
int32_t Strictest(int32_t a, int32_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

// The level a signed field's /Lock dictionary sets for the whole document once the field is
// signed (/P); 0 when it sets none.
int32_t LockLevel(TPDFDocument& document, const TPDFDictionary* field) {
    auto* lock = PDFCast<TPDFDictionary>(document.Resolve(field->GetValue("Lock", false)));
    if (lock == nullptr) return 0;
    const auto* level = PDFCast<TPDFNumeric>(document.Resolve(lock->GetValue("P", false)));
    return level != nullptr ? LevelOf(level->Value()) : 0;
}

// Walks the form's field tree; every field dictionary met is remembered, so that the
// pages' widgets can tell the fields the form lists from those it does not. The strictest
// level the signed fields' locks set goes into lockLevel.
int32_t CountSignedFields(TPDFDocument& document, TPDFArray* fields,
                          std::unordered_set<const TPDFDictionary*>& visited, int32_t& lockLevel) {
    struct TPending {
        TPDFObject* field;
        bool signatureType;  // /FT /Sig inherited from an ancestor
        int depth;
    };
    std::vector<TPending> pending;
    for (int32_t i = fields->Count() - 1; i >= 0; --i) pending.push_back({fields->Item(i), false, 0});
    int32_t count = 0;
    while (!pending.empty() && visited.size() < kMaxFieldsVisited) {
        const TPending current = pending.back();
        pending.pop_back();
        auto* field = PDFCast<TPDFDictionary>(document.Resolve(current.field));
        if (field == nullptr || !visited.insert(field).second) continue;
        bool signatureType = current.signatureType;
        if (TPDFObject* type = document.Resolve(field->GetValue("FT", false))) {
            signatureType = IsName(type, "Sig");
        }
        auto* kids = PDFCast<TPDFArray>(document.Resolve(field->GetValue("Kids", false)));
        // A field's widgets are its kids too; a signature value sits on the field itself.
        if (signatureType && HoldsValue(document, field)) {
            ++count;
            lockLevel = Strictest(lockLevel, LockLevel(document, field));
            continue;
        }
        if (kids == nullptr || current.depth >= kMaxFieldDepth) continue;
        for (int32_t i = kids->Count() - 1; i >= 0; --i) {
            pending.push_back({kids->Item(i), signatureType, current.depth + 1});
        }
    }
    return count;
}

// The field a widget the form does not list belongs to: the widget itself, or the nearest
// ancestor that names a field (/T), with the field type inherited from any of them.
// Null when the form lists any of them or the widget is no signature field.
const TPDFDictionary* UnlistedSignatureField(TPDFDocument& document, TPDFDictionary* widget,
                                             const std::unordered_set<const TPDFDictionary*>& listed) {
    TPDFDictionary* field = nullptr;
    bool signatureType = false;
    bool typeFound = false;
    TPDFDictionary* node = widget;
    for (int depth = 0; node != nullptr && depth < kMaxFieldDepth; ++depth) {
        if (listed.count(node) != 0) return nullptr;
        if (field == nullptr && (node->GetValue("T", false) != nullptr ||
                                 node->GetValue("Parent", false) == nullptr)) {
            field = node;
        }
        if (!typeFound) {
            if (TPDFObject* type = document.Resolve(node->GetValue("FT", false))) {
                typeFound = true;
                signatureType = IsName(type, "Sig");
            }
        }
        node = PDFCast<TPDFDictionary>(document.Resolve(node->GetValue("Parent", false)));
    }
    return signatureType && field != nullptr && HoldsValue(document, field) ? field : nullptr;
}

// Signature fields that are widgets only, which readers count as fields of the document
// although the form does not list them (a signing tool that finds the form kept directly in
// the catalog may leave it unchanged). Such a widget comes with the update that signs, so
// only the objects of the file's updates are looked at, not every page.
int32_t CountUnlistedSignedWidgets(TPDFDocument& document,
                                   const std::unordered_set<const TPDFDictionary*>& listed,
                                   int32_t& lockLevel) {
    std::unordered_set<const TPDFDictionary*> counted;
    for (const int32_t number : document.ObjectsOfLaterRevisions(kMaxUpdateObjectsRead)) {
        TPDFIndObj* slot = document.FindObject(number);
        auto* widget = slot != nullptr ? PDFCast<TPDFDictionary>(slot->FetchValue()) : nullptr;
        if (widget == nullptr ||
            !IsName(document.Resolve(widget->GetValue("Subtype", false)), "Widget")) {
            continue;
        }
        if (const TPDFDictionary* field = UnlistedSignatureField(document, widget, listed)) {
            if (counted.insert(field).second)
                lockLevel = Strictest(lockLevel, LockLevel(document, field));
        }
    }
    return static_cast<int32_t>(counted.size());
}

// The level a certification signature states in its DocMDP transform (2 when it names none).
int32_t CertificationLevel(TPDFDocument& document, TPDFDictionary* signature) {
    auto* references = PDFCast<TPDFArray>(document.Resolve(signature->GetValue("Reference", false)));
    if (references == nullptr) return 2;
    for (int32_t i = 0; i < references->Count(); ++i) {
        auto* reference = PDFCast<TPDFDictionary>(document.Resolve(references->Item(i)));
        if (reference == nullptr ||
            !IsName(document.Resolve(reference->GetValue("TransformMethod", false)), "DocMDP")) {
            continue;
        }
        auto* parameters =
            PDFCast<TPDFDictionary>(document.Resolve(reference->GetValue("TransformParams", false)));
        const auto* level = parameters != nullptr
                                ? PDFCast<TPDFNumeric>(document.Resolve(parameters->GetValue("P", false)))
                                : nullptr;
        if (level == nullptr) return 2;
        return LevelOf(level->Value());
    }
    return 2;
}

}  // namespace

TSignatureFacts ReadSignatureFacts(TPDFDocument& document) {
    TSignatureFacts facts;
    auto* catalog = PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Root", false)));
    if (catalog == nullptr) return facts;
    std::unordered_set<const TPDFDictionary*> listed;
    int32_t lockLevel = 0;
    if (auto* form = PDFCast<TPDFDictionary>(document.Resolve(catalog->GetValue("AcroForm", false)))) {
        if (auto* fields = PDFCast<TPDFArray>(document.Resolve(form->GetValue("Fields", false)))) {
            facts.signatures = CountSignedFields(document, fields, listed, lockLevel);
        }
    }
    facts.signatures += CountUnlistedSignedWidgets(document, listed, lockLevel);
    if (auto* perms = PDFCast<TPDFDictionary>(document.Resolve(catalog->GetValue("Perms", false)))) {
        if (auto* docMDP = PDFCast<TPDFDictionary>(document.Resolve(perms->GetValue("DocMDP", false)))) {
            facts.certification = CertificationLevel(document, docMDP);
        }
        facts.usageRights = PDFCast<TPDFDictionary>(document.Resolve(perms->GetValue("UR3", false))) != nullptr ||
                            PDFCast<TPDFDictionary>(document.Resolve(perms->GetValue("UR", false))) != nullptr;
    }
    // A signed field's lock limits the document as a certification of that level does.
    facts.certification = Strictest(facts.certification, lockLevel);
    return facts;
}

}  // namespace tallowin
