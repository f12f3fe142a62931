// Unsaved edits: the title bar marks them, and opening, dropping or closing asks first.
#include "app/main_form_fixture.h"

namespace tallowin::app {
namespace {

using testing::MainFormTest;
using testing::Quote;
using testing::RunCommand;
using testing::SampleRecipe;

// Runs pdfinfo on the file and returns what follows "Title:" on its line, skipping the padding
// spaces after the six-character label. It returns an empty string when pdfinfo prints no Title
// line, and it also fails the test if pdfinfo exits non-zero.
std::string TitleOnDisk(const std::filesystem::path& path) {
    const auto [status, output] = RunCommand("pdfinfo -enc UTF-8 " + Quote(path.string()));
    EXPECT_EQ(status, 0) << output;
    const size_t at = output.find("Title:");
    if (at == std::string::npos) return {};
    const size_t start = output.find_first_not_of(' ', at + 6);
    // If the Title line is the last one and has no newline, find returns npos, and substr clamps
    // the too-long count to the end of the output.
    return output.substr(start, output.find('\n', start) - start);
}

// The three ways the file on show can be left behind, and each one must ask about unsaved edits.
enum class TAction { Open, Drop, Close };

TEST_F(MainFormTest, EditsAreAskedAboutBeforeOpeningDroppingOrClosing) {
    struct Case {
        TAction action;
        int32_t answer;  // to "Save changes to first.pdf?"
        bool goesOn;     // the other file is shown, or the window closes
        bool written;    // the edit reached first.pdf
    };
    // Each action is paired with each answer. Yes saves and goes on, No goes on without writing,
    // and Cancel stays put with nothing written.
    const Case cases[] = {
        {TAction::Open, IDYES, true, true},     {TAction::Open, IDNO, true, false},
        {TAction::Open, IDCANCEL, false, false}, {TAction::Drop, IDYES, true, true},
        {TAction::Drop, IDNO, true, false},     {TAction::Drop, IDCANCEL, false, false},
        {TAction::Close, IDYES, true, true},    {TAction::Close, IDNO, true, false},
        {TAction::Close, IDCANCEL, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "case" + std::to_string(n++);
        SCOPED_TRACE(name);
        // Each case works in its own subfolder, so a first.pdf saved by one case cannot change
        // what the next case reads back.
        std::filesystem::create_directory(folder / name);
        const auto first = MakeFile(name + "/first.pdf", SampleRecipe());
        const auto other = MakeFile(name + "/other.pdf", SampleRecipe());
        // A window of its own for each case.
        testing::TFakeMainView window;
        TfrmMain logic{window};
        // The view and the logic point at each other; the view needs the form to pass typed text
        // and dialog results back to it.
        window.form = &logic;
        window.openAnswers = {first};
        logic.btnOpenClick();
        window.Type(TControl::Edit2, "Edited title");
        // The first open asks nothing because no edits exist before it.
        ASSERT_TRUE(window.messages.boxes.empty());
        // Only one answer is queued, and it is the reply to the save question.
        window.messages.answers = {c.answer};

        bool closes = false;
        switch (c.action) {
            case TAction::Open:
                window.openAnswers = {other};
                logic.btnOpenClick();
                break;
            case TAction::Drop:
                // Passing the other path through the file name box's window procedure stands for
                // dropping the file onto it.
                logic.FileNameEditWndProc({{other}});
                break;
            case TAction::Close:
                // closes starts false, so it reads true afterwards only if the form agreed to
                // close.
                logic.FormCloseQuery(closes);
                break;
        }
        ASSERT_GE(window.messages.boxes.size(), 1u);
        EXPECT_EQ(window.messages.boxes[0].text, "Save changes to first.pdf?");
        EXPECT_EQ(window.messages.boxes[0].flags, MB_SAVEDISCARDCANCEL | MB_ICONQUESTION);
        // Saving reports as Save does; nothing else is asked (no quit question after it).
        EXPECT_EQ(window.messages.Texts().size(), c.written ? 2u : 1u);
        // Unless Yes was answered, the file must still carry the title it was made with.
        EXPECT_EQ(TitleOnDisk(folder / name / "first.pdf"),
                  c.written ? "Edited title" : "Harbour Survey");
        if (c.action == TAction::Close) {
            EXPECT_EQ(closes, c.goesOn);
        } else {
            EXPECT_EQ(logic.CurrentFileName(), c.goesOn ? other : first);
        }
        // Cancel keeps the fields as the user left them.
        if (!c.goesOn) {
            EXPECT_EQ(window.Text(TControl::Edit2), "Edited title");
        }
    }
}

TEST_F(MainFormTest, WithoutEditsNothingIsAskedButTheQuitQuestion) {
    const auto first = MakeFile("first.pdf", SampleRecipe());
    const auto other = MakeFile("other.pdf", SampleRecipe());
    Open(first);
    view.Type(TControl::Edit3, "changed");
    // Edits are judged by comparing with the value shown, so typing the original text back clears
    // the unsaved state.
    view.Type(TControl::Edit3, "Tides");  // back to what was shown
    EXPECT_FALSE(form.HasUnsavedEdits());
    Open(other);
    Drop({first});
    EXPECT_TRUE(view.messages.boxes.empty());

    view.messages.answers = {IDNO};
    bool closes = true;
    // Even without edits, closing asks whether to quit; answering No keeps the window open.
    form.FormCloseQuery(closes);
    EXPECT_FALSE(closes);
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Are you sure you want to quit?"}));
}

// Text typed while no file is open is not an unsaved edit, so opening a file afterwards asks
// nothing.
TEST_F(MainFormTest, EditsWithNoFileOnShowAreNotAskedAbout) {
    view.Type(TControl::Edit2, "typed before any file");
    EXPECT_FALSE(form.HasUnsavedEdits());
    Open(MakeFile("first.pdf", SampleRecipe()));
    EXPECT_TRUE(view.messages.boxes.empty());
}

TEST_F(MainFormTest, ACancelledOpenDialogAsksNothing) {
    Open(MakeFile("first.pdf", SampleRecipe()));
    view.Type(TControl::Edit4, "Someone else");
    form.btnOpenClick();  // the dialog is cancelled
    EXPECT_TRUE(view.messages.boxes.empty());
    // A cancelled dialog leaves the edit pending, so it will still be asked about later.
    EXPECT_TRUE(form.HasUnsavedEdits());
}

TEST_F(MainFormTest, AFailedSaveInTheQuestionKeepsEverything) {
    const auto first = MakeFile("first.pdf", SampleRecipe());
    Open(first);
    view.Type(TControl::Edit2, "Edited title");
    // Removing the file makes the save started from the question fail.
    std::filesystem::remove(folder / "first.pdf");
    view.messages.answers = {IDYES};
    bool closes = true;
    form.FormCloseQuery(closes);
    EXPECT_FALSE(closes);
    ASSERT_EQ(view.messages.boxes.size(), 2u);
    // A zero from rfind at position 0 means the text starts with the failure prefix.
    EXPECT_EQ(view.messages.boxes[1].text.rfind("Save failed .", 0), 0u);
    EXPECT_EQ(view.Text(TControl::Edit2), "Edited title");
    EXPECT_EQ(form.CurrentFileName(), first);
}

// The caption puts the file name before the program name. A leading "*" appears while a field
// differs from what was loaded, and it goes once the value is typed back or saved.
TEST_F(MainFormTest, TheTitleBarNamesTheFileAndMarksEdits) {
    form.FormActivate();
    EXPECT_EQ(view.caption, u"Tallowin - Freeware");
    Open(MakeFile("survey.pdf", SampleRecipe()));
    EXPECT_EQ(view.caption, u"survey.pdf - Tallowin - Freeware");
    view.Type(TControl::Edit7, "Another producer");
    EXPECT_EQ(view.caption, u"*survey.pdf - Tallowin - Freeware");
    view.Type(TControl::Edit7, "Press 2");
    EXPECT_EQ(view.caption, u"survey.pdf - Tallowin - Freeware");

    view.Type(TControl::Edit7, "Another producer");
    form.btnSaveClick();
    EXPECT_EQ(view.caption, u"survey.pdf - Tallowin - Freeware");
    EXPECT_FALSE(form.HasUnsavedEdits());

    // Save As writes a copy: the file on show still lacks the edit.
    view.Type(TControl::Edit7, "Copy only");
    view.saveAnswers = {Path("copy.pdf")};
    form.btnSaveAsClick();
    // Save As wrote copy.pdf, not the file on show, so survey.pdf still differs from the fields
    // and keeps its mark.
    EXPECT_EQ(view.caption, u"*survey.pdf - Tallowin - Freeware");
}

TEST_F(MainFormTest, TheWindowDoesNotCloseUnderARunningSave) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    view.Type(TControl::Edit2, "Edited");
    bool closes = true;
    // duringWork runs while the save is in progress, so this asks to close the window mid-save.
    view.duringWork = [&] { form.FormCloseQuery(closes); };
    form.btnSaveClick();
    EXPECT_FALSE(closes);
    // The refused close asks nothing, not even the quit question; the only message is the save's
    // report.
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Successfully saved."}));
}

}  // namespace
}  // namespace tallowin::app
