// A save writes what it did not change as the source wrote it, reads the source only where it
// must, and refuses to copy from a source that changed since it was loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "engine/api/pdf_library.h"
#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

std::string Save(TPDFDocument& document) {
    TPDFMemoryStream out;
    EXPECT_TRUE(WriteDocument(document, out));
    return out.TakeBytes();
}

// Odd but valid spellings a serialiser would write differently: numbers with trailing zeros
// and signs, names with escapes, literal strings with escapes, a signature-like hex string,
// and a stream whose /Length is another object.
const char* const kVerbatim[] = {
    "<</Type/Annot/Rect[+0 -.5 612.000 792.]/Border[0 0 0.00048828125]>>",
    "<< /Name /A#20B /S (a\\)b\\\\c\\101) /Contents <0A0b 0c> >>",
    "[1 2.50 +3 (\\r\\n) <>]",
};

std::string VerbatimFixture() {
    PdfBuilder pdf("%PDF-1.6\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    for (int i = 0; i < 3; ++i) pdf.AddObject(4 + i, kVerbatim[i]);
    pdf.AddObject(7, "<</Length 8 0 R/Filter/ASCIIHexDecode>>\nstream\r\n414243>\nendstream");
    pdf.AddObject(8, "7");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

TEST(FaithfulSave, UnchangedObjectsAreCopiedAsWritten) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(VerbatimFixture(), u""), kLoadOk);
    document.SetInfoText("Title", u"New");
    const std::string saved = Save(document);
    for (int i = 0; i < 3; ++i) {
        const std::string object = std::to_string(4 + i) + " 0 obj\n" + kVerbatim[i] + "\n";
        EXPECT_NE(saved.find(object), std::string::npos) << object;
    }
    EXPECT_NE(saved.find("7 0 obj\n<</Length 8 0 R/Filter/ASCIIHexDecode>>\nstream\r\n414243>\n"
                         "endstream\n"),
              std::string::npos);
    // Copying reads no stream data into the document.
    auto* stream = PDFCast<TPDFStream>(document.FindObject(7)->FetchValue());
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->DataPending());
}

TEST(FaithfulSave, AHeaderWithAnotherGenerationStillGivesItsObject) {
    // The table says 4 0, the header says 4 1: the object is read and kept, not lost.
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    const int64_t at = pdf.AddObject(4, "(kept)", 1);
    pdf.AddEntry(4, at, 0);
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    auto* kept = PDFCast<TPDFString>(document.FindObject(4)->FetchValue());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Value(), "kept");
    EXPECT_NE(Save(document).find("4 0 obj\n(kept)\n"), std::string::npos);
}

TEST(FaithfulSave, AValueTheEndOfTheFileCutReadsTheSameWhenSaved) {
    // The last object lacks its ">>": copied as it stands and followed by "endobj", it would
    // no longer read as a dictionary.
    const std::string cut =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Annots [4 0 R] >> endobj\n"
        "4 0 obj << /T (cut) /Type /Annot";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(cut, u""), kLoadOk);
    TPDFObject* before = document.FindObject(4)->FetchValue();
    ASSERT_NE(PDFCast<TPDFDictionary>(before), nullptr);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(Save(document), u""), kLoadOk);
    TPDFObject* after = again.FindObject(4)->FetchValue();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->ToText(), before->ToText());
}

TEST(FaithfulSave, ADamagedValueHoldingEndobjIsKeptWhole) {
    // Object 3 does not parse (a broken hex string), and "endobj" stands inside it: every
    // byte up to its own "endobj" is kept, and it reads as it read before, as null.
    const std::string body =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 8<?x a=\"b\" endobj <y> >> tail";
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, body);
    pdf.AddObject(4, "(four)");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_EQ(document.FindObject(3)->FetchValue()->ToText(), "null");
    const std::string saved = Save(document);
    EXPECT_NE(saved.find("3 0 obj\n" + body + "\nendobj\n"), std::string::npos);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    EXPECT_EQ(again.FindObject(3)->FetchValue()->ToText(), "null");
    EXPECT_EQ(again.FindObject(4)->FetchValue()->ToText(), "(four)");
}

