// Files edited several times, each update a cross-reference stream: both readers (the quick
// open behind the page count, the full load behind the page size) must find the page of the
// newest revision, as pdfinfo and qpdf do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/api/document_facts.h"
#include "engine/api/pdf_library.h"
#include "engine/api/library_codes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;
using testing::ScratchFile;
using Row = PdfBuilder::XRefRow;

// The row of the cross-reference stream object itself in each rows list, placed where its own
// number falls in /Index.
constexpr Row kSelf{-1, 0, 0};

// A square page whose given side is both width and height; the width is what PageWidth reads back.
// The parent defaults to page tree 2.
std::string Page(int side, int32_t parent = 2) {
    const std::string s = std::to_string(side);
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " + s + " " +
           s + "] >>";
}

// A page count as UTF-16 decimal text, the form QuickGetInformation returns.
std::u16string Decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// A type 1 row holding the object's offset in the built bytes and the given generation.
Row At(const PdfBuilder& b, int32_t number, int32_t generation = 0) {
    return Row{1, b.Offset(number), generation};
}

// Catalog 1, page tree 2, page 3 (100 x 100), information 4; a classic table or a
// cross-reference stream (object 5, with the given widths); returns the section's offset.
int64_t Base(PdfBuilder& b, bool stream, std::vector<int32_t> widths = {1, 3, 1}) {
    b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.AddObject(3, Page(100));
    b.AddObject(4, "<< /Title (base) >>");
    int64_t at = 0;
    if (stream) {
        // Rows for /Index [0 6]: the free head 0 with generation 65535, objects 1 to 4 at their
        // offsets, and the stream's own object 5.
        at = b.WriteXRefStreamRows(
            5, {{0, 0, 65535}, At(b, 1), At(b, 2), At(b, 3), At(b, 4), kSelf}, "[0 6]", widths,
            "/Size 6 /Root 1 0 R /Info 4 0 R");
    } else {
        PdfBuilder::TableOptions table;
        table.trailerEntries = "/Root 1 0 R /Info 4 0 R";
        at = b.WriteXRefTable(table);
    }
    // startxref points at this section, and the caller passes the returned offset as the next
    // update's /Prev.
    b.WriteStartXRef(at);
    return at;
}

// An update that replaces the page tree by one whose page is the new object 10.
int64_t NewPage(PdfBuilder& b, int64_t prev, int side, const std::string& index = "[2 1 10 2]",
                std::vector<int32_t> widths = {1, 3, 1}) {
    // Object 2 is rewritten to point at page 10. /Index [2 1 10 2] lists 2, then 10 and 11,
    // matching the three rows, with 11 being the stream itself.
    b.AddObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
    b.AddObject(10, Page(side));
    const int64_t at = b.WriteXRefStreamRows(11, {At(b, 2), At(b, 10), kSelf}, index, widths,
                                             "/Size 12 /Root 1 0 R /Prev " + std::to_string(prev));
    b.WriteStartXRef(at);
    return at;
}

// A later update that replaces page 10 in place.
int64_t ReplacePage(PdfBuilder& b, int64_t prev, int side, int32_t number = 12,
                    std::vector<int32_t> widths = {1, 3, 1}) {
    // Only object 10 changes; with number 12 the index is [10 1 12 1] and /Size is 13.
    b.AddObject(10, Page(side));
    const int64_t at = b.WriteXRefStreamRows(
        number, {At(b, 10), kSelf}, "[10 1 " + std::to_string(number) + " 1]", widths,
        "/Size " + std::to_string(number + 1) + " /Root 1 0 R /Prev " + std::to_string(prev));
    b.WriteStartXRef(at);
    return at;
}

// One file shape: how to build it, and the page count and page width both readers must report.
struct Case {
    const char* name;
    std::function<void(PdfBuilder&)> build;
    int32_t pages;
    double width;
};

