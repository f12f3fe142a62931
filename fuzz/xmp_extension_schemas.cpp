// Extension schema descriptions in XMP packets from arbitrary bytes: describing, removing and
// reducing a packet to what a strip keeps must neither crash nor leak, and what they write
// must load again with the descriptions it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/document/xmp_metadata.h"

namespace {

constexpr const char* kExample = "http://example.com/ns/";
constexpr const char* kPdfaid = "http://www.aiim.org/pdfa/ns/id/";

bool Describes(const std::vector<tallowin::TXmpPropertyRecord>& records, const std::string& uri) {
    for (const tallowin::TXmpPropertyRecord& record : records)
        if (record.path.find("namespaceURI") != std::string::npos && !record.values.empty() &&
            record.values.front() == std::u16string(uri.begin(), uri.end()))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string packet(reinterpret_cast<const char*>(data), size);
    tallowin::TPDFLibraryXMP xmp;
    xmp.LoadPacket(packet);
    const tallowin::TXmpSchemaDescriptionRecord schema{
        "Example", kExample, "ex", {{"Box", "Text", "external", "A box"}}};
    const tallowin::TXmpEditStatus described = xmp.DescribeSchemas({schema});
    xmp.DescribeSchemas({schema});
    const std::string kept = xmp.PacketKeeping({{kPdfaid, "pdfaid", ""}}, {kExample});
    if (!kept.empty()) {
        tallowin::TPDFLibraryXMP reloaded;
        reloaded.LoadPacket(kept);
        reloaded.Properties();
    }
    const std::string saved = xmp.SavePacket();
    if (described == tallowin::TXmpEditStatus::Done && !saved.empty()) {
        tallowin::TPDFLibraryXMP reloaded;
        reloaded.LoadPacket(saved);
        if (!reloaded.PacketKept() && !Describes(reloaded.Properties(), kExample)) std::abort();
    }
    xmp.RemoveSchemaDescriptions({kExample, kPdfaid});
    xmp.SavePacket();
    return 0;
}
