// The main window's handlers that need no file: caption, drops, Enter, quitting, help.
#include "app/main_form_fixture.h"

namespace tallowin::app {
namespace {

using testing::MainFormTest;

TEST_F(MainFormTest, CreationActivationAndDestruction) {
    // FormCreate turns drop acceptance on and FormDestroy turns it off again. The caption is set
    // on activation, not on creation.
    form.FormCreate();
    EXPECT_TRUE(view.acceptsDrops);
    form.FormActivate();
    EXPECT_EQ(view.caption, u"Tallowin - Freeware");
    form.FormDestroy();
    EXPECT_FALSE(view.acceptsDrops);
}

TEST_F(MainFormTest, CloseAsksFirst) {
    // Yes lets the window close and No keeps it. Cancel's abort does not escape FormCloseQuery,
    // and canClose keeps its earlier false.
    view.messages.answers = {IDYES, IDNO, IDCANCEL};
    bool canClose = false;
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    form.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    form.FormCloseQuery(canClose);  // Cancel aborts the question: the window stays
    EXPECT_FALSE(canClose);
    ASSERT_EQ(view.messages.boxes.size(), 3u);
    EXPECT_EQ(view.messages.boxes[0].text, "Are you sure you want to quit?");
    EXPECT_EQ(view.messages.boxes[0].caption, "Tallowin");
    EXPECT_EQ(view.messages.boxes[0].flags, 0x144u);

    // Exit only asks the view to close the window.
    form.btnExitClick();
    EXPECT_EQ(view.closeRequests, 1);
}

TEST_F(MainFormTest, EnterMovesOnExceptOnButtons) {
    struct Case {
        TControl focused;
        bool movesOn;
    };
    const Case cases[] = {{TControl::Edit2, true},      {TControl::ComboBox1, true},
                          {TControl::CheckBox3, true},  {TControl::None, true},
                          {TControl::btnOpen, false},   {TControl::btnSave, false},
                          {TControl::btnSaveAs, false}, {TControl::btnExit, false},
                          // The help link follows Enter, as a button does.
                          {TControl::labHelp, false}};
    for (const auto& c : cases) {
        const int movesBefore = view.focusMoves;
        // 13 is the carriage-return code sent for Enter. Where focus moves on, the key is zeroed
        // and focus moves once. On buttons and the help link the key is left for the control.
        char16_t key = 13;
        form.FormKeyPress(key, c.focused);
        EXPECT_EQ(key == 0, c.movesOn) << int(c.focused);
        EXPECT_EQ(view.focusMoves - movesBefore, c.movesOn ? 1 : 0) << int(c.focused);
    }
    // Other keys pass through unchanged.
    char16_t letter = u'a';
    form.FormKeyPress(letter, TControl::Edit2);
    EXPECT_EQ(letter, u'a');
}

TEST_F(MainFormTest, HelpPopupAndLinks) {
    // Only the help label and image open the popup, so the click on Edit2 is ignored. The popup
    // keeps the given x and sits two pixels below the given y: 30 gives 32 and 26 gives 28.
    form.labHelpClick(TControl::labHelp, {500, 30});
    form.labHelpClick(TControl::imgHelp, {480, 26});
    form.labHelpClick(TControl::Edit2, {1, 1});
    ASSERT_EQ(view.popups.size(), 2u);
    EXPECT_EQ(view.popups[0].x, 500);
    EXPECT_EQ(view.popups[0].y, 32);  // two pixels below the control
    EXPECT_EQ(view.popups[1].y, 28);

    form.Help1Click();
    ASSERT_EQ(view.webAddresses.size(), 1u);
    EXPECT_EQ(view.webAddresses[0].rfind("https://", 0), 0u);
    form.About1Click();
    EXPECT_EQ(view.aboutBoxes, 1);
}

TEST_F(MainFormTest, WithoutAFileSaveAndLayoutDoNothing) {
    // With no file loaded, the save handlers and the layout do nothing: no message, no dialog and
    // no link opened.
    form.btnSaveClick();
    form.btnSaveAsClick();
    form.LayoutEdit(TControl::CheckBox1);
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_TRUE(view.filters.empty());  // no save dialog either
    EXPECT_TRUE(view.webAddresses.empty());
}

TEST_F(MainFormTest, CancelledOpenDialogChangesNothing) {
    // The open dialog always uses the PDF filter. With no answer scripted it is cancelled, leaving
    // no file name and no text set.
    form.btnOpenClick();
    ASSERT_EQ(view.filters.size(), 1u);
    EXPECT_EQ(view.filters[0], "Adobe PDF Files (*.pdf)|*.pdf");
    EXPECT_TRUE(form.CurrentFileName().empty());
    EXPECT_TRUE(view.texts.empty());
}

TEST(DropFilter, TakesExistingFilesEndingInPdf) {
    testing::ScratchFolder folder;
    // Only the last suffix counts, matched in any letter case: d.pdf.bak fails, and ".pdf" passes
    // while "pdf" does not. A directory and a missing path are refused even with a matching name.
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", "d.pdf.bak", "e.txt", "pdf", ".pdf"})
        testing::WriteFileBytes(folder / name, "%PDF-1.4\n");
    std::filesystem::create_directory(folder / "folder.pdf");
    const auto path = [&](const char* name) { return ToUtf16((folder / name).string()); };
    EXPECT_TRUE(TfrmMain::IsDroppablePdf(path("a.pdf")));
    EXPECT_TRUE(TfrmMain::IsDroppablePdf(path("B.PDF")));
    EXPECT_TRUE(TfrmMain::IsDroppablePdf(path("c.Pdf")));
    EXPECT_TRUE(TfrmMain::IsDroppablePdf(path(".pdf")));
    EXPECT_FALSE(TfrmMain::IsDroppablePdf(path("d.pdf.bak")));
    EXPECT_FALSE(TfrmMain::IsDroppablePdf(path("e.txt")));
    EXPECT_FALSE(TfrmMain::IsDroppablePdf(path("pdf")));
    EXPECT_FALSE(TfrmMain::IsDroppablePdf(path("folder.pdf")));
    EXPECT_FALSE(TfrmMain::IsDroppablePdf(path("missing.pdf")));
}

}  // namespace
}  // namespace tallowin::app
