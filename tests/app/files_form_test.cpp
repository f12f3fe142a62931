// The several-files window's logic over records: files added once each, passwords shared,
// cells and one value for many rows, and a save whose result shows on each file's row.
#include <gtest/gtest.h>

#include "app/fake_form_views.h"
#include "app/frm_Files.h"
#include "app/pdf_fixture.h"
#include "app/record_field_store.h"

namespace tallowin::testing {
namespace {

class FilesFormTest : public ::testing::Test {
  protected:
    // FormCreate runs in the constructor, so every test starts with drops accepted and the caption
    // set.
    FilesFormTest() { form.FormCreate(); }

    // A file on disk (the window takes only existing PDF files) with the fields the store
    // gives for it.
    std::u16string File(const std::string& name, TDocumentFields fields = {},
                        std::u16string password = u"") {
        // Writes only a PDF header so the file exists on disk. The store, keyed by the same path,
        // supplies the fields and password; the file bytes are never parsed.
        WriteFileBytes(folder / name, "%PDF-1.7\n");
        const std::u16string path = ToUtf16((folder / name).string());
        store.files[path] = {std::move(fields), std::move(password)};
        return path;
    }
    static TDocumentFields Titled(const std::u16string& title) {
        TDocumentFields fields;
        fields.info = {{"Title", title, ""}};
        return fields;
    }
    std::vector<std::string> Column(size_t column) const {
        std::vector<std::string> values;
        // Unreadable rows show "-", which tells them apart from readable rows with an empty cell.
        for (const auto& row : view.rows)
            values.push_back(row.readable ? ToUtf8(row.text[column]) : "-");
        return values;
    }
    std::vector<std::string> Results() const {
        std::vector<std::string> results;
        for (const auto& row : view.rows) results.push_back(row.result);
        return results;
    }

