// The Properties dialog's logic over records: the rows a file's fields make, the edits the
// rows make, errors on their rows, and the save with its questions.
#include <gtest/gtest.h>

#include "app/fake_form_views.h"
#include "app/frm_Properties.h"
#include "app/record_field_store.h"

namespace tallowin::testing {
namespace {

// Builds an XMP field whose prefix is the path up to its first colon, or the whole path if it has
// none. The prefix is bound to the URI as the path's only namespace.
TXmpField Xmp(std::string path, std::string uri, TXmpForm form, std::vector<std::u16string> values,
              std::vector<std::string> languages = {}, bool readOnly = false) {
    TXmpField field;
    // The prefix must be taken before the path is moved out below.
    field.prefix = path.substr(0, path.find(':'));
    field.namespaceUri = uri;
    field.path = std::move(path);
    field.pathNamespaces = {{field.prefix, uri}};
    field.form = form;
    field.values = std::move(values);
    field.languages = std::move(languages);
    field.readOnly = readOnly;
    return field;
}

constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
// A URI that no known prefix stands for, so saving a field under it must also declare the
// namespace.
constexpr const char* kMine = "http://example.org/my/";

// Six Info entries, where the third element tags non-text values as "name" or "number", and six
// XMP fields with pdfaid:part read-only. dc:title and dc:creator overlap the Title and Author
// entries.
TDocumentFields SampleFields() {
    TDocumentFields fields;
    fields.info = {{"Title", u"Harbour", ""},
                   {"Author", u"Ines", ""},
                   {"CreationDate", u"D:20230115123456+01'00'", ""},
                   {"Trapped", u"True", "name"},
                   {"Custom", u"Batch 7", ""},
                   {"Count", u"3", "number"}};
    fields.xmp = {
        Xmp("dc:title", kDc, TXmpForm::Alt, {u"Harbour", u"Hafen"}, {"x-default", "de"}),
        Xmp("dc:creator", kDc, TXmpForm::Seq, {u"Ines"}),
        Xmp("dc:rights", kDc, TXmpForm::Alt, {u"CC BY"}, {"x-default"}),
        Xmp("dc:subject", kDc, TXmpForm::Bag, {u"sea", u"tide"}),
        Xmp("pdfaid:part", "http://www.aiim.org/pdfa/ns/id/", TXmpForm::Simple, {u"2"}, {}, true),
        Xmp("my:thing", kMine, TXmpForm::Simple, {u"v"}),
    };
    return fields;
}

class PropertiesFormTest : public ::testing::Test {
  protected:
    // The store holds one record at kPath with the sample fields and an empty password, so Load
    // opens it without prompting.
    PropertiesFormTest() { store.files[kPath] = {SampleFields(), u""}; }

    // Looks up the row by its shown name and hands the text to the form as if it had been typed
    // into that cell.
    void Edit(const std::string& row, const std::string& text) {
        form.CellEdited(view.RowNamed(row), ToUtf16(text));
    }

