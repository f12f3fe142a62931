// The edits since loading, as an update appended to the file needs them.
#include "engine/document/document.h"
#include "engine/objects/object.h"

namespace tallowin {

namespace {

bool Changed(const TPDFIndObj& slot) {
    return slot.Loaded && slot.Value != nullptr && slot.Value->IsChanged();
}

}  // namespace

void TPDFDocument::TakeLoadBaseline() {
    baselineHighest_ = index_.empty() ? 0 : index_.back().first;
    baselineChanged_.clear();
    // Only slots made so far can have been changed; loading makes few of them.
    for (const auto& slot : slots_) {
        if (slot != nullptr && Changed(*slot)) baselineChanged_.emplace(slot.get(), slot->Value->ToText());
    }
}

std::vector<TPDFIndObj*> TPDFDocument::EditedSlots() {
    std::vector<TPDFIndObj*> edited;
    for (const auto& slot : slots_) {
        if (slot == nullptr || slot->Value == nullptr || !slot->Loaded) continue;
        if (slot->ObjectNumber > baselineHighest_) {
            edited.push_back(slot.get());
            continue;
        }
        if (!Changed(*slot)) continue;
        const auto loaded = baselineChanged_.find(slot.get());
        if (loaded != baselineChanged_.end() && loaded->second == slot->Value->ToText()) continue;
        edited.push_back(slot.get());
    }
    return edited;
}

}  // namespace tallowin
