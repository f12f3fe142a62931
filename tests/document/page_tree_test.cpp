// The page tree: lookup by number, walking by /Count, cycles, repairs, inherited media
// boxes and the marked content stream of a selection.
#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/document/page_tree.h"
#include "engine/objects/object.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::FileWith;

// Builds the text of a page dictionary whose /Parent refers to object parent, generation 0. The
// extra text goes just before the closing >>, so it must start with a space: Page(2, " /Contents 4
// 0 R") gives "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>".
std::string Page(int parent, const std::string& extra = "") {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R" + extra + " >>";
}

// One lookup case. objects holds the number and text of each object passed to FileWith, page is
// the 1-based number passed to FindPage, and expectedObject is the object number of the dictionary
// that should come back.
struct TreeCase {
    const char* name;
    std::vector<std::pair<int, std::string>> objects;
    int page;
    int expectedObject;  // 0: no page
};

TEST(PageTree, FindsPagesByNumber) {
    // In "two levels", page 3 skips kid 3 because its /Count is 2 and lands on the first page of
    // kid 4, object 7. In "node whose /Count is too low", kid 3 claims 0 but holds objects 4 and
    // 5, and page 3 is still object 6, so the leaves themselves are counted. The cycle case has
    // /Count 5 on both nodes, so the walk has to stop on its own.
    const TreeCase cases[] = {
        {"flat, direct path",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
          {3, Page(2)},
          {4, Page(2)},
          {5, Page(2)}},
         2,
         4},
        {"two levels, first kid skipped by its count",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>"},
          {3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
          {4, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>"},
          {5, Page(3)},
          {6, Page(3)},
          {7, Page(4)},
          {8, Page(4)}},
         3,
         7},
        {"node without /Type but with /Kids",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>"},
          {3, "<< /Kids [5 0 R 6 0 R] /Count 2 >>"},
          {4, Page(2)},
          {5, Page(3)},
          {6, Page(3)}},
         2,
         6},
        {"direct dictionary member ignored",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [<< /Type /Page >> 3 0 R 4 0 R] /Count 2 >>"},
          {3, Page(2)},
          {4, Page(2)}},
         2,
         4},
        {"cycle of /Kids",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 5 >>"},
          {3, "<< /Type /Pages /Kids [2 0 R] /Count 5 >>"}},
         3,
         0},
        {"out of range",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, Page(2)}},
         2,
         0},
        // Nodes whose /Count is missing or wrong hide no page: qpdf and pdfinfo find them.
        {"node without /Count",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>"},
          {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] >>"},
          {4, Page(3)},
          {5, Page(3)}},
         2,
         5},
        {"node whose /Count is too low",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>"},
          {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 0 >>"},
          {4, Page(3)},
          {5, Page(3)},
          {6, Page(2)}},
         3,
         6},
        // A kid without /Kids is a page whatever its /Type, as the peers read it.
        {"leaf without /Type",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"},
          {3, "<< /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
          {4, "<< /Parent 2 0 R /MediaBox [0 0 20 20] >>"}},
         2,
         4},
        {"/Type /Pages without /Kids",
         {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [5 0 R] /Count 2 >>"},
          {5, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
          {3, "<< /Type /Pages /Parent 5 0 R /MediaBox [0 0 10 10] >>"},
          {4, "<< /Type /Pages /Parent 5 0 R /MediaBox [0 0 20 20] >>"}},
         2,
         4},
    };
    // Each case loads into a fresh document. The case name follows every check, but an ASSERT that
    // fails ends the whole test, not just the case.
    for (const TreeCase& c : cases) {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(FileWith(c.objects), u""), kLoadOk) << c.name;
        TPDFDictionary* page = document.PageTree()->FindPage(c.page);
        // An expected value of 0 stands for no page. This works because no case uses object 0 as a
        // page.
        if (c.expectedObject == 0) {
            EXPECT_EQ(page, nullptr) << c.name;
        } else {
            ASSERT_NE(page, nullptr) << c.name;
            // ObjectNumber is unsigned, so the expected number is cast to match.
            EXPECT_EQ(page->ObjectNumber, static_cast<uint32_t>(c.expectedObject)) << c.name;
        }
    }
}

