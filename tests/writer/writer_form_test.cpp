// The exact form of a saved file: header, objects, one classic table of 20-byte lines,
// trailer and end lines; object streams unpacked; duplicates and gaps.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

// EXPECT rather than ASSERT, so a failed write marks the test failed but the bytes written so far
// are still returned for the checks.
std::string Save(TPDFDocument& document) {
    TPDFMemoryStream out;
    EXPECT_TRUE(WriteDocument(document, out));
    return out.TakeBytes();
}

// position and startxref stay -1 when no table was found.
struct Table {
    int64_t position = -1;
    int64_t count = 0;
    std::vector<std::string> lines;
    std::string trailer;
    int64_t startxref = -1;
};

// Reads only the last table's first subsection: for a header "0 8" it takes 8 lines of 20 bytes
// (160 bytes), then the text up to "startxref\n" as the trailer.
Table ParseTable(const std::string& bytes) {
    Table table;
    const size_t xref = bytes.rfind("\nxref\n");
    if (xref == std::string::npos) return table;
    // Points at the "x" of "xref", the offset startxref should give.
    table.position = static_cast<int64_t>(xref + 1);
    size_t p = xref + 6;
    const size_t lineEnd = bytes.find('\n', p);
    const std::string header = bytes.substr(p, lineEnd - p);
    // The subsection's first number is skipped, so lines[n] stands for object n only when the
    // subsection starts at 0.
    table.count = std::stoll(header.substr(header.find(' ') + 1));
    p = lineEnd + 1;
    for (int64_t i = 0; i < table.count; ++i, p += 20) table.lines.push_back(bytes.substr(p, 20));
    const size_t start = bytes.find("startxref\n", p);
    table.trailer = bytes.substr(p, start - p);
    // Plus 10 skips "startxref\n"; stoll stops at the line end.
    table.startxref = std::stoll(bytes.substr(start + 10));
    return table;
}

// Every in-use line points at the header of its object.
void ExpectOffsetsPointAtHeaders(const std::string& bytes, const Table& table) {
    // A line is a 10-digit offset, a space, a 5-digit generation, a space, the type at 17 and "
    // \n" at 18 and 19. For "0000000015 00000 n \n" at n = 1, "1 0 obj\n" must begin at byte 15;
    // stoi turns "00000" into 0.
    for (size_t n = 0; n < table.lines.size(); ++n) {
        const std::string& line = table.lines[n];
        ASSERT_EQ(line.size(), 20u);
        EXPECT_EQ(line.substr(18), " \n") << n;
        if (line[17] != 'n') continue;
        const int64_t offset = std::stoll(line.substr(0, 10));
        const std::string expected =
            std::to_string(n) + " " + std::to_string(std::stoi(line.substr(11, 5))) + " obj\n";
        EXPECT_EQ(bytes.substr(static_cast<size_t>(offset), expected.size()), expected) << n;
    }
}

