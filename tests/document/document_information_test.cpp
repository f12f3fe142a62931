// Information entries of a loaded document and the /Metadata stream kept in step with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/xmp_peer.h"
#include "engine/document/document.h"
#include "engine/document/xmp_metadata.h"
#include "engine/objects/object.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

// Catalog 1 (with extra entries), pages 2, page 3, then the given objects; the trailer gets
// the extra entries (e.g. "/Info 4 0 R").
std::string File(
    const std::string& catalogExtra, const std::vector<std::pair<int, std::string>>& objects,
    const std::string& trailerExtra = "",
    const std::vector<std::pair<int, std::pair<std::string, std::string>>>& streams = {}) {
    PdfBuilder pdf("%PDF-1.6\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    for (const auto& [number, body] : objects) pdf.AddObject(number, body);
    // Streams come after the plain objects, each given as its dictionary entries without brackets,
    // plus its data.
    for (const auto& [number, stream] : streams) pdf.AddStream(number, stream.first, stream.second);
    PdfBuilder::TableOptions options;
    // No space is added before trailerExtra, and none is needed, because a slash starts a new
    // token, as in "/Root 1 0 R/Info 4 0 R"; catalogExtra callers add their own leading space.
    options.trailerEntries = "/Root 1 0 R" + trailerExtra;
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

TPDFDictionary* Info(TPDFDocument& document) {
    // Returns null when the trailer has no /Info, which the first test relies on before its first
    // SetInfoText.
    return PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false)));
}

TPDFStream* MetadataStream(TPDFDocument& document) {
    auto* catalog = document.GetCatalog();
    return PDFCast<TPDFStream>(document.Resolve(catalog->GetValue("Metadata", false)));
}

std::string NameOf(TPDFDictionary* dictionary, const char* key) {
    auto* name = PDFCast<TPDFName>(dictionary->GetValue(key, true));
    // A missing or non-name entry reads as "(none)", which no expected name equals, so such a
    // failure prints plainly.
    return name != nullptr ? name->Value() : "(none)";
}

TEST(DocumentInformation, TitleOnABareDocumentCreatesInfoAndMetadata) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(File("", {}), u""), kLoadOk);
    ASSERT_EQ(Info(document), nullptr);
    // The bare document has neither /Info nor /Metadata; setting one field must create both, as
    // the checks below show.
    document.SetInfoText("Title", u"Report");

    TPDFDictionary* info = Info(document);
    ASSERT_NE(info, nullptr);
    // /Info is added to the trailer as a reference to a new object, not as a direct dictionary.
    EXPECT_TRUE(PDFCast<TPDFIndRef>(document.Trailer->GetValue("Info", false)) != nullptr);
    auto* title = PDFCast<TPDFString>(info->GetValue("Title", false));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Value(), "Report");
    // Text that fits the literal form is written as a literal string, not hex.
    EXPECT_FALSE(title->HexForm);

    EXPECT_TRUE(PDFCast<TPDFIndRef>(document.GetCatalog()->GetValue("Metadata", false)));
    TPDFStream* metadata = MetadataStream(document);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(NameOf(metadata->Dictionary(), "Type"), "Metadata");
    EXPECT_EQ(NameOf(metadata->Dictionary(), "Subtype"), "XML");
    // The new packet is written without a filter, so the stream's raw data is the packet text
    // itself.
    EXPECT_EQ(metadata->Dictionary()->GetValue("Filter", false), nullptr);
    EXPECT_EQ(document.GetMetadataText(), metadata->RawData());
    // Besides the title, the new packet records dc:format as application/pdf.
    EXPECT_EQ(testing::ElementTreeListing(document.GetMetadataText()),
              "0 dc:format = application/pdf\n"
              "0 dc:title Alt Report [x-default]\n");
    EXPECT_EQ(document.GetInfoText("Title"), u"Report");
}

