#include "engine/document/xmp_packet_text.h"

#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

bool AllowedInXml(char16_t unit) {
    if (unit < 0x20) return unit == u'\t' || unit == u'\n' || unit == u'\r';
    return unit != 0xFFFE && unit != 0xFFFF;
}

// Drops the attribute (a blank, the name, "=", a quoted value) from the instruction's text.
void DropAttribute(std::string& text, size_t start, size_t end, const std::string& name) {
    for (size_t at = text.find(name + "=", start); at != std::string::npos && at < end;
         at = text.find(name + "=", at + 1)) {
        if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != '\t')) continue;
        const size_t quote = at + name.size() + 1;
        if (quote >= end || (text[quote] != '"' && text[quote] != '\'')) return;
        const size_t close = text.find(text[quote], quote + 1);
        if (close == std::string::npos || close >= end) return;
        text.erase(at - 1, close + 2 - at);
        return;
    }
}

}  // namespace

std::string XmpPaddingBlock() {
    return std::string(1023, ' ') + "\n";
}

std::string XmlSafeUtf8(const std::u16string& text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t unit : text)
        if (AllowedInXml(unit)) kept.push_back(unit);
    // Lone surrogates become U+FFFD in the conversion.
    return UnicodeToUtf8(kept);
}

std::string FinishPacketText(std::string serialized) {
    // Only the declaration goes: text before a missing "<?xpacket" is the packet itself.
    if (serialized.rfind("<?xml ", 0) == 0) {
        const size_t close = serialized.find("?>");
        size_t start = close == std::string::npos ? serialized.size() : close + 2;
        while (start < serialized.size() &&
               (serialized[start] == '\n' || serialized[start] == '\r'))
            ++start;
        serialized.erase(0, start);
    }
    // The packet header's byte count is wrong once the packet is edited, and archival files
    // allow neither it nor an encoding there: both go.
    if (serialized.rfind("<?xpacket begin=", 0) == 0) {
        for (const char* name : {"bytes", "encoding"}) {
            const size_t close = serialized.find("?>");
            if (close != std::string::npos) DropAttribute(serialized, 0, close, name);
        }
    }
    while (!serialized.empty() && (serialized.back() == '\n' || serialized.back() == '\r'))
        serialized.pop_back();
    const size_t end = serialized.rfind("<?xpacket end=");
    if (end != std::string::npos && end > 0) serialized.insert(end, XmpPaddingBlock());
    return serialized;
}

}  // namespace tallowin
