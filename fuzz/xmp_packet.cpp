// XMP packets from arbitrary bytes: loading, the setters, reading every property, the edits
// by name and saving must neither crash nor leak, only a kept packet writes nothing, a
// written packet must load again, and plain values must read back as set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/document/xmp_metadata.h"

namespace {

// Printable ASCII without blanks survives any XML round trip unchanged.
bool IsPlain(const std::u16string& text) {
    for (char16_t unit : text)
        if (unit < 0x21 || unit > 0x7E) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes (up to a zero byte) are the packet; the rest, read as UTF-16, is the
    // text given to the setters.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    const std::string packet = bytes.substr(0, split);
    std::u16string text;
    if (split != std::string::npos)
        for (size_t i = split + 1; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8));

    tallowin::TPDFLibraryXMP xmp;
    xmp.LoadPacket(packet);
    xmp.Properties();
    // The edits by name, on properties a packet may hold in any shape.
    const tallowin::TXmpPropertyName rights{"http://purl.org/dc/elements/1.1/", "dc", "rights"};
    const tallowin::TXmpPropertyName marked{"http://ns.adobe.com/xap/1.0/rights/", "xmpRights",
                                            "Marked"};
    const tallowin::TXmpPropertyName custom{"http://example.com/ns/", "ex", "List"};
    xmp.SetProperty(rights, tallowin::TXmpForm::Alt, {text}, "de");
    xmp.AddItems(custom, tallowin::TXmpForm::Seq, {text, text});
    xmp.DeleteProperty(rights, "x-default");
    xmp.SetProperty(marked, tallowin::TXmpForm::Simple, {text}, "");
    xmp.AddItems({"http://purl.org/dc/elements/1.1/", "dc", "subject"}, tallowin::TXmpForm::Bag,
                 {text});
    xmp.DeleteProperty({"http://purl.org/dc/elements/1.1/", "dc", "description"}, "");
    xmp.SetTitle(text);
    xmp.SetAuthor(text);
    xmp.SetSubject(text);
    xmp.SetKeywords(text);
    xmp.SetProducer(text);
    xmp.SetCreationDate(text);
    xmp.SetDCSubject(text);
    xmp.SetXMPMMSubject(text);
    const std::string saved = xmp.SavePacket();
    // A packet that cannot be edited is left as it was: nothing is written for it.
    if (xmp.PacketKept() != saved.empty()) std::abort();
    if (saved.empty()) return 0;

    tallowin::TPDFLibraryXMP again;
    again.LoadPacket(saved);
    if (again.PacketKept() || again.SavePacket().empty()) std::abort();
    bool markedRead = false;
    for (const tallowin::TXmpPropertyRecord& record : again.Properties()) {
        if (record.namespaceUri == marked.namespaceUri && record.path == "xmpRights:Marked")
            markedRead = record.values == std::vector<std::u16string>{text};
    }
    if (IsPlain(text) && !markedRead) std::abort();
    if (IsPlain(text) && (again.Title() != text || again.Author() != text ||
                          again.Keywords() != text || again.DCSubject() != text))
        std::abort();
    return 0;
}
