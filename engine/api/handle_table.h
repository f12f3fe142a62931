// Handle numbers of an engine instance: every object the instance hands out (documents, quick
// information lists, fonts) is named by 0x58000000 plus the index of its slot. Slots are
// appended and never reused, so a closed handle never names a later object.
#pragma once

#include <cstdint>
#include <vector>

namespace tallowin {

enum class THandleKind { Empty, QuickInformation, Document, Font };

class THandleTable {
  public:
    static constexpr int32_t kHandleBase = 0x58000000;
    static constexpr int32_t kSlotMask = 0x07FFFFFF;

    // The handle of object, appending a slot when it has none yet; 0 for no object.
    int32_t HandleOf(void* object, THandleKind kind);
    // The object in the handle's slot when the slot holds one of the given kind, else nullptr.
    void* ObjectOfHandle(int32_t handle, THandleKind kind) const;
    template <class T>
    T* TypedObject(int32_t handle, THandleKind kind) const {
        return static_cast<T*>(ObjectOfHandle(handle, kind));
    }
    // Forgets the object of the handle's slot; the slot itself stays taken.
    void EmptySlot(int32_t handle);
    int32_t SlotCount() const { return static_cast<int32_t>(slots_.size()); }

  private:
    struct TSlot {
        void* object = nullptr;
        THandleKind kind = THandleKind::Empty;
    };
    // The slot index a handle names, or -1.
    int32_t SlotOf(int32_t handle) const;

    std::vector<TSlot> slots_;
};

}  // namespace tallowin
