// Parses arbitrary bytes as one PDF value and writes the result back: neither step may crash,
// hang or leak, and what was written must parse again to a value of the same kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    std::string text(reinterpret_cast<const char*>(data), size);
    TPDFStructure pool;
    int64_t consumed = 0;
    TPDFObject* value = pool.ParseAt(text, 1, consumed);
    if (value == nullptr || consumed < 0 || static_cast<size_t>(consumed) > size) std::abort();
    std::string written = value->ToText();
    // What was written parses back to a value of the same kind (numbers may lose places).
    TPDFObject* again = pool.ParseText(written);
    if (again->Kind() != value->Kind()) std::abort();
    (void)again->ToText();
    if (auto* dict = PDFCast<TPDFDictionary>(value)) {
        TPDFStructure other;
        other.NewDictionary()->Assign(dict);
        dict->Clear();
    }
    return 0;
}
