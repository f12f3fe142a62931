/*
 * Keeps 32-bit integers in a vector, read by position or by value; Sort reorders them ascending,
 * so positions that Add returned earlier no longer hold.
 */
#include "engine/objects/integer_list.h"

#include <algorithm>

namespace tallowin {

int32_t TPDFIntegerList::Add(int32_t value) {
    Values.push_back(value);
    // Position of the value just appended, e.g. 0 for the first.
    return Count() - 1;
}

int32_t TPDFIntegerList::Items(int32_t i) const {
    return i >= 0 && i < Count() ? Values[static_cast<size_t>(i)] : 0;
}

int32_t TPDFIntegerList::IndexOf(int32_t value) const {
    const auto it = std::find(Values.begin(), Values.end(), value);
    return it == Values.end() ? -1 : static_cast<int32_t>(it - Values.begin());
}

void TPDFIntegerList::Sort() {
    std::sort(Values.begin(), Values.end());
}

}  // namespace tallowin
