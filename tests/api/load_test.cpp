// Creation, loading, document and page selection and the length unit of an engine instance.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "engine/api/pdf_library.h"
#include "engine/api/text_codec.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ScratchFolder;
using testing::Wide;
using testing::WriteFileBytes;

// The blank document made by the constructor is the first object the instance names, so it takes
// this handle.
constexpr int32_t kFirstHandle = 0x58000000;

// A new instance holds one blank 612 by 792 point page with layout 6 and mode 0. Only page 1 can
// be selected.
TEST(LibraryCreate, HoldsASelectedBlankLetterPage) {
    TPDFLibrary library;
    EXPECT_EQ(library.ErrorCode(), 0);
    EXPECT_DOUBLE_EQ(library.PageWidth(), 612);
    EXPECT_DOUBLE_EQ(library.PageHeight(), 792);
    EXPECT_EQ(library.GetPageLayout(), 6);
    EXPECT_EQ(library.GetPageMode(), 0);
    EXPECT_EQ(library.SelectPage(1), 1);
    EXPECT_EQ(library.SelectPage(2), 0);
    // The blank document is the first object the instance names.
    EXPECT_EQ(library.SelectDocument(kFirstHandle), 1);
}

// Every unusable name makes LoadFromFile return 0 with error 401, and the blank letter page stays
// selected. The names cover a missing file, text that is not PDF, an empty file, a directory, a
// FIFO, a name with an embedded NUL and the empty name.
TEST(LibraryLoad, FailuresKeepTheBlankDocumentSelected) {
    ScratchFolder folder;
    WriteFileBytes(folder / "text.pdf", "this is not a PDF file at all\n");
    WriteFileBytes(folder / "empty.pdf", "");
    std::filesystem::create_directory(folder / "folder.pdf");
    ASSERT_EQ(::mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
    WriteFileBytes(folder / "one.pdf", OnePageFile());
    // A name cut at a NUL would be another file's.
    const std::u16string cutName = Wide(folder / "one.pdf") + u'\0' + u"x";
    const struct {
        std::u16string name;
        int32_t error;
    } cases[] = {{Wide(folder / "missing.pdf"), 401}, {Wide(folder / "text.pdf"), 401},
                 {Wide(folder / "empty.pdf"), 401},   {Wide(folder / "folder.pdf"), 401},
                 {Wide(folder / "pipe.pdf"), 401},    {cutName, 401},
                 {u"", 401}};
    for (const auto& c : cases) {
        SCOPED_TRACE(PathToUtf8(c.name));
        TPDFLibrary library;
        EXPECT_EQ(library.LoadFromFile(c.name, u""), 0);
        EXPECT_EQ(library.ErrorCode(), c.error);
        EXPECT_DOUBLE_EQ(library.PageWidth(), 612);
        EXPECT_DOUBLE_EQ(library.PageHeight(), 792);
    }
}

// The failed load takes no handle, since the loaded document is then reachable as kFirstHandle +
// 1. A successful load also clears the error left by the failed one.
TEST(LibraryLoad, SelectsTheLoadedDocumentAndResetsTheErrorCode) {
    ScratchFolder folder;
    WriteFileBytes(folder / "a4.pdf", OnePageFile());
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "missing.pdf"), u""), 0);
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "a4.pdf"), u""), 1);
    EXPECT_EQ(library.ErrorCode(), 0);
    EXPECT_NEAR(library.PageWidth(), 595.276, 1e-9);
    EXPECT_NEAR(library.PageHeight(), 841.89, 1e-9);
    // Back to the blank document and forward again by handle; other numbers name nothing.
    EXPECT_EQ(library.SelectDocument(kFirstHandle), 1);
    EXPECT_DOUBLE_EQ(library.PageWidth(), 612);
    EXPECT_EQ(library.SelectDocument(kFirstHandle + 1), 1);
    EXPECT_NEAR(library.PageWidth(), 595.276, 1e-9);
    for (int32_t handle : {0, kFirstHandle + 2, 1, -1}) {
        EXPECT_EQ(library.SelectDocument(handle), 0) << handle;
    }
    EXPECT_NEAR(library.PageWidth(), 595.276, 1e-9);
}