    static constexpr const char16_t* kPath = u"/files/report.pdf";
    TRecordFieldStore store;
    TFakePropertiesView view;
    // Declared after view and store because members are built in declaration order and the form is
    // given both. The last argument is 0 here, while the certified test passes 1 and gets a
    // question before saving.
    TfrmProperties form{view, store, kPath, u"", 0};
};

// The nine standard keys always get paired rows, even when empty. Other Info entries get
// Information rows, and XMP fields get XMP rows unless a pair already covers them. So dc:title
// x-default and dc:creator merge into Title and Author, while dc:title [de] keeps its own row.
TEST_F(PropertiesFormTest, EveryFieldIsARowAndAPairIsOne) {
    ASSERT_TRUE(form.Load());
    EXPECT_EQ(view.caption, "Properties of report.pdf");
    EXPECT_EQ(view.Lines(), (std::vector<std::string>{
                                "Title | Information and XMP | Harbour",
                                "Author | Information and XMP | Ines",
                                "Subject | Information and XMP | ",
                                "Keywords | Information and XMP | ",
                                "Creator | Information and XMP | ",
                                "Producer | Information and XMP | ",
                                "CreationDate | Information and XMP | 2023/01/15 12:34:56 +01:00",
                                "ModDate | Information and XMP | ",
                                "Trapped | Information and XMP | True",
                                "Custom | Information | Batch 7",
                                "Count | Information | (number) 3",
                                "dc:title [de] | XMP | Hafen",
                                "dc:rights | XMP | CC BY",
                                "dc:subject | XMP | sea; tide",
                                "pdfaid:part | XMP | 2",
                                "my:thing | XMP | v",
                            }));
    // The paired CreationDate row is a date row, which is why its D: value shows reformatted as
    // "2023/01/15 12:34:56 +01:00".
    EXPECT_TRUE(view.rows[view.RowNamed("CreationDate")].date);
    EXPECT_TRUE(view.rows[view.RowNamed("pdfaid:part")].readOnly);
    EXPECT_FALSE(form.HasUnsavedEdits());
}

TEST_F(PropertiesFormTest, PairShowsItsXmpSideWhenTheFileHasNoEntry) {
    TDocumentFields fields;
    fields.xmp = {Xmp("dc:creator", kDc, TXmpForm::Seq, {u"Ada", u"Grace"}),
                  Xmp("xmp:CreateDate", "http://ns.adobe.com/xap/1.0/", TXmpForm::Simple,
                      {u"2024-05-01T10:30:00+02:00"})};
    // Show is given fields with no Info entries, so the pairs fill in from XMP. The creator
    // sequence is joined with "; ", and the XMP date is shown unconverted.
    form.Show(fields);
    EXPECT_EQ(ToUtf8(view.rows[view.RowNamed("Author")].text), "Ada; Grace");
    EXPECT_EQ(ToUtf8(view.rows[view.RowNamed("CreationDate")].text), "2024-05-01T10:30:00+02:00");
    EXPECT_EQ(view.rows.size(), 9u);  // the pairs only
}

TEST_F(PropertiesFormTest, RowsMakeTheEditsTheUserMadeAndNothingElse) {
    ASSERT_TRUE(form.Load());
    Edit("Title", "New");
    Edit("dc:title [de]", "Neu");
    Edit("Custom", "");                 // emptied: removed
    // The text is split at semicolons, each item is trimmed and empty items are dropped: " a; b ;;
    // c " becomes a|b|c.
    Edit("dc:subject", " a; b ;; c ");  // a list, item by item
    Edit("my:thing", "w");              // a schema known by no prefix: declared
    Edit("Count", "4");
    Edit("pdfaid:part", "3");           // read-only: ignored
    form.btnRemoveClick(view.RowNamed("dc:rights"));
    // A new field carries a URI only when its prefix is unknown. xmpRights needs none, and Project
    // has no colon, so it becomes an Info entry.
    view.newFields = {TNewField{"xmpRights:Marked", ""}, TNewField{"Project", ""},
                      TNewField{"ex:Note", "http://example.org/ex/"}};
    for (int i = 0; i < 3; ++i) form.btnAddClick();
    // Each add selects the row it creates, which is the last one.
    EXPECT_EQ(view.selected, view.rows.size() - 1);
    Edit("xmpRights:Marked", "True");
    Edit("Project", "X");
    Edit("ex:Note", "hello");
    EXPECT_EQ(ToUtf8(view.rows[view.RowNamed("Count")].DisplayText()), "4");

    form.btnSaveClick();
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(store.saves[0].path, kPath);
    // The removal comes first, then the edits in row order, then the added rows, then the
    // namespace declarations. Read-only pdfaid:part and the untouched rows make no edit.
    EXPECT_EQ(EditLines(store.saves[0].edits),
              (std::vector<std::string>{
                  "RemoveXmp dc:rights", "SetInfo Title=New", "RemoveInfo Custom",
                  "SetInfo Count=4", "SetXmp dc:title[de]=Neu", "SetXmp dc:subject=a|b|c",
                  "SetXmp my:thing=w", "SetXmp xmpRights:Marked=True", "SetInfo Project=X",
                  "SetXmp ex:Note=hello", "ns my=http://example.org/my/",
                  "ns ex=http://example.org/ex/"}));
    EXPECT_EQ(view.messages.Texts(), std::vector<std::string>{"Successfully saved."});
    // A successful save closes the dialog once, and its work runs in the background once.
    EXPECT_EQ(view.closes, std::vector<bool>{true});
    EXPECT_TRUE(form.Saved());
    EXPECT_EQ(view.backgroundRuns, 1);
}

TEST_F(PropertiesFormTest, RemovingAndAddingPairsAndKnownFields) {
    ASSERT_TRUE(form.Load());
    // A pair's row stays, emptied; the save removes both sides through the entry.
    form.btnRemoveClick(view.RowNamed("Author"));
    EXPECT_EQ(ToUtf8(view.rows[view.RowNamed("Author")].text), "");
    // A read-only row cannot go.
    const size_t rows = view.rows.size();
    form.btnRemoveClick(view.RowNamed("pdfaid:part"));
    EXPECT_EQ(view.rows.size(), rows);
    // A field already on show, under either name, is selected instead of added twice.
    view.newFields = {TNewField{"dc:title", ""}, TNewField{"Custom", ""}};
    form.btnAddClick();
    EXPECT_EQ(view.selected, view.RowNamed("Title"));
    form.btnAddClick();
    EXPECT_EQ(view.selected, view.RowNamed("Custom"));
    EXPECT_EQ(view.rows.size(), rows);
    // An added row that is removed again makes no edit.
    view.newFields = {TNewField{"Scratch", ""}};
    form.btnAddClick();
    // A row added and removed before saving leaves no trace among the edits.
    form.btnRemoveClick(view.RowNamed("Scratch"));

    form.btnSaveClick();
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(EditLines(store.saves[0].edits), std::vector<std::string>{"RemoveInfo Author"});
}

// Invalid values block the whole save. Nothing is stored, the dialog stays open and no message box
// appears; each error sits on its own row, and the first bad row in row order is selected.
TEST_F(PropertiesFormTest, RefusedEditsShowOnTheirRowsAndNothingIsSaved) {
    ASSERT_TRUE(form.Load());
    Edit("CreationDate", "2024-13-01");
    Edit("Trapped", "Maybe");
    view.newFields = {TNewField{"ex:Note", "not a uri"}};
    form.btnAddClick();
    Edit("ex:Note", "hello");
    form.btnSaveClick();
    EXPECT_TRUE(store.saves.empty());
    EXPECT_TRUE(view.closes.empty());
    const auto errorOf = [&](const std::string& row) { return view.rows[view.RowNamed(row)].error; };
    EXPECT_NE(errorOf("CreationDate").find("CreationDate: \"2024-13-01\" is out of range"),
              std::string::npos)
        << errorOf("CreationDate");
    EXPECT_EQ(errorOf("Trapped"), "Trapped: \"Maybe\" is not True, False or Unknown");
    EXPECT_EQ(errorOf("ex:Note"), "ex: \"not a uri\" is no namespace URI");
    EXPECT_EQ(errorOf("Title"), "");
    EXPECT_EQ(view.selected, view.RowNamed("CreationDate"));
    EXPECT_TRUE(view.messages.boxes.empty());

    // Corrected, the errors go and the save goes ahead.
    Edit("CreationDate", "2024-12-01T08:00:00Z");
    // Lower-case "false" passes the check that "Maybe" failed, and it is saved as typed.
    Edit("Trapped", "false");
    // Removing the added row also drops its namespace error.
    form.btnRemoveClick(view.RowNamed("ex:Note"));
    form.btnSaveClick();
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(EditLines(store.saves[0].edits),
              (std::vector<std::string>{"SetInfo CreationDate=2024-12-01T08:00:00Z",
                                        "SetInfo Trapped=false"}));
    EXPECT_EQ(errorOf("CreationDate"), "");
}

TEST_F(PropertiesFormTest, FailedSaveSaysWhyAndKeepsTheEdits) {
    ASSERT_TRUE(form.Load());
    TEditResult refused;
    refused.saveFailed = true;
    refused.saveReason = "dc:subject is not a list";
    store.saveResults[kPath] = refused;
    Edit("Title", "New");
    form.btnSaveClick();
    // The failure report names the path and the store's reason. The dialog stays open with its
    // edits unsaved.
    EXPECT_EQ(view.messages.Texts(),
              std::vector<std::string>{"Save failed .\n/files/report.pdf: dc:subject is not a list"});
    EXPECT_TRUE(view.closes.empty());
    EXPECT_FALSE(form.Saved());
    EXPECT_TRUE(form.HasUnsavedEdits());
}

TEST_F(PropertiesFormTest, PasswordPromptsUntilTheFileOpensOrTheUserCancels) {
    store.files[kPath].password = u"s3cret";
    view.passwords = {u"wrong", u"s3cret"};
    ASSERT_TRUE(form.Load());
    // The empty first password fails, so the view is prompted twice. The flag is false on the
    // first prompt and true on the one after the wrong answer.
    EXPECT_EQ(view.prompts, (std::vector<TFakePropertiesView::TPrompt>{
                                {"/files/report.pdf", false}, {"/files/report.pdf", true}}));
    EXPECT_EQ(ToUtf8(form.Password()), "s3cret");
    EXPECT_FALSE(view.busy);
    Edit("Title", "New");
    form.btnSaveClick();
    EXPECT_EQ(ToUtf8(store.saves.at(0).password), "s3cret");

    // The queued passwords are used up, so this load ends without the file opening.
    TfrmProperties cancelled(view, store, kPath, u"", 0);
    EXPECT_FALSE(cancelled.Load());
    TfrmProperties missing(view, store, u"/files/gone.pdf", u"", 0);
    EXPECT_FALSE(missing.Load());
    // A path with no record fails to load, and the message quotes the path.
    EXPECT_EQ(view.messages.Texts().back(), "\"/files/gone.pdf\": file not found");
}

TEST_F(PropertiesFormTest, ClosingWithUnsavedEditsAsks) {
    ASSERT_TRUE(form.Load());
    bool canClose = false;
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(view.messages.boxes.empty());

    Edit("Title", "New");
    // The first question gets Cancel, which keeps the form open; the second gets No, which closes
    // it without saving. Both times the same question is asked.
    view.messages.answers = {IDCANCEL, IDNO};
    form.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(view.messages.Texts(), (std::vector<std::string>{"Save changes to report.pdf?",
                                                               "Save changes to report.pdf?"}));
    EXPECT_TRUE(store.saves.empty());
}

TEST_F(PropertiesFormTest, FileWhoseSignerAllowedNoChangesAsksFirst) {
    // Built with 1 instead of 0, the form asks before saving. No saves nothing, and Yes saves with
    // force set in the request.
    TfrmProperties certified(view, store, kPath, u"", 1);
    ASSERT_TRUE(certified.Load());
    certified.CellEdited(view.RowNamed("Title"), u"New");
    view.messages.answers = {IDNO, IDYES};
    certified.btnSaveClick();
    EXPECT_TRUE(store.saves.empty());
    certified.btnSaveClick();
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_TRUE(store.saves[0].request.force);
}

TEST_F(PropertiesFormTest, HiddenMetadataIsListedAndRemovedOnlyWhenTheUserAgrees) {
    store.hidden[kPath] = {{"jpeg-exif", "image 5 0 R on page 1", "Canon EOS 5D"},
                           {"pdftex", "form 6 0 R on page 1", "PTEX.FileName /home/a.pdf"},
                           {"document-id", "trailer", "<00> <00>"}};
    store.keptByStrip = {"image 7 0 R on page 2: kept: its segments could not be read"};
    ASSERT_TRUE(form.Load());
    // The /ID is listed but not counted.
    EXPECT_EQ(view.hiddenHeading, "Hidden metadata in 2 places");
    EXPECT_EQ(view.hidden.size(), 3u);

    view.messages.answers = {IDNO};
    form.btnRemoveHiddenClick();
    EXPECT_TRUE(store.hiddenStrips.empty());

    view.messages.answers = {IDYES};
    form.btnRemoveHiddenClick();
    ASSERT_EQ(store.hiddenStrips.size(), 1u);
    // Places the strip kept are added after the success message, one per line.
    EXPECT_EQ(view.messages.Texts().back(),
              "Successfully saved.\nKept: image 7 0 R on page 2: kept: its segments could not be "
              "read");
    EXPECT_TRUE(form.Saved());
    // Shown anew: the file's fields and hidden places as they now are.
    EXPECT_EQ(view.hiddenHeading, "No hidden metadata");
    EXPECT_TRUE(view.hidden.empty());
    EXPECT_EQ(ToUtf8(view.rows[view.RowNamed("Title")].text), "");
}

}  // namespace
}  // namespace tallowin::testing
