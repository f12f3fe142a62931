// Stripping the document's metadata: every entry of the information dictionary and the
// catalog's XMP metadata stream go, and so does every object no reference reaches any more
// (older copies of either, values of removed entries, unreferenced leftovers of earlier
// revisions), so that no removed value can be dug out of the saved file. What refers to what
// is measured in the file, not built: a strip costs about what the save after it costs.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/objects/value_references.h"

#include "engine/document/xmp_metadata.h"

namespace tallowin {

namespace {

// The keys of a document information dictionary. An /Info that is also another object (a
// page tree node, a form field) loses these and keeps the keys of its other role.
constexpr const char* kInformationKeys[] = {"Title",   "Author",   "Subject",
                                            "Keywords", "Creator", "Producer",
                                            "CreationDate", "ModDate", "Trapped"};

}  // namespace

void TPDFDocument::ReferencesBySlot(std::vector<size_t>& rowStart,
                                    std::vector<int32_t>& numbers) const {
    auto* self = const_cast<TPDFDocument*>(this);
    const size_t count = slots_.size();
    // Each object stream's decoded bytes are dropped once its objects are read.
    std::unordered_map<int32_t, int64_t> membersLeft;
    for (size_t i = 0; i < count; ++i) {
        const TSlotFacts facts = SlotFactsAt(i);
        if (facts.compressed) ++membersLeft[facts.objectStream];
    }
    rowStart.assign(count + 1, 0);
    numbers.clear();
    for (size_t i = 0; i < count; ++i) {
        rowStart[i] = numbers.size();
        const bool madeBefore = SlotMade(i);
        TPDFIndObj* slot = SlotAt(i);
        slot->CollectReferences(numbers);
        if (slot->Compressed && --membersLeft[slot->ObjectStream] == 0)
            self->ReleaseObjectStream(slot->ObjectStream);
        // A slot made for this pass and left unloaded is given back, so the pass holds one
        // object at a time.
        if (!madeBefore) self->ForgetUnloadedSlot(i);
    }
    rowStart[count] = numbers.size();
}

void TPDFDocument::StripMetadata() {
    if (auto* catalog = PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false))))
        catalog->RemoveKey("Metadata");
    // The packet read at load time holds the old values: nothing may write it back.
    XMP.reset(new TPDFLibraryXMP());

    std::vector<size_t> rowStart;
    std::vector<int32_t> numbers;
    ReferencesBySlot(rowStart, numbers);
    // Slots edited below: their references are taken from their values again.
    std::unordered_set<int64_t> edited;
    auto reach = [&](const std::vector<int32_t>& roots) {
        std::vector<bool> reached(slots_.size(), false);
        std::vector<int32_t> pending = roots;
        std::vector<int32_t> walked;
        while (!pending.empty()) {
            const int64_t position = PositionOf(pending.back());
            pending.pop_back();
            if (position < 0 || reached[static_cast<size_t>(position)]) continue;
            const auto at = static_cast<size_t>(position);
            reached[at] = true;
            if (edited.count(position) != 0) {
                walked.clear();
                CollectReferences(SlotAt(at)->FetchValue(), walked);
                pending.insert(pending.end(), walked.begin(), walked.end());
            } else {
                pending.insert(pending.end(), numbers.begin() + static_cast<int64_t>(rowStart[at]),
                               numbers.begin() + static_cast<int64_t>(rowStart[at + 1]));
            }
        }
        return reached;
    };
    auto trailerReferences = [&](bool withInfo) {
        std::vector<int32_t> roots;
        for (int32_t i = 0; i < Trailer->Count(); ++i) {
            const TPDFDictionary::Pair entry = Trailer->Entry(i);
            if (withInfo || entry.key->Value() != "Info") CollectReferences(entry.value, roots);
        }
        return roots;
    };

    TPDFObject* infoValue = Trailer->GetValue("Info", false);
    if (auto* information = PDFCast<TPDFDictionary>(Resolve(infoValue))) {
        // An /Info that something besides the trailer reaches is also another object: only
        // its information entries go, and the trailer's link to it.
        bool shared = false;
        if (const auto* reference = PDFCast<TPDFIndRef>(infoValue)) {
            const int64_t position = PositionOf(reference->RefObjectNumber);
            shared = position >= 0 &&
                     reach(trailerReferences(false))[static_cast<size_t>(position)];
            if (position >= 0) edited.insert(position);
        }
        if (shared) {
            for (const char* key : kInformationKeys) information->RemoveKey(key);
            Trailer->RemoveKey("Info");
        } else {
            while (information->Count() > 0) {
                information->DeleteKey(information->Entry(information->Count() - 1).key->Value());
            }
        }
    }

    // Keep the slots the trailer reaches; of several slots of one number only the one a
    // lookup finds (the latest) is reached. The object streams of reached compressed objects
    // stay too: their objects are read through them.
    const std::vector<bool> reached = reach(trailerReferences(true));
    std::unordered_set<int32_t> holders;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const TSlotFacts facts = SlotFactsAt(i);
        if (reached[i] && facts.compressed) holders.insert(facts.objectStream);
    }
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const TSlotFacts facts = SlotFactsAt(i);
        if (!reached[i] && (facts.compressed || holders.count(facts.number) == 0)) continue;
        if (kept != i) {
            slots_[kept] = std::move(slots_[i]);
            if (!pending_.empty()) pending_[kept] = pending_[i];
        }
        ++kept;
    }
    slots_.resize(kept);
    if (!pending_.empty()) pending_.resize(kept);
    RebuildIndex();
}

}  // namespace tallowin
