// Damaged files whose object table is rebuilt by scanning: objects inside object streams,
// the keys of the rebuilt trailer, and files without a header or without pages.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/document/page_tree.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 40] >>";

std::string Catalog(const std::string& which) {
    return "<< /Type /Catalog /Pages 2 0 R /Which /" + which + " >>";
}

// Ends a file with a trailer naming the catalog and a start offset into nowhere, so that the
// table must be rebuilt.
std::string Broken(PdfBuilder& pdf, const std::string& trailer = "<< /Root 1 0 R >>") {
    pdf.AddRaw("trailer\n" + trailer + "\n");
    pdf.WriteStartXRef(999999);
    return pdf.Bytes();
}

std::string Which(TPDFDocument& document, int32_t number) {
    TPDFIndObj* slot = document.FindObject(number);
    auto* dictionary = slot == nullptr ? nullptr : PDFCast<TPDFDictionary>(slot->FetchValue());
    auto* name =
        dictionary == nullptr ? nullptr : PDFCast<TPDFName>(dictionary->GetValue("Which", false));
    return name == nullptr ? "" : name->Value();
}

std::string Saved(TPDFDocument& document) {
    TPDFMemoryStream output;
    EXPECT_TRUE(WriteDocument(document, output));
    return output.TakeBytes();
}

TEST(RebuiltTable, ObjectsInsideObjectStreamsAreFoundAndSaved) {
    // Only an object stream and a cross-reference stream; the start offset points nowhere.
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10, {{1, Catalog("Member")}, {2, kPages}, {3, kPage}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    pdf.WriteXRefStream(11, options);
    pdf.WriteStartXRef(5);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 40);
    ASSERT_NE(document.FindObject(3), nullptr);
    EXPECT_TRUE(document.FindObject(3)->Compressed);
    EXPECT_EQ(document.FindObject(3)->ObjectStream, 10);

    // The save holds the page tree it points to.
    const std::string saved = Saved(document);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    EXPECT_EQ(again.PageCount(), 1);
    EXPECT_DOUBLE_EQ(again.PageTree()->MediaHeight(), 40);
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    const testing::ScratchFolder scratch;
    const std::string path = (scratch.Path() / "members.pdf").string();
    std::ofstream(path, std::ios::binary) << saved;
    const testing::RunResult pages = testing::Run({"qpdf", "--show-npages", path});
    EXPECT_EQ(pages.output, "1\n");
    EXPECT_TRUE(testing::QpdfCheckClean(path, "", nullptr));
}

TEST(RebuiltTable, EncryptedObjectStreamsAreReadOnceThePasswordIsKnown) {
    // Encrypted by an independent tool, with the pages and information inside object
    // streams; then the start offset is broken.
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, Catalog("Plain"));
    pdf.AddObject(2, kPages);
    pdf.AddObject(3, kPage);
    pdf.AddObject(4, "<< /Title (Sealed) >>");
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R /Info 4 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    std::ofstream(folder + "/plain.pdf", std::ios::binary) << pdf.Bytes();
    const std::vector<std::vector<std::string>> methods = {{"128", "--use-aes=y"}, {"256"}};
    for (const std::vector<std::string>& method : methods) {
        const std::string path = folder + "/sealed" + method[0] + ".pdf";
        std::vector<std::string> args = {"qpdf", "--object-streams=generate", "--encrypt", "user",
                                         "owner"};
        args.insert(args.end(), method.begin(), method.end());
        args.insert(args.end(), {"--", folder + "/plain.pdf", path});
        const testing::RunResult made = testing::Run(args);
        ASSERT_EQ(made.status, 0) << made.output;
        std::string bytes = testing::ReadFileBytes(path);
        const size_t at = bytes.rfind("startxref");
        ASSERT_NE(at, std::string::npos);
        bytes = bytes.substr(0, at) + "startxref\n7\n%%EOF\n";
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(bytes, u"user"), kLoadOk) << method[0];
        // The tool numbers the objects its own way and keeps the catalog outside the object
        // streams: the information dictionary is what the trailer names.
        const auto* root = PDFCast<TPDFIndRef>(document.Trailer->GetValue("Root", false));
        const auto* info = PDFCast<TPDFIndRef>(document.Trailer->GetValue("Info", false));
        ASSERT_TRUE(root != nullptr && info != nullptr) << method[0];
        EXPECT_TRUE(document.FindObject(info->RefObjectNumber)->Compressed) << method[0];
        EXPECT_EQ(Which(document, root->RefObjectNumber), "Plain") << method[0];
        EXPECT_EQ(document.PageCount(), 1) << method[0];
        EXPECT_EQ(document.GetInfoText("Title"), u"Sealed") << method[0];
    }
}

