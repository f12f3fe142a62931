// Showing a file: quick facts, the full document's display settings, passwords, failures.
#include "app/main_form_fixture.h"

namespace tallowin::app {
namespace {

using testing::MainFormTest;
using testing::SampleRecipe;
using testing::TPdfRecipe;

// This is the notice text expected whenever the user changes a display-setting control that the
// form cannot write.
constexpr const char* kNotice =
    "Tallowin can not modify this property. However, you can use Brisquet to make the change.";

TEST_F(MainFormTest, ShowsTheFactsOfAnUnencryptedFile) {
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    // The size is taken before opening. The expected size text is built with the form's own
    // FileSizeText, so the byte count is pinned and not the format.
    const auto size = std::filesystem::file_size(folder / "survey.pdf");
    Open(path);

    EXPECT_TRUE(view.promptedFiles.empty());
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(form.CurrentFileName(), path);
    EXPECT_TRUE(form.CurrentPassword().empty());
    // Edit1 holds the path exactly as it was opened, compared here in UTF-16.
    EXPECT_EQ(view.GetText(TControl::Edit1), path);
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
    EXPECT_EQ(view.Text(TControl::Edit3), "Tides");
    EXPECT_EQ(view.Text(TControl::Edit4), "Ines Müller");
    EXPECT_EQ(view.Text(TControl::Edit5), "sea, tide");
    EXPECT_EQ(view.Text(TControl::Edit6), "Writer");
    EXPECT_EQ(view.Text(TControl::Edit7), "Press 2");
    EXPECT_EQ(view.Text(TControl::Edit8), "1.6");
    // The date text comes from the raw /Info dates. "D:20230115123456+01'00'" gives "2023/01/15
    // 12:34:56 +01:00", and the trailing Z of ModDate gives " UTC".
    EXPECT_EQ(view.Text(TControl::Label21), "2023/01/15 12:34:56 +01:00");
    EXPECT_EQ(view.Text(TControl::Label22), "1999/12/31 23:59:59 UTC");
    EXPECT_EQ(view.Text(TControl::Label12), FileSizeText(static_cast<int64_t>(size)));
    EXPECT_EQ(view.Text(TControl::Label14), "3 pages");
    // The recipe's pages measure 595.28 x 841.89 points. The form names that size A4.
    EXPECT_EQ(view.Text(TControl::Label16), "595.28 x 841.89 pt (A4)");
    EXPECT_EQ(view.Text(TControl::Label18), "Not encrypted");
    // The indices come from the catalog: /TwoColumnLeft gives 2 in ComboBox1, and /UseOutlines
    // gives 1 in ComboBox2. The ticked boxes 1, 4 and 6 are the three viewer preferences set to
    // true.
    EXPECT_EQ(view.itemIndex[TControl::ComboBox1], 2);  // TwoColumnLeft
    EXPECT_EQ(view.itemIndex[TControl::ComboBox2], 1);  // UseOutlines
    EXPECT_TRUE(view.checked[TControl::CheckBox1]);     // HideToolbar
    EXPECT_FALSE(view.checked[TControl::CheckBox2]);
    EXPECT_FALSE(view.checked[TControl::CheckBox3]);
    EXPECT_TRUE(view.checked[TControl::CheckBox4]);  // DisplayDocTitle
    EXPECT_FALSE(view.checked[TControl::CheckBox5]);
    EXPECT_TRUE(view.checked[TControl::CheckBox6]);  // CenterWindow
}

TEST_F(MainFormTest, TitleHasTheFocusAndPageOneIsDrawnAfterTheFacts) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "user pw",
                                         "owner pw", 128, true));
    // The plain file opens without a prompt, and focus then goes to the title field, Edit2.
    Open(Path("plain.pdf"));
    EXPECT_EQ(view.focused, TControl::Edit2);
    view.passwordAnswers = {u"user pw"};
    Open(Path("locked.pdf"));

    using TThumbnail = testing::TFakeMainView::TThumbnail;
    // Cleared with the fields, asked for once the facts are on screen, with the password
    // that opened the file.
    EXPECT_EQ(view.thumbnails,
              (std::vector<TThumbnail>{{},
                                       {ToUtf8(Path("plain.pdf")), "", "Harbour Survey"},
                                       {},
                                       {ToUtf8(Path("locked.pdf")), "user pw", "Harbour Survey"}}));
    // After both opens the view is no longer busy, so the page-one request did not leave the busy
    // state on.
    EXPECT_FALSE(view.busy);
}