// /Count 2 is lower than the three members of /Kids, and object 9 does not exist in the file.
TEST(PageTree, KidLeadingNowhereIsRepairedAsABlankPage) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2,
                                                "<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] "
                                                "/Count 2 >>"},
                                               {3, Page(2)},
                                               {4, Page(2)}}),
                                     u""),
              kLoadOk);
    // The walk for page 2 meets the missing object 9 and puts a blank page in its place; that
    // page is page 2 in this walk as in every later one (and in the saved file), so a page
    // number names the same page before and after the repair.
    TPDFDictionary* page = document.PageTree()->FindPage(2);
    ASSERT_NE(page, nullptr);
    // Reads the root's /Kids straight from object 2, without the page tree. Member 1 is the one
    // that referred to the missing object 9.
    auto* kids = PDFCast<TPDFArray>(
        PDFCast<TPDFDictionary>(document.FindObject(2)->FetchValue())->GetValue("Kids", false));
    auto* repaired = PDFCast<TPDFDictionary>(document.Resolve(kids->Item(1)));
    ASSERT_NE(repaired, nullptr);
    // A pointer comparison. FindPage returns the very dictionary that the repaired member now
    // resolves to.
    EXPECT_EQ(page, repaired);
    EXPECT_EQ(repaired->TypeName(), "Page");
    // The blank page is given a /MediaBox of its own, so it does not depend on inheritance.
    EXPECT_NE(repaired->GetValue("MediaBox", false), nullptr);
    // A second lookup returns the same dictionary. The repair is made once and does not shift page
    // numbers.
    EXPECT_EQ(document.PageTree()->FindPage(2), repaired);
    // The saved file holds the blank page: the repair is named.
    const std::vector<std::string> repairs = document.Repairs.Sentences();
    // Exactly one repair is recorded, and its sentence names the missing object.
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_NE(repairs[0].find("object 9 0"), std::string::npos) << repairs[0];
}

// A flat tree, whose page n is found as member n - 1 without a walk, repairs a member that
// leads nowhere as the walk does: the page selected when the file is loaded is the blank page
// that the saved file holds.
TEST(PageTree, FlatTreeMemberLeadingNowhereIsTheSameBlankPage) {
    TPDFDocument document;
    // Here /Count equals the number of members. The missing object 9 is member 0, so it is page 1.
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2, "<< /Type /Pages /Kids [9 0 R 3 0 R] /Count 2 >>"},
                                               {3, Page(2)}}),
                                     u""),
              kLoadOk);
    TPDFDictionary* page = document.PageTree()->FindPage(1);
    ASSERT_NE(page, nullptr);
    auto* kids = PDFCast<TPDFArray>(
        PDFCast<TPDFDictionary>(document.FindObject(2)->FetchValue())->GetValue("Kids", false));
    EXPECT_EQ(page, PDFCast<TPDFDictionary>(document.Resolve(kids->Item(0))));
    EXPECT_EQ(page->TypeName(), "Page");
    // The repair of member 0 leaves page 2 on object 3.
    EXPECT_EQ(document.PageTree()->FindPage(2)->ObjectNumber, 3u);
}

// The leaves are counted where the root gives no usable /Count, by the kid rule of the walk.
TEST(PageTree, CountsLeavesWhereTheRootHasNoCount) {
    TPDFDocument document;
    // Object 3 has no /Type and no /Kids, so it is page 1. Object 5 has /Kids, so it is a node,
    // and its leaf, object 6, is page 2. The missing object 9 becomes page 3.
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 9 0 R] >>"},
                                               {3, "<< /Parent 2 0 R /MediaBox [0 0 1 1] >>"},
                                               {5, "<< /Kids [6 0 R] /Parent 2 0 R >>"},
                                               {6, Page(5)}}),
                                     u""),
              kLoadOk);
    // Two pages, and the missing object 9 that becomes a blank page: qpdf reads three.
    EXPECT_EQ(document.PageCount(), 3);
    ASSERT_NE(document.PageTree()->FindPage(2), nullptr);
    EXPECT_EQ(document.PageTree()->FindPage(2)->ObjectNumber, 6u);
}

// pageExtra is appended to the page dictionary and rootExtra to the root /Pages dictionary. width
// and height are the expected media size. pageGainsBox says whether loading writes a /MediaBox
// into a page that had none.
struct SizeCase {
    const char* name;
    std::string pageExtra;
    std::string rootExtra;
    double width;
    double height;
    bool pageGainsBox;
};

