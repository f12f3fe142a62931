// Saved files read by pikepdf: the information dictionary and the XMP packet agree, in
// plain and encrypted documents alike (the packet is encrypted with everything else, or
// left in clear text when the document says so).
#include <gtest/gtest.h>

#include <string>

#include "document/xmp_peer.h"
#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/writer/document_writer.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

// Reads the saved file with pikepdf, opening the metadata with editor stamping and docinfo syncing
// both off so the reader changes neither side. It prints the Info Title and Author on one line,
// then the XMP dc:title, dc:creator and xmp:ModifyDate on the next.
constexpr const char* kReadBack = R"PY(
import sys, pikepdf
with pikepdf.open(sys.argv[1], password=sys.argv[2]) as pdf:
    meta = pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False)
    print('info', str(pdf.docinfo.get('/Title', '')), str(pdf.docinfo.get('/Author', '')))
    print('xmp', meta.get('dc:title', ''), meta.get('dc:creator', ''), meta.get('xmp:ModifyDate', ''))
)PY";

// Builds a one-page PDF with an Info dictionary saying Old and, when asked, a metadata stream
// holding only dc:title Old. That packet has no xpacket instruction, so any '<?xpacket begin=' in
// a saved file was written by the save.
std::string PlainFile(bool withMetadata) {
    testing::PdfBuilder pdf("%PDF-1.6\n");
    pdf.AddObject(1, std::string("<< /Type /Catalog /Pages 2 0 R") +
                         (withMetadata ? " /Metadata 5 0 R" : "") + " >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    pdf.AddObject(4, "<< /Title (Old) /Author (Old author) >>");
    if (withMetadata)
        pdf.AddStream(5, "/Type /Metadata /Subtype /XML",
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org"
                      "/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http"
                      "://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-de"
                      "fault\">Old</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                      "</x:xmpmeta>");
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Info 4 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

TEST(SavedFile, InfoAndPacketAgreeForPeerReader) {
    const std::string python = testing::PikepdfPython();
    // Both tools are needed for the full table, so the test skips rather than checking only the
    // plain cases.
    if (python.empty()) GTEST_SKIP() << "pikepdf missing: saved metadata NOT checked";
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf missing: encrypted metadata NOT checked";
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    const struct {
        const char* name;
        bool withMetadata;
        std::vector<std::string> encrypt;  // qpdf arguments after user and owner; empty: plain
        bool packetInClear;
    } cases[] = {
        {"plain-without-metadata", false, {}, true},
        {"plain-with-metadata", true, {}, true},
        {"rc4-128", true, {"128", "--use-aes=n", "--"}, false},
        {"aes-256", true, {"256", "--"}, false},
        {"aes-128-clear-metadata",
         true,
         {"128", "--use-aes=y", "--cleartext-metadata", "--"},
         true},
    };
    for (const auto& c : cases) {
        const std::string plain = folder + "/" + c.name + "-plain.pdf";
        testing::WriteFileBytes(plain, PlainFile(c.withMetadata));
        std::string source = plain;
        std::string password;
        // Encrypted cases run qpdf on the plain file with user password 'user' and owner password
        // 'owner'. The user password is then given to both the loader and the reader script.
        if (!c.encrypt.empty()) {
            source = folder + "/" + c.name + "-source.pdf";
            password = "user";
            std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", "user",
                                             "owner"};
            args.insert(args.end(), c.encrypt.begin(), c.encrypt.end());
            args.push_back(plain);
            args.push_back(source);
            const testing::TRun made = testing::Run(args);
            // qpdf exits 3 when it finishes with warnings, so that status counts as a made file
            // too.
            ASSERT_TRUE(made.status == 0 || made.status == 3) << c.name << made.output;
        }
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(testing::ReadFileBytes(source), PathFromUtf8(password)),
                  kLoadOk)
            << c.name;
        // The title includes characters outside ASCII and Latin-1 to check that the Info string
        // and the packet carry the same text. Its UTF-8 bytes are what the expected output spells
        // out.
        document.SetInfoText("Title", u"Fresh \u00C9t\u00E9 \u0416");
        document.SetInfoText("Author", u"Ann");
        // Given in PDF date form; the packet must hold it as 2024-01-02T03:04:05+01:00, the
        // conversion covered by XmpDate's tests.
        document.SetInfoText("ModDate", u"D:20240102030405+01'00'");
        const std::string saved = folder + "/" + c.name + "-saved.pdf";
        ASSERT_TRUE(SaveDocumentToFile(document, PathFromUtf8(saved))) << c.name;

        const testing::TRun read = testing::Run({python, "-c", kReadBack, saved, password});
        EXPECT_EQ(read.status, 0) << c.name << read.output;
        // pikepdf returns dc:creator as a list, hence ['Ann'] where Info has plain Ann.
        EXPECT_EQ(read.output,
                  "info Fresh \xC3\x89t\xC3\xA9 \xD0\x96 Ann\n"
                  "xmp Fresh \xC3\x89t\xC3\xA9 \xD0\x96 ['Ann'] 2024-01-02T03:04:05+01:00\n")
            << c.name;
        // The begin instruction is searched for in the raw file bytes, so it is found only when
        // the packet stream is stored readable as is. That means the plain files and the
        // --cleartext-metadata case, not the RC4 and AES-256 cases.
        const bool clear =
            testing::ReadFileBytes(saved).find("<?xpacket begin=") != std::string::npos;
        EXPECT_EQ(clear, c.packetInClear) << c.name;
    }
}

// Compares a source file with a saved file. It prints the saved Info Title, whether the raw
// metadata stream bytes are identical, and every metadata key whose string value differs, shown as
// old and new repr. A packet pikepdf cannot read becomes the single key 'unreadable' with the
// error's type name.
constexpr const char* kCompare = R"PY(
import sys, pikepdf
def read(path):
    pdf = pikepdf.open(path)
    try:
        meta = dict(pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False))
    except Exception as error:
        meta = {'unreadable': type(error).__name__}
    return pdf, {k: str(v) for k, v in meta.items()}