// Objects 1, 2, 3 and 7 with /Size 8, so numbers 4 to 6 are gaps.
TEST(WriterForm, ClassicFileWithGapsAndFreeEntries) {
    PdfBuilder pdf("%PDF-1.6\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
    pdf.AddObject(7, "<< /Length 3 /LC /iTWK >>\nstream\nq Q\nendstream");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Size 8";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    const std::string saved = Save(document);

    // 15 bytes: "%PDF-1.6\n" (9), then a comment line of "%", four bytes and a newline (6); the
    // source's version is kept.
    EXPECT_EQ(saved.substr(0, 15), "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(saved.substr(saved.size() - 6), "%%EOF\n");
    const Table table = ParseTable(saved);
    // startxref must give the offset of the "xref" keyword itself.
    EXPECT_EQ(table.startxref, table.position);
    // /Size 8 gives eight lines, objects 0 to 7.
    EXPECT_EQ(table.count, 8);
    // Object 0 heads the free list with generation 65535; the gaps are free with offset and
    // generation 0.
    EXPECT_EQ(table.lines[0], "0000000000 65535 f \n");
    for (int free : {4, 5, 6})
        EXPECT_EQ(table.lines[static_cast<size_t>(free)], "0000000000 00000 f \n");
    ExpectOffsetsPointAtHeaders(saved, table);
    EXPECT_NE(table.trailer.find("/Size 8"), std::string::npos) << table.trailer;
    EXPECT_EQ(table.trailer.substr(0, 8), "trailer\n");
    // The page's last stream already carries the marker: nothing was added.
    EXPECT_EQ(saved.find("8 0 obj"), std::string::npos);
    // Unchanged objects are copied as the source wrote them.
    EXPECT_NE(saved.find("7 0 obj\n<< /Length 3 /LC /iTWK >>\nstream\nq Q\nendstream\nendobj\n"),
              std::string::npos);
    // After a save the document's FileSize is the length of the bytes it wrote.
    EXPECT_EQ(document.FileSize, static_cast<int64_t>(saved.size()));
}

// Objects 1 to 3 live only in object stream 10, listed by cross-reference stream 11, with a
// /XRefStm key in its dictionary.
TEST(WriterForm, ObjectStreamsAreUnpackedAndHybridKeysDropped) {
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObjectStream(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 40] >>"}});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R /XRefStm 5";
    const int64_t xref = pdf.WriteXRefStream(11, options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    const std::string saved = Save(document);
    EXPECT_EQ(saved.find("/ObjStm"), std::string::npos);
    EXPECT_EQ(saved.find("10 0 obj"), std::string::npos);
    const Table table = ParseTable(saved);
    // The unpacked object stream's number becomes a free line, while 1 to 3 become in-use lines
    // with their own offsets.
    EXPECT_EQ(table.lines[10], "0000000000 00000 f \n");
    for (int n : {1, 2, 3}) EXPECT_EQ(table.lines[static_cast<size_t>(n)][17], 'n') << n;
    ExpectOffsetsPointAtHeaders(saved, table);
    // The classic trailer drops the cross-reference stream's keys.
    EXPECT_EQ(table.trailer.find("/XRefStm"), std::string::npos);
    EXPECT_EQ(table.trailer.find("/W "), std::string::npos);

    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    // Passes only when the reloaded document has a page tree; the 40 and 0 are just the two
    // outcomes.
    EXPECT_DOUBLE_EQ(again.PageTree() != nullptr ? 40 : 0, 40);
}

TEST(WriterForm, DuplicateNumbersKeepTheLastInTheFile) {
    // A rebuilt table keeps the later of two objects 4, as an update replaces what it follows.
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R] >>");
    pdf.AddObject(4, "(old)");
    pdf.AddObject(4, "(new)");
    // No table is written and startxref gives 99999, so loading depends on rebuilding the table by
    // scanning the objects.
    pdf.AddRaw("trailer\n<< /Root 1 0 R /Size 5 >>\n");
    pdf.WriteStartXRef(99999);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    const std::string saved = Save(document);
    EXPECT_EQ(saved.find("(old)"), std::string::npos);
    const size_t newAt = saved.find("4 0 obj\n(new)");
    ASSERT_NE(newAt, std::string::npos);
    const Table table = ParseTable(saved);
    // The table's line for object 4 must point at the copy of "(new)", not just contain it
    // somewhere.
    EXPECT_EQ(std::stoll(table.lines[4].substr(0, 10)), static_cast<int64_t>(newAt));
}

TEST(WriterForm, UnparsableObjectIsWrittenBackAsItWas) {
    PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    // ")oops(" does not parse as an object, yet loading still succeeds.
    pdf.AddObject(5, ")oops(");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    const std::string saved = Save(document);
    const size_t at = saved.find("5 0 obj\n");
    ASSERT_NE(at, std::string::npos);
    // 21 bytes: "5 0 obj\n" (8), ")oops(" (6), "\n" (1) and "endobj" (6); the message shows 40
    // bytes to make a mismatch readable.
    EXPECT_EQ(saved.substr(at, 21), "5 0 obj\n)oops(\nendobj") << saved.substr(at, 40);
}

TEST(WriterForm, EmptyHeaderVersionKeepsAUsableHeader) {
    // A header with no version after "%PDF-" must still be saved as a 9-byte "%PDF-1.4\n".
    PdfBuilder pdf("%PDF-\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(pdf.Bytes(), u""), kLoadOk);
    EXPECT_EQ(Save(document).substr(0, 9), "%PDF-1.4\n");
}

TEST(WriterForm, NewDocumentSavesAndLoadsAgain) {
    TPDFDocument document;
    ASSERT_TRUE(document.NewDocument());
    const std::string saved = Save(document);
    const Table table = ParseTable(saved);
    ExpectOffsetsPointAtHeaders(saved, table);
    TPDFDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved, u""), kLoadOk);
    // A new document has one page, and the saved table must lead to each of its objects.
    EXPECT_EQ(again.PageCount(), 1);
    // The marked stream added at creation is the last: loading again adds nothing.
    EXPECT_EQ(again.Slots().size(), document.Slots().size());
}

}  // namespace
}  // namespace tallowin