    ScratchFolder folder;
    TRecordFieldStore store;
    TFakeFilesView view;
    // Declared last because members are built in declaration order: view and store must exist
    // before the form is constructed with them.
    TfrmFiles form{view, store};
};

TEST_F(FilesFormTest, TakesEachPdfOnceAndShowsItsFields) {
    TDocumentFields fields = Titled(u"Alpha");
    fields.info.push_back({"CreationDate", u"D:19991231235959Z", ""});
    TXmpField creators;
    creators.path = "dc:creator";
    creators.prefix = "dc";
    creators.form = TXmpForm::Seq;
    creators.values = {u"Ada", u"Grace"};
    fields.xmp = {creators};
    const auto a = File("a.pdf", fields);
    const auto b = File("B.PDF", Titled(u"Beta"));
    WriteFileBytes(folder / "notes.txt", "notes");

    EXPECT_TRUE(view.acceptsDrops);
    EXPECT_EQ(view.caption, "Several files - Tallowin");
    // The list holds a text file, a second copy of a, and a PDF that does not exist. Only a and b
    // become rows, in order of first appearance, and each is read once, hence reads == 2.
    form.AddFiles({a, ToUtf16((folder / "notes.txt").string()), b, a,
                   ToUtf16((folder / "gone.pdf").string())});
    EXPECT_EQ(view.columns, (std::vector<std::string>{"Title", "Subject", "Author", "Keywords",
                                                      "Creator", "Producer", "CreationDate",
                                                      "ModDate"}));
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Alpha", "Beta"}));
    // The Author column shows the dc:creator sequence joined with "; ", since Alpha has no Author
    // entry in its Info fields.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Ada; Grace", ""}));
    // The PDF date string, read as UTC, is shown as year/month/day hour:minute:second UTC.
    EXPECT_EQ(Column(6), (std::vector<std::string>{"1999/12/31 23:59:59 UTC", ""}));
    EXPECT_EQ(store.reads, 2);

    // b is already listed, so only c.pdf adds a row, making 3 in all.
    view.openSelections = {{b, File("c.pdf")}};
    form.btnAddFilesClick();
    EXPECT_EQ(view.filters, std::vector<std::string>{"Adobe PDF Files (*.pdf)|*.pdf"});
    EXPECT_EQ(view.rows.size(), 3u);
}

TEST_F(FilesFormTest, APasswordIsAskedOnceForEveryFileThatSharesIt) {
    const auto plain = File("plain.pdf");
    const auto first = File("first.pdf", {}, u"shared");
    const auto second = File("second.pdf", {}, u"shared");
    const auto other = File("other.pdf", {}, u"own");
    const auto skipped = File("skipped.pdf", {}, u"never");
    // Answers are used in order. first gets "shared"; second opens with it unasked; other fails
    // "shared", is asked, fails "guess", then is asked again marked rejected and opens with "own";
    // skipped is asked once and nullopt leaves it unopened.
    view.passwords = {u"shared", u"guess", u"own", std::nullopt};
    form.AddFiles({plain, first, second, other, skipped});

    const std::string otherName = ToUtf8(other);
    EXPECT_EQ(view.prompts, (std::vector<TFakeFilesView::TPrompt>{{ToUtf8(first), false},
                                                                   {otherName, false},
                                                                   {otherName, true},
                                                                   {ToUtf8(skipped), false}}));
    // The second file opened with the password given for the first, without a prompt.
    EXPECT_EQ(store.triedPasswords[second], (std::vector<std::u16string>{u"", u"shared"}));
    // other is tried with no password and with the already-working "shared" before any prompt.
    // After that, each typed answer is tried in turn.
    EXPECT_EQ(store.triedPasswords[other], (std::vector<std::u16string>{u"", u"shared", u"guess", u"own"}));
    // Only the file whose prompt was cancelled carries a result, and its cells show "-"; the
    // opened rows have an empty result.
    EXPECT_EQ(Results(), (std::vector<std::string>{"", "", "", "", "not opened: no password given"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"", "", "", "", "-"}));
    // busy is cleared again once adding has finished.
    EXPECT_FALSE(view.busy);
}

TEST_F(FilesFormTest, CellsAndOneValueForManyRowsBecomeEachFilesEdits) {
    const auto a = File("a.pdf", Titled(u"Alpha"));
    const auto b = File("b.pdf", Titled(u"Beta"), u"pw");
    const auto c = File("c.pdf", Titled(u"Gamma"));
    view.passwords = {u"pw"};
    form.AddFiles({a, b, c});

    // Column 2 (Author) is set on all three rows.
    form.ApplyToRows(2, u"Records Office", {0, 1, 2});
    form.CellEdited(0, 0, u"");  // emptied: removed
    view.newFields = {TNewField{"dc:rights", ""}, TNewField{"ex:Batch", "http://example.org/ex/"},
                      TNewField{"xmp:CreatorTool", ""}};
    for (int i = 0; i < 3; ++i) form.btnAddColumnClick();
    // The pair of a column already there is not added twice.
    EXPECT_EQ(view.columns.size(), 10u);
    // The new columns take indices 8 (dc:rights) and 9 (ex:Batch) in the order they were added.
    // Column 6 is CreationDate.
    form.ApplyToRows(8, u"CC BY 4.0", {1});
    form.ApplyToRows(9, u"7", {1, 2});
    form.ApplyToRows(6, u"2024-05-01T10:30:00+02:00", {2});
    EXPECT_TRUE(form.HasUnsavedEdits());

    form.btnSaveClick();
    ASSERT_EQ(store.saves.size(), 3u);
    // Each file's edits hold only what touched its own row. The ex:Batch edits carry a namespace
    // line for ex, built from the URI given when the column was added.
    EXPECT_EQ(EditLines(store.saves[0].edits),
              (std::vector<std::string>{"RemoveInfo Title", "SetInfo Author=Records Office"}));
    EXPECT_EQ(EditLines(store.saves[1].edits),
              (std::vector<std::string>{"SetInfo Author=Records Office", "SetXmp dc:rights=CC BY 4.0",
                                        "SetXmp ex:Batch=7", "ns ex=http://example.org/ex/"}));
    EXPECT_EQ(EditLines(store.saves[2].edits),
              (std::vector<std::string>{"SetInfo Author=Records Office",
                                        "SetInfo CreationDate=2024-05-01T10:30:00+02:00",
                                        "SetXmp ex:Batch=7", "ns ex=http://example.org/ex/"}));
    EXPECT_EQ(ToUtf8(store.saves[1].password), "pw");
    // Every save asks to keep read-only, and all three saves share a single background run.
    for (const auto& save : store.saves) EXPECT_TRUE(save.request.keepReadOnly);
    EXPECT_EQ(view.backgroundRuns, 1);
}

TEST_F(FilesFormTest, EachRowShowsHowItsSaveWent) {
    const auto saved = File("saved.pdf", Titled(u"Old"));
    const auto refused = File("refused.pdf", Titled(u"Old"));
    const auto failed = File("failed.pdf", Titled(u"Old"));
    const auto untouched = File("untouched.pdf", Titled(u"Old"));
    // After a save of "saved", the store returns the new fields, so its row is reread and no
    // change remains.
    store.afterSave[saved] = Titled(u"New");
    TEditResult readOnly;
    readOnly.saveFailed = true;
    readOnly.saveReason = "read-only";
    readOnly.readOnly = true;
    // The save of failed reports a failure with a reason.
    store.saveResults[failed] = readOnly;
    form.AddFiles({saved, refused, failed, untouched});
    form.ApplyToRows(0, u"New", {0, 2});
    // 40000 characters exceed the Title limit of 32767 bytes, so refused is stopped before
    // reaching the store. Only saved and failed are saved, hence 2 saves.
    form.ApplyToRows(0, std::u16string(40000, u'x'), {1});

    form.btnSaveClick();
    EXPECT_EQ(store.saves.size(), 2u);
    EXPECT_EQ(Results(),
              (std::vector<std::string>{
                  "Saved", "Not saved: Title: the text is too long (40000 bytes; at most 32767)",
                  "Save failed: read-only", ""}));
    // The cells keep their edits: refused still shows the long text and failed still shows New.
    // untouched was never edited and has no result.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"New", std::string(40000, 'x'), "New", "Old"}));
    EXPECT_FALSE(view.rows[0].Changed());
    // saved was reread after success, so nothing is pending; failed keeps its edit pending.
    EXPECT_TRUE(view.rows[2].Changed());

    // Closing asks about the files still unsaved; Cancel keeps the window, Discard closes.
    bool canClose = true;
    // The first close gets Cancel and the window stays; the second gets No and closes. The
    // question counts 2 files, refused and failed.
    view.messages.answers = {IDCANCEL, IDNO};
    form.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(view.messages.Texts().back(), "Save changes to 2 files?");
}

TEST_F(FilesFormTest, AColumnNoFileCouldHoldIsRefusedAtOnce) {
    // Each new column is checked before any file is touched. A name without the prefix:Name shape,
    // a read-only PDF/A schema property and a namespace that is no URI are each refused with a
    // message, so only the 8 default columns remain.
    form.AddFiles({File("a.pdf")});
    view.newFields = {TNewField{"bad name:", ""}, TNewField{"pdfaid:part", ""},
                      TNewField{"ex:Batch", "no uri"}};
    for (int i = 0; i < 3; ++i) form.btnAddColumnClick();
    EXPECT_EQ(view.columns.size(), 8u);
    EXPECT_EQ(view.messages.Texts(),
              (std::vector<std::string>{"\"bad name:\" is no XMP property name (prefix:Name)",
                                        "pdfaid:part: the PDF/A identification schema is read-only",
                                        "ex: \"no uri\" is no namespace URI"}));
}

}  // namespace
}  // namespace tallowin::testing
