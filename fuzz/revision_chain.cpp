// Hostile bytes through the revision chain reader: every revision it lists ends inside the
// data, after the one before it, and lists only numbers the cross-reference reader may report.
#include <cstddef>
#include <cstdint>

#include "engine/structure/byte_source.h"
#include "engine/structure/revision_chain.h"
#include "engine/structure/xref_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    TPDFMemorySource source(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    const TRevisionChain chain = ReadRevisionChain(source);
    int64_t previousEnd = 0;
    for (const TRevisionSections& revision : chain.revisions) {
        if (revision.end <= previousEnd || revision.end > source.Size()) __builtin_trap();
        previousEnd = revision.end;
        for (const TRevisionEntry& entry : revision.entries) {
            if (entry.number < 0 || entry.number > kMaxXRefObjectNumber) __builtin_trap();
        }
    }
    return 0;
}
