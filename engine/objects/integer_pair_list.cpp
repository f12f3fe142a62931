/*
 * Holds key/value pairs in two parallel vectors of equal length. Add tracks whether keys still
 * arrive in nondecreasing order, and Sort reorders both vectors by key only when they do not.
 * Lookup uses binary search while that flag holds and a linear scan otherwise, so either way it
 * finds the first pair with the key.
 */
#include "engine/objects/integer_pair_list.h"

#include <algorithm>
#include <numeric>

namespace tallowin {

TPDFIntegerPairList::TPDFIntegerPairList() {
    Keys.reserve(1000);
    Values.reserve(1000);
}

void TPDFIntegerPairList::Add(int32_t key, int32_t value) {
    // Equal keys keep Sorted true: for keys 3, 3, 2 only the 2 clears it.
    if (!Keys.empty() && key < Keys.back()) Sorted = false;
    Keys.push_back(key);
    Values.push_back(value);
}

void TPDFIntegerPairList::Sort() {
    if (Sorted) return;
    // Sorts positions rather than pairs so that both vectors follow one permutation.
    std::vector<size_t> order(Keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Keys[a] < Keys[b]; });
    std::vector<int32_t> keys(Keys.size());
    std::vector<int32_t> values(Values.size());
    for (size_t i = 0; i < order.size(); ++i) {
        keys[i] = Keys[order[i]];
        values[i] = Values[order[i]];
    }
    Keys.swap(keys);
    Values.swap(values);
    Sorted = true;
}

int32_t TPDFIntegerPairList::Lookup(int32_t key, int32_t fallback) const {
    if (Sorted) {
        const auto it = std::lower_bound(Keys.begin(), Keys.end(), key);
        if (it == Keys.end() || *it != key) return fallback;
        return Values[static_cast<size_t>(it - Keys.begin())];
    }
    const auto it = std::find(Keys.begin(), Keys.end(), key);
    return it == Keys.end() ? fallback : Values[static_cast<size_t>(it - Keys.begin())];
}

int32_t TPDFIntegerPairList::KeyAt(int32_t i, int32_t fallback) const {
    return i >= 0 && i < Count() ? Keys[static_cast<size_t>(i)] : fallback;
}

int32_t TPDFIntegerPairList::ValueAt(int32_t i, int32_t fallback) const {
    return i >= 0 && i < Count() ? Values[static_cast<size_t>(i)] : fallback;
}

}  // namespace tallowin
