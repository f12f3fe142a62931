// The Properties dialog and the several-files window on the offscreen platform, over real
// files: opened from the main window and the keyboard, edited through their tables, saved on
// the shared field path, and what they wrote read back by pikepdf.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/field_store.h"
#include "app/qt/field_delegate.h"
#include "app/qt/files_window.h"
#include "app/qt/main_window.h"
#include "app/qt/password_dialog.h"
#include "app/qt/properties_dialog.h"
#include "app/qt/qt_text.h"
#include "qt/field_windows_support.h"
#include "qt/message_box_answer.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

using testing::AnswerNextBox;
using testing::TBoxAnswer;

// The application member is declared before the folder, so Qt is up before anything else in the
// fixture. Each test gets a fresh scratch folder.
class FieldWindowsTest : public ::testing::Test {
  protected:
    QApplication& application = testing::Application();
    testing::ScratchFolder folder;
};

// The row whose Field cell reads name, or -1 when no row does. Callers either assert on the result
// or rely on the row being there.
int RowNamed(const QTableWidget& table, const QString& name) {
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.item(r, TPropertiesDialog::ColField)->text() == name) return r;
    }
    return -1;
}

TEST_F(FieldWindowsTest, PropertiesFromTheMainWindowSavesAndTheWindowShowsTheNewFacts) {
    const auto file = testing::WritableCopy(folder, "pypdf/crazyones-pdfa.pdf", "crazy.pdf");
    if (file.empty()) GTEST_SKIP() << "corpus missing";
    TMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Loads the copy into the main window as if it had been named in the file name field.
    window.Logic().FileNameEditWndProc({{file.u16string()}});

    bool seen = false;
    TBoxAnswer saved;
    // The lambda does the checks while the Properties dialog is up, and seen proves that it ran.
    // The dialog is only opened further down, by Ctrl+D.
    testing::WhenModalIsUp<TPropertiesDialog>([&](TPropertiesDialog& dialog) {
        seen = true;
        QTableWidget& table = *dialog.grdFields;
        EXPECT_EQ(dialog.windowTitle(), "Properties of crazy.pdf");
        const int title = RowNamed(table, QStringLiteral("Title"));
        const int part = RowNamed(table, QStringLiteral("pdfaid:part"));
        ASSERT_GE(title, 0);
        ASSERT_GE(part, 0);
        // Title is a field that lives in both the Information dictionary and the XMP, and the
        // column says so.
        EXPECT_EQ(table.item(title, TPropertiesDialog::ColStoredIn)->text(), "Information and XMP");
        // The PDF/A identification is shown and cannot be edited or removed.
        EXPECT_FALSE(table.item(part, TPropertiesDialog::ColValue)->flags() & Qt::ItemIsEditable);
        // Selecting the PDF/A row must leave Remove disabled.
        table.setCurrentCell(part, TPropertiesDialog::ColValue);
        EXPECT_FALSE(dialog.btnRemove->isEnabled());
        const int created = RowNamed(table, QStringLiteral("CreationDate"));
        // Dates are shown as "yyyy/MM/dd HH:mm:ss" followed by their zone, not in the stored PDF
        // form.
        EXPECT_EQ(table.item(created, TPropertiesDialog::ColValue)->text(), "2023/04/23 17:59:04 +08:00");

        table.item(title, TPropertiesDialog::ColValue)->setText(QStringLiteral("The Crazy Ones"));
        // The success box appears during the save, so its answer has to be armed before the click.
        // Its text lands in saved.
        AnswerNextBox(QMessageBox::Ok, saved);
        dialog.btnSave->click();
    });
    // Ctrl+D opens the Properties dialog. By the time keyClick returns the dialog has been
    // handled, so the checks below see the saved file.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(seen);
    EXPECT_EQ(saved.text, "Successfully saved.");
    // After the save the main window shows the new title.
    EXPECT_EQ(window.Edit2->text(), "The Crazy Ones");
    // An independent reader confirms that the title was written to both the docinfo and the XMP.
    EXPECT_EQ(testing::PikepdfField(file, "Title", "dc:title"),
              "info=The Crazy Ones xmp=The Crazy Ones");
}