TEST(UpdateChain, EachReaderFindsTheNewestPage) {
    // Expected: what pdfinfo and qpdf read (where one refuses the file, the other's reading).
    const std::vector<Case> cases = {
        {"table, then two stream updates",
         [](PdfBuilder& b) { ReplacePage(b, NewPage(b, Base(b, false), 200), 300); }, 1, 300},
        {"stream, then two stream updates",
         [](PdfBuilder& b) { ReplacePage(b, NewPage(b, Base(b, true), 200), 300); }, 1, 300},
        {"/W [1 3 2] throughout",
         [](PdfBuilder& b) {
             // Every section writes a two-byte generation field.
             const int64_t base = Base(b, true, {1, 3, 2});
             ReplacePage(b, NewPage(b, base, 200, "[2 1 10 2]", {1, 3, 2}), 300, 12, {1, 3, 2});
         },
         1, 300},
        {"/W [0 3 0]: every row in use, generation 0",
         [](PdfBuilder& b) { NewPage(b, Base(b, false), 200, "[2 1 10 2]", {0, 3, 0}); }, 1, 200},
        {"/Index ranges out of order",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             b.AddObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
             b.AddObject(10, Page(200));
             // Index [10 2 2 1] gives the rows for 10 and 11 first and then 2, so the rows follow
             // the order of the index and not of the numbers.
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 11, {At(b, 10), kSelf, At(b, 2)}, "[10 2 2 1]", {1, 3, 1},
                 "/Size 12 /Root 1 0 R /Prev " + std::to_string(prev)));
         },
         1, 200},
        {"/Index ranges that overlap: the first row of a number counts",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             b.AddObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
             b.AddObject(10, Page(200));
             // Object 2 is listed twice. Its first row points at the real page tree and its second
             // at offset 1, which must be ignored.
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 11, {At(b, 2), Row{1, 1, 0}, At(b, 10), kSelf}, "[2 1 2 1 10 2]", {1, 3, 1},
                 "/Size 12 /Root 1 0 R /Prev " + std::to_string(prev)));
         },
         1, 200},
        {"a range from 0 whose free rows free the catalog",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             b.AddObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
             b.AddObject(10, Page(200));
             // Rows for all of [0 12]: 0 is the free head, 1 is freed though /Root names it, 2 is
             // the new page tree, 3 to 9 are free, then 10 and 11; 3 + 7 + 2 = 12 rows.
             std::vector<Row> rows = {{0, 0, 65535}, {0, 0, 0}, At(b, 2)};
             rows.insert(rows.end(), 7, Row{0, 0, 0});
             rows.push_back(At(b, 10));
             rows.push_back(kSelf);
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 11, rows, "[0 12]", {1, 3, 1},
                 "/Size 12 /Root 1 0 R /Prev " + std::to_string(prev)));
         },
         1, 200},
        {"/Index counts beyond the rows the data holds",
         [](PdfBuilder& b) {
             // The range 20 4 claims four rows beyond the three that are written.
             NewPage(b, Base(b, false), 200, "[2 1 10 2 20 4]");
         },
         1, 200},
        {"the page's object stream replaced in a later update",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             // Object stream 20 holds the page tree at index 0 and page 10 at index 1, and the
             // rows point 2 and 10 into it.
             b.AddObjectStream(20, {{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"},
                                    {10, Page(200)}});
             const int64_t first = b.WriteXRefStreamRows(
                 11, {Row{2, 20, 0}, Row{2, 20, 1}, kSelf, At(b, 20)}, "[2 1 10 2 20 1]",
                 {1, 3, 1}, "/Size 21 /Root 1 0 R /Prev " + std::to_string(prev));
             b.WriteStartXRef(first);
             // The replacement stream 20 swaps the order, so the newest rows give 10 index 0 and 2
             // index 1, under the new offset of 20.
             b.AddObjectStream(20, {{10, Page(300)},
                                    {2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}});
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 12, {Row{2, 20, 1}, Row{2, 20, 0}, kSelf, At(b, 20)}, "[2 1 10 1 12 1 20 1]",
                 {1, 3, 1}, "/Size 21 /Root 1 0 R /Prev " + std::to_string(first)));
         },
         1, 300},
        {"/Size smaller than the numbers the updates define",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             b.AddObject(2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
             b.AddObject(10, Page(200));
             // /Size 5 here and /Size 3 in the next update are below the numbers 10 to 12 the
             // updates use, yet page 300 must still be found.
             const int64_t first = b.WriteXRefStreamRows(
                 11, {At(b, 2), At(b, 10), kSelf}, "[2 1 10 2]", {1, 3, 1},
                 "/Size 5 /Root 1 0 R /Prev " + std::to_string(prev));
             b.WriteStartXRef(first);
             b.AddObject(10, Page(300));
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 12, {At(b, 10), kSelf}, "[10 1 12 1]", {1, 3, 1},
                 "/Size 3 /Root 1 0 R /Prev " + std::to_string(first)));
         },
         1, 300},
        {"/Prev a few bytes before the stream object it means",
         [](PdfBuilder& b) { ReplacePage(b, NewPage(b, Base(b, false), 200) - 3, 300); }, 1,
         300},
        {"/Prev a few bytes past the stream object's header",
         [](PdfBuilder& b) { ReplacePage(b, NewPage(b, Base(b, false), 200) + 3, 300); }, 1,
         300},
        {"an update's stream listing itself as compressed",
         [](PdfBuilder& b) {
             const int64_t prev = Base(b, false);
             b.AddObjectStream(20, {{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"},
                                    {10, Page(200)}});
             // The stream's own number 11 is given as index 2 of object stream 20 instead of as an
             // in-use row.
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 11, {Row{2, 20, 0}, Row{2, 20, 1}, Row{2, 20, 2}, At(b, 20)},
                 "[2 1 10 2 20 1]", {1, 3, 1},
                 "/Size 21 /Root 1 0 R /Prev " + std::to_string(prev)));
         },
         1, 200},
        {"a hybrid file, then a stream update",
         [](PdfBuilder& b) {
             b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
             b.AddObject(3, Page(100));
             // Page tree 2 exists only in object stream 6, which is reachable through the hidden
             // stream 7 that the classic table names with /XRefStm.
             b.AddObjectStream(6, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}});
             const int64_t hidden = b.WriteXRefStreamRows(7, {Row{2, 6, 0}, kSelf}, "[2 1 7 1]",
                                                          {1, 3, 1}, "/Size 8");
             // The classic table lists objects 1, 3 and 6 directly.
             b.AddEntry(1, b.Offset(1));
             b.AddEntry(3, b.Offset(3));
             b.AddEntry(6, b.Offset(6));
             PdfBuilder::TableOptions table;
             table.trailerEntries = "/Root 1 0 R";
             table.xrefStm = hidden;
             const int64_t prev = b.WriteXRefTable(table);
             b.WriteStartXRef(prev);
             // A stream update on top of the hybrid table.
             NewPage(b, prev, 200);
         },
         1, 200},
        {"three stream updates, the last with rows of another width and the free head last",
         [](PdfBuilder& b) {
             // Base and the first update use /W [1 3 2], and the second update uses /W [0 3 0].
             const int64_t second = ReplacePage(
                 b, NewPage(b, Base(b, true, {1, 3, 2}), 200, "[2 1 10 2]", {1, 3, 2}), 300, 12,
                 {0, 3, 0});
             b.AddObject(10, Page(400));
             // Index [10 1 13 1 0 1] places the free head row for 0 after the others.
             b.WriteStartXRef(b.WriteXRefStreamRows(
                 13, {At(b, 10), kSelf, Row{0, 0, 65535}}, "[10 1 13 1 0 1]", {1, 3, 1},
                 "/Size 14 /Root 1 0 R /Prev " + std::to_string(second)));
         },
         1, 400},
    };
    for (const Case& c : cases) {
        // Each case starts from a PDF 1.5 header, the version that cross-reference streams
        // require.
        PdfBuilder b("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
        c.build(b);
        ScratchFile file(b.Bytes());
        TPDFLibrary library;
        // The quick reader gives the page count, and its handle is closed before the full load
        // reads the same file.
        const int32_t handle = library.QuickOpenFile(file.WidePath(), u"");
        ASSERT_NE(handle, 0) << c.name;
        EXPECT_EQ(library.QuickGetInformation(handle, QuickKey::kPageCount), Decimal(c.pages))
            << c.name;
        library.QuickCloseFile(handle);
        ASSERT_EQ(library.LoadFromFile(file.WidePath(), u""), 1) << c.name;
        // The full load must agree on the count and read the width of the newest page.
        EXPECT_EQ(SelectedDocumentFacts(library).pageCount, c.pages) << c.name;
        EXPECT_DOUBLE_EQ(library.PageWidth(), c.width) << c.name;
    }
}