TEST_F(MainFormTest, DialogsStartAtTheFileOnShow) {
    const auto path = MakeFile("survey.pdf", SampleRecipe());
    Open(path);
    // A nullopt answer cancels the open dialog. Save As then has no queued answer. Both clicks
    // only record where their dialogs start.
    view.openAnswers = {std::nullopt};
    form.btnOpenClick();
    form.btnSaveAsClick();
    // Before any file the toolkit chooses; then the file's folder, and Save As offers its name.
    EXPECT_EQ(view.dialogStarts,
              (std::vector<std::string>{"", folder.Path().string(), ToUtf8(path)}));
}

TEST_F(MainFormTest, LayoutNoticeOnlyAfterTheFieldsAreFilled) {
    Open(MakeFile("survey.pdf", SampleRecipe()));
    // The form sets boxes and lists while filling the fields. The notice must not fire then.
    EXPECT_TRUE(view.messages.boxes.empty());  // filling touched boxes and lists silently
    for (TControl control :
         {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3, TControl::CheckBox4,
          TControl::CheckBox5, TControl::CheckBox6, TControl::ComboBox1, TControl::ComboBox2})
        EXPECT_TRUE(view.attached[control]) << int(control);

    // The user makes two changes, so the notice comes twice and one address is opened each time.
    view.SetChecked(TControl::CheckBox2, true);  // the user ticks a box
    view.SetItemIndex(TControl::ComboBox2, 3);   // and picks a mode
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{kNotice, kNotice}));
    EXPECT_EQ(view.messages.boxes[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(view.webAddresses.size(), 2u);
    // The form does not undo the user's tick after the notice.
    EXPECT_TRUE(view.checked[TControl::CheckBox2]);  // the control keeps the user's state
}

TEST_F(MainFormTest, PageModeAndLayoutChoices) {
    struct Case {
        const char* catalog;
        int32_t layout;
        int32_t mode;
    };
    // The cases run as follows. A missing /PageLayout gives layout index 6. /SinglePage gives 0,
    // /OneColumn gives 1 and /TwoPageRight gives 5. For mode, /UseThumbs gives 2 and /FullScreen
    // gives 3, while /UseOC, /UseAttachments and a missing /PageMode all give 0.
    const Case cases[] = {
        {"/PageMode /UseOutlines", 6, 1},
        {"/PageMode /UseThumbs /PageLayout /SinglePage", 0, 2},
        {"/PageMode /FullScreen /PageLayout /TwoPageRight", 5, 3},
        {"/PageMode /UseOC", 6, 0},
        {"/PageMode /UseAttachments /PageLayout /OneColumn", 1, 0},
        {"", 6, 0},
    };
    // A counter gives each case a file name of its own, from mode0.pdf to mode5.pdf.
    int n = 0;
    for (const auto& c : cases) {
        TPdfRecipe recipe;
        recipe.catalogExtra = c.catalog;
        Open(MakeFile("mode" + std::to_string(n++) + ".pdf", recipe));
        EXPECT_EQ(view.itemIndex[TControl::ComboBox1], c.layout) << c.catalog;
        EXPECT_EQ(view.itemIndex[TControl::ComboBox2], c.mode) << c.catalog;
    }
    EXPECT_TRUE(view.messages.boxes.empty());
}

TEST_F(MainFormTest, EncryptedFilePromptsUntilTheRightPassword) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "user pw",
                                         "owner pw", 256));
    const auto locked = Path("locked.pdf");
    // The first answer is refused, so the same file is prompted for again. Both entries in
    // promptedFiles name locked.pdf.
    view.passwordAnswers = {u"wrong", u"user pw"};
    Open(locked);

    const std::string name = ToUtf8(locked);
    EXPECT_EQ(view.promptedFiles, (std::vector<std::string>{name, name}));
    EXPECT_EQ(form.CurrentPassword(), u"user pw");
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
    EXPECT_EQ(view.Text(TControl::Label18), "256-bit AES (Acrobat X)");
    // ComboBox2 can only read /UseOutlines from the catalog if the full document was decrypted
    // with the password that was accepted.
    EXPECT_EQ(view.itemIndex[TControl::ComboBox2], 1);  // the full load used the password
    EXPECT_TRUE(view.messages.boxes.empty());
}

TEST_F(MainFormTest, ThePromptSaysWhenAPasswordWasNotAccepted) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "user pw",
                                         "owner pw", 256));
    view.passwordAnswers = {u"wrong", u"also wrong", u"user pw"};
    Open(Path("locked.pdf"));
    // The first prompt follows the silent try of the empty password: nothing was refused yet.
    EXPECT_EQ(view.promptRejected, (std::vector<bool>{false, true, true}));
    // No busy cursor over the prompt; busy while reading, and not after.
    EXPECT_FALSE(view.busyDuringPrompt);
    EXPECT_FALSE(view.busy);
    ASSERT_FALSE(view.busyHistory.empty());
    EXPECT_TRUE(view.busyHistory.front());
}

