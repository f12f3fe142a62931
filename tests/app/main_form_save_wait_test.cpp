// Saves that cannot go on at once: a save that waits for another save of its file shows a
// message with Cancel, and Cancel leaves the file and the edits as they were; a signed file
// marked read-only is saved for its owner, appended, and stays read-only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/main_form_fixture.h"
#include "support/signing.h"

namespace tallowin::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> EntryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST_F(MainFormTest, ASaveWaitingForAnotherShowsAMessageWithCancel) {
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    Open(path);
    view.Type(TControl::Edit2, "Kept on screen");
    const std::string before = ReadFileBytes(ToPath(path));
    // Another save of the file holds its lock.
    const int other = open(ToPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    view.cancelWaits = true;
    form.btnSaveClick();
    EXPECT_EQ(view.waitMessages,
              std::vector<std::string>{"Waiting for another save of \"survey.pdf\" to finish ..."});
    // Cancelled by the user: nothing written, nothing more said, the edit still there.
    EXPECT_EQ(view.messages.Texts(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(ToPath(path)), before);
    EXPECT_EQ(view.Text(TControl::Edit2), "Kept on screen");
    EXPECT_EQ(EntryNames(folder.Path()), std::set<std::string>{"survey.pdf"});

    // Once the other save is done, Save goes through.
    close(other);
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(), std::vector<std::string>{TfrmMainTexts::Saved});
}

// Permissions bind a user, not the superuser: this runs as one (tests/as_user.sh).
class SignedFileWindowAsUser : public MainFormTest {
  protected:
    void SetUp() override { ASSERT_TRUE(signer.Ready()); }
    TestSigner signer;
};

TEST_F(SignedFileWindowAsUser, AReadOnlySignedFileIsSavedForItsOwnerAndStaysReadOnly) {
    const auto plain = MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(signer.Sign(ToPath(plain), folder / "signed.pdf", "Approval"));
    const std::string signedBytes = ReadFileBytes(folder / "signed.pdf");
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder / "signed.pdf", readOnly);
    Open(Path("signed.pdf"));
    view.Type(TControl::Edit2, "Read-only, signed, retitled");
    view.messages.answers = {IDYES};
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(),
              (std::vector<std::string>{"\"signed.pdf\" is read-only. Save over it anyway?",
                                        TfrmMainTexts::Saved}));
    EXPECT_EQ(fs::status(folder / "signed.pdf").permissions() & fs::perms::all, readOnly);
    const std::string saved = ReadFileBytes(folder / "signed.pdf");
    EXPECT_EQ(saved.compare(0, signedBytes.size(), signedBytes), 0);
    EXPECT_EQ(signer.Verify(folder / "signed.pdf").valid, 1);
    EXPECT_EQ(view.Text(TControl::Edit2), "Read-only, signed, retitled");
}

}  // namespace
}  // namespace tallowin::testing