struct PrecedenceCase {
    const char* name;
    std::string bytes;
    std::string winner;  // /Which of object 1
};

void PrintTo(const PrecedenceCase& c, std::ostream* os) {
    *os << c.name;
}

class RebuiltPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(RebuiltPrecedence, LaterInTheFileWins) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(GetParam().bytes, u""), kLoadOk);
    EXPECT_EQ(Which(document, 1), GetParam().winner);
    EXPECT_EQ(document.PageCount(), 1);
}

std::string PlainThenMember() {
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, Catalog("Plain"));
    pdf.AddObject(2, kPages);
    pdf.AddObject(3, kPage);
    pdf.AddObjectStream(10, {{1, Catalog("Member")}});
    return Broken(pdf);
}

std::string MemberThenPlain() {
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10, {{1, Catalog("Member")}, {2, kPages}, {3, kPage}});
    pdf.AddObject(1, Catalog("Plain"));
    return Broken(pdf);
}

std::string TwoStreams() {
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10, {{1, Catalog("Older")}, {2, kPages}, {3, kPage}}, false);
    pdf.AddObjectStream(11, {{1, Catalog("Newer")}});
    return Broken(pdf);
}

std::string StreamListsItself() {
    // The stream names its own number first: it stays the stream, its other objects count.
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10,
                        {{10, "<< /Not /Me >>"}, {1, Catalog("Member")}, {2, kPages}, {3, kPage}});
    return Broken(pdf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuiltPrecedence,
    ::testing::Values(PrecedenceCase{"plainThenMember", PlainThenMember(), "Member"},
                      PrecedenceCase{"memberThenPlain", MemberThenPlain(), "Plain"},
                      PrecedenceCase{"twoStreams", TwoStreams(), "Newer"},
                      PrecedenceCase{"streamListsItself", StreamListsItself(), "Member"}),
    [](const auto& info) { return std::string(info.param.name); });

// Objects of a linearized-like file: catalog 1, pages 2, page 3, information 4 and 5.
void AddDocument(PdfBuilder& pdf) {
    pdf.AddObject(1, Catalog("Plain"));
    pdf.AddObject(2, kPages);
    pdf.AddObject(3, kPage);
    pdf.AddObject(4, "<< /Title (Four) /Keywords (k4) >>");
    pdf.AddObject(5, "<< /Title (Five) >>");
}

struct TrailerCase {
    const char* name;
    std::string bytes;
    std::string title;  // of the information dictionary the rebuilt trailer names
    bool hasID;
};

void PrintTo(const TrailerCase& c, std::ostream* os) {
    *os << c.name;
}

class RebuiltTrailer : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(RebuiltTrailer, TakesEachKeyFromTheNewestTrailerThatHasIt) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(GetParam().bytes, u""), kLoadOk);
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_EQ(document.GetInfoText("Title"),
              std::u16string(GetParam().title.begin(), GetParam().title.end()));
    EXPECT_EQ(PDFCast<TPDFArray>(document.Trailer->GetValue("ID", false)) != nullptr,
              GetParam().hasID);
    for (const char* key : {"Prev", "XRefStm", "W", "Index", "Type"}) {
        EXPECT_EQ(document.Trailer->GetValue(key, false), nullptr) << key;
    }
}

std::string LinearizedWithWrongStart() {
    // The first-page trailer comes first and names everything; the last one only /Size.
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddRaw("trailer\n<< /Size 6 /Root 1 0 R /Info 4 0 R /ID [<01><01>] /Prev 9999 >>\n");
    AddDocument(pdf);
    return Broken(pdf, "<< /Size 6 >>");
}

