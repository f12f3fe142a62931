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
// A text of the document as a quick-open key holds it: marked-text escapes taken out, UTF-8.
std::string QuickKeyText(const std::u16string& text);

void AppendQuickInformation(TSmartPDFFacts& facts, const std::u16string& fullPath, int64_t fileSize,
                            TPDFStringList& list);

}  // namespace tallowin