// A string of the entry's own changes in place and keeps its form; a value that is an
// object of its own (which something else may share) is left as it is, the entry gets a
// string of its own, and the object is detached: a save writes it only when something else
// refers to it.
TEST(DocumentInformation, OwnStringsKeepTheirFormObjectsOfTheirOwnAreLeftAlone) {
    TPDFDocument document;
    // Title refers to object 5, Author is a direct hex string read as Ann, and Subject refers to
    // object 6, which itself refers to object 7.
    ASSERT_EQ(
        document.LoadFromBytes(File("",
                                    {{4, "<< /Title 5 0 R /Author <416E6E> /Subject 6 0 R >>"},
                                     {5, "(Old title)"},
                                     {6, "7 0 R"},
                                     {7, "(Chained)"}},
                                    "/Info 4 0 R"),
                               u""),
        kLoadOk);
    EXPECT_EQ(document.GetInfoText("Title"), u"Old title");
    EXPECT_EQ(document.GetInfoText("Author"), u"Ann");
    EXPECT_EQ(document.GetInfoText("Subject"), u"Chained");
    document.SetInfoText("Title", u"New title");
    document.SetInfoText("Author", u"Bob");
    document.SetInfoText("Subject", u"Sub");

    TPDFDictionary* info = Info(document);
    // Both entries that were references now hold direct strings with the new text.
    for (const auto& [key, text] : {std::pair{"Title", "New title"}, {"Subject", "Sub"}}) {
        auto* own = PDFCast<TPDFString>(info->GetValue(key, false));
        ASSERT_NE(own, nullptr) << key;
        EXPECT_EQ(own->Value(), text);
    }
    // The objects they referred to keep their old values, so anything else that refers to them is
    // unaffected.
    EXPECT_EQ(PDFCast<TPDFString>(document.FindObject(5)->FetchValue())->Value(), "Old title");
    EXPECT_EQ(PDFCast<TPDFString>(document.FindObject(7)->FetchValue())->Value(), "Chained");
    // The detached list holds objects 5 and 6, the ones the entries named directly; object 7 was
    // reached only through 6.
    const std::vector<int32_t>& detached = document.DetachedObjects();
    EXPECT_NE(std::find(detached.begin(), detached.end(), 5), detached.end());
    EXPECT_NE(std::find(detached.begin(), detached.end(), 6), detached.end());
    auto* author = PDFCast<TPDFString>(info->GetValue("Author", false));
    ASSERT_NE(author, nullptr);
    // Author was a direct string of the entry's own, so it changes in place and keeps its hex
    // form.
    EXPECT_TRUE(author->HexForm);
    EXPECT_EQ(author->Value(), "Bob");
}

TEST(DocumentInformation, EntriesHeldAsStreamsOrOtherValues) {
    TPDFDocument document;
    // Keywords is a stream whose ASCIIHex data reads as "k, l" despite a null /DecodeParms;
    // Creator is a number and Producer a name.
    ASSERT_EQ(
        document.LoadFromBytes(
            File("", {{4, "<< /Keywords 5 0 R /Creator 42 /Producer /Name >>"}}, "/Info 4 0 R",
                 {{5, {"/Filter /ASCIIHexDecode /DecodeParms null", "6B2C206C>"}}}),
            u""),
        kLoadOk);
    EXPECT_EQ(document.GetInfoText("Keywords"), u"k, l");
    // A number, a name and a missing key all read as empty text.
    EXPECT_EQ(document.GetInfoText("Creator"), u"");
    EXPECT_EQ(document.GetInfoText("Producer"), u"");
    EXPECT_EQ(document.GetInfoText("Missing"), u"");

    document.SetInfoText("Keywords", u"new");
    document.SetInfoText("Creator", u"tool");
    // The stream is left to whatever else may refer to it.
    auto* stream = PDFCast<TPDFStream>(document.FindObject(5)->FetchValue());
    ASSERT_NE(stream, nullptr);
    // The stream keeps its /Filter because it was not rewritten; Keywords now holds a new literal
    // string instead.
    EXPECT_NE(stream->Dictionary()->GetValue("Filter", false), nullptr);
    TPDFDictionary* info = Info(document);
    auto* keywords = PDFCast<TPDFString>(info->GetValue("Keywords", false));
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(keywords->Value(), "new");
    EXPECT_FALSE(keywords->HexForm);
    // The number 42 in Creator is replaced by a string that reads "tool".
    EXPECT_EQ(document.GetInfoText("Creator"), u"tool");
}

TEST(DocumentInformation, TextOutsidePdfDocEncodingIsUtf16) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(File("", {}), u""), kLoadOk);
    // Every character lies outside PDFDocEncoding, and one lies above U+FFFF, which UTF-16 stores
    // as a surrogate pair.
    const std::u16string title = u"\u0416\u0443\u043A \U0001F41E";
    document.SetInfoText("Title", title);
    const std::string bytes =
        PDFCast<TPDFString>(Info(document)->GetValue("Title", false))->Value();
    ASSERT_GE(bytes.size(), 2u);
    // The stored bytes start with the FE FF byte-order mark, followed by the first character as
    // the big-endian unit 04 16.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFE\xFF\x04\x16", 4));
    EXPECT_EQ(document.GetInfoText("Title"), title);
    // The packet holds the same title as UTF-8.
    EXPECT_NE(document.GetMetadataText().find("\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x90\x9E"),
              std::string::npos);
}

