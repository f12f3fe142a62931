// TPDFLibraryXMP: the empty packet, reading packets of many shapes, replacing properties,
// and hostile packets. Written packets are read back by python3's ElementTree.
#include <gtest/gtest.h>

#include <string>

#include "document/xmp_peer.h"
#include "engine/document/xmp_metadata.h"
#include "engine/document/xmp_packet_text.h"

namespace tallowin {
namespace {

using testing::ElementTreeListing;

// The begin instruction, with the UTF-8 order-mark bytes as its begin value; every written packet
// must start with exactly these bytes.
const std::string kBegin = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const std::string kEnd = "<?xpacket end=\"w\"?>";

// A packet with the usual wrapper around the rdf:RDF content.
std::string Packet(const std::string& rdfContent, const std::string& rdfDeclarations = "") {
    // Wraps the content in x:xmpmeta and rdf:RDF. rdfDeclarations go inside the rdf:RDF start tag,
    // and 200 spaces of padding come before the end instruction.
    return kBegin +
           "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"" +
           rdfDeclarations + ">\n" + rdfContent + "\n </rdf:RDF>\n</x:xmpmeta>\n" +
           std::string(200, ' ') + "\n" + kEnd;
}

// Each declaration starts with a space, so it can be appended straight into a start tag.
const std::string kDc = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
const std::string kPdf = " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"";
const std::string kXmp = " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
const std::string kMM = " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"";

// A dc property with one x-default item in an rdf:Alt, the form dc:title takes.
std::string Alt(const std::string& name, const std::string& text) {
    return "<dc:" + name + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text +
           "</rdf:li></rdf:Alt></dc:" + name + ">";
}

// A packet made anew holds no element for a value it was not given: an empty dc:title would
// tell readers that prefer XMP that the title is empty.
const char* kEmptyListing = "0 dc:format = application/pdf\n";

// A packet made from nothing: kBegin first, XmpPaddingBlock() and kEnd last, no XML declaration,
// and a single dc description holding only dc:format.
TEST(XmpPacket, EmptyPacketHasTheFixedLayout) {
    TPDFLibraryXMP xmp;
    ASSERT_FALSE(xmp.Error());
    const std::string packet = xmp.SavePacket();
    EXPECT_EQ(packet.rfind(kBegin, 0), 0u) << packet;
    const std::string tail = XmpPaddingBlock() + kEnd;
    ASSERT_GE(packet.size(), tail.size());
    EXPECT_EQ(packet.substr(packet.size() - tail.size()), tail);
    EXPECT_EQ(packet.find("<?xml"), std::string::npos);
    // The description declares its schema's namespace; rdf:about is empty.
    EXPECT_NE(packet.find("<rdf:Description" + kDc + " rdf:about=\"\">"), std::string::npos);
    EXPECT_EQ(ElementTreeListing(packet), kEmptyListing);
}

// Each setter writes one property, and each schema gets its own description, as the listing's
// leading numbers show: dc in 0, xmp in 1, pdf in 2, xmpMM in 3. The title's <, & and non-ASCII
// characters come back intact.
TEST(XmpPacket, SettersReplaceTheirProperty) {
    TPDFLibraryXMP xmp;
    xmp.SetTitle(u"Report \u2014 <draft> & \u0416");
    xmp.SetAuthor(u"Ann");
    xmp.SetModDate(u"D:20240102030405-05'00'");
    xmp.SetCreationDate(u"D:20240102030405Z");
    xmp.SetKeywords(u"k1, k2");
    xmp.SetDCSubject(u"topic");
    xmp.SetXMPMMSubject(u"mm");
    // A PDF date becomes an XMP one: D:20240102030405-05'00' turns into 2024-01-02T03:04:05-05:00,
    // and the creation date's trailing Z stays Z.
    EXPECT_EQ(xmp.ModDate(), u"2024-01-02T03:04:05-05:00");
    EXPECT_EQ(ElementTreeListing(xmp.SavePacket()),
              "0 dc:format = application/pdf\n"
              "0 dc:title Alt Report \xE2\x80\x94 <draft> & \xD0\x96 [x-default]\n"
              "0 dc:creator Seq Ann\n"
              "0 dc:subject Bag topic\n"
              "1 xmp:ModifyDate = 2024-01-02T03:04:05-05:00\n"
              "1 xmp:CreateDate = 2024-01-02T03:04:05Z\n"
              "2 pdf:Keywords = k1, k2\n"
              "3 xmpMM:subject Seq mm\n");

    // An empty subject removes the element and writes none; the same text again changes
    // nothing (the property keeps its place).
    xmp.SetDCSubject(u"");
    xmp.SetXMPMMSubject(u"");
    // The same title and date set again must stay in their old descriptions and order; the listing
    // below differs from the first only by the two cleared subjects.
    xmp.SetTitle(u"Report \u2014 <draft> & \u0416");
    xmp.SetModDate(u"D:20240102030405-05'00'");
    EXPECT_EQ(ElementTreeListing(xmp.SavePacket()),
              "0 dc:format = application/pdf\n"
              "0 dc:title Alt Report \xE2\x80\x94 <draft> & \xD0\x96 [x-default]\n"
              "0 dc:creator Seq Ann\n"
              "1 xmp:ModifyDate = 2024-01-02T03:04:05-05:00\n"
              "1 xmp:CreateDate = 2024-01-02T03:04:05Z\n"
              "2 pdf:Keywords = k1, k2\n");
}

// Each case gives the five values expected back, empty when the packet lacks them.
TEST(XmpPacket, ReadsPacketsOfManyShapes) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string title, author, producer, creator, dcSubject;
    } cases[] = {
        {"descriptions declaring their schema",
         Packet("<rdf:Description rdf:about=\"\"" + kDc + ">" + Alt("title", "T") +
                "<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>"
                "<dc:subject><rdf:Bag><rdf:li>s1</rdf:li><rdf:li>s2</rdf:li></rdf:Bag></dc:subject>"
                "</rdf:Description><rdf:Description rdf:about=\"\"" +
                kPdf + kXmp +
                "><pdf:Producer>P</pdf:Producer><xmp:CreatorTool>C</xmp:CreatorTool>"
                "</rdf:Description>"),
         u"T", u"A", u"P", u"C", u"s1"},
        {"namespaces declared only on rdf:RDF, simple values as attributes",
         Packet("<rdf:Description rdf:about=\"\" pdf:Producer=\"P&amp;Q\" xmp:CreatorTool=\"C\">" +
                    Alt("title", "T") + "</rdf:Description>",
                kDc + kPdf + kXmp),
         u"T", u"", u"P&Q", u"C", u""},
        {"author in a Bag",
         Packet(
             "<rdf:Description" + kDc +
             "><dc:creator><rdf:Bag><rdf:li>B</rdf:li></rdf:Bag></dc:creator></rdf:Description>"),
         u"", u"B", u"", u"", u""},
        {"a Seq author wins over a Bag one",
         Packet(
             "<rdf:Description" + kDc +
             "><dc:creator><rdf:Seq><rdf:li>S</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
             "<rdf:Description" +
             kDc +
             "><dc:creator><rdf:Bag><rdf:li>B</rdf:li></rdf:Bag></dc:creator></rdf:Description>"),
         u"", u"S", u"", u"", u""},
        {"other prefixes for the same namespaces, CDATA text",
         Packet("<rdf:Description xmlns:e=\"http://purl.org/dc/elements/1.1/\"><e:title><rdf:Alt>"
                "<rdf:li><![CDATA[<T>]]></rdf:li></rdf:Alt></e:title></rdf:Description>"),
         u"<T>", u"", u"", u"", u""},
        {"a bare rdf:RDF without x:xmpmeta",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description" +
             kDc + ">" + Alt("title", "Bare") + "</rdf:Description></rdf:RDF>",
         u"Bare", u"", u"", u"", u""},
        {"an old x:xapmeta root",
         "<x:xapmeta xmlns:x=\"adobe:ns:meta/\" xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-"
         "syntax-ns#\"><rdf:RDF><rdf:Description" +
             kDc + ">" + Alt("title", "Old") + "</rdf:Description></rdf:RDF></x:xapmeta>",
         u"Old", u"", u"", u"", u""},
        {"UTF-16LE with an order mark",
         [] {
             // ASCII but for the order mark in the begin instruction.
             const std::string narrow = Packet("<rdf:Description" + kDc + ">" +
                                               Alt("title", "Wide") + "</rdf:Description>");
             // Builds UTF-16LE by hand: the FF FE order mark first, then each byte of the packet
             // followed by a zero byte. This works only because the packet is ASCII.
             std::string wide("\xFF\xFE", 2);
             for (size_t i = 0; i < narrow.size(); ++i) {
                 // The three UTF-8 order-mark bytes in the begin instruction become FF FE; i += 2
                 // plus the loop's ++i steps over all three.
                 if (narrow.compare(i, 3, "\xEF\xBB\xBF") == 0) {
                     wide += "\xFF\xFE";
                     i += 2;
                 } else {
                     wide += narrow[i];
                     wide += '\0';
                 }
             }
             return wide;
         }(),
         u"Wide", u"", u"", u"", u""},
        {"invalid UTF-8 read with replacement characters",
         Packet("<rdf:Description" + kDc + ">" +
                Alt("title",
                    "a\xFF"
                    "b") +
                "</rdf:Description>"),
         u"a\uFFFDb", u"", u"", u"", u""},
        {"an XML declaration claiming another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
             Packet("<rdf:Description" + kDc + ">" + Alt("title", "\xC3\xA9") +
                    "</rdf:Description>"),
         u"\u00E9", u"", u"", u"", u""},
    };
    // A fresh reader per case gets a stale title first, so a title missing from the packet must
    // come back empty rather than as "stale".
    for (const auto& c : cases) {
        TPDFLibraryXMP xmp;
        xmp.SetTitle(u"stale");  // values of an earlier packet never survive a load
        xmp.LoadPacket(c.bytes);
        // Among the cases, a Seq creator wins over a later Bag one, and another prefix bound to
        // the dc namespace still counts as dc. Invalid bytes become U+FFFD, and a declaration
        // naming ISO-8859-1 does not stop the bytes C3 A9 from reading as U+00E9.
        EXPECT_EQ(xmp.Title(), c.title) << c.name;
        EXPECT_EQ(xmp.Author(), c.author) << c.name;
        EXPECT_EQ(xmp.Producer(), c.producer) << c.name;
        EXPECT_EQ(xmp.Creator(), c.creator) << c.name;
        EXPECT_EQ(xmp.DCSubject(), c.dcSubject) << c.name;
        // Whatever was read, the written packet is a framed x:xmpmeta packet.
        const std::string packet = xmp.SavePacket();
        EXPECT_EQ(packet.rfind(kBegin, 0), 0u) << c.name;
        EXPECT_EQ(packet.substr(packet.size() - kEnd.size()), kEnd) << c.name;
        EXPECT_NE(packet.find(XmpPaddingBlock() + kEnd), std::string::npos) << c.name;
        // A listing that does not begin with ERROR means ElementTree parsed the written packet.
        EXPECT_EQ(ElementTreeListing(packet).rfind("ERROR", 0), std::string::npos) << c.name;
    }
}

