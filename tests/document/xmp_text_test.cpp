// Text-level parts of the packet: PDF dates in XMP form, XML-safe property text, and the
// finishing of serialized text (declaration, padding, end instruction).
#include <gtest/gtest.h>

#include <string>

#include "engine/document/xmp_date.h"
#include "engine/document/xmp_packet_text.h"

namespace tallowin {
namespace {

// An hour alone gains ':00' because an ISO time needs minutes, so D:2024010203 becomes
// 2024-01-02T03:00. Trailing digits that do not complete a field are dropped, such as the lone
// zone digit in +1 or the odd minute digit in D:2024010203040.
TEST(XmpDate, ConvertsPdfDates) {
    const struct {
        std::u16string pdf;
        std::u16string xmp;
    } cases[] = {
        {u"D:20240102030405+01'00'", u"2024-01-02T03:04:05+01:00"},
        {u"D:20240102030405-05'00'", u"2024-01-02T03:04:05-05:00"},
        {u"D:20240102030405Z", u"2024-01-02T03:04:05Z"},
        {u"D:20240102030405Z00'00'", u"2024-01-02T03:04:05Z"},
        {u"D:20240102030405+0530", u"2024-01-02T03:04:05+05:30"},
        // A zone without minutes, or without the closing apostrophe.
        {u"D:20240102030405+01", u"2024-01-02T03:04:05+01:00"},
        {u"D:20240102030405+01'30", u"2024-01-02T03:04:05+01:30"},
        // No zone: no trailing separator.
        {u"D:20240102030405", u"2024-01-02T03:04:05"},
        // Shorter dates give the shorter ISO 8601 forms XMP allows.
        {u"D:2024", u"2024"},
        {u"D:202401", u"2024-01"},
        {u"D:20240102", u"2024-01-02"},
        {u"D:2024010203", u"2024-01-02T03:00"},
        {u"D:202401020304Z", u"2024-01-02T03:04Z"},
        // A stored date is read as far as it goes.
        {u"D:20240102030405+01'00'junk", u"2024-01-02T03:04:05+01:00"},
        {u"D:20240102030405+1", u"2024-01-02T03:04:05"},
        {u"D:2024010203040", u"2024-01-02T03:04"},
        {u"D:20240102+01'00'", u"2024-01-02"},
        {u"20240102030405Z", u"2024-01-02T03:04:05Z"},
        // No real time, or no date: unchanged.
        {u"D:20241302", u"D:20241302"},
        {u"D:20240230", u"D:20240230"},
        {u"", u""},
        {u"2024-01-02T03:04:05Z", u"2024-01-02T03:04:05Z"},
        {u"D:", u"D:"},
        {u"D:20x4", u"D:20x4"},
        {u"d:20240102", u"d:20240102"},
    };
    for (const auto& c : cases) {
        // The message narrows each UTF-16 unit to one char, which is enough for these ASCII dates.
        EXPECT_EQ(XmpDate(c.pdf), c.xmp) << std::string(c.pdf.begin(), c.pdf.end());
    }
}

TEST(XmpPacketText, FinishesSerializedText) {
    // The padding is one 1024-byte block: 1023 spaces and a closing newline.
    const std::string padding = XmpPaddingBlock();
    ASSERT_EQ(padding.size(), 1024u);
    EXPECT_EQ(padding.find_first_not_of(' '), 1023u);
    EXPECT_EQ(padding.back(), '\n');
    const struct {
        const char* name;
        std::string serialized;
        std::string packet;
    } cases[] = {
        {"declaration removed, padding before the end",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xpacket begin=\"\"?>\n<a/>\n"
         "<?xpacket end=\"w\"?>\n",
         "<?xpacket begin=\"\"?>\n<a/>\n" + padding + "<?xpacket end=\"w\"?>"},
        {"no instructions: the element stays",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>\n",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"},
        {"padding before the last end instruction only",
         "<?xpacket end=\"w\"?><a/><?xpacket end=\"r\"?>",
         "<?xpacket end=\"w\"?><a/>" + padding + "<?xpacket end=\"r\"?>"},
        {"end instruction first: no padding", "<?xpacket end=\"w\"?>", "<?xpacket end=\"w\"?>"},
        {"nothing", "", ""},
        {"a declaration alone", "<?xml version=\"1.0\"?>\n", ""},
        {"the header loses bytes and encoding, in either quotes",
         "<?xpacket begin='' id='W5M0' bytes=\"512\" encoding='UTF-8'?><a bytes='1'/>",
         "<?xpacket begin='' id='W5M0'?><a bytes='1'/>"},
        {"an attribute that only ends so stays",
         "<?xpacket begin='' xbytes='5'?>", "<?xpacket begin='' xbytes='5'?>"},
        {"an unquoted or unclosed value is left as it is",
         "<?xpacket begin='' bytes=5 encoding='UTF-8?>", "<?xpacket begin='' bytes=5 encoding='UTF-8?>"},
    };
    // In the first case, the XML declaration line goes, the begin instruction and element stay,
    // and the padding block is inserted right before the end instruction. The newline after that
    // instruction is dropped. Only bytes= and encoding= in the xpacket header are removed, not
    // attributes of that name elsewhere.
    for (const auto& c : cases) EXPECT_EQ(FinishPacketText(c.serialized), c.packet) << c.name;
}

TEST(XmpPacketText, XmlSafeTextDropsWhatXmlCannotHold) {
    // Tab, newline and carriage return are the control characters XML allows, so they stay. Other
    // C0 controls, including NUL, and the noncharacters U+FFFE and U+FFFF are dropped.
    EXPECT_EQ(XmlSafeUtf8(u"a\tb\nc\rd"), "a\tb\nc\rd");
    // The length 6 is given because the literal holds a NUL, where a pointer-only constructor
    // would stop.
    EXPECT_EQ(XmlSafeUtf8(std::u16string(u"a\0b\x01\x1F"
                                         u"c",
                                         6)),
              "abc");
    EXPECT_EQ(XmlSafeUtf8(u"x\uFFFEy\uFFFFz"), "xyz");
    // Markup characters are not escaped here, only converted to UTF-8. A character above U+FFFF
    // becomes one four-byte sequence rather than two encoded surrogates.
    EXPECT_EQ(XmlSafeUtf8(u"\u0416<&>"), "\xD0\x96<&>");
    EXPECT_EQ(XmlSafeUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace tallowin
