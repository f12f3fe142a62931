// Message-box routines, the password prompt's close rule and the about box.
#include <gtest/gtest.h>

#include "app/frm_About.h"
#include "app/frm_Password.h"
#include "app/recording_message_host.h"
#include "app/untCommon.h"

namespace tallowin::app {
namespace {

using testing::TRecordingMessageHost;

// A new recording host per case keeps boxes to this one call. Kinds 0 to 3 each map to their own
// flag set, and every kind past 3 (4, 7 and 255) falls back to flags 0. The caption is always the
// application title, and with no answer scripted the call returns IDOK.
TEST(ShowMessageBox, FlagsByKindUnderTheApplicationTitle) {
    struct Case {
        uint8_t kind;
        uint32_t flags;
    };
    const Case cases[] = {{0, 0x30}, {1, 0x10}, {2, 0x40}, {3, 0x21}, {4, 0}, {7, 0}, {255, 0}};
    for (const auto& c : cases) {
        TRecordingMessageHost host;
        EXPECT_EQ(ShowMessageBox("text", c.kind), IDOK);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].flags, c.flags) << int(c.kind);
        EXPECT_EQ(host.boxes[0].caption, "Tallowin");
        EXPECT_EQ(host.boxes[0].text, "text");
    }
}

TEST(ShowMessageBox, ReturnsTheButtonPressed) {
    TRecordingMessageHost host;
    // Scripted answers are used in order. Here the first box answers Cancel, and ShowMessageBox
    // hands that button back unchanged.
    host.answers = {IDCANCEL};
    EXPECT_EQ(ShowMessageBox("Go on?", kMessageQuestion), IDCANCEL);
}

TEST(AskYesNo, YesNoAndCancel) {
    TRecordingMessageHost host;
    // Three answers for three calls: Yes gives true and No gives false. Cancel gives no value at
    // all and throws EAbortSilently instead.
    host.answers = {IDYES, IDNO, IDCANCEL};
    EXPECT_TRUE(AskYesNo("Quit?", "Caption"));
    EXPECT_EQ(host.boxes[0].flags, 0x144u);  // Yes/No, information icon, No is the default
    EXPECT_EQ(host.boxes[0].caption, "Caption");
    EXPECT_FALSE(AskYesNo("Quit?", "Caption"));
    EXPECT_THROW(AskYesNo("Quit?", "Caption"), EAbortSilently);
}

TEST(AskSaveChanges, SaveDiscardAndCancel) {
    TRecordingMessageHost host;
    // Same order as above: Yes and No become Save and Discard, and Cancel throws. All three boxes
    // are still recorded, so the throw comes after the box was shown.
    host.answers = {IDYES, IDNO, IDCANCEL};
    EXPECT_EQ(AskSaveChanges("Save changes to a.pdf?"), TSaveChangesAnswer::Save);
    EXPECT_EQ(AskSaveChanges("Save changes to a.pdf?"), TSaveChangesAnswer::Discard);
    EXPECT_THROW(AskSaveChanges("Save changes to a.pdf?"), EAbortSilently);
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[0].caption, "Tallowin");
    // Save, Discard and Cancel with the question icon; Save is the default (no DEFBUTTON2).
    EXPECT_EQ(host.boxes[0].flags, MB_SAVEDISCARDCANCEL | MB_ICONQUESTION);
}

// Stands in for the password dialog's controls. Each override stores what the prompt set, and
// PasswordText returns whatever the test put in password, so the logic runs without a window.
class TFakePasswordView : public TfrmPasswordView {
  public:
    void SetFileText(const std::u16string& path) override { fileText = path; }
    std::u16string PasswordText() const override { return password; }
    void FocusPassword() override { ++focusCount; }
    void SetPasswordMasked(bool value) override { masked = value; }
    void SetNoteText(const std::string& text) override { note = text; }

    std::u16string fileText;
    std::u16string password;
    int focusCount = 0;
    bool masked = false;
    // Starts as "unset" rather than empty, so a test can tell that FormCreate really cleared the
    // note.
    std::string note = "unset";
};

TEST(TfrmPassword, OkNeedsAPassword) {
    TFakePasswordView view;
    TfrmPassword prompt(view);
    // The path holds a non-ASCII letter, to check that it reaches the view unchanged as UTF-16.
    prompt.SetFileName(u"/tmp/sécret.pdf");
    EXPECT_EQ(view.fileText, u"/tmp/sécret.pdf");

    // canClose starts true so the test sees FormClose turn it false when OK is pressed with an
    // empty password. Focus goes back to the password field exactly once.
    bool canClose = true;
    prompt.FormClose(TModalResult::OK, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(view.focusCount, 1);

    view.password = u"pässwort";
    // The same canClose is reused. With a password typed, OK is allowed and Password returns the
    // typed text with its non-ASCII letter intact.
    prompt.FormClose(TModalResult::OK, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(prompt.Password(), u"pässwort");
}

TEST(TfrmPassword, MaskedUntilShownAndSaysWhenAPasswordFailed) {
    TFakePasswordView view;
    TfrmPassword prompt(view);
    // FormCreate starts the field masked with an empty note. The show box then toggles masking
    // both ways.
    prompt.FormCreate();
    EXPECT_TRUE(view.masked);
    EXPECT_EQ(view.note, "");
    prompt.chkShowClick(true);
    EXPECT_FALSE(view.masked);
    prompt.chkShowClick(false);
    EXPECT_TRUE(view.masked);

    // SetRejected switches the note between the retry message and empty text.
    prompt.SetRejected(true);
    EXPECT_EQ(view.note, "The password was not accepted. Try again.");
    prompt.SetRejected(false);
    EXPECT_EQ(view.note, "");
}

TEST(TfrmPassword, CancelAndCloseBoxAlwaysClose) {
    TFakePasswordView view;
    TfrmPassword prompt(view);
    // canClose starts false each time. Cancel and None both set it true without checking the
    // password, and focus is never moved.
    for (TModalResult result : {TModalResult::Cancel, TModalResult::None}) {
        bool canClose = false;
        prompt.FormClose(result, canClose);
        EXPECT_TRUE(canClose);
    }
    EXPECT_EQ(view.focusCount, 0);
}

class TFakeAboutView : public TfrmAboutView {
  public:
    void SetText(TAboutControl control, const std::string& text) override {
        // Texts are indexed by the control's enum value, so the array of 8 holds only enum values
        // below 8.
        texts[static_cast<int>(control)] = text;
    }
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }

    std::string texts[8];
    std::vector<std::string> opened;
};

TEST(TfrmAbout, TextsAndLinks) {
    TFakeAboutView view;
    TfrmAbout about(view);
    about.FormCreate();
    EXPECT_EQ(view.texts[int(TAboutControl::labTitle)], "Tallowin");
    // The expected label joins "Ver " and the build's version macro by literal concatenation.
    EXPECT_EQ(view.texts[int(TAboutControl::labVer)], "Ver " TALLOWIN_PROJECT_VERSION);
    EXPECT_EQ(view.texts[int(TAboutControl::labStatus)], "Freeware");
    EXPECT_FALSE(view.texts[int(TAboutControl::labCopy)].empty());

    about.Label2Click();
    about.Label3Click();
    ASSERT_EQ(view.opened.size(), 2u);
    // rfind at position 0 checks only the scheme prefix of the first link, not the full address.
    EXPECT_EQ(view.opened[0].rfind("https://", 0), 0u);
    EXPECT_EQ(view.opened[1], "mailto:support@tallowin.example.org?subject=Question for Tallowin");
}

}  // namespace
}  // namespace tallowin::app
