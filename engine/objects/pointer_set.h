// A compact open-addressing set of pointers (linear probing, backward-shift deletion). The pool
// keeps its live values here: membership must be answerable for pointers that may already be
// freed, without dereferencing them, and must stay cheap with millions of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallowin {

template <class T>
class PointerSet {
  public:
    size_t Size() const { return size_; }

    bool Contains(const void* p) const {
        if (p == nullptr || slots_.empty()) return false;
        for (size_t i = Home(p);; i = (i + 1) & mask_) {
            if (slots_[i] == p) return true;
            if (slots_[i] == nullptr) return false;
        }
    }

    // The pointer must not be in the set yet.
    void Insert(T* p) {
        Reserve(size_ + 1);
        size_t i = Home(p);
        while (slots_[i] != nullptr) i = (i + 1) & mask_;
        slots_[i] = p;
        ++size_;
    }

    bool Erase(const void* p) {
        if (p == nullptr || slots_.empty()) return false;
        size_t i = Home(p);
        while (slots_[i] != p) {
            if (slots_[i] == nullptr) return false;
            i = (i + 1) & mask_;
        }
        // Shift later members of the probe run back so that lookups never stop early.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_; slots_[j] != nullptr; j = (j + 1) & mask_) {
            size_t home = Home(slots_[j]);
            bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = nullptr;
        --size_;
        return true;
    }

    // Makes room for n members without further rehashing (load kept at most 3/4).
    void Reserve(size_t n) {
        if (n * 4 <= slots_.size() * 3) return;
        size_t capacity = slots_.empty() ? 16 : slots_.size();
        while (n * 4 > capacity * 3) capacity *= 2;
        std::vector<T*> old;
        old.swap(slots_);
        slots_.assign(capacity, nullptr);
        mask_ = capacity - 1;
        for (T* p : old) {
            if (p == nullptr) continue;
            size_t i = Home(p);
            while (slots_[i] != nullptr) i = (i + 1) & mask_;
            slots_[i] = p;
        }
    }

    void Clear() {
        std::vector<T*>().swap(slots_);
        size_ = 0;
        mask_ = 0;
    }

  private:
    size_t Home(const void* p) const {
        auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x) & mask_;
    }

    std::vector<T*> slots_;
    size_t size_ = 0;
    size_t mask_ = 0;
};

}  // namespace tallowin