TEST_F(MainFormTest, OwnerPasswordOpensToo) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "u", "owner",
                                         128, true));
    // The owner password is accepted in place of the user password, and the fields are filled as
    // usual.
    view.passwordAnswers = {u"owner"};
    Open(Path("locked.pdf"));
    EXPECT_EQ(view.Text(TControl::Edit3), "Tides");
    EXPECT_EQ(view.Text(TControl::Label18), "128-bit AES (Acrobat 7)");
}

TEST_F(MainFormTest, EmptyUserPasswordOpensWithoutPrompt) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(
        testing::EncryptWithQpdf(folder / "plain.pdf", folder / "open.pdf", "", "owner", 128));
    // The silent try of the empty password succeeds, so the file opens without a prompt.
    Open(Path("open.pdf"));
    EXPECT_TRUE(view.promptedFiles.empty());
    EXPECT_EQ(view.Text(TControl::Label18), "128-bit RC4 (Acrobat 5.x)");
    EXPECT_EQ(view.Text(TControl::Edit4), "Ines Müller");
}

TEST_F(MainFormTest, CancelledPromptKeepsThePreviousFile) {
    const auto first = MakeFile("first.pdf", SampleRecipe());
    Open(first);
    // The texts and check states are kept, so the test can show that a cancelled prompt changes no
    // control.
    const auto shown = view.texts;
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "first.pdf", folder / "locked.pdf", "secret",
                                         "owner", 256));
    const auto checkedBefore = view.checked;

    // The first answer is wrong, and the nullopt cancels the second prompt. After two prompts the
    // form keeps first.pdf and its empty password.
    view.passwordAnswers = {u"nope", std::nullopt};
    Drop({Path("locked.pdf")});

    EXPECT_EQ(view.promptedFiles.size(), 2u);
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(view.texts, shown);
    EXPECT_EQ(view.checked, checkedBefore);
    EXPECT_EQ(form.CurrentFileName(), first);
    EXPECT_TRUE(form.CurrentPassword().empty());
}

TEST_F(MainFormTest, UnreadableFilesAreExplainedOnceAndNothingChanges) {
    Open(MakeFile("first.pdf", SampleRecipe()));
    const auto shown = view.texts;
    testing::WriteFileBytes(folder / "notes.pdf", "These are plain notes, not a PDF file.\n");

    // A missing path and a text file that is not a PDF each give exactly one message box and no
    // prompt. The form stays on first.pdf.
    Open(Path("gone.pdf"));
    Open(Path("notes.pdf"));
    EXPECT_TRUE(view.promptedFiles.empty());
    ASSERT_EQ(view.messages.boxes.size(), 2u);
    const std::string gone = ToUtf8(Path("gone.pdf"));
    const std::string notes = ToUtf8(Path("notes.pdf"));
    EXPECT_EQ(view.messages.boxes[0].text, "\"" + gone + "\" does not exist.");
    EXPECT_NE(view.messages.boxes[1].text.find("\"" + notes + "\" is not a PDF file"),
              std::string::npos);
    EXPECT_EQ(view.texts, shown);
    EXPECT_EQ(form.CurrentFileName(), Path("first.pdf"));
}

TEST_F(MainFormTest, DropsShowTheOnePdfAndSendSeveralToTheFilesWindow) {
    const auto a = MakeFile("a.pdf", SampleRecipe());
    TPdfRecipe second;
    second.info = {{"Title", "(Second)"}};
    MakeFile("B.PDF", second);
    testing::WriteFileBytes(folder / "c.pdf.bak", testing::BuildPdf({}));
    std::filesystem::create_directory(folder / "dir.pdf");

    // FormCreate resets Edit1 to "n/a", which is why edit1History starts with that entry.
    form.FormCreate();
    // The .bak file, the folder named dir.pdf and the missing path are skipped without a message.
    // B.PDF is accepted despite its upper-case extension. With one PDF left, it is shown in the
    // main window.
    Drop({Path("c.pdf.bak"), Path("dir.pdf"), Path("missing.pdf"), Path("B.PDF")});
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(view.edit1History, (std::vector<std::string>{"n/a", ToUtf8(Path("B.PDF"))}));
    EXPECT_EQ(form.CurrentFileName(), Path("B.PDF"));
    EXPECT_EQ(view.Text(TControl::Edit2), "Second");
    EXPECT_TRUE(view.filesWindows.empty());

    // Several PDF files go side by side into the files window; the main window keeps its file.
    Drop({Path("c.pdf.bak"), a, Path("dir.pdf"), Path("B.PDF")});
    EXPECT_EQ(view.filesWindows,
              (std::vector<std::vector<std::string>>{{ToUtf8(a), ToUtf8(Path("B.PDF"))}}));
    EXPECT_EQ(form.CurrentFileName(), Path("B.PDF"));
    EXPECT_EQ(view.edit1History.size(), 2u);
}

