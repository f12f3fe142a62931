// Save and Save As: what is written, what the window shows afterwards, and failed saves.
#include <algorithm>

#include "app/main_form_fixture.h"

namespace tallowin::app {
namespace {

using testing::MainFormTest;
using testing::Quote;
using testing::RunCommand;
using testing::SampleRecipe;
using testing::TPdfRecipe;

// Permissions bind a user, not the superuser: these run as one (tests/as_user.sh).
class MainFormAsUser : public MainFormTest {};

// An independent reader's view of a saved file.
std::string PdfInfo(const std::filesystem::path& path, const std::string& password = "") {
    // pdfinfo is used as a reader apart from the form. It pads each key to a fixed column, so
    // callers search for text such as "Title:           New Title".
    std::string command = "pdfinfo -enc UTF-8 ";
    // The password is quoted, so a password with a space, such as "user pw", reaches pdfinfo as
    // one argument.
    if (!password.empty()) command += "-upw " + Quote(password) + " ";
    const auto [status, output] = RunCommand(command + Quote(path.string()));
    // A failed run is reported, but the output is still returned. Callers' searches then fail with
    // the tool's output attached.
    EXPECT_EQ(status, 0) << output;
    return output;
}

// An exit status of 0 from qpdf --check is taken as proof that the written file's structure is
// sound.
void ExpectQpdfCheckPasses(const std::filesystem::path& path, const std::string& password = "") {
    std::string command = "qpdf --check ";
    if (!password.empty()) command += "--password=" + Quote(password) + " ";
    const auto [status, output] = RunCommand(command + Quote(path.string()));
    EXPECT_EQ(status, 0) << output;
}

TEST_F(MainFormTest, SaveWritesTheSixStringsAndShowsTheFileAgain) {
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    Open(path);
    view.Type(TControl::Edit2, "New Title");
    view.Type(TControl::Edit4, "Zoë Ångström");
    view.Type(TControl::Edit7, "");
    // Edit8 shows the version. The redisplay after the save reads "1.6" from the file again, so
    // the typed "9.9" must not survive.
    view.Type(TControl::Edit8, "9.9");  // the version is never written
    // The history is cleared so the check below sees only the redisplay after the save. That is
    // "n/a" when Edit1 is reset, then the path when it is filled again.
    view.edit1History.clear();

    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));
    EXPECT_EQ(view.messages.boxes[0].flags, MB_ICONINFORMATION);
    // Shown again from the written file, with the save's modification date.
    EXPECT_EQ(view.edit1History, (std::vector<std::string>{"n/a", ToUtf8(path)}));
    EXPECT_EQ(view.Text(TControl::Edit2), "New Title");
    EXPECT_EQ(view.Text(TControl::Edit4), "Zoë Ångström");
    EXPECT_EQ(view.Text(TControl::Edit8), "1.6");
    EXPECT_NE(view.Text(TControl::Label22), "1999/12/31 23:59:59");

    const std::string info = PdfInfo(folder / "survey.pdf");
    EXPECT_NE(info.find("Title:           New Title"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Zoë Ångström"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         Tides"), std::string::npos) << info;
    // Edit7, the Producer field, was emptied. So "Press 2" must be gone from the file, not kept
    // from the old /Info.
    EXPECT_EQ(info.find("Press 2"), std::string::npos) << info;
    ExpectQpdfCheckPasses(folder / "survey.pdf");
}

// A file without XMP: Save writes all six strings, and the packet it makes says what /Info
// says, as exiftool reads it, with no element for a value /Info does not hold.
TEST_F(MainFormTest, SaveMakesAPacketThatAgreesWithTheInformation) {
    TPdfRecipe recipe = SampleRecipe();
    // Only Title, Subject and CreationDate are present; Author comes from Edit4. Keywords, Creator
    // and Producer therefore have no value, and the packet must hold no element for them.
    recipe.info = {{"Title", "(Existing Title)"}, {"Subject", "(Tides)"},
                 {"CreationDate", "(D:20230115123456+01'00')"}};
    const auto path = MakeFile("survey.pdf", recipe);
    Open(path);
    view.Type(TControl::Edit4, "New Author");
    form.btnSaveClick();
    ASSERT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));

    const auto [status, output] =
        RunCommand("exiftool -s -s -XMP:all " + Quote((folder / "survey.pdf").string()));
    ASSERT_EQ(status, 0) << output;
    // exiftool prints bare tag names here. The packet's Creator carries Author, and Description
    // carries Subject. The /Info date "D:20230115123456+01'00'" appears as "2023:01:15
    // 12:34:56+01:00".
    for (const char* line : {"Title: Existing Title\n", "Description: Tides\n",
                             "Creator: New Author\n", "CreateDate: 2023:01:15 12:34:56+01:00\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    for (const char* absent : {"Keywords:", "CreatorTool:", "Producer:"})
        EXPECT_EQ(output.find(absent), std::string::npos) << absent << output;
}

TEST_F(MainFormTest, SaveAsWritesTheCopyAndStaysOnTheFile) {
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    Open(path);
    // The original's bytes are kept so the test can show that Save As leaves survey.pdf unchanged.
    const std::string before = testing::ReadFileBytes(folder / "survey.pdf");
    view.Type(TControl::Edit3, "Copied subject");
    view.edit1History.clear();
    // The filter list is cleared so that only the Save As dialog's filter is compared below.
    view.filters.clear();
    view.saveAnswers = {Path("copy.pdf")};

    form.btnSaveAsClick();
    EXPECT_EQ(view.filters, (std::vector<std::string>{"Adobe PDF Files (*.pdf)|*.pdf"}));
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));
    // Save As writes the copy but keeps the form on the original file. The current name stays the
    // same, and Edit1 is not filled again.
    EXPECT_EQ(form.CurrentFileName(), path);
    EXPECT_TRUE(view.edit1History.empty());  // not shown again
    EXPECT_EQ(view.Text(TControl::Edit3), "Copied subject");
    EXPECT_EQ(testing::ReadFileBytes(folder / "survey.pdf"), before);
    EXPECT_NE(PdfInfo(folder / "copy.pdf").find("Subject:         Copied subject"),
              std::string::npos);
}