TEST(DocumentInformation, XmpOnlyKeysLeaveInfoAlone) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(File("", {{4, "<< /Title (T) >>"}}, "/Info 4 0 R"), u""),
              kLoadOk);
    // Keys with a prefix go only to the packet, so /Info keeps its one entry; dc:subject becomes a
    // Bag and xmpMM:subject a Seq.
    document.SetInfoText("dc:subject", u"topic");
    document.SetInfoText("xmpMM:subject", u"mm");
    EXPECT_EQ(Info(document)->Count(), 1);
    std::string listing = testing::ElementTreeListing(document.GetMetadataText());
    EXPECT_NE(listing.find("dc:subject Bag topic"), std::string::npos) << listing;
    EXPECT_NE(listing.find("xmpMM:subject Seq mm"), std::string::npos) << listing;
    // Setting empty text removes the property from the packet.
    document.SetInfoText("dc:subject", u"");
    listing = testing::ElementTreeListing(document.GetMetadataText());
    EXPECT_EQ(listing.find("dc:subject"), std::string::npos) << listing;
    EXPECT_EQ(Info(document)->Count(), 1);

    // Dates are stored as given in /Info and converted in the packet.
    document.SetInfoText("ModDate", u"D:20240102030405-05'00'");
    // D:20240102030405-05'00' stays as given in /Info and becomes 2024-01-02T03:04:05-05:00 in the
    // packet: the date is split into its parts, T comes before the time, and the offset's
    // apostrophes turn into one colon.
    EXPECT_EQ(document.GetInfoText("ModDate"), u"D:20240102030405-05'00'");
    listing = testing::ElementTreeListing(document.GetMetadataText());
    EXPECT_NE(listing.find("xmp:ModifyDate = 2024-01-02T03:04:05-05:00"), std::string::npos);
}

TEST(DocumentInformation, ReadsTheCatalogsMetadataStreamWhateverItsDictionarySays) {
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    const std::string hex =
        "3C783A786D706D65746120786D6C6E733A783D2261646F62653A6E733A6D6574612F222F3E>";
    const struct {
        const char* name;
        std::string dictionary;
        std::string data;
    } cases[] = {
        {"Type and Subtype", "/Type /Metadata /Subtype /XML", packet},
        {"misspelled SubType", "/Type /Metadata /SubType /XML", packet},
        {"Subtype by reference", "/Type /Metadata /Subtype 6 0 R", packet},
        {"encoded data", "/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode", hex},
        {"no Type", "/Subtype /XML", packet},
        {"other Subtype", "/Type /Metadata /Subtype /Text", packet},
        {"nothing but the length", "", packet},
    };
    // Every case puts the same packet in stream 5, whose dictionary is misspelled, refers to
    // object 6 (which holds /XML), adds a filter, lacks entries or names another Subtype. Each
    // must still read as the packet, the hex case once its filter is applied.
    for (const auto& c : cases) {
        TPDFDocument document;
        ASSERT_EQ(
            document.LoadFromBytes(
                File(" /Metadata 5 0 R", {{6, "/XML"}}, "", {{5, {c.dictionary, c.data}}}), u""),
            kLoadOk)
            << c.name;
        EXPECT_EQ(document.GetMetadataText(), packet) << c.name;
    }
    TPDFDocument document;
    // A /Metadata reference to a plain dictionary gives no data, so the text is empty.
    ASSERT_EQ(document.LoadFromBytes(File(" /Metadata 4 0 R", {{4, "<< /Type /Metadata >>"}}), u""),
              kLoadOk);
    EXPECT_EQ(document.GetMetadataText(), "");
}

TEST(DocumentInformation, LoadedPacketIsUpdatedInItsStream) {
    // The packet is stored hex-encoded with a /DecodeParms entry, so the checks below can show
    // that rewriting drops both.
    const std::string packet =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept</rdf:li></rdf:Alt></dc:title>"
        "<dc:rights>Mine</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end=\"w\"?>";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(
                  File(" /Metadata 5 0 R", {}, "",
                       {{5,
                         {"/Type /Metadata /Subtype /XML /Filter /ASCIIHexDecode /DecodeParms "
                          "<< /X 1 >>",
                          [&] {
                              std::string hex;
                              for (unsigned char ch : packet) {
                                  static const char* digits = "0123456789ABCDEF";
                                  // Each byte becomes two hex digits, high half first: '<' (0x3C)
                                  // gives 3, then C from 0x3C & 15 = 12. The closing > ends
                                  // ASCIIHex data.
                                  hex += digits[ch >> 4];
                                  hex += digits[ch & 15];
                              }
                              return hex + ">";
                          }()}}}),
                  u""),
              kLoadOk);
    ASSERT_NE(document.XMP, nullptr);
    EXPECT_EQ(document.XMP->Title(), u"Kept");
    // Changing Author edits the loaded packet, whose title and rights stay, rather than starting a
    // new one.
    document.SetInfoText("Author", u"Ann");

    TPDFStream* metadata = MetadataStream(document);
    ASSERT_NE(metadata, nullptr);
    // The packet stays in object 5 but is now written unfiltered, with neither /Filter nor
    // /DecodeParms, and it gains dc:creator.
    EXPECT_EQ(metadata->ObjectNumber, 5u);
    EXPECT_EQ(metadata->Dictionary()->GetValue("Filter", false), nullptr);
    EXPECT_EQ(metadata->Dictionary()->GetValue("DecodeParms", false), nullptr);
    EXPECT_EQ(testing::ElementTreeListing(metadata->RawData()),
              "0 dc:title Alt Kept [x-default]\n"
              "0 dc:rights = Mine\n"
              "0 dc:creator Seq Ann\n");
}

