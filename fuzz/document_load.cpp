// Loads arbitrary bytes as a document, asks what the window asks (page count, page size,
// display settings) and saves the result to memory, which must not crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/document/page_tree.h"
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
    if (WriteDocument(document, output)) {
        TPDFDocument again;
        (void)again.LoadFromBytes(output.TakeBytes(), u"");
    }
    return 0;
}
