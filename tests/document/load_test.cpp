// Loading documents: header retry, reconstruction, numbering fixes, stream bodies,
// linearization and object lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/document/document.h"
#include "engine/document/page_tree.h"
#include "engine/objects/object.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;
using testing::XRefEntry;

// Catalog 1, pages 2, one page 3 (with the given extra page entries), then objects added by
// the caller, a classic table and the end lines.
std::string SimpleFile(const std::string& pageExtra = "", const std::string& prefix = "") {
    PdfBuilder pdf(prefix + "%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]" + pageExtra + " >>");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

// The loader opens a three-object file, reads the version from "%PDF-1.4", and selects page one.
// The 595 by 842 size comes from object 3's /MediaBox.
TEST(DocumentLoad, LoadsSimpleFileAndSelectsPageOne) {
    TPDFDocument document;
    // The second argument is empty here and in every load below.
    ASSERT_EQ(document.LoadFromBytes(SimpleFile(), u""), kLoadOk);
    EXPECT_EQ(document.Version, "1.4");
    EXPECT_EQ(document.PageCount(), 1);
    ASSERT_NE(document.PageTree(), nullptr);
    EXPECT_EQ(document.PageTree()->SelectedNumber(), 1);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 595);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 842);
}

TEST(DocumentLoad, RejectsWhatIsNoPdf) {
    // There are three ways to fail: no bytes at all, bytes with no header, and a header with
    // neither a table nor any object. Each must give kLoadNotPdf.
    const std::string cases[] = {"", "hello world", "%PDF-1.4\nno table, no objects\n%%EOF\n"};
    for (const std::string& bytes : cases) {
        TPDFDocument document;
        EXPECT_EQ(document.LoadFromBytes(bytes, u""), kLoadNotPdf) << bytes;
        // A rejected load must keep no object slots behind.
        EXPECT_TRUE(document.Slots().empty());
    }
}

TEST(DocumentLoad, BytesBeforeTheHeaderKeepTheFileSize) {
    // Offsets are 700 bytes off: the table is rebuilt or the bytes dropped, either way the
    // document loads and reports the size of what was read.
    const std::string junk(700, 'x');
    // The 700 'x' bytes push every offset in the table 700 bytes past its object. FileSize still
    // counts them, so it equals 700 plus the length of SimpleFile().
    const std::string bytes = junk + SimpleFile();
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    EXPECT_EQ(document.FileSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 595);
}

TEST(DocumentLoad, RetriesWithoutLeadingBytesWhenNothingElseWorks) {
    // Junk before a file whose object headers the scan cannot find (a delimiter, not white
    // space, before each): only the retry from "%PDF-" reads its table right.
    PdfBuilder pdf("%PDF-1.4\n");
    // Each "]" sits directly before the next object's header, so no white space comes before "N 0
    // obj".
    pdf.AddRaw("]");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddRaw("]");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddRaw("]");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 40] >>");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    // The 300 '#' bytes shift every table offset by 300. Only with them dropped do the offsets
    // land on the headers again.
    const std::string bytes = std::string(300, '#') + pdf.Bytes();
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    // FileSize keeps the full count of bytes read, 300 plus the builder's bytes. ReadSource(0, 5)
    // shows that the readable source now starts at "%PDF-".
    EXPECT_EQ(document.FileSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(document.ReadSource(0, 5), "%PDF-");
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 40);
}

TEST(DocumentLoad, PostScriptHeaderGivesTheVersion) {
    std::string bytes = SimpleFile();
    // This replaces the 8 characters "%PDF-1.4" with a 23-character PostScript line and keeps the
    // original line end after it. The version must come from the "PDF-1.3" that follows the
    // PostScript marker, not from the lost 1.4.
    bytes.replace(0, 8, "%!PS-Adobe-3.0 PDF-1.3\n");
    // The offsets now point 15 bytes late, which the table reader tolerates or the scan
    // rebuilds; either way the version is the header's.
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    EXPECT_EQ(document.Version, "1.3");
}

