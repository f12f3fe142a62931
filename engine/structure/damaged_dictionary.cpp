/*
 * Parses the whole text as a dictionary first. When that fails, it finds the top-level keys with a
 * raw scan, parses each value on its own into the pool, and gathers the values it can read into a
 * new dictionary.
 */
#include "engine/structure/damaged_dictionary.h"

#include <string_view>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/raw_analyser.h"

namespace tallowin {

TPDFDictionary* ReadDamagedDictionary(TPDFStructure& pool, const std::string& text,
                                      bool* keyByKey) {
    if (keyByKey != nullptr) *keyByKey = false;
    if (text.empty()) return nullptr;
    auto* dictionary = PDFCast<TPDFDictionary>(pool.ParseText(text));
    if (dictionary != nullptr) return dictionary;
    if (keyByKey != nullptr) *keyByKey = true;
    // A damaged entry fails the parse: the keys are read on their own. Names with escapes
    // are left out, as only the parser decodes them.
    size_t open = 0;
    while (open < text.size() && IsPdfWhiteSpace(static_cast<unsigned char>(text[open]))) ++open;
    // Only text that opens with "<<" after white space is read key by key; otherwise the result is
    // nullptr while keyByKey stays true.
    if (text.compare(open, 2, "<<") != 0) return nullptr;
    const std::string_view rest = std::string_view(text).substr(open);
    for (const TPDFRawKey& key : TopLevelKeys(rest)) {
        if (key.Name.find('#') != std::string::npos) continue;
        // A key listed twice keeps its first readable value.
        if (dictionary != nullptr && dictionary->GetValue(key.Name, false) != nullptr) continue;
        int64_t consumed = 0;
        // ValueStart counts from the "<<" in rest, so open is added to place it in text.
        TPDFObject* value =
            pool.ParseAt(text, static_cast<int64_t>(open + key.ValueStart) + 1, consumed);
        // A value that consumes nothing, fails to parse or is null is skipped, so one damaged
        // entry costs only its own key.
        if (consumed <= 0 || value == nullptr || PDFCast<TPDFNull>(value) != nullptr) continue;
        // Created only on the first readable value, so that no readable entry gives nullptr.
        if (dictionary == nullptr) dictionary = pool.NewDictionary();
        dictionary->SetValue(key.Name, value);
    }
    return dictionary;
}

}  // namespace tallowin