TEST_F(MainFormTest, CancelledSaveAsWritesNothing) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    // No save answer is queued, so the dialog returns nothing and the form treats it as a cancel.
    // The folder must still hold exactly one entry, survey.pdf.
    form.btnSaveAsClick();
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(MainFormTest, SaveOfAVanishedFileFailsAndKeepsTheEdits) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    // The file is moved after it is shown, so the form still holds a path that no longer exists.
    std::filesystem::rename(folder / "survey.pdf", folder / "moved.pdf");
    view.Type(TControl::Edit2, "Unsaved");

    form.btnSaveClick();
    // Save As also reads from the vanished file. The same error appears again, and no file is
    // created at the new name.
    view.saveAnswers = {Path("elsewhere.pdf")};
    form.btnSaveAsClick();

    // Both times the file on show is what failed: it no longer loads.
    const std::string line = "Save failed .\n" + ToUtf8(Path("survey.pdf")) + ": file not found";
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{line, line}));
    EXPECT_EQ(view.Text(TControl::Edit2), "Unsaved");
    EXPECT_FALSE(std::filesystem::exists(folder / "survey.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.pdf"));
}

TEST_F(MainFormTest, FailedSaveLeavesTheTargetAndItsFolderAsTheyWere) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    // A folder where the file should go: nothing can replace it.
    std::filesystem::create_directories(folder / "target.pdf");
    testing::WriteFileBytes(folder / "target.pdf" / "inside.txt", "kept");
    view.saveAnswers = {Path("target.pdf")};
    form.btnSaveAsClick();
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Save failed .\n" +
                                                               ToUtf8(Path("target.pdf")) +
                                                               ": not a regular file (it is "
                                                               "a folder)"}));
    EXPECT_EQ(testing::ReadFileBytes(folder / "target.pdf" / "inside.txt"), "kept");

    // The names are sorted so the comparison does not depend on the order in which entries are
    // listed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly two entries remain. So any temporary file made for the failed save was removed.
    EXPECT_EQ(names, (std::vector<std::string>{"survey.pdf", "target.pdf"}));  // no leftovers
}