TEST(DocumentLoad, RebuildsTheTableWhenStartxrefPointsNowhere) {
    std::string bytes = SimpleFile();
    // This cuts at the last "startxref" and writes an offset far past the end of the file, so the
    // table can only be found by scanning.
    const size_t at = bytes.rfind("startxref\n");
    bytes = bytes.substr(0, at) + "startxref\n999999\n%%EOF\n";
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    EXPECT_EQ(document.PageCount(), 1);
}

TEST(DocumentLoad, RebuildsAStreamOnlyFileWithoutTrailerFromItsCatalog) {
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    // Nothing records where objects 1 to 3 lie, and there is no /Root. Loading must succeed by
    // finding the object typed /Catalog.
    pdf.WriteStartXRef(123456);  // no table, no trailer
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 300);
}

TEST(DocumentLoad, DamagedFileWithoutCatalogOrTrailerFails) {
    PdfBuilder pdf("%PDF-1.5\n");
    // The only object has no /Type /Catalog, so a scan finds no root. With no trailer either, the
    // load is rejected.
    pdf.AddObject(1, "<< /Foo 1 >>");
    pdf.WriteStartXRef(5);
    TPDFDocument document;
    EXPECT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadNotPdf);
}

TEST(DocumentLoad, TableNumberedOneTooHighIsLowered) {
    // Objects 1..3 listed under numbers 2..4; /Size is the entry count plus one.
    PdfBuilder pdf("%PDF-1.4\n");
    const int64_t o1 = pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const int64_t o2 = pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const int64_t o3 = pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 2] >>");
    const int64_t xref = pdf.Size();
    // The subsection starts at 2, so the offsets of objects 1, 2 and 3 are listed under numbers 2,
    // 3 and 4. Read as written, number 3 would hold the offset of the Pages node.
    std::string table = "xref\n2 3\n";
    for (int64_t o : {o1, o2, o3}) table += XRefEntry(o, 0, 'n');
    pdf.AddRaw(table + "trailer\n<< /Size 4 /Root 1 0 R >>\n");
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    // After lowering, number 3 must resolve to the Page dictionary. Its /MediaBox [0 0 1 2] gives
    // the height of 2 checked below.
    auto* page = PDFCast<TPDFDictionary>(document.FindObject(3)->FetchValue());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TypeName(), "Page");
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 2);
}

// An update that frees object 5 (in use in the original section): the object is gone, and
// a reference to it reads as null, as independent readers see it.
TEST(DocumentLoad, NewerFreeEntryHidesTheOlderObject) {
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Gone 5 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    pdf.AddObject(5, "(freed)");
    PdfBuilder::TableOptions first;
    first.trailerEntries = "/Root 1 0 R /Size 6";
    const int64_t xref1 = pdf.WriteXRefTable(first);
    const int64_t xref2 = pdf.Size();
    // This second section frees object 5 with generation 1, newer than the first section's
    // generation 0. Entry 0 keeps the usual 65535 free head.
    pdf.AddRaw("xref\n0 1\n0000000000 65535 f \n5 1\n0000000000 00001 f \n");
    // /Prev chains back to the first table, so the older section is read as well, and its in-use
    // entry for 5 must lose.
    pdf.AddRaw("trailer\n<< /Size 6 /Root 1 0 R /Prev " + std::to_string(xref1) + " >>\n");
    pdf.WriteStartXRef(xref2);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    // Object 5 must be gone even though the older section lists it in use, while object 3 from
    // that section stays.
    EXPECT_EQ(document.FindObject(5), nullptr);
    EXPECT_NE(document.FindObject(3), nullptr);
    // Resolving /Gone may give either nothing or a null object. Both count as the freed reference
    // reading null.
    TPDFObject* gone = document.Resolve(document.GetCatalog()->GetValue("Gone", false));
    EXPECT_TRUE(gone == nullptr || PDFCast<TPDFNull>(gone) != nullptr);
}

