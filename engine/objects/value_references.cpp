/*
 * Finds the object numbers a value refers to in two ways: CollectReferences walks built values,
 * and ScanReferences searches raw bytes backwards from each 'R' for the "N G R" pattern. Both only
 * append to the caller's vector, so the caller handles duplicates and order.
 */
#include "engine/objects/value_references.h"

#include "engine/objects/object.h"

namespace tallowin {

void CollectReferences(const TPDFObject* value, std::vector<int32_t>& numbers) {
    // An explicit stack instead of recursion, so deep nesting cannot overflow the call stack;
    // items are popped from the back, so they are visited last first.
    std::vector<const TPDFObject*> pending{value};
    while (!pending.empty()) {
        const TPDFObject* current = pending.back();
        pending.pop_back();
        if (current == nullptr) continue;
        switch (current->Kind()) {
            case TPDFKind::IndRef:
                // The reference is recorded but not followed, so the object it names is not
                // visited.
                numbers.push_back(static_cast<const TPDFIndRef*>(current)->RefObjectNumber);
                break;
            case TPDFKind::Stream:
                pending.push_back(static_cast<const TPDFStream*>(current)->Dictionary());
                break;
            case TPDFKind::Dictionary: {
                const auto* dictionary = static_cast<const TPDFDictionary*>(current);
                for (int32_t i = 0; i < dictionary->Count(); ++i)
                    pending.push_back(dictionary->Entry(i).value);
                break;
            }
            case TPDFKind::Array: {
                const auto* array = static_cast<const TPDFArray*>(current);
                for (int32_t i = 0; i < array->Count(); ++i) pending.push_back(array->Item(i));
                break;
            }
            default:
                break;
        }
    }
}

namespace {

bool IsDigitByte(char c) {
    return c >= '0' && c <= '9';
}

// Bytes that end a token: white space and delimiters.
bool EndsToken(char c) {
    switch (c) {
        case 0: case 9: case 10: case 12: case 13: case 32:
        case '(': case ')': case '<': case '>': case '[': case ']':
        case '{': case '}': case '/': case '%':
            return true;
        default:
            return false;
    }
}

bool IsBlank(char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

}  // namespace

void ScanReferences(std::string_view bytes, std::vector<int32_t>& numbers) {
    const size_t n = bytes.size();
    for (size_t r = bytes.find('R'); r != std::string_view::npos; r = bytes.find('R', r + 1)) {
        // An 'R' followed by a regular byte belongs to a longer token and is skipped.
        if (r + 1 < n && !EndsToken(bytes[r + 1])) continue;
        // Backwards: blanks, the generation's digits, blanks, the number's digits.
        size_t p = r;
        const auto skip = [&](bool digits) {
            const size_t end = p;
            while (p > 0 && (digits ? IsDigitByte(bytes[p - 1]) : IsBlank(bytes[p - 1]))) --p;
            return p < end;
        };
        // Each skip must consume at least one byte. So "12 0R" fails because no blank precedes the
        // R, and "12 R" fails because its only digits are taken as the generation.
        if (!skip(false) || !skip(true) || !skip(false)) continue;
        const size_t numberEnd = p;
        // The number must start the bytes or follow a delimiter, so "a12 0 R" is refused.
        if (!skip(true) || (p > 0 && !EndsToken(bytes[p - 1]))) continue;
        int64_t number = 0;
        // Accumulation stops once past INT32_MAX, so a long run of digits stays within int64 and
        // is then dropped.
        for (size_t k = p; k < numberEnd && number <= INT32_MAX; ++k)
            number = number * 10 + (bytes[k] - '0');
        if (number <= INT32_MAX) numbers.push_back(static_cast<int32_t>(number));
    }
}

}  // namespace tallowin
