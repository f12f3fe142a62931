#include "engine/objects/object.h"
#include "engine/objects/recursion_guard.h"
#include "engine/objects/structure.h"

namespace tallowin {

TPDFArray::~TPDFArray() {
    // The items stay in the pool, but this array no longer holds them.
    for (TPDFObject* item : items_) Owner->NoteUnheld(item);
}

bool TPDFArray::IsChanged() const {
    if (Changed) return true;
    RecursionGuard guard;
    if (!guard.Ok()) return false;
    for (TPDFObject* item : items_)
        if (item != nullptr && item->IsChanged()) return true;
    return false;
}

void TPDFArray::Release() {
    if (!Owner->EnterRelease(this)) return;
    // Items are offered while this array still holds them, so they stay in the pool.
    for (TPDFObject* item : items_) Owner->ReleaseObject(item);
    Changed = true;
    Owner->LeaveRelease(this);
    Owner->ReleaseObject(this);
}

void TPDFArray::ShiftObjectNumbers(int32_t delta) {
    RecursionGuard guard;
    if (!guard.Ok()) return;
    for (TPDFObject* item : items_)
        if (item != nullptr) item->ShiftObjectNumbers(delta);
}

bool TPDFArray::HoldsObject(const TPDFObject* v) const {
    for (TPDFObject* item : items_)
        if (item == v) return true;
    return false;
}

void TPDFArray::Add(TPDFObject* value) {
    items_.push_back(value);
    Owner->NoteHeld(value);
    Changed = true;
}

TPDFObject* TPDFArray::Item(int32_t i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return items_[static_cast<size_t>(i)];
}

void TPDFArray::Replace(int32_t i, TPDFObject* value) {
    if (i < 0 || i >= Count()) return;
    TPDFObject* old = items_[static_cast<size_t>(i)];
    items_[static_cast<size_t>(i)] = value;
    Owner->NoteHeld(value);
    Owner->NoteUnheld(old);
    Changed = true;
    // Offered only after it left this array, so that an item nothing else holds is freed.
    if (old != nullptr && old != value) Owner->ReleaseObject(old);
}

void TPDFArray::ReserveSlots(int32_t n) {
    if (n > 0) items_.reserve(items_.size() + static_cast<size_t>(n));
}

}  // namespace tallowin
