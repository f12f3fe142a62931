// SaveToFile: the modification date it writes, what a saved file holds when loaded again,
// encrypted documents, and failures that leave the target as it was and say so in ErrorCode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/text_string.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::ScratchFolder;
using testing::Wide;
using testing::WriteFileBytes;

// Each test gets a new scratch folder holding source.pdf. It has one page, page mode /UseOutlines,
// and an information dictionary with a title, a subject, a producer and an old /ModDate that a
// save is expected to replace.
class LibrarySave : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(folder_ / "source.pdf",
                       OnePageFile("/PageMode /UseOutlines",
                                   "/Title (Old title) /Subject (Kept subject) /Producer (Kept) "
                                   "/ModDate (D:19990101000000Z)"));
    }
    // The folder every test writes in. The failure test counts its entries, so SetUp writes only
    // source.pdf here.
    ScratchFolder folder_;
};

TEST_F(LibrarySave, WritesTheStringsAndTheCurrentDateAsModDate) {
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    ASSERT_EQ(library.SetInformation(2, u"New \u00e9t\u00e9 \u4e2d"), 1);
    // The 14 digits after "D:" of the clock before and after the save bracket the written date.
    // Comparing them as strings works because they have a fixed width.
    const std::string before = FormatPdfDate(std::time(nullptr)).substr(2, 14);
    ASSERT_EQ(library.SaveToFile(Wide(folder_ / "saved.pdf")), 1);
    const std::string after = FormatPdfDate(std::time(nullptr)).substr(2, 14);
    EXPECT_EQ(library.ErrorCode(), 0);

    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(Wide(folder_ / "saved.pdf"), u""), 1);
    EXPECT_EQ(reloaded.GetInformation(2), u"New \u00e9t\u00e9 \u4e2d");
    EXPECT_EQ(reloaded.GetInformation(3), u"Kept subject");
    EXPECT_EQ(reloaded.GetInformation(6), u"Kept");
    EXPECT_EQ(reloaded.GetPageMode(), 1);
    const std::u16string modified = reloaded.GetInformation(8);
    // 23 characters: "D:", 14 digits, and a 7-character zone such as Z00'00'.
    ASSERT_EQ(modified.size(), 23u);
    const std::string digits(modified.begin() + 2, modified.begin() + 16);
    EXPECT_GE(digits, before);
    EXPECT_LE(digits, after);
    // The date is the full form with the zone, so it reads back unchanged.
    EXPECT_EQ(ReadFileBytes(folder_ / "saved.pdf").find("D:19990101000000Z"), std::string::npos);
}

// An explicit /ModDate (key 8) is written as given rather than replaced by the save time, and it
// still holds across a second save of the same document.
TEST_F(LibrarySave, AnExplicitModDateIsKeptAsGiven) {
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    EXPECT_EQ(library.SetInformation(8, u"D:20200101000000Z"), 0);
    ASSERT_EQ(library.SaveToFile(Wide(folder_ / "saved.pdf")), 1);
    // Saving again still keeps it.
    ASSERT_EQ(library.SaveToFile(Wide(folder_ / "again.pdf")), 1);
    for (const char* name : {"saved.pdf", "again.pdf"}) {
        TPDFLibrary reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(Wide(folder_ / name), u""), 1);
        // Read back in the full form with the zone, while the file's bytes keep the short form
        // that was set.
        EXPECT_EQ(reloaded.GetInformation(8), u"D:20200101000000Z00'00'") << name;
        EXPECT_NE(ReadFileBytes(folder_ / name).find("D:20200101000000Z"), std::string::npos);
    }
}

// Loading another document in the same instance drops the explicit date, so the second save writes
// the save time instead of either earlier date.
TEST_F(LibrarySave, TheExplicitDateBelongsToItsDocument) {
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    ASSERT_EQ(library.SetInformation(8, u"D:20200101000000Z"), 0);
    // A second document of the same instance gets the current date.
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    ASSERT_EQ(library.SaveToFile(Wide(folder_ / "second.pdf")), 1);
    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(Wide(folder_ / "second.pdf"), u""), 1);
    EXPECT_NE(reloaded.GetInformation(8), u"D:20200101000000Z00'00'");
    EXPECT_NE(reloaded.GetInformation(8), u"D:19990101000000Z00'00'");
}

// Saving onto the path the document was loaded from must write the change and keep the fields it
// did not touch.
TEST_F(LibrarySave, InPlaceOverTheLoadedFile) {
    TPDFLibrary library;
    const auto source = Wide(folder_ / "source.pdf");
    ASSERT_EQ(library.LoadFromFile(source, u""), 1);
    ASSERT_EQ(library.SetInformation(1, u"Author"), 1);
    ASSERT_EQ(library.SaveToFile(source), 1);
    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(source, u""), 1);
    EXPECT_EQ(reloaded.GetInformation(1), u"Author");
    EXPECT_EQ(reloaded.GetInformation(2), u"Old title");
}

