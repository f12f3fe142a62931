/*
 * The upper 16 bits of a number pick a page and the lower 16 bits pick a bit within it. AddIfNew
 * grows the table and creates pages on demand, and Contains treats absent pages as empty.
 */
#include "engine/objects/sorted_unique_integer_list.h"

namespace tallowin {

bool TPDFSortedUniqueIntegerList::AddIfNew(uint32_t v) {
    // For example, 0x00012345 is bit 0x2345 of page 1.
    const size_t page = v >> 16;
    if (page >= Pages.size()) Pages.resize(page + 1);
    if (!Pages[page]) Pages[page] = std::make_unique<TPage>();
    TPage& flags = *Pages[page];
    if (flags.test(v & 0xFFFFu)) return false;
    flags.set(v & 0xFFFFu);
    return true;
}

bool TPDFSortedUniqueIntegerList::Contains(uint32_t v) const {
    const size_t page = v >> 16;
    return page < Pages.size() && Pages[page] && Pages[page]->test(v & 0xFFFFu);
}

}  // namespace tallowin