TEST_F(MainFormTest, OpenDialogWithSeveralFilesOpensTheFilesWindow) {
    const auto a = MakeFile("a.pdf", SampleRecipe());
    const auto b = MakeFile("b.pdf");
    Open(a);
    view.Type(TControl::Edit2, "Unsaved");
    // Selecting two files in the open dialog goes straight to the files window. The unsaved title
    // is not asked about, and it stays.
    view.openSelections = {{a, b}};
    form.btnOpenClick();
    // No question: the edits on show are not at stake.
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(view.filesWindows, (std::vector<std::vector<std::string>>{{ToUtf8(a), ToUtf8(b)}}));
    EXPECT_EQ(view.Text(TControl::Edit2), "Unsaved");
}

TEST_F(MainFormTest, NonAsciiPathsWork) {
    // The name mixes accented Latin, a dash and CJK characters, so the path must round-trip
    // through UTF-8 and UTF-16 unchanged.
    const auto path = MakeFile("Größe – 名前.pdf", SampleRecipe());
    Drop({path});
    EXPECT_EQ(form.CurrentFileName(), path);
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
}

TEST_F(MainFormTest, FileWithoutPageTreeShowsItsCatalogsSettings) {
    TPdfRecipe recipe = SampleRecipe();
    recipe.withPageTree = false;  // opens as a document of no pages, as qpdf opens it
    Open(MakeFile("nopages.pdf", recipe));
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
    // The document has no pages, so the size is shown as zero with no paper name.
    EXPECT_EQ(view.Text(TControl::Label16), "0.00 x 0.00 pt");
    EXPECT_EQ(view.itemIndex[TControl::ComboBox1], 2);  // /TwoColumnLeft
    EXPECT_EQ(view.itemIndex[TControl::ComboBox2], 1);  // /UseOutlines
}

TEST_F(MainFormTest, DamagedFileIsShownFromTheRepairedDocument) {
    TPdfRecipe recipe = SampleRecipe();
    recipe.badStartXref = true;
    const auto path = MakeFile("damaged.pdf", recipe);
    Open(path);

    // If a box did appear, its text is printed to explain the failure.
    EXPECT_TRUE(view.messages.boxes.empty()) << view.messages.Texts()[0];
    EXPECT_EQ(form.CurrentFileName(), path);
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
    EXPECT_EQ(view.Text(TControl::Edit4), "Ines Müller");
    EXPECT_EQ(view.Text(TControl::Edit8), "1.6");
    EXPECT_EQ(view.Text(TControl::Label21), "2023/01/15 12:34:56 +01:00");
    EXPECT_EQ(
        view.Text(TControl::Label12),
        FileSizeText(static_cast<int64_t>(std::filesystem::file_size(folder / "damaged.pdf"))));
    EXPECT_EQ(view.Text(TControl::Label14), "3 pages");
    EXPECT_EQ(view.Text(TControl::Label18), "Not encrypted");
    EXPECT_EQ(view.Text(TControl::Label16), "595.28 x 841.89 pt (A4)");
    EXPECT_EQ(view.itemIndex[TControl::ComboBox2], 1);
    // The line under the facts says what was mended, and that a save keeps it mended.
    EXPECT_TRUE(view.visible[TControl::labRepairs]);
    const std::string repairs = view.Text(TControl::labRepairs);
    // rfind with position 0 checks only for a match at the start, so this tests the prefix of the
    // repairs line.
    EXPECT_EQ(repairs.rfind("Repaired: cross-reference table rebuilt", 0), 0u) << repairs;
    EXPECT_NE(repairs.find(". Saving writes the repaired file."), std::string::npos) << repairs;

    // A sound file hides the line again.
    Open(MakeFile("sound.pdf", SampleRecipe()));
    EXPECT_FALSE(view.visible[TControl::labRepairs]);
    EXPECT_EQ(view.Text(TControl::labRepairs), "");
}

