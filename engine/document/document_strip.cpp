// Stripping the document's metadata: every entry of the information dictionary and the
// catalog's XMP metadata stream go, and so does every object no reference reaches any more
// (older copies of either, values of removed entries, unreferenced leftovers of earlier
// revisions), so that no removed value can be dug out of the saved file.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/object.h"

#include "engine/document/xmp_metadata.h"

namespace tallowin {

namespace {

// Object numbers a value refers to, directly or inside its containers (a stream: its
// dictionary). Containers nest without references only as deep as the file wrote them; the
// walk keeps its own stack.
void CollectReferences(TPDFObject* value, std::vector<int32_t>& numbers) {
    std::vector<TPDFObject*> pending{value};
    while (!pending.empty()) {
        TPDFObject* current = pending.back();
        pending.pop_back();
        if (current == nullptr) continue;
        switch (current->Kind()) {
            case TPDFKind::IndRef:
                numbers.push_back(static_cast<TPDFIndRef*>(current)->RefObjectNumber);
                break;
            case TPDFKind::Stream:
                pending.push_back(static_cast<TPDFStream*>(current)->Dictionary());
                break;
            case TPDFKind::Dictionary: {
                auto* dictionary = static_cast<TPDFDictionary*>(current);
                for (int32_t i = 0; i < dictionary->Count(); ++i)
                    pending.push_back(dictionary->Entry(i).value);
                break;
            }
            case TPDFKind::Array: {
                auto* array = static_cast<TPDFArray*>(current);
                for (int32_t i = 0; i < array->Count(); ++i) pending.push_back(array->Item(i));
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

namespace {

// The slots reached from the values, following references (the latest slot of a number).
std::unordered_set<const TPDFIndObj*> ReachedSlots(TPDFDocument& document,
                                                   std::vector<int32_t> pending) {
    std::unordered_set<const TPDFIndObj*> reached;
    while (!pending.empty()) {
        const int32_t number = pending.back();
        pending.pop_back();
        TPDFIndObj* slot = document.FindObject(number);
        if (slot == nullptr || !reached.insert(slot).second) continue;
        CollectReferences(slot->FetchValue(), pending);
    }
    return reached;
}

}  // namespace

void TPDFDocument::StripMetadata() {
    TPDFObject* infoValue = Trailer->GetValue("Info", false);
    if (auto* information = PDFCast<TPDFDictionary>(Resolve(infoValue))) {
        // Some files name a dictionary of the document itself (the page tree root, the
        // catalog) as /Info: its entries are not metadata, only the trailer's link to it is.
        bool shared =
            information == PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false)));
        if (const auto* reference = PDFCast<TPDFIndRef>(infoValue);
            reference != nullptr && !shared) {
            std::vector<int32_t> roots;
            for (int32_t i = 0; i < Trailer->Count(); ++i) {
                const TPDFDictionary::Pair entry = Trailer->Entry(i);
                if (entry.key->Value() != "Info") CollectReferences(entry.value, roots);
            }
            const TPDFIndObj* slot = FindObject(reference->RefObjectNumber);
            shared = slot != nullptr && ReachedSlots(*this, roots).count(slot) != 0;
        }
        if (shared) {
            Trailer->RemoveKey("Info");
        } else {
            while (information->Count() > 0) {
                information->DeleteKey(information->Entry(information->Count() - 1).key->Value());
            }
        }
    }
    if (auto* catalog = PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false))))
        catalog->RemoveKey("Metadata");
    // The packet read at load time holds the old values: nothing may write it back.
    XMP.reset(new TPDFLibraryXMP());

    // Keep the slots the trailer reaches; of several slots of one number only the one a
    // lookup finds (the latest) is reached.
    std::vector<int32_t> roots;
    CollectReferences(Trailer, roots);
    const std::unordered_set<const TPDFIndObj*> reached = ReachedSlots(*this, std::move(roots));
    // The object streams of reached compressed objects stay too: their objects are read
    // through them.
    std::unordered_set<int32_t> holders;
    for (const TPDFIndObj* slot : reached) {
        if (slot->Compressed) holders.insert(slot->ObjectStream);
    }
    MakeAllSlots();
    slots_.erase(
        std::remove_if(slots_.begin(), slots_.end(),
                       [&](const std::unique_ptr<TPDFIndObj>& slot) {
                           return reached.count(slot.get()) == 0 &&
                                  (slot->Compressed || holders.count(slot->ObjectNumber) == 0);
                       }),
        slots_.end());
    RebuildIndex();
}

}  // namespace tallowin