TEST(PageTree, MediaSizeInheritsAndDefaults) {
    // "reversed corners" [612 792 0 0] still gives 612 by 792. In "non-numbers count as 0", /x
    // reads as 0, so the size is 100 - 0 by 200 - 0. In the missing-reference case, 9 0 R reads as
    // 0, giving 595 by 0 - 0. In "nowhere", the size falls back to 612 by 792.
    const SizeCase cases[] = {
        {"own box, rotation ignored", " /MediaBox [0 0 595 842] /Rotate 90", "", 595, 842, false},
        {"inherited", "", " /MediaBox [0 0 612 1008]", 612, 1008, false},
        {"reversed corners", " /MediaBox [612 792 0 0]", "", 612, 792, false},
        {"nowhere", "", "", 612, 792, true},
        {"non-numbers count as 0", " /MediaBox [0 /x 100 200]", "", 100, 200, false},
        {"members are references", " /MediaBox [0 0 6 0 R 7 0 R]", "", 595, 842, false},
        {"inherited box is a reference with reference members", "", " /MediaBox 8 0 R", 595,
         842, false},
        {"reference to a missing number counts as 0", " /MediaBox [0 0 6 0 R 9 0 R]", "", 595, 0,
         false},
    };
    for (const SizeCase& c : cases) {
        TPDFDocument document;
        // Objects 6, 7 and 8 are present in every case, but only the reference cases use them.
        // Object 8 is a box whose corner members are themselves references.
        ASSERT_EQ(document.LoadFromBytes(
                      FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1" + c.rootExtra + " >>"},
                                {3, Page(2, c.pageExtra)},
                                {6, "595"},
                                {7, "842"},
                                {8, "[0 0 6 0 R 7 0 R]"}}),
                      u""),
                  kLoadOk)
            << c.name;
        EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), c.width) << c.name;
        EXPECT_DOUBLE_EQ(document.PageTree()->MediaHeight(), c.height) << c.name;
        // The page carries a /MediaBox only when the case gave it one or when the default was
        // written in. An inherited box is read from the root and not copied down to the page.
        auto* page = PDFCast<TPDFDictionary>(document.FindObject(3)->FetchValue());
        EXPECT_EQ(page->GetValue("MediaBox", false) != nullptr,
                  c.pageGainsBox || !c.pageExtra.empty())
            << c.name;
    }
}

TEST(PageTree, ParentCycleEndsTheMediaBoxSearch) {
    TPDFDocument document;
    // The root /Pages node names object 4 as its /Parent, and object 4 names the root, so climbing
    // for a /MediaBox would circle forever without a stop.
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2,
                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 "
                                                "/Parent 4 0 R >>"},
                                               {3, Page(2)},
                                               {4, "<< /Type /Pages /Parent 2 0 R >>"}}),
                                     u""),
              kLoadOk);
    // Neither node in the cycle has a box, so after the climb stops the default width of 612
    // applies.
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 612);
}

TEST(PageTree, SelectionAddsOneMarkedContentStream) {
    TPDFDocument document;
    // This load is for editing because ForReading is left unset. That load turns the single
    // /Contents reference into an array.
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                               {3, Page(2, " /Contents 4 0 R")},
                                               {4, "<< /Length 3 >>\nstream\nq Q\nendstream"}}),
                                     u""),
              kLoadOk);
    auto* page = PDFCast<TPDFDictionary>(document.FindObject(3)->FetchValue());
    // Member 0 of the array is the original stream and member 1 is the added one, found by its /LC
    // name.
    auto* contents = PDFCast<TPDFArray>(page->GetValue("Contents", false));
    ASSERT_NE(contents, nullptr);
    ASSERT_EQ(contents->Count(), 2);
    auto* marked = PDFCast<TPDFStream>(document.Resolve(contents->Item(1)));
    ASSERT_NE(marked, nullptr);
    auto* marker = PDFCast<TPDFName>(marked->Dictionary()->GetValue("LC", false));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Value(), "iTWK");
    EXPECT_TRUE(document.PageTree()->Prepared());
    // The page tree's content streams list both streams: the original and the marked one.
    EXPECT_EQ(document.PageTree()->ContentStreams().size(), 2u);

    // Selecting page 1 again adds nothing, because the page already holds its marked stream.
    document.PageTree()->SelectPage(1);
    EXPECT_EQ(contents->Count(), 2);
}