TEST_F(FieldWindowsTest, PropertiesShowsARefusedEditOnItsRowAndKeepsTheFile) {
    const auto file = testing::WritableCopy(folder, "pypdf/crazyones-pdfa.pdf", "crazy.pdf");
    if (file.empty()) GTEST_SKIP() << "corpus missing";
    // Trapped's current value, kept so the test can show later that the refused save left the file
    // as it was.
    const std::string before = testing::PikepdfField(file, "Trapped", "pdf:Trapped");
    TMainWindow owner;  // the message boxes' owner
    // Built directly rather than through Ctrl+D, with the main window as the owner of its message
    // boxes and an empty password.
    TPropertiesDialog dialog(&owner, app::FactsFieldStore(), file.u16string(), u"", 0);
    // The table is filled only once Load succeeds.
    ASSERT_TRUE(dialog.Logic().Load());
    QTableWidget& table = *dialog.grdFields;
    const int trapped = RowNamed(table, QStringLiteral("Trapped"));
    table.item(trapped, TPropertiesDialog::ColValue)->setText(QStringLiteral("Perhaps"));
    // No box answer is armed here. The refusal shows in the row's Problem column, and the current
    // row moves to it.
    dialog.btnSave->click();
    EXPECT_EQ(table.item(trapped, TPropertiesDialog::ColProblem)->text(),
              "Trapped: \"Perhaps\" is not True, False or Unknown");
    EXPECT_EQ(table.currentRow(), trapped);
    EXPECT_EQ(testing::PikepdfField(file, "Trapped", "pdf:Trapped"), before);

    // Closing with the edit unsaved asks; Discard closes without writing.
    TBoxAnswer asked;
    AnswerNextBox(QMessageBox::Discard, asked);
    dialog.btnCancel->click();
    // The question names the file by its base name.
    EXPECT_EQ(asked.text, "Save changes to crazy.pdf?");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(FieldWindowsTest, DatesAreEditedWithADateEditorAndComeBackInIso8601) {
    struct TCase {
        const char* shown;
        const char* iso;
    };
    // "UTC" comes back as Z, and a value that is already ISO 8601 passes through unchanged.
    const TCase cases[] = {
        {"2023/04/23 17:59:04 +08:00", "2023-04-23T17:59:04+08:00"},
        {"1999/12/31 23:59:59 UTC", "1999-12-31T23:59:59Z"},
        {"2024/02/29 06:05:04 -03:30", "2024-02-29T06:05:04-03:30"},
        {"2024-05-01T10:30:00+02:00", "2024-05-01T10:30:00+02:00"},
    };
    QStandardItemModel model(1, 1);
    TFieldDelegate delegate;
    QWidget parent;
    for (const TCase& test : cases) {
        model.setData(model.index(0, 0), QString::fromUtf8(test.shown));
        // A true date role makes the delegate build a QDateTimeEdit rather than a line edit.
        model.setData(model.index(0, 0), true, kDateRole);
        QWidget* editor = delegate.createEditor(&parent, {}, model.index(0, 0));
        auto* dates = qobject_cast<QDateTimeEdit*>(editor);
        ASSERT_NE(dates, nullptr);
        // Loading the editor and writing it straight back, with no edit, turns the shown text into
        // ISO 8601.
        delegate.setEditorData(editor, model.index(0, 0));
        delegate.setModelData(editor, &model, model.index(0, 0));
        EXPECT_EQ(model.data(model.index(0, 0)).toString().toStdString(), test.iso) << test.shown;
        // A minute later, in the same zone.
        dates->setDateTime(dates->dateTime().addSecs(60));
        delegate.setModelData(editor, &model, model.index(0, 0));
        EXPECT_EQ(ParseShownDate(model.data(model.index(0, 0)).toString()),
                  ParseShownDate(QString::fromUtf8(test.iso)).addSecs(60))
            << test.shown;
        // Deleted on each pass so that editors do not pile up under parent.
        delete editor;
    }
    // A value shown after its type is edited as the value alone.
    model.setData(model.index(0, 0), false, kDateRole);
    model.setData(model.index(0, 0), QStringLiteral("(number) 3"));
    model.setData(model.index(0, 0), QStringLiteral("3"), kEditTextRole);
    QWidget* plain = delegate.createEditor(&parent, {}, model.index(0, 0));
    auto* line = qobject_cast<QLineEdit*>(plain);
    ASSERT_NE(line, nullptr);
    delegate.setEditorData(plain, model.index(0, 0));
    EXPECT_EQ(line->text(), "3");
    EXPECT_FALSE(ParseShownDate(QStringLiteral("2023/13/45 99:00:00")).isValid());
    // A stored or typed date is read as the command line reads it.
    const QDateTime shown = ParseShownDate(QStringLiteral("2024/05/01 10:30:00 +02:00"));
    EXPECT_EQ(ParseShownDate(QStringLiteral("D:20240501103000+02'00'")), shown);
    EXPECT_EQ(ParseShownDate(QStringLiteral("2024-05-01T10:30:00+02:00")), shown);
    EXPECT_FALSE(ParseShownDate(QStringLiteral("2024-02-30")).isValid());
}

TEST_F(FieldWindowsTest, SeveralFilesShareAPasswordAndEachRowShowsItsSave) {
    const auto plain = testing::WritableCopy(folder, "pypdf/crazyones-pdfa.pdf", "plain.pdf");
    if (plain.empty()) GTEST_SKIP() << "corpus missing";
    // Two encrypted copies that share the user password "shared" but use different encryption
    // settings.
    ASSERT_TRUE(testing::EncryptWithQpdf(plain, folder / "first.pdf", "shared", "owner", 256));
    ASSERT_TRUE(testing::EncryptWithQpdf(plain, folder / "second.pdf", "shared", "owner", 128, true));
    // A file with a .pdf name that is not a PDF.
    testing::WriteFileBytes(folder / "notes.pdf", "plain notes, not a PDF file\n");

    TFilesWindow window(app::FactsFieldStore());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Answers every password prompt: the first with the password, any further one with Cancel.
    int prompts = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* prompt = qobject_cast<TPasswordDialog*>(QApplication::activeModalWidget());
        // Ticks that land while no password prompt is up do nothing.
        if (prompt == nullptr) return;
        if (prompts++ == 0) {
            prompt->EPwd->setText(QStringLiteral("shared"));
            prompt->Button1->click();
        } else {
            prompt->Button2->click();
        }
    });
    answer.start(20);
    window.Logic().AddFiles({plain.u16string(), (folder / "first.pdf").u16string(),
                             (folder / "second.pdf").u16string(), (folder / "notes.pdf").u16string()});
    answer.stop();
    EXPECT_EQ(prompts, 1);

    QTableWidget& table = *window.grdFiles;
    ASSERT_EQ(table.rowCount(), 4);
    const int result = TFilesWindow::kResultColumn;
    EXPECT_EQ(table.horizontalHeaderItem(result)->text(), "Result");
    // The row for the file that is not a PDF explains why in its Result column, and its field
    // cells cannot be edited.
    EXPECT_NE(table.item(3, result)->text().indexOf(QStringLiteral("not a PDF file")), -1);
    EXPECT_FALSE(table.item(3, TFilesWindow::kFirstField)->flags() & Qt::ItemIsEditable);

    // One value for the selected rows, in the field chosen.
    table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 0), true);
    window.cmbColumn->setCurrentIndex(window.cmbColumn->findText(QStringLiteral("Author")));
    window.edtValue->setText(QStringLiteral("Records Office"));
    window.btnApply->click();
    // A leading '*' in the title marks unsaved changes. The changed cell is shown in bold.
    EXPECT_TRUE(window.windowTitle().startsWith(QLatin1Char('*')));
    EXPECT_TRUE(table.item(1, TFilesWindow::kFirstField + 2)->font().bold());
    window.btnSave->click();
    // Each selected row reports its own save, and the '*' goes away once all of them are saved.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(table.item(row, result)->text(), "Saved") << row;
    EXPECT_FALSE(window.windowTitle().startsWith(QLatin1Char('*')));
    // dc:creator is a list in XMP, so pikepdf prints it as a Python list.
    EXPECT_EQ(testing::PikepdfField(plain, "Author", "dc:creator"),
              "info=Records Office xmp=['Records Office']");
    // The encrypted copies are read back with the shared user password.
    for (const char* name : {"first.pdf", "second.pdf"})
        EXPECT_EQ(testing::PikepdfField(folder / name, "Author", "dc:creator", "shared"),
                  "info=Records Office xmp=['Records Office']")
            << name;
}

