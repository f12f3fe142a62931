// The 44 texts of a quick-open handle, gathered from the quick reader's facts.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

class TSmartPDFFacts;
class TPDFStringList;

// Appends the entries in key order, each as soon as it is known, so that a failure part way
// leaves the keys gathered so far. Texts from the document or the file system are UTF-8;
// numbers and fixed words are ASCII.
void AppendQuickInformation(TSmartPDFFacts& facts, const std::u16string& fullPath, int64_t fileSize,
                            TPDFStringList& list);

}  // namespace tallowin
