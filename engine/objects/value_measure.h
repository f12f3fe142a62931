// The extent of one value in PDF syntax, found by the parser without building the value: a
// save copies unchanged objects from the file and needs only where they end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tallowin {

struct TValueMeasure {
    // Bytes from the start to the value's end; 0 when the bytes hold no value or a malformed
    // one (exactly where parsing them fails).
    size_t consumed = 0;
    // The value is the keyword null.
    bool isNull = false;
    bool isDictionary = false;
    // A dictionary's /Length, as parsing it would give: how often the key occurs, and its
    // last value when that is a number (a reference or other value leaves lengthIsNumber
    // false). A key written with # escapes might spell /Length: keysUncertain then.
    int32_t lengthCount = 0;
    bool lengthIsNumber = false;
    double length = 0;
    bool keysUncertain = false;
};

// Measures the value at text[start] (after white space and comments), as the parser reads it.
// With references, the object numbers of the references inside it are appended there (also
// those passed before a failure).
TValueMeasure MeasureValue(std::string_view text, size_t start,
                           std::vector<int32_t>* references = nullptr);

}  // namespace tallowin