// Drops `files` on `target` as the drag-and-drop machinery hands them over.
void DropFiles(QWidget* target, const QStringList& files) {
    // Sends the enter event and then the drop, both over the same mime data. The enter must be
    // accepted, or a real drop would never follow.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(FieldWindowsTest, SeveralFilesDroppedOnTheMainWindowOpenTheFilesWindowWhichTakesMore) {
    const auto a = testing::WritableCopy(folder, "pypdf/crazyones-pdfa.pdf", "a.pdf");
    const auto b = testing::WritableCopy(folder, "pypdf/GeoTopo-komprimiert.pdf", "b.pdf");
    const auto c = testing::WritableCopy(folder, "pypdf/002-trivial-libre-office-writer.pdf", "c.pdf");
    if (a.empty() || b.empty() || c.empty()) GTEST_SKIP() << "corpus missing";
    TMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DropFiles(window.Edit1, {QString::fromStdString(a.string()), QString::fromStdString(b.string())});
    TFilesWindow* files = nullptr;
    // Waits up to 100 rounds of 20 ms for a visible TFilesWindow that holds both files. A window
    // found with fewer rows is dropped from consideration, and the wait goes on.
    for (int i = 0; i < 100 && files == nullptr; ++i) {
        QTest::qWait(20);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<TFilesWindow*>(top); found != nullptr && found->isVisible())
                files = found;
        }
        if (files != nullptr && files->grdFiles->rowCount() < 2) files = nullptr;
    }
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(window.Edit1->text().isEmpty());  // the main window shows no file of them
    // A window deleted on close must not be touched after files->close() below.
    EXPECT_TRUE(files->testAttribute(Qt::WA_DeleteOnClose));

    // The drop goes to the table's viewport, which is where a drag over the table arrives.
    DropFiles(files->grdFiles->viewport(), {QString::fromStdString(c.string())});
    ASSERT_EQ(files->grdFiles->rowCount(), 3);
    // The file column shows only the file's name, not its path.
    EXPECT_EQ(files->grdFiles->item(2, TFilesWindow::kFileColumn)->text(), "c.pdf");
    files->close();
}

TEST_F(FieldWindowsTest, TheMainWindowsOpenDialogTakesSeveralFiles) {
    TMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bool several = false;
    // Looks at the file dialog's mode before it is cancelled, so the Open click returns without
    // loading anything.
    testing::CancelNextFileDialog([&](QFileDialog& dialog) {
        several = dialog.fileMode() == QFileDialog::ExistingFiles;
    });
    window.btnOpen->click();
    EXPECT_TRUE(several);
}

}  // namespace
}  // namespace tallowin::qt