// Incremental updates that free objects or override compressed ones, read as qpdf reads
// them (qpdf --show-xref, --show-object).
TEST(DocumentLoad, UpdatesFreeAndOverrideObjects) {
    // The corpus directory comes from the TALLOWIN_CORPUS_DIR build definition. Without it the
    // test is skipped, not failed.
    const std::filesystem::path corpus = std::filesystem::path(TALLOWIN_CORPUS_DIR) / "qpdf";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "corpus missing: NOT TESTED";
    auto text = [](TPDFDocument& document, int32_t number) -> std::string {
        TPDFIndObj* slot = document.FindObject(number);
        const auto* value = slot != nullptr ? PDFCast<TPDFString>(slot->FetchValue()) : nullptr;
        return value != nullptr ? value->Value() : "<none>";
    };
    TPDFDocument overridden;
    ASSERT_EQ(overridden.LoadFromBytes(
                  testing::ReadFileBytes(corpus / "override-compressed-object.pdf"), u""),
              kLoadOk);
    // 8: its entry gives index 1 in a stream whose table lists it at index 0.
    EXPECT_EQ(text(overridden, 7), "orig-1");
    // Object 8 must be read from index 0, where the stream's own table lists it, not from the
    // entry's index 1.
    EXPECT_EQ(text(overridden, 8), "override-2");
    EXPECT_EQ(text(overridden, 9), "override-3");
    EXPECT_EQ(text(overridden, 10), "orig-4");

    TPDFDocument reused;
    ASSERT_EQ(reused.LoadFromBytes(testing::ReadFileBytes(corpus / "delete-and-reuse.pdf"), u""),
              kLoadOk);
    // Objects 95 to 106 are freed by a later update. Object 107 is reused with generation 1, and
    // 30 pages remain.
    for (int32_t freed = 95; freed <= 106; ++freed) EXPECT_EQ(reused.FindObject(freed), nullptr);
    EXPECT_EQ(reused.FindObject(107)->Generation, 1);
    EXPECT_EQ(reused.PageCount(), 30);
}

// The header lies up to 7 bytes before or 4 after the stated offset, or far off.
TEST(DocumentLoad, FindsHeadersNearOrFarFromTheirOffset) {
    struct Case {
        int64_t shift;
        bool loads;
    } cases[] = {{0, true}, {-5, true}, {3, true}, {-200, true}};
    for (const Case& c : cases) {
        PdfBuilder pdf("%PDF-1.4\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] >>");
        const int64_t o12 = pdf.AddObject(12, "(twelve)");
        const int64_t xref = pdf.Size();
        std::string table = "xref\n0 4\n" + XRefEntry(0, 65535, 'f');
        // Objects 1 to 3 get their real offsets. Object 12 gets its own subsection, "12 1",
        // holding the shifted offset.
        for (int n = 1; n <= 3; ++n) table += XRefEntry(pdf.Offset(n), 0, 'n');
        table += "12 1\n" + XRefEntry(o12 - c.shift, 0, 'n');
        // /Size 13 is one more than the highest number, 12.
        pdf.AddRaw(table + "trailer\n<< /Size 13 /Root 1 0 R >>\n");
        pdf.WriteStartXRef(xref);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.shift;
        auto* text = PDFCast<TPDFString>(document.FindObject(12)->FetchValue());
        ASSERT_EQ(text != nullptr, c.loads) << c.shift;
        if (text != nullptr) {
            EXPECT_EQ(text->Value(), "twelve");
        }
    }
}

struct StreamCase {
    const char* name;
    std::string dictionary;  // entries after "4 0 obj\n<<"
    // This text goes between the "stream" keyword and the data, and is one of "\n", "\r\n", a
    // blank or nothing.
    std::string afterKeyword;
    std::string data;
    std::string expected;  // data read; "<none>": no stream
};