// Where a property already lives decides where its new value goes. In a description that declares
// the namespace, the element is replaced there and ends up last. If the namespace is declared only
// on rdf:RDF, the old element is removed and a new description takes the value.
TEST(XmpPacket, ReplacesPropertiesWhereverTheyAre) {
    const struct {
        const char* name;
        std::string bytes;
        std::string listing;  // after SetTitle("New") and SetProducer("NewP")
    } cases[] = {
        {"description declaring xmlns:dc: replaced there, moved to its end",
         Packet("<rdf:Description rdf:about=\"u\"" + kDc + ">" + Alt("title", "Old") +
                "<dc:format>application/pdf</dc:format></rdf:Description>"
                "<rdf:Description rdf:about=\"u\"" +
                kPdf +
                "><pdf:Producer>P</pdf:Producer>"
                "<pdf:Keywords>K</pdf:Keywords></rdf:Description>"),
         "0 @rdf:about=u\n0 dc:format = application/pdf\n0 dc:title Alt New [x-default]\n"
         "1 @rdf:about=u\n1 pdf:Keywords = K\n1 pdf:Producer = NewP\n"},
        {"dc declared only on rdf:RDF: the old element goes, a new description takes the value",
         Packet("<rdf:Description rdf:about=\"u\">" + Alt("title", "Old") +
                    "<dc:rights>R</dc:rights></rdf:Description>",
                kDc),
         "0 @rdf:about=u\n0 dc:rights = R\n"
         "1 @rdf:about=u\n1 dc:title Alt New [x-default]\n"
         "2 @rdf:about=u\n2 pdf:Producer = NewP\n"},
        {"a property written as an attribute is replaced by the element",
         Packet("<rdf:Description rdf:about=\"\" pdf:Producer=\"P\" pdf:Keywords=\"K\"" + kPdf +
                "/>"),
         "0 @pdf:Keywords=K\n0 pdf:Producer = NewP\n1 dc:title Alt New [x-default]\n"},
        {"a packet without its xpacket frame gets one",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
         "22-rdf-syntax-ns#\"/></x:xmpmeta>",
         "0 dc:title Alt New [x-default]\n1 pdf:Producer = NewP\n"},
        {"x:xmpmeta without rdf:RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>",
         "0 dc:title Alt New [x-default]\n1 pdf:Producer = NewP\n"},
    };
    for (const auto& c : cases) {
        TPDFLibraryXMP xmp;
        xmp.LoadPacket(c.bytes);
        xmp.SetTitle(u"New");
        // In the attribute case the Producer attribute gives way to an element, while the Keywords
        // attribute stays an attribute and dc:title goes to a new description.
        xmp.SetProducer(u"NewP");
        // A packet without a frame, or an x:xmpmeta without rdf:RDF, still comes out framed, with
        // both properties in new descriptions.
        const std::string packet = xmp.SavePacket();
        EXPECT_EQ(packet.rfind(kBegin, 0), 0u) << c.name;
        EXPECT_EQ(ElementTreeListing(packet), c.listing) << c.name << "\n" << packet;
    }
}

