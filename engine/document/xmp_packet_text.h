// Text-level steps of writing an XMP packet: the XML-safe property text and the finishing of
// the serialized document (no XML declaration, padding before the end instruction).
#pragma once

#include <string>

namespace tallowin {

// The padding that lets other tools edit the packet in place: 1023 blanks and a line feed.
std::string XmpPaddingBlock();

// UTF-8 of the text without the characters XML 1.0 does not allow (control characters other
// than tab, LF and CR, U+FFFE, U+FFFF): written as character references they would make the
// packet unreadable for every XML parser.
std::string XmlSafeUtf8(const std::u16string& text);

// The serializer's output made into packet text: a leading XML declaration (and the line end
// after it) removed, trailing line ends removed, and the padding block inserted before the
// last "<?xpacket end=" unless that starts the text; the header's bytes and encoding
// attributes removed.
std::string FinishPacketText(std::string serialized);

}  // namespace tallowin
