// TPDFLibraryXMP by property: every property of a packet read as records (simple values,
// attributes, resources, lists, alternatives, structures by path), and the edits of one
// property by namespace and name, checked by reading the written packet back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/document/xmp_metadata.h"

namespace tallowin {
namespace {

// TXmpPropertyName needs these namespace URIs alongside the prefix and local name. They match the
// xmlns declarations in kShapes, so edits find the existing properties.
const std::string kDcUri = "http://purl.org/dc/elements/1.1/";
const std::string kPdfUri = "http://ns.adobe.com/pdf/1.3/";

// Wraps rdf:Description markup in the xpacket header, x:xmpmeta and rdf:RDF, so each test packet
// differs only in its descriptions.
std::string Packet(const std::string& descriptions) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// One packet holds each shape the reader distinguishes: a property as an attribute (pdf:Producer),
// an alternative with two languages, a bag, an rdf:resource value, a parseType Resource structure,
// and a sequence whose item is a structure. They are split over two descriptions so edits can show
// which description receives a new or moved property.
const std::string kShapes = Packet(
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"Attr\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li>"
    "<rdf:li xml:lang=\"de\">Titel</rdf:li></rdf:Alt></dc:title>"
    "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>"
    "<dc:relation rdf:resource=\"http://example.com/r\"/>"
    "</rdf:Description>"
    "<rdf:Description rdf:about=\"\" "
    "xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\""
    " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\">"
    "<Iptc4xmpCore:CreatorContactInfo rdf:parseType=\"Resource\">"
    "<Iptc4xmpCore:CiEmailWork>me@example.com</Iptc4xmpCore:CiEmailWork>"
    "</Iptc4xmpCore:CreatorContactInfo>"
    "<xmpMM:History><rdf:Seq><rdf:li "
    "rdf:parseType=\"Resource\"><stEvt:action>created</stEvt:action>"
    "</rdf:li></rdf:Seq></xmpMM:History>"
    "</rdf:Description>");

// "path form values|languages" lines of every record.
std::string Listing(TPDFLibraryXMP& xmp) {
    std::string out;
    for (const TXmpPropertyRecord& record : xmp.Properties()) {
        // Indexed by the form's integer value, so the order here must follow TXmpForm's
        // enumerators.
        static const char* kForms[] = {"Simple", "Bag", "Seq", "Alt"};
        // Appended piece by piece: g++ 12 warns of overlapping copies for "literal" + string.
        out += record.path;
        out += ' ';
        out += kForms[static_cast<int>(record.form)];
        // For dc:title in kShapes, values T and Titel with languages x-default and de give
        // 'dc:title Alt T@x-default Titel@de'.
        for (size_t i = 0; i < record.values.size(); ++i) {
            out += ' ';
            // Each UTF-16 unit becomes one char; the values in these packets are ASCII.
            out.append(record.values[i].begin(), record.values[i].end());
            // A record may carry fewer languages than values (none for the bags and simple values
            // here), so only the paired positions get '@'.
            if (i < record.languages.size()) {
                out += '@';
                out += record.languages[i];
            }
        }
        out += '\n';
    }
    return out;
}

// The written packet read again by a fresh instance.
std::string Reread(TPDFLibraryXMP& xmp) {
    // A separate instance makes the check go through SavePacket and LoadPacket, so an edit that
    // only changed in-memory state would not show.
    TPDFLibraryXMP again;
    again.LoadPacket(xmp.SavePacket());
    return Listing(again);
}

TEST(XmpProperties, ReadsEveryShapeWithPathsAndNamespaces) {
    TPDFLibraryXMP xmp;
    xmp.LoadPacket(kShapes);
    EXPECT_EQ(Listing(xmp),
              "pdf:Producer Simple Attr\n"
              "dc:title Alt T@x-default Titel@de\n"
              "dc:subject Bag a b\n"
              "dc:relation Simple http://example.com/r\n"
              "Iptc4xmpCore:CreatorContactInfo/Iptc4xmpCore:CiEmailWork Simple me@example.com\n"
              "xmpMM:History[1]/stEvt:action Simple created\n");
    // records[5] is the History item. Its namespaceUri is that of the top property xmpMM:History,
    // while pathNamespaces has one entry per path step, the second being stEvt's.
    const auto records = xmp.Properties();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[5].namespaceUri, "http://ns.adobe.com/xap/1.0/mm/");
    ASSERT_EQ(records[5].pathNamespaces.size(), 2u);
    EXPECT_EQ(records[5].pathNamespaces[1].uri, "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#");
}

TEST(XmpProperties, EditsOnePropertyAndLeavesTheOthers) {
    struct TCase {
        const char* what;
        std::function<TXmpEditStatus(TPDFLibraryXMP&)> edit;
        TXmpEditStatus status;
        std::string listing;
    };
    const TXmpPropertyName title{kDcUri, "dc", "title"};
    const TXmpPropertyName subject{kDcUri, "dc", "subject"};
    const TXmpPropertyName producer{kPdfUri, "pdf", "Producer"};
    const TXmpPropertyName rights{kDcUri, "dc", "rights"};
    // Kept apart because an attribute turned element is written after dc:relation, and a new dc
    // property also goes after it. Both land before the second description's structures.
    const std::string relation = "dc:relation Simple http://example.com/r\n";
    const std::string structures =
        "Iptc4xmpCore:CreatorContactInfo/Iptc4xmpCore:CiEmailWork Simple me@example.com\n"
        "xmpMM:History[1]/stEvt:action Simple created\n";
    const std::string tail = relation + structures;
    // An empty listing means the reread packet must equal the listing taken before the edit. This
    // holds the Unchanged and refused cases to writing nothing different.
    const TCase cases[] = {
        {"one language replaced in place",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(title, TXmpForm::Alt, {u"Neu"}, "de"); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default Neu@de\ndc:subject Bag a b\n" + tail},
        {"a language added",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(title, TXmpForm::Alt, {u"Titre"}, "fr"); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default Titel@de Titre@fr\n"
         "dc:subject Bag a b\n" +
             tail},
        {"the whole alternative replaced where it stood",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(title, TXmpForm::Alt, {u"Only"}, ""); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt Only@x-default\ndc:subject Bag a b\n" + tail},
        {"the same value changes nothing",
         [&](TPDFLibraryXMP& x) {
             // The same two items in the same order and form report Unchanged rather than Done.
             return x.SetProperty(subject, TXmpForm::Bag, {u"a", u"b"}, "");
         },
         TXmpEditStatus::Unchanged, ""},
        {"a list replaced",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(subject, TXmpForm::Bag, {u"c"}, ""); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default Titel@de\ndc:subject Bag c\n" + tail},
        {"items appended",
         [&](TPDFLibraryXMP& x) { return x.AddItems(subject, TXmpForm::Bag, {u"c"}); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default Titel@de\ndc:subject Bag a b c\n" +
             tail},
        {"an attribute becomes an element, the attribute goes",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(producer, TXmpForm::Simple, {u"P"}, ""); },
         TXmpEditStatus::Done,
         "dc:title Alt T@x-default Titel@de\ndc:subject Bag a b\n" + relation +
             "pdf:Producer Simple P\n" + structures},
        {"a new property in the schema's description",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(rights, TXmpForm::Alt, {u"R"}, ""); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default Titel@de\ndc:subject Bag a b\n"
         "dc:relation Simple http://example.com/r\ndc:rights Alt R@x-default\n" +
             structures},
        {"one language removed", [&](TPDFLibraryXMP& x) { return x.DeleteProperty(title, "de"); },
         TXmpEditStatus::Done,
         "pdf:Producer Simple Attr\ndc:title Alt T@x-default\ndc:subject Bag a b\n" + tail},
        {"a property removed, also in attribute form",
         [&](TPDFLibraryXMP& x) {
             // Only the second status is checked; the expected listing shows both the element-form
             // subject and the attribute-form producer gone.
             x.DeleteProperty(subject, "");
             return x.DeleteProperty(producer, "");
         },
         TXmpEditStatus::Done, "dc:title Alt T@x-default Titel@de\n" + tail},
        {"items added to a simple value are refused",
         [&](TPDFLibraryXMP& x) { return x.AddItems(producer, TXmpForm::Bag, {u"x"}); },
         TXmpEditStatus::NotAList, ""},
        {"two values for an alternative are refused",
         [&](TPDFLibraryXMP& x) {
             // An alternative takes a single value per language, so two values are refused with
             // NotAList and the packet reads back unchanged.
             return x.SetProperty(title, TXmpForm::Alt, {u"a", u"b"}, "");
         },
         TXmpEditStatus::NotAList, ""},
        {"a language for a list is refused",
         [&](TPDFLibraryXMP& x) { return x.SetProperty(subject, TXmpForm::Bag, {u"a"}, "de"); },
         TXmpEditStatus::NotAnAlternative, ""},
    };
    // Each case loads kShapes into a fresh instance, so edits never accumulate from one case to
    // the next.
    for (const TCase& c : cases) {
        TPDFLibraryXMP xmp;
        xmp.LoadPacket(kShapes);
        const std::string before = Listing(xmp);
        EXPECT_EQ(c.edit(xmp), c.status) << c.what;
        // Reread lists the saved packet, so both the returned status and the written output are
        // checked for every case.
        EXPECT_EQ(Reread(xmp), c.listing.empty() ? before : c.listing) << c.what;
    }
}

TEST(XmpProperties, PairValuesFollowEditsByName) {
    TPDFLibraryXMP xmp;
    xmp.LoadPacket(kShapes);
    // An empty language replaces the whole alternative, as in the third edit case, so Title() then
    // reads the single new entry.
    xmp.SetProperty({kDcUri, "dc", "title"}, TXmpForm::Alt, {u"New"}, "");
    EXPECT_EQ(xmp.Title(), u"New");
    // The cached value is what the setter compares with: setting the old text again writes.
    xmp.SetTitle(u"T");
    EXPECT_EQ(xmp.Title(), u"T");
}

// A packet that does not parse yields no records and refuses edits with Unreadable. SavePacket
// returns an empty string for it.
TEST(XmpProperties, AKeptPacketIsNotEdited) {
    TPDFLibraryXMP xmp;
    xmp.LoadPacket("<not xml");
    EXPECT_TRUE(xmp.Properties().empty());
    EXPECT_EQ(xmp.SetProperty({kDcUri, "dc", "rights"}, TXmpForm::Alt, {u"R"}, ""),
              TXmpEditStatus::Unreadable);
    EXPECT_EQ(xmp.SavePacket(), "");
}

}  // namespace
}  // namespace tallowin