// Quick handles come from the same numbering but are not documents, so SelectDocument refuses
// them.
TEST(LibraryLoad, AQuickHandleIsNoDocument) {
    ScratchFolder folder;
    WriteFileBytes(folder / "a4.pdf", OnePageFile());
    TPDFLibrary library;
    const int32_t quick = library.QuickOpenFile(Wide(folder / "a4.pdf"), u"");
    ASSERT_NE(quick, 0);
    EXPECT_EQ(library.SelectDocument(quick), 0);
    // The quick open did not disturb the document operations, and vice versa.
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "a4.pdf"), u""), 1);
    EXPECT_EQ(library.QuickGetInformation(quick, 9), u"1");
    EXPECT_EQ(library.QuickCloseFile(quick), 1);
}

TEST(LibraryLoad, PasswordsOfAnEncryptedFile) {
    // qpdf makes the encrypted files, so the test is skipped without it.
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder folder;
    WriteFileBytes(folder / "plain.pdf", OnePageFile("", "/Title (Secret)"));
    for (int bits : {40, 128, 256}) {
        SCOPED_TRACE(bits);
        const auto encrypted = folder / ("encrypted" + std::to_string(bits) + ".pdf");
        ASSERT_TRUE(
            testing::EncryptWithQpdf(folder / "plain.pdf", encrypted, "user", "owner", bits));
        const struct {
            const char16_t* password;
            int32_t result;
            int32_t error;
        } cases[] = {{u"user", 1, 0}, {u"owner", 1, 0}, {u"wrong", 0, 404}, {u"", 0, 404}};
        for (const auto& c : cases) {
            TPDFLibrary library;
            EXPECT_EQ(library.LoadFromFile(Wide(encrypted), c.password), c.result);
            EXPECT_EQ(library.ErrorCode(), c.error);
        }
    }
}

// Unit 1 is millimetres: 612 / 72 * 25.4 = 215.9, and 792 / 72 * 25.4 = 279.4. Unit 2 is inches:
// 612 / 72 = 8.5. Units 0, 3 and -1 are all accepted and give points.
TEST(LibraryLengthUnit, BelongsToTheDocumentSelectedAtTheTime) {
    ScratchFolder folder;
    WriteFileBytes(folder / "a4.pdf", OnePageFile());
    TPDFLibrary library;
    const struct {
        int32_t unit;
        double width;
    } units[] = {{1, 215.9}, {2, 8.5}, {0, 612}, {3, 612}, {-1, 612}};
    for (const auto& u : units) {
        EXPECT_EQ(library.SetLengthUnit(u.unit), 1);
        EXPECT_NEAR(library.PageWidth(), u.width, 1e-9) << u.unit;
    }
    ASSERT_EQ(library.SetLengthUnit(1), 1);
    EXPECT_NEAR(library.PageHeight(), 279.4, 1e-9);
    // A document loaded afterwards starts in points; the blank one keeps millimetres.
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "a4.pdf"), u""), 1);
    EXPECT_NEAR(library.PageWidth(), 595.276, 1e-9);
    ASSERT_EQ(library.SelectDocument(kFirstHandle), 1);
    EXPECT_NEAR(library.PageWidth(), 215.9, 1e-9);
}

// Pages 1 and 3 have no MediaBox and take the 100 by 200 box of the Pages node. Page 2 uses its
// own 300 by 400 box.
TEST(LibrarySelectPage, OnlyExistingPagesBecomeSelected) {
    ScratchFolder folder;
    const std::string threePages = testing::FileWith({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 100 200] >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"},
        {5, "<< /Type /Page /Parent 2 0 R >>"},
    });
    WriteFileBytes(folder / "three.pdf", threePages);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder / "three.pdf"), u""), 1);
    EXPECT_DOUBLE_EQ(library.PageWidth(), 100);
    EXPECT_EQ(library.SelectPage(2), 1);
    EXPECT_DOUBLE_EQ(library.PageWidth(), 300);
    EXPECT_DOUBLE_EQ(library.PageHeight(), 400);
    // Zero, one past the page count and a negative number are refused. Page 3 can still be
    // selected afterwards and reads the inherited height of 200.
    for (int32_t page : {0, 4, -1}) EXPECT_EQ(library.SelectPage(page), 0) << page;
    EXPECT_EQ(library.SelectPage(3), 1);
    EXPECT_DOUBLE_EQ(library.PageHeight(), 200);
}

}  // namespace
}  // namespace tallowin