// A field written back with the text it reads as changes nothing: not the entry's bytes
// (however they encode the text), not the packet.
TEST(DocumentInformation, SameTextLeavesEntryAndPacketAlone) {
    TPDFDocument document;
    // Each entry holds, in its own form, the text written back below: a hex UTF-16 Title reading
    // "Ti", a literal Author, a number Creator reading as empty, a stream Keywords reading "k",
    // and no Subject at all.
    ASSERT_EQ(
        document.LoadFromBytes(
            File(" /Metadata 5 0 R",
                 {{4, "<< /Title <FEFF00540069> /Author (A) /Creator 42 /Keywords 6 0 R >>"}},
                 "/Info 4 0 R",
                 {{5, {"/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"}},
                  {6, {"/Filter /ASCIIHexDecode", "6B>"}}}),
            u""),
        kLoadOk);
    TPDFStream* metadata = MetadataStream(document);
    ASSERT_NE(metadata, nullptr);
    const std::string packet = metadata->RawData();
    for (const auto& [key, text] :
         std::vector<std::pair<std::string, std::u16string>>{{"Title", u"Ti"},
                                                             {"Author", u"A"},
                                                             {"Creator", u""},
                                                             {"Keywords", u"k"},
                                                             {"Subject", u""}}) {
        document.SetInfoText(key, text);
    }
    TPDFDictionary* info = Info(document);
    EXPECT_EQ(PDFCast<TPDFString>(info->GetValue("Title", false))->Value(),
              std::string("\xFE\xFF\0T\0i", 6));
    EXPECT_EQ(info->GetValue("Creator", false)->ToText(), "42");
    EXPECT_NE(PDFCast<TPDFIndRef>(info->GetValue("Keywords", false)), nullptr);
    EXPECT_EQ(info->GetValue("Subject", false), nullptr);
    // The packet and /Info are both untouched, and /Info is not marked changed, so a save has
    // nothing new to write for them.
    EXPECT_EQ(metadata->RawData(), packet);
    EXPECT_FALSE(info->IsChanged());

    // Another text still changes both.
    document.SetInfoText("Author", u"B");
    EXPECT_EQ(document.GetInfoText("Author"), u"B");
    EXPECT_NE(testing::ElementTreeListing(metadata->RawData()).find("dc:creator Seq B"),
              std::string::npos);
}

TEST(DocumentInformation, PacketThatCannotBeEditedIsKeptWhileInfoChanges) {
    // The bare & in AT&T is not well-formed XML, so the packet cannot be edited.
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
        "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
        "elements/1.1/\"><dc:rights>AT&T</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(File(" /Metadata 5 0 R", {}, "",
                                          {{5, {"/Type /Metadata /Subtype /XML", packet}}}),
                                     u""),
              kLoadOk);
    document.SetInfoText("Title", u"T");
    EXPECT_EQ(document.GetInfoText("Title"), u"T");
    EXPECT_TRUE(document.XMP->PacketKept());
    // The stream keeps its packet and a /Length that matches it, while /Info takes the new title.
    EXPECT_EQ(MetadataStream(document)->RawData(), packet);
    EXPECT_EQ(MetadataStream(document)->Dictionary()->GetValue("Length", false)->ToText(),
              std::to_string(packet.size()));
}

TEST(DocumentInformation, UnwritablePacketLeavesTheStreamAlone) {
    // A packet too large to read keeps its stream; /Info still changes.
    std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    // Padding the packet with kMaxPacketSize spaces makes it larger than the largest packet read.
    packet += std::string(TPDFLibraryXMP::kMaxPacketSize, ' ');
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(File(" /Metadata 5 0 R", {}, "",
                                          {{5, {"/Type /Metadata /Subtype /XML", packet}}}),
                                     u""),
              kLoadOk);
    document.SetInfoText("Title", u"T");
    EXPECT_EQ(document.GetInfoText("Title"), u"T");
    // The metadata text still equals the whole padded packet, so the stream was left as loaded.
    EXPECT_EQ(document.GetMetadataText(), packet);
}

}  // namespace
}  // namespace tallowin