TEST(XmpPacket, DescriptionWithoutAboutGainsTheEmptyOne) {
    // Readers skip a description without rdf:about, so a title written into one would not
    // be seen.
    TPDFLibraryXMP xmp;
    xmp.LoadPacket(
        Packet("<rdf:Description" + kDc + ">" + Alt("title", "Old") + "</rdf:Description>"));
    xmp.SetTitle(u"New");
    const std::string packet = xmp.SavePacket();
    // The description now carries an empty rdf:about, and the listing shows the new title.
    EXPECT_NE(packet.find("rdf:about=\"\""), std::string::npos) << packet;
    EXPECT_NE(ElementTreeListing(packet).find("dc:title Alt New"), std::string::npos);
}

// Everything but the replaced properties survives an edit: other schemas, unknown elements
// and attributes, comments, processing instructions, the layout between elements.
TEST(XmpPacket, EditKeepsWhatNoSetterTouches) {
    // Pieces of the source packet that must appear byte for byte in the saved one, indentation of
    // dc:rights included.
    const std::string kept[] = {
        "<!-- made by hand -->",
        "<?custom-pi keep me?>",
        "<pdfaid:part>1</pdfaid:part>",
        "<pdfaid:conformance>B</pdfaid:conformance>",
        "<dc:rights>\n   <rdf:Alt>\n    <rdf:li xml:lang=\"x-default\">All mine</rdf:li>\n"
        "   </rdf:Alt>\n  </dc:rights>",
        "<my:Thing my:attr=\"v\"><my:Inner>deep</my:Inner></my:Thing>",
        "rdf:about=\"uuid:1234\"",
    };
    // kept[6] needs no placement of its own, because both descriptions already carry that
    // rdf:about.
    const std::string packet = Packet(
        "  " + kept[0] + kept[1] +
        "\n  <rdf:Description rdf:about=\"uuid:1234\" "
        "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n   " +
        kept[2] + kept[3] + "\n  </rdf:Description>\n  <rdf:Description rdf:about=\"uuid:1234\"" +
        kDc + " xmlns:my=\"urn:example:my#\">\n  " + Alt("title", "Old") + "\n  " + kept[4] +
        "\n  " + kept[5] + "\n  </rdf:Description>");
    TPDFLibraryXMP xmp;
    xmp.LoadPacket(packet);
    // False means the packet was parsed for editing rather than set aside unchanged.
    ASSERT_FALSE(xmp.PacketKept());
    xmp.SetTitle(u"New");
    const std::string saved = xmp.SavePacket();
    for (const std::string& text : kept) EXPECT_NE(saved.find(text), std::string::npos) << text;
    // The old title text must not survive anywhere in the saved bytes.
    EXPECT_EQ(saved.find("Old"), std::string::npos);
    // The pdfaid and my: elements appear under their namespace URIs; dc:title comes last in the
    // second description, after dc:rights and my:Thing.
    EXPECT_EQ(ElementTreeListing(saved),
              "0 @rdf:about=uuid:1234\n0 {http://www.aiim.org/pdfa/ns/id/}part = 1\n"
              "0 {http://www.aiim.org/pdfa/ns/id/}conformance = B\n"
              "1 @rdf:about=uuid:1234\n1 dc:rights Alt All mine [x-default]\n"
              "1 {urn:example:my#}Thing :example:my#}Inner \n1 dc:title Alt New [x-default]\n");
}

