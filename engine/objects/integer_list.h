// A list of 32-bit integers in the order added.
#pragma once

#include <cstdint>
#include <vector>

namespace tallowin {

class TPDFIntegerList {
  public:
    int32_t Add(int32_t value);
    int32_t Count() const { return static_cast<int32_t>(Values.size()); }
    // The value at i; 0 when i is out of range.
    int32_t Items(int32_t i) const;
    // The first position holding value, or -1.
    int32_t IndexOf(int32_t value) const;
    void Sort();
    void Clear() { Values.clear(); }

  private:
    std::vector<int32_t> Values;
};

}  // namespace tallowin