std::string NewerTrailerChangesInfo() {
    PdfBuilder pdf("%PDF-1.4\n");
    AddDocument(pdf);
    pdf.AddRaw("trailer\n<< /Root 1 0 R /Info 4 0 R >>\n");
    return Broken(pdf, "<< /Root 1 0 R /Info 5 0 R /ID [<02><02>] >>");
}

std::string NewestNamesAMissingObject() {
    PdfBuilder pdf("%PDF-1.4\n");
    AddDocument(pdf);
    pdf.AddRaw("trailer\n<< /Root 1 0 R /Info 5 0 R >>\n");
    return Broken(pdf, "<< /Root 1 0 R /Info 77 0 R >>");
}

std::string StreamDictionaryIsNewest() {
    PdfBuilder pdf("%PDF-1.5\n");
    AddDocument(pdf);
    pdf.AddRaw("trailer\n<< /Root 1 0 R /Info 4 0 R >>\n");
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R /Info 5 0 R /ID [<03><03>]";
    pdf.WriteXRefStream(6, options);
    pdf.WriteStartXRef(999999);
    return pdf.Bytes();
}

std::string DamagedTrailerDictionary() {
    // Tokens no dictionary holds between the keys: each key is still read on its own.
    PdfBuilder pdf("%PDF-1.4\n");
    AddDocument(pdf);
    return Broken(pdf, "<< /Root 1 0 R startx ) ref /Info 5 0 R /ID [<04><04>] >>");
}

std::string ChainTrailerBeforeItFailed() {
    // The chain reads the newest section (its /Info) before its /Prev fails; the scan cannot
    // see that section's header (no white space before it), so only the chain knows /Info.
    PdfBuilder pdf("%PDF-1.5\n");
    AddDocument(pdf);
    pdf.AddRaw("trailer\n<< /Root 1 0 R >>\n]");
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R /Info 5 0 R";
    options.prev = 999999;
    const int64_t xref = pdf.WriteXRefStream(6, options);
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuiltTrailer,
    ::testing::Values(
        TrailerCase{"linearizedWithWrongStart", LinearizedWithWrongStart(), "Four", true},
        TrailerCase{"newerTrailerChangesInfo", NewerTrailerChangesInfo(), "Five", true},
        TrailerCase{"newestNamesAMissingObject", NewestNamesAMissingObject(), "Five", false},
        TrailerCase{"streamDictionaryIsNewest", StreamDictionaryIsNewest(), "Five", true},
        TrailerCase{"damagedTrailerDictionary", DamagedTrailerDictionary(), "Five", true},
        TrailerCase{"chainTrailerBeforeItFailed", ChainTrailerBeforeItFailed(), "Five", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RebuiltTrailer, InformationSurvivesTheSave) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(LinearizedWithWrongStart(), u""), kLoadOk);
    document.SetInfoText("Title", u"New");
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(Saved(document), u""), kLoadOk);
    EXPECT_EQ(again.GetInfoText("Title"), u"New");
    EXPECT_EQ(again.GetInfoText("Keywords"), u"k4");
}

// A trailer that names no catalog (a file's text quoted in a stream after the last section)
// names an encryption dictionary of the file: the catalog's trailer does not, so the file is
// not encrypted, as qpdf and pdfinfo read it, and the repair says so.
TEST(RebuiltTrailer, EncryptionOfATrailerWithoutTheCatalogIsNotTaken) {
    PdfBuilder pdf("%PDF-1.4\n");
    AddDocument(pdf);
    pdf.AddObject(9, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" +
                         std::string(64, '1') + "> /U <" + std::string(64, '2') + "> >>");
    pdf.AddRaw("trailer\n<< /Root 1 0 R /Info 4 0 R >>\nstartxref\n999999\n%%EOF\n");
    const std::string quoted = "trailer\n<< /Size 10 /Encrypt 9 0 R /ID [<01><01>] >>\n";
    pdf.AddStream(7, "", quoted);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_EQ(document.EncryptionState(), 0);
    EXPECT_EQ(document.Trailer->GetValue("Encrypt", false), nullptr);
    EXPECT_EQ(document.GetInfoText("Title"), u"Four");
    bool named = false;
    for (const std::string& repair : document.Repairs.Sentences())
        named = named || repair.find("/Encrypt") != std::string::npos;
    EXPECT_TRUE(named);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(Saved(document), u""), kLoadOk);
    EXPECT_EQ(again.EncryptionState(), 0);
    EXPECT_EQ(again.GetInfoText("Title"), u"Four");
}

