// Signed files in the window: the facts name the signatures, Save appends the change so that
// every signature stays valid as pdfsig judges it, and a file whose signer allowed no changes
// is saved only when the user says so.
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

TEST_F(SignedFileWindow, AsksBeforeChangingAFileWhoseSignerAllowedNoChanges) {
    const auto plain = MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(signer.Certify(ToPath(plain), folder / "certified.pdf", 1));
    Open(Path("certified.pdf"));
    EXPECT_NE(view.Text(TControl::labRepairs).find("Certified: no changes allowed"),
              std::string::npos);
    const std::string before = ReadFileBytes(folder / "certified.pdf");
    view.Type(TControl::Edit2, "Changed anyway");

    view.messages.answers = {IDNO};
    form.btnSaveClick();
    ASSERT_EQ(view.messages.boxes.size(), 1u);
    EXPECT_NE(view.messages.Texts()[0].find("no changes allowed"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "certified.pdf"), before);

    view.messages.boxes.clear();
    view.messages.answers = {IDYES};
    form.btnSaveClick();
    EXPECT_EQ(view.messages.Texts().back(), TfrmMainTexts::Saved);
    EXPECT_GT(ReadFileBytes(folder / "certified.pdf").size(), before.size());
    EXPECT_EQ(signer.Verify(folder / "certified.pdf").valid, 1);
}

}  // namespace
}  // namespace tallowin::testing