TEST(DocumentLoad, StreamBodiesWithWrongOrMissingLength) {
    // A recovered length runs up to "endstream" with the line end before it, as pikepdf
    // reads these files; data right after the keyword is data (stream-line-enders.pdf).
    const std::string hundredTwenty(120, 'a');
    // Worked cases. "too short" states 100 bytes but has 120, so recovery reads to "endstream" and
    // gets 120 'a' plus the "\n" written before it, 121 bytes. "reference" points at object 5,
    // whose value 8 matches the 8 data bytes. "reference to nothing" has no object 99, so recovery
    // gives "xyz\n". "blank, no line end" skips the single blank after the keyword.
    const StreamCase cases[] = {
        {"exact", "/Length 5", "\n", "hello", "hello"},
        {"crlf", "/Length 5", "\r\n", "hello", "hello"},
        {"too short", "/Length 100", "\n", hundredTwenty, hundredTwenty + "\n"},
        {"missing", "", "\n", "abc\ndef", "abc\ndef\n"},
        {"reference to nothing", "/Length 99 0 R", "\n", "xyz", "xyz\n"},
        {"reference", "/Length 5 0 R", "\n", "12345678", "12345678"},
        {"no line end", "/Length 5", "", "hello", "hello"},
        {"blank, no line end", "", " ", "hello", "hello\n"},
    };
    for (const StreamCase& c : cases) {
        PdfBuilder pdf("%PDF-1.4\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        // The builder always writes "\n" before "endstream", which is why recovered data ends in
        // "\n".
        pdf.AddObject(4,
                      "<<" + c.dictionary + ">>\nstream" + c.afterKeyword + c.data + "\nendstream");
        // Object 5 holds 8, the length that "/Length 5 0 R" refers to.
        pdf.AddObject(5, "8");
        PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        const int64_t xref = pdf.WriteXRefTable(options);
        pdf.WriteStartXRef(xref);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << c.name;
        TPDFObject* value = document.FindObject(4)->FetchValue();
        auto* stream = PDFCast<TPDFStream>(value);
        if (std::string(c.expected) == "<none>") {
            EXPECT_EQ(stream, nullptr) << c.name;
            EXPECT_NE(PDFCast<TPDFDictionary>(value), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(stream->RawData(), c.expected) << c.name;
        auto* length = PDFCast<TPDFNumeric>(stream->Dictionary()->GetValue("Length", false));
        ASSERT_NE(length, nullptr) << c.name;
        // /Length must equal the bytes actually read, so a recovered stream gets its length
        // written back. For "too short" that is 121, not 100.
        EXPECT_EQ(length->Value(), static_cast<double>(c.expected.size())) << c.name;
    }
}

TEST(DocumentLoad, LinearizationDictionaryIsEmptied) {
    // Any white space may part the header's numbers from its keyword: a saved file writes
    // "7 0 obj", and its reload must find the same dictionary the first load found.
    for (const std::string header : {"7 0 obj\n", "7 0\r\nobj\r\n", "7\n0\tobj "}) {
        PdfBuilder pdf("%PDF-1.4\n");
        // AddRaw records no offset, so the entry for object 7 is added by hand at the current
        // size, where the header is about to begin.
        pdf.AddEntry(7, pdf.Size());
        pdf.AddRaw(header + "<< /Linearized 1 /L 1000 /N 1 >>\nendobj\n");
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        // The page holds a string whose text reads like an object header. The load must still
        // succeed and find object 7.
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /B (1 0 obj) >>");
        PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        const int64_t xref = pdf.WriteXRefTable(options);
        pdf.WriteStartXRef(xref);
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk) << header;
        auto* dictionary = PDFCast<TPDFDictionary>(document.FindObject(7)->FetchValue());
        ASSERT_NE(dictionary, nullptr) << header;
        // The /Linearized dictionary must still exist but with all its entries removed.
        EXPECT_EQ(dictionary->Count(), 0) << header;
    }
}

TEST(DocumentLoad, PagesOfWrongTypeFallsBackToLastPagesNode) {
    PdfBuilder pdf("%PDF-1.4\n");
    // /Pages points at object 3, which is typed /Page. The tree must instead root at object 2, the
    // file's only Pages node, and read page size 7 from its kid.
    pdf.AddObject(1, "<< /Type /Catalog /Pages 3 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 7 9] >>");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_EQ(document.PageTree()->Root(), document.FindObject(2)->FetchValue());
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 7);
}

TEST(DocumentLoad, ObjectStreamsAndCrossReferenceStreams) {
    PdfBuilder pdf("%PDF-1.5\n");
    // All three objects are packed into object stream 10. Cross-reference stream 11 carries /Root,
    // and there is no classic table.
    pdf.AddObjectStream(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 40] >>"}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefStream(11, options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), 40);
    // Object 2 is marked Compressed because it lives inside stream 10.
    EXPECT_TRUE(document.FindObject(2)->Compressed);
}

TEST(DocumentLoad, HostileSizesDoNotExhaustMemory) {
    // A cross-reference stream claiming eight million entries of zero width.
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    const int64_t xref = pdf.Size();
    // With /W [0 0 0], each entry takes no bytes, and /Length 0 gives no data. The claimed /Size
    // alone must not decide how many slots are made.
    pdf.AddRaw(
        "9 0 obj\n<< /Type /XRef /Size 8388607 /W [0 0 0] /Root 1 0 R /Length 0 >>\n"
        "stream\n\nendstream\nendobj\n");
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    // Slots stay under 200000 despite the claimed size.
    EXPECT_LT(document.Slots().size(), 200000u);
    // The page count is the root's /Count as stated, even though only one kid exists.
    EXPECT_EQ(document.PageCount(), 2000000000);
    document.PageTree()->SelectPage(1999999999);  // walks, finds nothing, keeps page 1
    EXPECT_EQ(document.PageTree()->SelectedNumber(), 1);
}

TEST(DocumentLoad, NewDocumentHasFourObjectsAndOnePage) {
    TPDFDocument document;
    // A new document has four objects: 1 is the Pages node and 3 the Catalog. It has one page with
    // width 612 and a trailer /ID array.
    ASSERT_TRUE(document.NewDocument());
    EXPECT_EQ(document.Version, "1.4");
    for (int n = 1; n <= 4; ++n) ASSERT_NE(document.FindObject(n), nullptr) << n;
    EXPECT_EQ(PDFCast<TPDFDictionary>(document.FindObject(1)->FetchValue())->TypeName(), "Pages");
    EXPECT_EQ(PDFCast<TPDFDictionary>(document.FindObject(3)->FetchValue())->TypeName(), "Catalog");
    EXPECT_EQ(document.PageCount(), 1);
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 612);
    EXPECT_NE(PDFCast<TPDFArray>(document.Trailer->GetValue("ID", false)), nullptr);
}

TEST(DocumentLoad, AppendObjectNumbersAfterTheHighest) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(SimpleFile(), u""), kLoadOk);
    const size_t before = document.Slots().size();
    // The new object gets a number above the highest in use, 3. The trailer /Size follows as that
    // number plus one, so if the number is 4, /Size becomes 5.
    TPDFIndRef* reference = document.AddIndirect(document.Objects.NewDictionary());
    ASSERT_NE(reference, nullptr);
    EXPECT_GT(reference->RefObjectNumber, 3);
    // Exactly one slot is added for the new object.
    EXPECT_EQ(document.Slots().size(), before + 1);
    auto* size = PDFCast<TPDFNumeric>(document.Trailer->GetValue("Size", false));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->Value(), reference->RefObjectNumber + 1);
}

}  // namespace
}  // namespace tallowin
