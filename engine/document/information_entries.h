// Every entry of the document information dictionary, custom keys included: read as records,
// and removed or set to a name (/Trapped) as SetInfoEntry sets text, so that a value another
// object shares is left to it and a removed value is written nowhere.
#pragma once

#include <string>
#include <vector>

namespace tallowin {

class TPDFDocument;

struct TInfoEntryRecord {
    // The key's bytes (escapes decoded).
    std::string key;
    // A string, or a stream read as text: the text. A name, number or boolean: its value as
    // written without the slash. Anything else: empty.
    std::u16string text;
    // Empty for text; else "name", "number", "boolean", "array", "dictionary", "null".
    std::string type;
};

// The entries in the dictionary's order; none when the document has no /Info (none is made).
std::vector<TInfoEntryRecord> ReadInfoEntries(TPDFDocument& document);

// Removes the entry; false when there was none.
bool RemoveInfoEntry(TPDFDocument& document, const std::string& key);

// Sets the entry to the name (bytes without the slash); false when it already was that name.
bool SetInfoName(TPDFDocument& document, const std::string& key, const std::string& name);

}  // namespace tallowin
