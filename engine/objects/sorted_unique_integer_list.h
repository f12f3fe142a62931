// A set of unsigned 32-bit numbers (object numbers) in pages of 65536 bits, created on
// first use: dense numbers cost one bit each and the page table is at most 65536 pointers.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallowin {

class TPDFSortedUniqueIntegerList {
  public:
    // True when v was not yet in the set; v is in the set afterwards.
    bool AddIfNew(uint32_t v);
    bool Contains(uint32_t v) const;
    void Clear() { Pages.clear(); }

  private:
    using TPage = std::bitset<65536>;
    std::vector<std::unique_ptr<TPage>> Pages;
};

}  // namespace tallowin
