// Scans arbitrary bytes as a damaged file and reads every trailer found the way a rebuild
// does: dictionary ends and top-level keys stay inside the text, values parse into a pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/document/table_rebuild.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/damaged_dictionary.h"
#include "engine/structure/raw_analyser.h"

namespace {

// Aborts if a found length (npos means none) is under 4 or past the end, or if a key's value
// starts past the end or not beyond its name's length; in a 10-byte text, a length of 3 or 12
// aborts.
void CheckDictionary(std::string_view text) {
    using namespace tallowin;
    const size_t length = DictionaryLength(text);
    if (length != std::string_view::npos && (length < 4 || length > text.size())) std::abort();
    for (const TPDFRawKey& key : TopLevelKeys(text)) {
        if (key.ValueStart > text.size() || key.ValueStart <= key.Name.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The whole input is checked as a dictionary too, not only the trailers found in it.
    CheckDictionary(bytes);
    TPDFMemorySource source(bytes.data(), static_cast<int64_t>(bytes.size()));
    TPDFRawAnalyser scan;
    scan.Scan(source);
    // Object and mark offsets must rise strictly: sorted, with no offset listed twice.
    for (int32_t i = 0; i + 1 < scan.ObjectCount(); ++i) {
        if (scan.Location(i) >= scan.Location(i + 1)) std::abort();
    }
    for (int32_t i = 0; i + 1 < scan.MarkCount(); ++i) {
        if (scan.MarkLocation(i) >= scan.MarkLocation(i + 1)) std::abort();
    }
    TPDFStructure pool;
    for (int32_t i = 0; i < scan.TrailerCount(); ++i) {
        const std::string text = scan.TrailerText(source, i);
        // A trailer longer than kMaxTrailerBytes aborts; the parse result is dropped, so only a
        // crash inside it counts.
        if (static_cast<int64_t>(text.size()) > kMaxTrailerBytes) std::abort();
        CheckDictionary(text);
        (void)ReadDamagedDictionary(pool, text);
    }
    return 0;
}
