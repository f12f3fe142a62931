// The revisions fact of the main window and the revisions dialog's logic: the list, and
// "Revert to this revision" asking first (and again for a signature it removes).
#include "app/frm_Revisions.h"
#include "app/main_form_fixture.h"
#include "facts/file_edits.h"
#include "facts/save_choice.h"
#include "support/signing.h"

namespace tallowin::app {
namespace {

using testing::MainFormTest;
using testing::TRecordingMessageHost;

// Records what the dialog shows, converted to UTF-8 so that tests compare it with narrow literals;
// each ShowRows call replaces the previous rows.
class TFakeRevisionsView : public TfrmRevisionsView {
  public:
    void SetCaption(const std::u16string& text) override { caption = ToUtf8(text); }
    void ShowRows(const std::vector<std::u16string>& shown) override {
        rows.clear();
        for (const auto& row : shown) rows.push_back(ToUtf8(row));
    }
    void SetBusy(bool value) override { busy = value; }

    std::string caption;
    std::vector<std::string> rows;
    bool busy = false;
};

class RevisionsFormTest : public MainFormTest {
  protected:
    // The file, then an update of its title appended by the facts layer's save.
    std::u16string WithUpdate(const std::string& name) {
        // Only the "title" slot of the edits gets a value; the loop finds its index by name in
        // kStringFields. The incremental save appends an update, so the file then has two
        // revisions: the original and the update.
        const auto path = MakeFile(name, testing::SampleRecipe());
        facts::TSaveRequest request;
        request.incremental = true;
        facts::TStringEdits edits;
        for (size_t i = 0; i < facts::kStringFieldCount; ++i) {
            if (std::string(facts::kStringFields[i].name) == "title") edits.values[i] = u"Updated";
        }
        EXPECT_FALSE(facts::SetStrings(path, u"", u"", edits, request).saveFailed);
        return path;
    }
};

TEST_F(RevisionsFormTest, RevisionsShowOnlyForAFileWithUpdates) {
    Open(MakeFile("one.pdf", testing::SampleRecipe()));
    EXPECT_FALSE(view.visible[TControl::labRevisions]);
    Open(WithUpdate("two.pdf"));
    EXPECT_TRUE(view.visible[TControl::labRevisions]);
    // The count includes the original revision, so one appended update gives 2.
    EXPECT_EQ(view.Text(TControl::labRevisions), "Revisions: 2");

    // A dialog that reverted the file: the window shows it anew.
    view.revertAnswer = true;
    form.labRevisionsClick();
    // Only the opening of the dialog and the path it was given are checked here; the fake view
    // answers with revertAnswer.
    ASSERT_EQ(view.revisionsDialogs.size(), 1u);
    EXPECT_EQ(view.revisionsDialogs[0].first, ToUtf8(Path("two.pdf")));
}

TEST_F(RevisionsFormTest, RevertAsksFirstAndCutsTheFile) {
    const auto path = WithUpdate("revert.pdf");
    // Kept so that a declined revert can be shown to leave every byte of the file unchanged.
    const auto before = testing::ReadFileBytes(folder / "revert.pdf");
    TFakeRevisionsView dialogView;
    TfrmRevisions dialog(dialogView, path, u"");
    ASSERT_TRUE(dialog.Load());
    ASSERT_EQ(dialogView.rows.size(), 2u);
    // rfind with position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(dialogView.rows[0].rfind("Revision 1: ", 0), 0u) << dialogView.rows[0];
    EXPECT_NE(dialogView.rows[1].find("information: Title"), std::string::npos)
        << dialogView.rows[1];
    EXPECT_EQ(dialogView.caption, "Revisions of revert.pdf");

    // The dialog's boxes land in the fixture view's host, so the test both scripts their answers
    // and reads them from there.
    TRecordingMessageHost& host = view.messages;
    // The newest revision is the file as it is: nothing to ask.
    dialog.btnRevertClick(1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, TfrmRevisionsTexts::AlreadyThere);

    // IDNO answers the confirmation, so nothing is written and the dialog does not count as
    // reverted.
    host.answers = {IDNO};
    dialog.btnRevertClick(0);
    EXPECT_NE(host.boxes.back().text.find("to revision 1?"), std::string::npos);
    EXPECT_FALSE(dialog.Reverted());
    EXPECT_EQ(testing::ReadFileBytes(folder / "revert.pdf"), before);

    host.answers = {IDYES};
    dialog.btnRevertClick(0);
    EXPECT_TRUE(dialog.Reverted());
    // After the revert, the list is loaded again and shows only revision 1, and the file is cut to
    // that revision's end offset.
    EXPECT_EQ(dialogView.rows.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(folder / "revert.pdf")),
              dialog.Revisions().back().end);
}

TEST_F(RevisionsFormTest, RevertPastASignatureAsksAgain) {
    testing::TestSigner signer;
    ASSERT_TRUE(signer.Ready());
    MakeFile("plain.pdf", testing::SampleRecipe());
    // Signing writes signed.pdf as plain.pdf plus one appended revision, so reverting to revision
    // 0 must give back plain.pdf byte for byte.
    ASSERT_TRUE(signer.Sign(folder / "plain.pdf", folder / "signed.pdf", "Approval"));
    const auto plain = testing::ReadFileBytes(folder / "plain.pdf");
    TFakeRevisionsView dialogView;
    TfrmRevisions dialog(dialogView, Path("signed.pdf"), u"");
    ASSERT_TRUE(dialog.Load());
    ASSERT_EQ(dialog.Revisions().size(), 2u);

    TRecordingMessageHost& host = view.messages;
    // The first answer confirms the revert and the second declines the signature warning;
    // declining either one leaves the file as it is.
    host.answers = {IDYES, IDNO};
    dialog.btnRevertClick(0);
    EXPECT_NE(host.boxes.back().text.find("removes the signature Approval"), std::string::npos);
    EXPECT_FALSE(dialog.Reverted());
    host.answers = {IDYES, IDYES};
    dialog.btnRevertClick(0);
    EXPECT_TRUE(dialog.Reverted());
    EXPECT_EQ(testing::ReadFileBytes(folder / "signed.pdf"), plain);
}

}  // namespace
}  // namespace tallowin::app
