// Loads arbitrary bytes as a document, edits its information and reads its signature facts,
// then appends the edit as an update, which must not crash, hang or leak. A file that loaded
// without repairs must load again with the update and read the edit back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/document/document.h"
#include "engine/document/signature_facts.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/incremental_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TPDFDocument document;
    if (document.LoadFromBytes(bytes, u"") != kLoadOk) return 0;
    (void)ReadSignatureFacts(document);
    const bool sound = document.Repairs.Empty();
    document.SetInfoText("Title", u"Appended \u00e9");
    std::string update;
    if (BuildIncrementalUpdate(document, update) != TIncrementalUpdateResult::Built) return 0;
    if (!sound || document.WholeFile().Size() != document.SourceSize()) return 0;
    TPDFDocument again;
    if (again.LoadFromBytes(bytes + update, u"") != kLoadOk) __builtin_trap();
    if (again.GetInfoText("Title") != u"Appended \u00e9") __builtin_trap();
    return 0;
}
