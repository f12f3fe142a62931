// A key/value table of 32-bit integers, looked up by key once sorted.
#pragma once

#include <cstdint>
#include <vector>

namespace tallowin {

class TPDFIntegerPairList {
  public:
    TPDFIntegerPairList();
    void Add(int32_t key, int32_t value);
    int32_t Count() const { return static_cast<int32_t>(Keys.size()); }
    // Orders the pairs by key; pairs with equal keys keep the order they were added in.
    void Sort();
    // The value of the first pair with that key, else fallback. Before Sort (or after an
    // Add that followed it) the pairs are searched in order, so the answer is never wrong.
    int32_t Lookup(int32_t key, int32_t fallback) const;
    int32_t KeyAt(int32_t i, int32_t fallback) const;
    int32_t ValueAt(int32_t i, int32_t fallback) const;

  private:
    std::vector<int32_t> Keys;
    std::vector<int32_t> Values;
    bool Sorted = true;
};

}  // namespace tallowin