TEST(DamagedFile, ObjectStreamWithDamagedTypeIsRead) {
    // The cross-reference stream names the objects inside; only the stream's /Type is wrong.
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10, {{1, Catalog("Member")}, {2, kPages}, {3, kPage}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefStream(11, options));
    std::string bytes = pdf.Bytes();
    bytes.replace(bytes.find("/ObjStm"), 7, "/Potato");
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    EXPECT_EQ(Which(document, 1), "Member");
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 40);
}

TEST(DamagedFile, OpensWithoutHeaderOrPages) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t pages;
        std::string version;
        // Object 2 is the stream the table names (as qpdf and pdfinfo read it).
        bool treeIsStream = false;
    };
    PdfBuilder headerless("%damaged\n");
    AddDocument(headerless);
    PdfBuilder noPages("%PDF-1.6\n");
    noPages.AddObject(1, "<< /Type /Catalog /Which /NoPages >>");
    PdfBuilder late("%PDF-1.6\n");
    AddDocument(late);
    const std::string lateBytes = Broken(late);
    // A sound table whose page tree is a stream, whose data holds "1 0 obj" with no
    // dictionary after it: the rebuild this asks for finds no catalog, and the table's reading
    // (a document without usable pages) stands.
    PdfBuilder streamTree("%PDF-1.7\n");
    streamTree.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Which /StreamTree >>");
    streamTree.AddObject(2,
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Length 18 >>\nstream\n"
                         "1 0 obj\n< /Which\nendstream");
    PdfBuilder::TableOptions rooted;
    rooted.trailerEntries = "/Root 1 0 R";
    streamTree.WriteStartXRef(streamTree.WriteXRefTable(rooted));
    // The same, the data quoting the page tree's own header: the rebuild would take the quote
    // for object 2 and still find no page tree.
    PdfBuilder quotingTree("%PDF-1.7\n");
    quotingTree.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Which /QuotingTree >>");
    quotingTree.AddObject(2,
                          "<< /Type /Pages /Kids [3 0 R] /Count 1 /Length 12 >>\nstream\n"
                          "2 0 obj\n<AB>\nendstream");
    quotingTree.WriteStartXRef(quotingTree.WriteXRefTable(rooted));
    const Case cases[] = {
        {"headerless", Broken(headerless), 1, "1.4"},
        {"catalogWithoutPages", Broken(noPages), 0, "1.6"},
        // A header after the first 1024 bytes: read from there, with its version.
        {"headerAfterJunk", std::string(3000, 'x') + lateBytes, 1, "1.6"},
        {"pageTreeStreamAndHeaderInData", streamTree.Bytes(), 0, "1.7", true},
        {"pageTreeStreamQuotingItsHeader", quotingTree.Bytes(), 0, "1.7", true},
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(c.bytes, u""), kLoadOk) << c.name;
        EXPECT_EQ(document.PageCount(), c.pages) << c.name;
        EXPECT_EQ(document.Version, c.version) << c.name;
        EXPECT_FALSE(Which(document, 1).empty()) << c.name;
        TPDFDocument again;
        ASSERT_EQ(again.LoadFromBytes(Saved(document), u""), kLoadOk) << c.name;
        EXPECT_EQ(again.PageCount(), c.pages) << c.name;
        EXPECT_EQ(Which(again, 1), Which(document, 1)) << c.name;
        // The page tree reads back as it was loaded, whatever its type.
        if (document.FindObject(2) == nullptr) continue;
        ASSERT_NE(again.FindObject(2), nullptr) << c.name;
        TPDFObject* tree = document.FindObject(2)->FetchValue();
        TPDFObject* treeAgain = again.FindObject(2)->FetchValue();
        ASSERT_NE(tree, nullptr) << c.name;
        ASSERT_NE(treeAgain, nullptr) << c.name;
        if (c.treeIsStream) {
            EXPECT_NE(PDFCast<TPDFStream>(tree), nullptr) << c.name;
        }
        EXPECT_EQ(treeAgain->ToText(), tree->ToText()) << c.name;
    }
}

}  // namespace
}  // namespace tallowin
