// Loads arbitrary bytes as a document, asks what the window asks (page count, page size,
// display settings) and saves the result to memory, which must not crash, hang or leak. The
// saved file must load again and hold every object of the loaded document with the same value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/document/page_tree.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    TPDFMemoryStream input(std::string(reinterpret_cast<const char*>(data), size));
    TPDFDocument document;
    if (document.LoadFromStream(input, u"") != kLoadOk) return 0;
    (void)document.PageCount();
    if (TPDFPageTree* tree = document.PageTree()) {
        (void)tree->MediaWidth();
        (void)tree->MediaHeight();
        tree->SelectPage(2);
        (void)tree->PageResources();
    }
    (void)document.ReadPageLayout();
    (void)document.ReadPageMode();
    for (int32_t option = 0; option <= 17; ++option) (void)document.ViewerPreferenceOption(option);
    TPDFMemoryStream output;
    if (!WriteDocument(document, output)) return 0;
    TPDFDocument again;
    if (again.LoadFromBytes(output.TakeBytes(), u"") != kLoadOk) __builtin_trap();
    for (const auto& slot : document.Slots()) {
        TPDFIndObj* first = document.FindObject(slot->ObjectNumber);
        // Object streams are unpacked into their objects; only the kept slot of a number is
        // written.
        if (first != slot.get() || slot->ObjectNumber <= 0) continue;
        TPDFObject* value = slot->FetchValue();
        if (auto* stream = PDFCast<TPDFStream>(value); stream != nullptr && stream->Attached) {
            continue;
        }
        TPDFIndObj* saved = again.FindObject(slot->ObjectNumber);
        const std::string before = value != nullptr ? value->ToText() : "null";
        TPDFObject* reread = saved != nullptr ? saved->FetchValue() : nullptr;
        const std::string after = reread != nullptr ? reread->ToText() : "null";
        if (before != after) __builtin_trap();
    }
    return 0;
}