// A folder that takes no new file: a Save As of a new name there fails with the system's
// reason and leaves the folder as it was.
TEST_F(MainFormAsUser, FailedSaveInAReadOnlyFolderLeavesItAsItWas) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    std::filesystem::create_directory(folder / "readonly");
    testing::WriteFileBytes(folder / "readonly" / "other.pdf", "old contents");
    // The owner can still list and enter the folder, but without write permission no entry can be
    // added.
    std::filesystem::permissions(folder / "readonly", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    view.saveAnswers = {ToUtf16((folder / "readonly" / "target.pdf").string())};
    form.btnSaveAsClick();
    // Write permission is restored right after the click. This lets the folder's listing below,
    // and later removal of its entries, go ahead.
    std::filesystem::permissions(folder / "readonly", std::filesystem::perms::owner_all);
    // The reason after the path is the system's text for the refused creation.
    EXPECT_EQ(view.messages.Texts(),
              (std::vector<std::string>{"Save failed .\n" +
                                        (folder / "readonly" / "target.pdf").string() +
                                        ": Permission denied"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "readonly"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"other.pdf"});
    EXPECT_EQ(testing::ReadFileBytes(folder / "readonly" / "other.pdf"), "old contents");
}

TEST_F(MainFormAsUser, SavingOverAReadOnlyFileAsksFirst) {
    namespace fs = std::filesystem;
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    MakeFile("locked-copy.pdf", SampleRecipe());
    Open(path);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder / "survey.pdf", readOnly);
    fs::permissions(folder / "locked-copy.pdf", readOnly);
    const std::string before = testing::ReadFileBytes(folder / "survey.pdf");
    view.Type(TControl::Edit2, "Over a read-only file");

    struct Case {
        bool saveAs;
        int32_t answer;
        const char* name;
    };
    // There are three declined cases: Save over the file on show answered No, Save As onto another
    // read-only file answered No, and the same answered Cancel. Each case must ask exactly once.
    const Case cases[] = {{false, IDNO, "survey.pdf"},
                          {true, IDNO, "locked-copy.pdf"},
                          {true, IDCANCEL, "locked-copy.pdf"}};
    for (const auto& c : cases) {
        // Boxes are cleared in each round, so the one box checked is that case's question.
        view.messages.boxes.clear();
        view.messages.answers = {c.answer};
        if (c.saveAs) {
            view.saveAnswers = {Path(c.name)};
            form.btnSaveAsClick();
        } else {
            form.btnSaveClick();
        }
        // Asked, and on No nothing is written and nothing more is said.
        ASSERT_EQ(view.messages.boxes.size(), 1u) << c.name;
        EXPECT_EQ(view.messages.boxes[0].text,
                  std::string("\"") + c.name + "\" is read-only. Save over it anyway?");
        EXPECT_EQ(view.messages.boxes[0].flags, 0x144u);
    }
    EXPECT_EQ(testing::ReadFileBytes(folder / "survey.pdf"), before);
    EXPECT_EQ(view.Text(TControl::Edit2), "Over a read-only file");
    // A count of zero shows that no declined case started the save's background work.
    EXPECT_EQ(view.backgroundRuns, 0);

    // Yes saves; the file keeps its read-only mark.
    view.messages.boxes.clear();
    view.messages.answers = {IDYES};
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(),
              (std::vector<std::string>{"\"survey.pdf\" is read-only. Save over it anyway?",
                                        "Successfully saved."}));
    // The save overwrote the file, yet its permission bits still equal readOnly.
    EXPECT_EQ(fs::status(folder / "survey.pdf").permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(view.Text(TControl::Edit2), "Over a read-only file");
    fs::permissions(folder / "survey.pdf", fs::perms::owner_all);
    fs::permissions(folder / "locked-copy.pdf", fs::perms::owner_all);
}

TEST_F(MainFormTest, SaveRunsBusyAndLetsTheWindowRepaint) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    view.Type(TControl::Edit2, "Busy");
    // The history is cleared so its first entry is the save's own switch to busy.
    view.busyHistory.clear();
    form.btnSaveClick();
    // The work ran once in the background with the busy state on. The busy state was off again
    // when the save returned.
    EXPECT_EQ(view.backgroundRuns, 1);
    EXPECT_TRUE(view.busyDuringWork);
    EXPECT_FALSE(view.busy);
    ASSERT_FALSE(view.busyHistory.empty());
    EXPECT_TRUE(view.busyHistory.front());
}

TEST_F(MainFormTest, EncryptedFileIsSavedEncryptedWithoutAskingAgain) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "user pw",
                                         "owner pw", 128, true));
    view.passwordAnswers = {u"user pw"};
    Open(Path("locked.pdf"));
    view.Type(TControl::Edit5, "saved, encrypted");

    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));
    // The one prompt is the one from opening. The redisplay after the save used the password the
    // form kept.
    EXPECT_EQ(view.promptedFiles.size(), 1u);  // the redisplay reuses the password
    EXPECT_EQ(view.Text(TControl::Edit5), "saved, encrypted");
    EXPECT_EQ(view.Text(TControl::Label18), "128-bit AES (Acrobat 7)");

    const auto [status, output] = RunCommand("qpdf --show-encryption --password='user pw' " +
                                             Quote((folder / "locked.pdf").string()));
    EXPECT_EQ(status, 0) << output;
    // qpdf reports AESv2, so the save kept the file's AES encryption.
    EXPECT_NE(output.find("AESv2"), std::string::npos) << output;
    EXPECT_NE(PdfInfo(folder / "locked.pdf", "user pw").find("Keywords:        saved, encrypted"),
              std::string::npos);
}

TEST_F(MainFormTest, SavingADamagedFileWritesARepairedOne) {
    auto recipe = SampleRecipe();
    // The recipe's badStartXref breaks the file's startxref entry.
    recipe.badStartXref = true;
    Open(MakeFile("damaged.pdf", recipe));
    view.Type(TControl::Edit2, "Repaired");
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));
    ExpectQpdfCheckPasses(folder / "damaged.pdf");
    // The saved file is written repaired, so the three pages of SampleRecipe are counted.
    EXPECT_EQ(view.Text(TControl::Label14), "3 pages");  // the quick reader reads it now
    EXPECT_EQ(view.Text(TControl::Edit2), "Repaired");
}

}  // namespace
}  // namespace tallowin::app
