// One revision of a file as TPDFLibrary::GetRevisions gives it: one write of the file that
// ends in "%%EOF" (the original, then each update appended to it) and what it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin {

struct TPDFRevision {
    // 1 for the original file.
    int32_t number = 0;
    // Just past its "%%EOF" and the end of line after it, or where a signature's signed bytes
    // end when that is within a few bytes of it: the file cut there is this revision.
    int64_t end = 0;
    // Bytes it added to the file (end less the end of the revision before).
    int64_t size = 0;
    // "table", "stream" or "hybrid"; empty when none of its sections can be read.
    std::string xref;
    // An append that was interrupted: no "%%EOF" of its own ends it.
    bool incomplete = false;
    // Object numbers it lists that no revision before did, that it lists at another place,
    // and that it frees. Objects listed again where they were are not changed.
    std::vector<int32_t> added;
    std::vector<int32_t> changed;
    std::vector<int32_t> freed;
    // What it changed in words, where known: "information: Title, ModDate", "XMP",
    // "signature field Approval signed", "page 3 annotations".
    std::vector<std::u16string> changes;
    // The signature fields whose signed bytes end at this revision's end.
    std::vector<std::u16string> signatures;
    // Its information dictionary's ModDate and Producer where it sets them, as stored.
    std::u16string modDate;
    std::u16string producer;
};

}  // namespace tallowin