TEST(FaithfulSave, ADamagedValueKeepsToItsOwnBytes) {
    // Object 3 does not parse; mostly it lacks "endobj", so what follows it is object 4 with
    // its header. Its value must not take in object 4 (which is written on its own): it keeps
    // its own bytes, and reads the same once saved, where "endobj" and other objects follow.
    struct Case {
        const char* name;
        std::string body;
        std::string four;
    } cases[] = {
        {"a hex string that reads on through object 4", "<< /A <41\n", "3"},
        {"a hex string closed by object 4", "<< /A <41\n", "<< /B 1 >>"},
        {"a literal string closed in object 4", "[1 (a\n", "(b)) 5"},
        {"an array closed in object 4", "[1 2\n", "[3]"},
        // Not a number, and still none when saved.
        {"a value glued to its endobj", "7endobj\n", "(four)"},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf("%PDF-1.4\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /X [3 0 R 4 0 R] >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        pdf.AddEntry(3, pdf.Size());
        pdf.AddRaw("3 0 obj " + c.body);
        pdf.AddObject(4, c.four);
        PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(options));
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.name;
        const std::string three = document.FindObject(3)->FetchValue()->ToText();
        const std::string saved = Save(document);
        // Object 4's header is written once, by object 4.
        EXPECT_EQ(saved.find("4 0 obj"), saved.rfind("4 0 obj")) << c.name;
        TPDFDocument again;
        ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk) << c.name;
        EXPECT_EQ(again.FindObject(3)->FetchValue()->ToText(), three) << c.name;
        EXPECT_EQ(again.FindObject(4)->FetchValue()->ToText(),
                  document.FindObject(4)->FetchValue()->ToText())
            << c.name;
    }
}

TEST(FaithfulSave, ObjectsOfObjectStreamsReadTheSameWhenSaved) {
    // The objects are written with the bytes their object stream holds; the last one lacks
    // its ">>" (the end of its bytes closes it), so it must be written from its parsed form.
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.AddObjectStream(5, {{3, "[1 2.50 +3 (\\101) /A#20B]"}, {4, "<< /T (cut) /Type /Annot"}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefStream(6, options));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    const std::string saved = Save(document);
    EXPECT_NE(saved.find("3 0 obj\n[1 2.50 +3 (\\101) /A#20B]\n"), std::string::npos);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    for (const int32_t number : {3, 4}) {
        TPDFObject* before = document.FindObject(number)->FetchValue();
        TPDFObject* after = again.FindObject(number)->FetchValue();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->ToText(), before->ToText()) << number;
    }
    EXPECT_NE(PDFCast<TPDFDictionary>(again.FindObject(4)->FetchValue()), nullptr);
}

TEST(FaithfulSave, AnEntryLeadingToAnotherObjectGivesTheObjectItsNumberNames) {
    // Some tables give several entries the offset of one object, or offsets that lead to no
    // header at all. An object is the one whose header names its number: read where a scan
    // finds that header (and named as a repair), never the object that stands at the offset.
    const std::map<int32_t, std::string> bodies = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] "
            "/Contents 4 0 R >>"},
        {4, "<< /Length 11 >>\nstream\n0 0 m 1 1 l\nendstream"},
        {5, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"},
        {15, "<< /Type /Annot /Subtype /Link /Rect [1 1 2 2] >>"},
    };
    struct Case {
        const char* name;
        std::function<int64_t(int32_t, const PdfBuilder&)> offset;
    } cases[] = {
        {"entries 3 to 5 at object 15's offset",
         [](int32_t n, const PdfBuilder& pdf) { return pdf.Offset(n >= 3 && n <= 5 ? 15 : n); }},
        {"every offset wrong: 1, 2, 3 ...", [](int32_t n, const PdfBuilder&) { return n; }},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf("%PDF-1.4\n");
        for (const auto& [number, body] : bodies) pdf.AddObject(number, body);
        for (const auto& [number, body] : bodies) pdf.AddEntry(number, c.offset(number, pdf));
        PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(options));
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.name;
        EXPECT_EQ(document.PageCount(), 1) << c.name;
        const std::string saved = Save(document);
        const std::vector<std::string> repairs = document.Repairs.Sentences();
        EXPECT_NE(std::find_if(repairs.begin(), repairs.end(),
                               [](const std::string& r) {
                                   return r.rfind("object 5 0: found at", 0) == 0;
                               }),
                  repairs.end())
            << c.name;
        TPDFDocument again;
        ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk) << c.name;
        EXPECT_EQ(again.PageCount(), 1) << c.name;
        EXPECT_NE(PDFCast<TPDFStream>(again.FindObject(4)->FetchValue()), nullptr) << c.name;
        // Page 3 gains the marker stream every load gives page 1.
        for (const int32_t number : {2, 5, 15}) {
            TPDFStructure pool;
            EXPECT_EQ(again.FindObject(number)->FetchValue()->ToText(),
                      pool.ParseText(bodies.at(number))->ToText())
                << c.name << ": object " << number;
        }
    }
}