// Bytes that cannot be edited are kept: nothing is read from them and nothing is written.
TEST(XmpPacket, PacketsThatCannotBeEditedAreKept) {
    // Nested entities: d holds 9 c, each c holds 10 b, each b holds 10 a, and each a holds 10
    // letters, so "&d;" stands for 9000 letters. The packet must be kept, not expanded.
    const std::string laughs =
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "]>" +
        Packet("<rdf:Description" + kDc + ">" + Alt("title", "&d;") + "</rdf:Description>");
    // A DOCTYPE naming an external DTD; such a packet must be kept like the others.
    const std::string external =
        "<!DOCTYPE x SYSTEM \"http://127.0.0.1:9/x.dtd\">" +
        Packet("<rdf:Description" + kDc + ">" + Alt("title", "T") + "</rdf:Description>");
    // 5000 nested open elements and no closing tags.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    // Also kept: an unescaped & in text, which is not well-formed, bytes without markup, a lone
    // "<", HTML without x:xmpmeta or rdf:RDF, and UTF-16 bytes of XML with no metadata.
    const std::string cases[] = {
        Packet("<rdf:Description" + kDc + ">" + Alt("title", "AT&T") + "</rdf:Description>"),
        laughs,
        external,
        deep,
        "<a>unclosed",
        std::string("\x00\x01\x02", 3),
        "<",
        "<html><body>no metadata</body></html>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),
        // A namespace name libxml2 would write back unescaped, as XML that does not parse.
        Packet("<rdf:Description xmlns:d=\"http://example.org/a&lt;b/\"><d:x>1</d:x>"
               "</rdf:Description>"),
        Packet("<rdf:Description xmlns:d=\"urn:&amp;&quot;\"><d:x>1</d:x></rdf:Description>"),
    };
    for (const std::string& bytes : cases) {
        TPDFLibraryXMP xmp;
        xmp.SetTitle(u"stale");
        xmp.LoadPacket(bytes);
        EXPECT_TRUE(xmp.PacketKept()) << bytes.substr(0, 40);
        // A kept packet yields nothing, and the stale title set before the load is gone as well.
        EXPECT_EQ(xmp.Title(), u"") << bytes.substr(0, 40);
        xmp.SetTitle(u"New");
        // An empty result after a setter means the stream's bytes stay as they are.
        EXPECT_EQ(xmp.SavePacket(), "") << bytes.substr(0, 40);
    }
    // The next packet is read again; no bytes at all give the empty packet.
    TPDFLibraryXMP xmp;
    xmp.LoadPacket("<");
    xmp.LoadPacket("");
    EXPECT_FALSE(xmp.PacketKept());
    EXPECT_EQ(ElementTreeListing(xmp.SavePacket()), kEmptyListing);
}

// A packet past kMaxPacketSize is left alone, like one that cannot be parsed, and the same reader
// then takes a small packet normally.
TEST(XmpPacket, OversizedPacketIsLeftAlone) {
    TPDFLibraryXMP xmp;
    std::string big =
        Packet("<rdf:Description" + kDc + ">" + Alt("title", "T") + "</rdf:Description>");
    // kMaxPacketSize spaces inside x:xmpmeta push the packet past the limit while it stays
    // well-formed.
    big.insert(big.find("</x:xmpmeta>"), std::string(TPDFLibraryXMP::kMaxPacketSize, ' '));
    xmp.LoadPacket(big);
    xmp.SetTitle(u"New");
    EXPECT_EQ(xmp.SavePacket(), "");  // the stream keeps what it holds
    // Packet("") has an empty rdf:RDF, and after it SetTitle yields a packet again.
    xmp.LoadPacket(Packet(""));
    xmp.SetTitle(u"New");
    EXPECT_NE(xmp.SavePacket(), "");
}

}  // namespace
}  // namespace tallowin
