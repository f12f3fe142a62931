// A save writes what it did not change as the source wrote it, reads the source only where it
// must, and refuses to copy from a source that changed since it was loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
