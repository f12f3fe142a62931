// The Properties dialog from the main window: it opens on the file on show with the password
// that opened it, unsaved edits of the window are settled first, and after a save the window
// shows the file anew.
#include <gtest/gtest.h>

#include "app/main_form_fixture.h"

namespace tallowin::testing {
namespace {

TEST_F(MainFormTest, PropertiesOpensOnTheFileOnShowAndShowsItAnewAfterASave) {
    form.btnPropertiesClick();
    EXPECT_TRUE(view.propertiesDialogs.empty());  // no file: nothing to show

    const auto path = MakeFile("report.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "report.pdf", folder / "locked.pdf", "user",
                                         "owner", 128));
    view.passwordAnswers = {u"user"};
    Open(Path("locked.pdf"));
    const size_t shown = view.edit1History.size();

    form.btnPropertiesClick();  // closed without a save: the window stays as it was
    EXPECT_EQ(view.edit1History.size(), shown);
    view.propertiesAnswers = {u"user"};
    form.btnPropertiesClick();
    EXPECT_EQ(view.propertiesDialogs,
              (std::vector<TFakeMainView::TPropertiesDialog>{{ToUtf8(Path("locked.pdf")), "user", 0},
                                                              {ToUtf8(Path("locked.pdf")), "user", 0}}));
    // Read anew: Edit1 was reset and filled once more, with no prompt.
    EXPECT_EQ(view.edit1History.size(), shown + 2);
    EXPECT_EQ(view.promptedFiles.size(), 1u);
    EXPECT_TRUE(view.messages.boxes.empty());
    (void)path;
}

TEST_F(MainFormTest, PropertiesSettlesTheWindowsUnsavedEditsFirst) {
    Open(MakeFile("report.pdf", SampleRecipe()));
    view.Type(TControl::Edit2, "Unsaved title");
    view.messages.answers = {IDCANCEL};
    form.btnPropertiesClick();
    EXPECT_TRUE(view.propertiesDialogs.empty());
    EXPECT_EQ(view.messages.Texts(), std::vector<std::string>{"Save changes to report.pdf?"});

    view.messages.answers = {IDYES};  // Save
    form.btnPropertiesClick();
    ASSERT_EQ(view.propertiesDialogs.size(), 1u);
    EXPECT_EQ(view.messages.Texts().back(), TfrmMainTexts::Saved);
    // The dialog closed without a save; the window shows the file as saved, nothing unsaved.
    EXPECT_EQ(view.Text(TControl::Edit2), "Unsaved title");
    EXPECT_FALSE(form.HasUnsavedEdits());
    EXPECT_EQ(view.caption.front(), u'r');

    view.Type(TControl::Edit2, "Dropped title");
    view.messages.answers = {IDNO};  // Discard
    form.btnPropertiesClick();
    EXPECT_EQ(view.Text(TControl::Edit2), "Unsaved title");
    EXPECT_FALSE(form.HasUnsavedEdits());
}

}  // namespace
}  // namespace tallowin::testing