a, ma = read(sys.argv[1])
b, mb = read(sys.argv[2])
print('title', str(b.docinfo.get('/Title', '')))
print('stream', 'same' if a.Root.Metadata.read_raw_bytes() == b.Root.Metadata.read_raw_bytes() else 'changed')
for k in sorted(set(ma) | set(mb)):
    if ma.get(k) != mb.get(k):
        print(k, repr(ma.get(k)), '->', repr(mb.get(k)))
)PY";

// What a save keeps of a packet: every property but the one set when the packet can be
// edited (also when its stream does not say /Type /Metadata), every byte when it cannot.
TEST(SavedFile, PacketIsEditedNotReplaced) {
    const std::string python = testing::PikepdfPython();
    if (python.empty()) GTEST_SKIP() << "pikepdf missing: saved metadata NOT checked";
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    // Besides dc:title, the packet holds an XML comment, a PDF/A identification, rights, and a
    // property in a namespace of its own, all of which an edit must keep.
    const std::string rich =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<!-- kept -->\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
        " <pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>\n"
        "</rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" xmlns:my=\"urn:example:my#\">\n"
        " <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>\n"
        " <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">All mine</rdf:li></rdf:Alt>"
        "</dc:rights>\n <xmpRights:Marked>True</xmpRights:Marked>\n"
        " <my:Invoice>INV-7</my:Invoice>\n"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    // Replacing the 8 characters of 'All mine' with a bare ampersand makes the packet fail to
    // parse as XML.
    std::string broken = rich;
    broken.replace(broken.find("All mine"), 8, "AT&T");
    const struct {
        const char* name;
        std::string dictionary;
        std::string packet;
        std::string report;
    } cases[] = {
        {"typed", "/Type /Metadata /Subtype /XML", rich,
         "title New\nstream changed\n{http://purl.org/dc/elements/1.1/}title 'Old' -> 'New'\n"},
        {"untyped", "", rich,
         "title New\nstream changed\n{http://purl.org/dc/elements/1.1/}title 'Old' -> 'New'\n"},
        {"unparseable", "/Type /Metadata /Subtype /XML", broken, "title New\nstream same\n"},
    };
    for (const auto& c : cases) {
        testing::PdfBuilder pdf("%PDF-1.6\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
        pdf.AddObject(4, "<< /Title (Old) >>");
        pdf.AddStream(5, c.dictionary, c.packet);
        testing::PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R /Info 4 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(options));
        const std::string source = folder + "/" + c.name + ".pdf";
        testing::WriteFileBytes(source, pdf.Bytes());

        TPDFDocument document;
        // The document loads from the built bytes; the file written above serves only as the left
        // side of the comparison.
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.name;
        document.SetInfoText("Title", u"New");
        const std::string saved = folder + "/" + c.name + "-saved.pdf";
        ASSERT_TRUE(SaveDocumentToFile(document, PathFromUtf8(saved))) << c.name;
        // Any other changed key would add a line to the report and fail the match.
        const testing::TRun compared = testing::Run({python, "-c", kCompare, source, saved});
        EXPECT_EQ(compared.output, c.report) << c.name;
    }
}

}  // namespace
}  // namespace tallowin