TEST(FaithfulSave, ADamagedObjectOfAnObjectStreamKeepsWhatParses) {
    // Object 3 holds a token that is no value ("0R"), object 4 a number that is none; they
    // still read as the dictionaries they are, the catalog's key that refers to object 3
    // stays, the repair is named, and the saved file holds what was read. The peer reads the
    // saved widths as it reads the source's, and finds the structure tree root there.
    const std::string three = "<< /Type /StructTreeRoot /IDTree 123 0R /K [] >>";
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 3 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.AddObjectStream(5, {{3, three}, {4, "<< /Widths [500 1.2.3 600] /Type /Font >>"}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefStream(6, options));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    auto* root = PDFCast<TPDFDictionary>(
        document.Resolve(document.GetCatalog()->GetValue("StructTreeRoot", false)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->TypeName(), "StructTreeRoot");
    auto* font = PDFCast<TPDFDictionary>(document.FindObject(4)->FetchValue());
    ASSERT_NE(font, nullptr);
    EXPECT_NE(PDFCast<TPDFArray>(font->GetValue("Widths", false)), nullptr);
    const std::vector<std::string> repairs = document.Repairs.Sentences();
    EXPECT_NE(std::find(repairs.begin(), repairs.end(),
                        "object 3 0: damaged in its object stream, read as far as it parses"),
              repairs.end());
    const std::string saved = Save(document);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    for (const int32_t number : {3, 4}) {
        EXPECT_EQ(again.FindObject(number)->FetchValue()->ToText(),
                  document.FindObject(number)->FetchValue()->ToText())
            << number;
    }

    const std::string python = testing::PikepdfPython();
    if (python.empty()) GTEST_SKIP() << "pikepdf missing: the peer's reading NOT compared";
    const testing::ScratchFolder scratch;
    const std::filesystem::path source = scratch.Path() / "source.pdf";
    const std::filesystem::path target = scratch.Path() / "saved.pdf";
    testing::WriteFileBytes(source, pdf.Bytes());
    testing::WriteFileBytes(target, saved);
    const std::string script =
        "import pikepdf, sys\n"
        "for path in sys.argv[1:]:\n"
        "    with pikepdf.open(path) as pdf:\n"
        "        root = pdf.Root.get('/StructTreeRoot')\n"
        "        print(root.get('/Type'), repr(pdf.get_object(4, 0).Widths).replace('\\n', ' '))\n";
    const testing::RunResult peer =
        testing::Run({python, "-c", script, source.string(), target.string()});
    ASSERT_EQ(peer.status, 0) << peer.output;
    const size_t half = peer.output.find("\n") + 1;
    EXPECT_EQ(peer.output.substr(half), peer.output.substr(0, half));
    EXPECT_EQ(peer.output.rfind("/StructTreeRoot ", 0), 0u) << peer.output;
}

TEST(FaithfulSave, AnEditChangesNoObjectSomethingElseRefersTo) {
    // Information entries whose values are objects of their own, shared or not, and an /Info
    // that is also the page tree root. After setting Title and ModDate, the peer must read
    // the new entries, every other reader of a shared object its old value, and the old
    // values nothing else refers to must be gone from the file.
    struct Case {
        const char* name;
        std::string info;  // object 6, /Info
        std::string pages;  // object 2
        std::string expected;  // what the peer prints
        std::vector<std::string> gone;
    } cases[] = {
        {"one date string for both dates",
         "<< /CreationDate 18 0 R /ModDate 18 0 R /Title 19 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "T|D:20240101000000Z|D:20200101000000Z|Outline|None", {"(Private)"}},
        {"a title shared with an outline and the author",
         "<< /Title 21 0 R /Author 21 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "T|D:20240101000000Z|None|Outline|None", {}},
        {"an information dictionary that is the page tree root", "",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Title (Old) >>",
         "T|D:20240101000000Z|None|Outline|Old", {}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf("%PDF-1.4\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R >>");
        pdf.AddObject(2, c.pages);
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        if (!c.info.empty()) pdf.AddObject(6, c.info);
        pdf.AddObject(7, "<< /Type /Outlines /First 8 0 R /Last 8 0 R /Count 1 >>");
        pdf.AddObject(8, "<< /Title 21 0 R /Parent 7 0 R /Dest [3 0 R /Fit] >>");
        pdf.AddObject(18, "(D:20200101000000Z)");
        pdf.AddObject(19, "(Private)");
        pdf.AddObject(21, "(Outline)");
        PdfBuilder::TableOptions options;
        options.trailerEntries = c.info.empty() ? "/Root 1 0 R /Info 2 0 R" : "/Root 1 0 R /Info 6 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(options));
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.name;
        document.SetInfoText("Title", u"T");
        document.SetInfoText("ModDate", u"D:20240101000000Z");
        const std::string saved = Save(document);
        for (const std::string& text : c.gone) {
            EXPECT_EQ(saved.find(text), std::string::npos) << c.name << ": " << text;
        }
        const std::string python = testing::PikepdfPython();
        if (python.empty()) GTEST_SKIP() << "pikepdf missing: saved values NOT read";
        const testing::ScratchFolder scratch;
        const std::filesystem::path target = scratch.Path() / "saved.pdf";
        testing::WriteFileBytes(target, saved);
        const std::string script =
            "import pikepdf, sys\n"
            "with pikepdf.open(sys.argv[1]) as pdf:\n"
            "    info = pdf.trailer.Info\n"
            "    get = lambda d, k: str(d[k]) if k in d else 'None'\n"
            "    print('|'.join([get(info, '/Title'), get(info, '/ModDate'),\n"
            "        get(info, '/CreationDate'), get(pdf.Root.Outlines.First, '/Title'),\n"
            "        get(pdf.Root.Pages, '/Title')]))\n";
        const testing::RunResult peer = testing::Run({python, "-c", script, target.string()});
        EXPECT_EQ(peer.output, c.expected + "\n") << c.name;
    }
}

TEST(FaithfulSave, ACatalogThatIsAlsoAPageTreeNodeGainsNoKey) {
    // The catalog is the page tree root: a set writes no /Metadata into it, which the page
    // tree would carry too; the edit goes to /Info alone.
    const std::string catalog = "<< /Type /Catalog /Pages 1 0 R /Kids [2 0 R] /Count 1 >>";
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, catalog);
    pdf.AddObject(2, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    pdf.AddObject(3, "<< /Length 0 >>\nstream\n\nendstream");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    document.SetInfoText("Title", u"T");
    const std::string saved = Save(document);
    EXPECT_NE(saved.find("1 0 obj\n" + catalog + "\n"), std::string::npos);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    EXPECT_EQ(again.GetInfoText("Title"), u"T");
}

TEST(FaithfulSave, ASourceChangedSinceLoadingIsNotCopied) {
    const testing::ScratchFolder scratch;
    const std::filesystem::path folder = scratch.Path();
    const std::filesystem::path source = folder / "source.pdf";
    const std::filesystem::path target = folder / "target.pdf";
    const std::string bytes = VerbatimFixture();
    std::ofstream(source, std::ios::binary) << bytes;
    std::ofstream(target, std::ios::binary) << "old target";

    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(PathFromUtf8(source.string()), u""), 1);
    library.SetInformation(2, u"New");
    // Another program rewrites the file: same length, other bytes.
    std::string other = bytes;
    other[other.find("(a\\)")] = '[';
    std::ofstream(source, std::ios::binary | std::ios::trunc) << other;
    std::filesystem::last_write_time(
        source, std::filesystem::last_write_time(source) + std::chrono::seconds(2));

    EXPECT_EQ(library.SaveToFile(PathFromUtf8(target.string())), 0);
    EXPECT_EQ(testing::ReadFileBytes(target), "old target");
}

}  // namespace
}  // namespace tallowin
