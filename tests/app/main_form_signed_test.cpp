// Signed files in the window: the facts name the signatures, Save appends the change so that
// every signature stays valid as pdfsig judges it, and a certified file (any level) is saved
// only when the user says so.
#include <gtest/gtest.h>

#include <string>

#include "app/main_form_fixture.h"
#include "support/signing.h"

namespace tallowin::testing {
namespace {

class SignedFileWindow : public MainFormTest {
  protected:
    void SetUp() override { ASSERT_TRUE(signer.Ready()); }
    TestSigner signer;
};

TEST_F(SignedFileWindow, ShowsTheSignaturesAndSavesKeepingThem) {
    const auto plain = MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(signer.Sign(ToPath(plain), folder / "signed.pdf", "Approval"));
    const std::string signedBytes = ReadFileBytes(folder / "signed.pdf");
    Open(Path("signed.pdf"));
    EXPECT_NE(view.Text(TControl::labRepairs).find("Signed: 1 signature"), std::string::npos)
        << view.Text(TControl::labRepairs);
    view.Type(TControl::Edit2, "Signed and retitled");
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts(), std::vector<std::string>{TfrmMainTexts::Saved});
    const std::string saved = ReadFileBytes(folder / "signed.pdf");
    EXPECT_EQ(saved.compare(0, signedBytes.size(), signedBytes), 0);
    EXPECT_EQ(signer.Verify(folder / "signed.pdf").valid, 1);
    EXPECT_EQ(view.Text(TControl::Edit2), "Signed and retitled");
}

// No certification level allows a change of the document information, nor a signed
// field's /Lock: Save asks first, naming what the signer allowed.
TEST_F(SignedFileWindow, AsksBeforeChangingACertifiedFile) {
    const auto plain = MakeFile("plain.pdf", SampleRecipe());
    const struct {
        int level;
        bool byLock;
        const char* shown;
        const char* asked;
    } cases[] = {
        {1, false, "Certified: no changes allowed", "no changes allowed"},
        {2, false, "Certified: form filling and signing allowed",
         "form filling and signing allowed (level 2)"},
        {3, false, "Certified: form filling, signing and annotations allowed",
         "form filling, signing and annotations allowed (level 3)"},
        {2, true, "Certified: form filling and signing allowed",
         "form filling and signing allowed (level 2)"},
    };
    for (const auto& c : cases) {
        const std::string name =
            "certified" + std::to_string(c.level) + (c.byLock ? "-lock" : "") + ".pdf";
        SCOPED_TRACE(name);
        ASSERT_TRUE(signer.Certify(ToPath(plain), folder / name, c.level, c.byLock));
        Open(Path(name));
        EXPECT_NE(view.Text(TControl::labRepairs).find(c.shown), std::string::npos)
            << view.Text(TControl::labRepairs);
        const std::string before = ReadFileBytes(folder / name);
        view.Type(TControl::Edit2, "Changed anyway");

        view.messages.boxes.clear();
        view.messages.answers = {IDNO};
        form.btnSaveClick();
        ASSERT_EQ(view.messages.boxes.size(), 1u);
        EXPECT_NE(view.messages.Texts()[0].find(c.asked), std::string::npos)
            << view.messages.Texts()[0];
        EXPECT_EQ(ReadFileBytes(folder / name), before);

        view.messages.boxes.clear();
        view.messages.answers = {IDYES};
        form.btnSaveClick();
        EXPECT_EQ(view.messages.Texts().back(), TfrmMainTexts::Saved);
        EXPECT_GT(ReadFileBytes(folder / name).size(), before.size());
        EXPECT_EQ(signer.Verify(folder / name).valid, 1);
    }
}

}  // namespace
}  // namespace tallowin::testing