// A later section that frees the page tree's root, while the catalog still names it: the
// quick reader reads it where the full loader's rebuild finds it, so the page count shown
// beside the full loader's page size is of the same document.
TEST(UpdateChain, BothReadersAgreeWhenAnUpdateFreesThePageTree) {
    PdfBuilder b("%PDF-1.5\n");
    const int64_t prev = Base(b, false);
    // The update's row frees object 2 with generation 1, while the catalog still points at 2 0 R.
    b.WriteStartXRef(b.WriteXRefStreamRows(11, {Row{0, 0, 1}, kSelf}, "[2 1 11 1]", {1, 3, 1},
                                           "/Size 12 /Root 1 0 R /Prev " + std::to_string(prev)));
    ScratchFile file(b.Bytes());
    TPDFLibrary library;
    const int32_t handle = library.QuickOpenFile(file.WidePath(), u"");
    ASSERT_NE(handle, 0);
    const std::u16string quick = library.QuickGetInformation(handle, QuickKey::kPageCount);
    library.QuickCloseFile(handle);
    ASSERT_EQ(library.LoadFromFile(file.WidePath(), u""), 1);
    // Both readers must give the same count, and the full loader must report at least one repair.
    EXPECT_EQ(quick, Decimal(SelectedDocumentFacts(library).pageCount));
    EXPECT_FALSE(library.GetRepairs().empty());
}

}  // namespace
}  // namespace tallowin
