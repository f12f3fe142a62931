// XMP packets from arbitrary bytes: loading, the setters and saving must neither crash nor
// leak, only a kept packet writes nothing, a written packet must load again, and plain
// values must read back as set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    if (IsPlain(text) && (again.Title() != text || again.Author() != text ||
                          again.Keywords() != text || again.DCSubject() != text))
        std::abort();
    return 0;
}