// A document loaded for reading reads page 1 as a load for editing does (the same streams,
// so the same repairs) and leaves it as it stands: no stream of its own, no object added.
TEST(PageTree, ReadingLeavesThePageAsItStands) {
    const std::string stream = "<< /Length 3 >>\nstream\nq Q\nendstream";
    // Its /Length is 2 bytes short: reading it corrects the length, a repair.
    const std::string shortStream = "<< /Length 1 >>\nstream\nq Q\nendstream";
    // contents is appended to the page dictionary and fourth is the text of object 4. streams is
    // the number of content streams when the file is loaded for reading, and repaired says whether
    // the load records a repair.
    const struct {
        const char* name;
        std::string contents;
        std::string fourth;
        size_t streams;
        bool repaired;
    } cases[] = {
        {"no contents", "", "<< >>", 0, false},
        {"a stream", " /Contents 4 0 R", stream, 1, false},
        {"an array of streams", " /Contents [4 0 R]", stream, 1, false},
        {"a stream whose length is corrected", " /Contents 4 0 R", shortStream, 1, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string file = FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                           {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                           {3, Page(2, item.contents)},
                                           {4, item.fourth}});
        TPDFDocument editing;
        // Both documents load the same bytes. ForReading has to be set before LoadFromBytes to
        // take effect.
        ASSERT_EQ(editing.LoadFromBytes(file, u""), kLoadOk);
        TPDFDocument reading;
        reading.ForReading = true;
        ASSERT_EQ(reading.LoadFromBytes(file, u""), kLoadOk);

        EXPECT_EQ(editing.Repairs.Empty(), !item.repaired);
        // The two loads record the same repair sentences, because both read the same streams.
        EXPECT_EQ(reading.Repairs.Sentences(), editing.Repairs.Sentences());
        EXPECT_EQ(reading.PageTree()->ContentStreams().size(), item.streams);
        // The editing load holds one stream more than the reading load: its marked stream.
        EXPECT_EQ(editing.PageTree()->ContentStreams().size(), item.streams + 1);
        // The reading load creates no object numbered 5.
        EXPECT_EQ(reading.FindObject(5), nullptr);
        const auto* page = PDFCast<TPDFDictionary>(reading.FindObject(3)->FetchValue());
        ASSERT_NE(page, nullptr);
        // The page is compared as text with a fresh parse of the page text the file was built
        // from, so reading changed none of its keys.
        EXPECT_EQ(page->ToText(), PDFCast<TPDFDictionary>(reading.Objects.ParseText(
                                      Page(2, item.contents)))->ToText());
    }
}

// /Kids is empty and /Count is 0.
TEST(PageTree, ZeroPagesLoadsWithoutSelection) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                               {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}),
                                     u""),
              kLoadOk);
    EXPECT_EQ(document.PageCount(), 0);
    EXPECT_EQ(document.PageTree()->SelectedPage(), nullptr);
    // With no page selected, the media width is 0 rather than the 612 default that an existing
    // page without a box receives.
    EXPECT_DOUBLE_EQ(document.PageTree()->MediaWidth(), 0);
}

// The pages come in this order: objects 5 and 6 inside node 3, then object 4. So object 6 is page
// 2, object 4 is page 3, and the root node, object 2, which is not a page, gives 0.
TEST(PageTree, PageNumberOfReference) {
    TPDFDocument document;
    ASSERT_EQ(
        document.LoadFromBytes(FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>"},
                                         {3, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>"},
                                         {4, Page(2)},
                                         {5, Page(3)},
                                         {6, Page(3)}}),
                               u""),
        kLoadOk);
    // NewReference makes a reference to object 6, generation 0, in the document's object store.
    // PageNumberOf is then asked which page that reference names.
    TPDFIndRef* reference = document.Objects.NewReference(6, 0);
    EXPECT_EQ(document.PageTree()->PageNumberOf(reference), 2);
    EXPECT_EQ(document.PageTree()->PageNumberOf(document.Objects.NewReference(4, 0)), 3);
    EXPECT_EQ(document.PageTree()->PageNumberOf(document.Objects.NewReference(2, 0)), 0);
}

}  // namespace
}  // namespace tallowin
