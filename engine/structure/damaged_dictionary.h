// Dictionaries read key by key where the whole text does not parse: a trailer with one bad
// entry still gives its /Root, /Info and /Prev.
#pragma once

#include <string>

namespace tallowin {

class TPDFDictionary;
class TPDFStructure;

// The dictionary the text starts with; entries whose values cannot be read are left out.
// nullptr when no entry can be read at all. keyByKey (when given) tells whether the whole
// text failed to parse and the keys were read on their own.
TPDFDictionary* ReadDamagedDictionary(TPDFStructure& pool, const std::string& text,
                                      bool* keyByKey = nullptr);

}  // namespace tallowin