TEST_F(MainFormTest, MetadataKeptElsewhereIsCountedUnderTheFacts) {
    TPdfRecipe recipe = SampleRecipe();
    // The two private catalog entries are each counted as a place where metadata is hidden.
    recipe.catalogExtra = "/PieceInfo << /App << /Private (draft) >> >> /SpiderInfo << /V 1 >>";
    Open(MakeFile("hidden.pdf", recipe));
    EXPECT_TRUE(view.visible[TControl::labRepairs]);
    // The /ID, which nearly every file has, is not counted.
    EXPECT_EQ(view.Text(TControl::labRepairs), "Hidden metadata in 2 places");
}

TEST_F(MainFormTest, FactsThatUsedToShowWrong) {
    TPdfRecipe recipe = SampleRecipe();
    // The date lacks the D: prefix but is still read. The page tree's /Count of -3 is ignored in
    // favour of the two leaf pages.
    recipe.info = {{"CreationDate", "(20230115123000+01'00')"}};  // no "D:" prefix
    recipe.pageCount = 2;
    recipe.count = "-3";
    Open(MakeFile("odd.pdf", recipe));
    EXPECT_EQ(view.Text(TControl::Label21), "2023/01/15 12:30:00 +01:00");
    EXPECT_EQ(view.Text(TControl::Label14), "2 pages");  // the leaves of the tree

    // The same through the full loader, which alone reads a file whose chain is broken.
    recipe.badStartXref = true;
    Open(MakeFile("odd-damaged.pdf", recipe));
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(view.Text(TControl::Label14), "2 pages");
}

TEST_F(MainFormTest, CertificateEncryptedFileIsNamedWithoutAPrompt) {
    TPdfRecipe recipe = SampleRecipe();
    // /Filter /Adobe.PubSec marks certificate encryption. The form must name the file in a message
    // without prompting for a password, and keep first.pdf on show.
    recipe.trailerExtra =
        "/Encrypt << /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 "
        "/CF << /DefaultCryptFilter << /CFM /AESV2 /Recipients [<3003020100>] >> >> "
        "/StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >> "
        "/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
    const auto shown = MakeFile("first.pdf", SampleRecipe());
    Open(shown);
    Open(MakeFile("certificates.pdf", recipe));
    EXPECT_TRUE(view.promptedFiles.empty());
    ASSERT_EQ(view.messages.boxes.size(), 1u);
    EXPECT_EQ(view.messages.boxes[0].text,
              "\"" + ToUtf8(Path("certificates.pdf")) +
                  "\" is encrypted for certificates, which Tallowin cannot open.");
    EXPECT_EQ(form.CurrentFileName(), shown);
}

TEST_F(MainFormTest, DamagedEncryptedFileAsksForThePasswordOfTheFullLoad) {
    MakeFile("plain.pdf", SampleRecipe());
    ASSERT_TRUE(testing::EncryptWithQpdf(folder / "plain.pdf", folder / "locked.pdf", "pw", "owner",
                                         128, true));
    // Break the way to the cross-reference data: only a rebuild by scanning finds the objects.
    std::string bytes = testing::ReadFileBytes(folder / "locked.pdf");
    // Everything from the last startxref on is replaced by an offset far past the end of the file.
    const size_t at = bytes.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    bytes = bytes.substr(0, at) + "startxref\n999999999\n%%EOF\n";
    testing::WriteFileBytes(folder / "locked.pdf", bytes);

    view.passwordAnswers = {u"wrong", u"pw"};
    Open(Path("locked.pdf"));
    // The wrong answer and the right one give two prompts. The password is accepted by the full
    // load that rebuilds the damaged file.
    EXPECT_EQ(view.promptedFiles.size(), 2u);
    EXPECT_TRUE(view.messages.boxes.empty());
    EXPECT_EQ(form.CurrentPassword(), u"pw");
    EXPECT_EQ(view.Text(TControl::Edit2), "Harbour Survey");
    EXPECT_EQ(view.Text(TControl::Label18), "128-bit AES (Acrobat 7)");
}

TEST_F(MainFormTest, TheStandardsAFileClaimsAreShownUnderTheFacts) {
    TPdfRecipe recipe = SampleRecipe();
    // The /Info key GTS_PDFXVersion is reported under the facts as a conformance claim.
    recipe.info.push_back({"GTS_PDFXVersion", "(PDF/X-1:2001)"});
    Open(MakeFile("press.pdf", recipe));
    EXPECT_TRUE(view.visible[TControl::labRepairs]);
    EXPECT_EQ(view.Text(TControl::labRepairs), "Conformance: PDF/X-1:2001");

    // Opening a file without such a claim hides the line again.
    Open(MakeFile("sound.pdf", SampleRecipe()));
    EXPECT_FALSE(view.visible[TControl::labRepairs]);
}

}  // namespace
}  // namespace tallowin::app
