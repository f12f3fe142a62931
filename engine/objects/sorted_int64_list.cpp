#include "engine/objects/sorted_int64_list.h"

#include <algorithm>

namespace tallowin {

int64_t TPDFSortedInt64List::Items(int32_t i) const {
    return i >= 0 && i < Count() ? Values[static_cast<size_t>(i)] : 0;
}

void TPDFSortedInt64List::Sort() {
    // Offsets of a table usually come as a few ascending runs (objects in number order, the
    // object streams written after them): those are merged in linear time each.
    constexpr int kMaxRuns = 16;
    auto sorted = std::is_sorted_until(Values.begin(), Values.end());
    for (int run = 0; sorted != Values.end() && run < kMaxRuns; ++run) {
        const auto next = std::is_sorted_until(sorted, Values.end());
        std::inplace_merge(Values.begin(), sorted, next);
        sorted = next;
    }
    if (sorted != Values.end()) std::sort(Values.begin(), Values.end());
}

int64_t TPDFSortedInt64List::NextAbove(int64_t v) const {
    if (Values.empty()) return v;
    // The first value greater than v; past the end means the largest value stands in.
    const auto it = std::upper_bound(Values.begin(), Values.end(), v);
    return it == Values.end() ? Values.back() : *it;
}

}  // namespace tallowin
