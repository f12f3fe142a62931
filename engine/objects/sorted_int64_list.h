// File offsets, sorted once after adding, to find where the data starting at an offset
// ends: the next larger known offset.
#pragma once

#include <cstdint>
#include <vector>

namespace tallowin {

class TPDFSortedInt64List {
  public:
    TPDFSortedInt64List() { Values.reserve(1000); }
    void Add(int64_t value) { Values.push_back(value); }
    int32_t Count() const { return static_cast<int32_t>(Values.size()); }
    // The value at i; 0 when i is out of range.
    int64_t Items(int32_t i) const;
    void Sort();
    void Clear() { Values.clear(); }
    // On a sorted list: the smallest value above v, or the largest value when none is
    // above v. On an empty list, v itself (no larger value is known).
    int64_t NextAbove(int64_t v) const;

  private:
    std::vector<int64_t> Values;
};

}  // namespace tallowin
