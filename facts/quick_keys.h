// The 44 information keys of a quick open of one file, read in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "facts/file_facts.h"

namespace tallowin::facts {

struct TQuickKeys {
    // Why the file did not open (None when it did); reason as in TFactsResult.
    TFactsFailure failure = TFactsFailure::None;
    std::string reason;
    // Keys 0 to 43 (UTF-16) when the file opened.
    std::vector<std::u16string> keys;
    // Reading failed after the file opened: the keys not reached are empty.
    bool incomplete = false;
};

// With readEnd (>= 0) the file is read as if it ended there (an earlier revision).
TQuickKeys ReadQuickKeys(const std::u16string& path, const std::u16string& password,
                         int64_t readEnd = -1);

}  // namespace tallowin::facts
