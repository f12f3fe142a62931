/*
 * Finds or appends an object's slot by linear search, and decodes a handle by masking out its slot
 * index, bounds-checking it and matching the slot's kind.
 */
#include "engine/api/handle_table.h"

#include <cstddef>

namespace tallowin {

int32_t THandleTable::HandleOf(void* object, THandleKind kind) {
    if (object == nullptr) return 0;
    // Only the object is compared, so an object keeps its first handle; emptied slots hold nullptr
    // and never match.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].object == object) return kHandleBase + static_cast<int32_t>(i);
    }
    // The slot index must fit below the handle base's bits.
    if (slots_.size() > static_cast<std::size_t>(kSlotMask)) return 0;
    slots_.push_back({object, kind});
    return kHandleBase + static_cast<int32_t>(slots_.size() - 1);
}

int32_t THandleTable::SlotOf(int32_t handle) const {
    const uint32_t bits = static_cast<uint32_t>(handle);
    if ((bits & kHandleBase) != static_cast<uint32_t>(kHandleBase)) return -1;
    const uint32_t slot = bits & static_cast<uint32_t>(kSlotMask);
    // For example, 0x58000005 with five slots gives -1.
    return slot < slots_.size() ? static_cast<int32_t>(slot) : -1;
}

void* THandleTable::ObjectOfHandle(int32_t handle, THandleKind kind) const {
    const int32_t slot = SlotOf(handle);
    if (slot < 0) return nullptr;
    const TSlot& entry = slots_[static_cast<std::size_t>(slot)];
    return entry.kind == kind ? entry.object : nullptr;
}

void THandleTable::EmptySlot(int32_t handle) {
    const int32_t slot = SlotOf(handle);
    // Resetting to Empty makes later lookups of this handle return nullptr.
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)] = TSlot{};
}

}  // namespace tallowin