TEST_F(LibrarySave, EncryptedDocumentsStayEncrypted) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    // qpdf writes a copy with user and owner passwords at each key length. The saved file must
    // refuse a wrong password with 404, and both passwords must open it and show the new title.
    for (int bits : {128, 256}) {
        SCOPED_TRACE(bits);
        const auto encrypted = folder_ / ("encrypted" + std::to_string(bits) + ".pdf");
        ASSERT_TRUE(
            testing::EncryptWithQpdf(folder_ / "source.pdf", encrypted, "user", "owner", bits));
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(encrypted), u"user"), 1);
        ASSERT_EQ(library.SetInformation(2, u"Secret \u263a"), 1);
        ASSERT_EQ(library.SaveToFile(Wide(folder_ / "saved.pdf")), 1);
        TPDFLibrary wrong;
        EXPECT_EQ(wrong.LoadFromFile(Wide(folder_ / "saved.pdf"), u"nothing"), 0);
        EXPECT_EQ(wrong.ErrorCode(), 404);
        for (const char16_t* password : {u"user", u"owner"}) {
            TPDFLibrary reloaded;
            ASSERT_EQ(reloaded.LoadFromFile(Wide(folder_ / "saved.pdf"), password), 1);
            EXPECT_EQ(reloaded.GetInformation(2), u"Secret \u263a");
            EXPECT_EQ(reloaded.GetInformation(3), u"Kept subject");
        }
    }
}

// Runs a save in a child process so that a file size limit stays there; 0 when it failed
// as expected (result 0 and the save error code).
int FailedSaveInChild(TPDFLibrary& library, const std::u16string& target) {
    // fork gives the child its own copy of the loaded library, so the save and the size limit in
    // the child leave the parent's library and limits untouched.
    const pid_t child = fork();
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // A 2000-byte limit on the files the child writes, well below the size of the document
        // with its 20000-character keywords.
        rlimit limit{2000, 2000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(library.SaveToFile(target) == 0 && library.ErrorCode() == kErrorSaveFailed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child's exit code is 0 for the expected failure and 1 otherwise; 100 is returned when
    // the child did not exit normally, for example on a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(LibrarySave, FailuresReportZeroAndLeaveTheTargetAsItWas) {
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    // Big enough that the size limit below stops the writer part-way.
    ASSERT_EQ(library.SetInformation(4, std::u16string(20000, u'k')), 1);
    const std::string original = ReadFileBytes(folder_ / "source.pdf");
    std::filesystem::create_directory(folder_ / "folder.pdf");
    WriteFileBytes(folder_ / "folder.pdf" / "inside", "x");

    // A missing folder, a folder at the target, and a folder no one may create files in
    // (the process file system refuses even the superuser).
    for (const auto& target : {folder_ / "missing" / "out.pdf", folder_ / "folder.pdf",
                               std::filesystem::path("/proc/tallowin-out.pdf")}) {
        EXPECT_EQ(library.SaveToFile(Wide(target)), 0) << target;
        EXPECT_EQ(library.ErrorCode(), kErrorSaveFailed) << target;
    }
    // The file inside the folder standing at the target survives the failed save.
    EXPECT_EQ(ReadFileBytes(folder_ / "folder.pdf" / "inside"), "x");
    // The size-limited save over the source fails part-way, and the source must keep all its
    // bytes.
    EXPECT_EQ(FailedSaveInChild(library, Wide(folder_ / "source.pdf")), 0);
    EXPECT_EQ(ReadFileBytes(folder_ / "source.pdf"), original);
    // Nothing was left behind: the source, the folder and nothing else.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        ++entries;
    // Two entries, source.pdf and folder.pdf, so no partial or temporary file remains.
    EXPECT_EQ(entries, 2u);
}

TEST_F(LibrarySave, ASourceChangedSinceLoadingFailsTheSaveAndASuccessClearsTheCode) {
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(folder_ / "source.pdf"), u""), 1);
    // Appending to the source after loading makes it differ from what was loaded, and the save
    // must detect this before writing anything.
    const std::string changed = ReadFileBytes(folder_ / "source.pdf") + "% appended\n";
    testing::WriteFileBytes(folder_ / "source.pdf", changed);
    EXPECT_EQ(library.SaveToFile(Wide(folder_ / "saved.pdf")), 0);
    EXPECT_EQ(library.ErrorCode(), kErrorSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "saved.pdf"));
    EXPECT_EQ(ReadFileBytes(folder_ / "source.pdf"), changed);

    // A library with no loaded document saves its blank document. A failure sets kErrorSaveFailed,
    // and the next successful save sets kErrorNone.
    TPDFLibrary fresh;
    ASSERT_EQ(fresh.SaveToFile(Wide(folder_ / "missing" / "out.pdf")), 0);
    ASSERT_EQ(fresh.ErrorCode(), kErrorSaveFailed);
    EXPECT_EQ(fresh.SaveToFile(Wide(folder_ / "blank.pdf")), 1);
    EXPECT_EQ(fresh.ErrorCode(), kErrorNone);
}

// A library that never loaded anything saves one page 612 wide, and the reloaded producer equals
// the library's own key 6.
TEST(LibrarySaveBlank, TheBlankDocumentSavesAsAOnePageFile) {
    ScratchFolder folder;
    TPDFLibrary library;
    ASSERT_EQ(library.SaveToFile(Wide(folder / "blank.pdf")), 1);
    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(Wide(folder / "blank.pdf"), u""), 1);
    EXPECT_DOUBLE_EQ(reloaded.PageWidth(), 612);
    EXPECT_EQ(reloaded.GetInformation(6), library.GetInformation(6));
}

}  // namespace
}  // namespace tallowin
