// The Qt main window: its controls as the form has them, and a real file shown through the
// window logic.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/qt/click_label.h"
#include "app/qt/file_drop.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_text.h"
#include "app/qt/skin.h"
#include "qt/message_box_answer.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

using testing::Application;
using testing::CorpusFile;

class MainWindowTest : public ::testing::Test {
  protected:
    // Makes sure a Qt application exists before any test builds a widget.
    MainWindowTest() { Application(); }
};

// findChildren searches recursively, so labels nested in group boxes are collected too.
QStringList LabelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST_F(MainWindowTest, HasTheFormsControls) {
    TMainWindow window;
    EXPECT_EQ(window.windowTitle(), "Tallowin");
    // The form's client area; the window around it is fixed, and smaller only on a screen
    // too small for it.
    EXPECT_EQ(window.form->size(), QSize(569, 523));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_LE(window.maximumSize().width(), 569);
    EXPECT_LE(window.maximumSize().height(), 523);
    EXPECT_EQ(window.font().pixelSize(), 12);
    EXPECT_EQ(window.font().family(), "Tahoma");
    // There is no maximize button, only a minimize button.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    // Captions carry their mnemonic marks ("&Title" shows Title, with Alt+T).
    const QStringList labels = LabelTexts(window).replaceInStrings(QStringLiteral("&"), QString());
    for (const char* caption :
         {"File Name", "Title", "Subject", "Author", "Keywords", "Creator", "Producer",
          "PDF Version", "CreateDate", "ModifyDate", "File Size", "Pages", "Paper Size",
          "Encryption", "Page Layout", "Page Mode", "Help"})
        EXPECT_TRUE(labels.contains(caption)) << caption;
    // Before any file is loaded, the value labels all read "n/a".
    for (QLabel* value : {window.Label21, window.Label22, window.Label12, window.Label14,
                          window.Label16, window.Label18})
        EXPECT_EQ(value->text(), "n/a") << value->objectName().toStdString();

    for (QLineEdit* edit : {window.Edit1, window.Edit2, window.Edit3, window.Edit4, window.Edit5,
                            window.Edit6, window.Edit7, window.Edit8})
        EXPECT_TRUE(edit->text().isEmpty());
    // The file name and PDF version fields are read-only, while the title field can be edited.
    EXPECT_TRUE(window.Edit1->isReadOnly());
    EXPECT_TRUE(window.Edit8->isReadOnly());
    EXPECT_FALSE(window.Edit2->isReadOnly());
    EXPECT_TRUE(window.acceptDrops());

    // The item order matters as well as the texts, and both lists start on their first item.
    EXPECT_EQ(Items(window.ComboBox1),
              QStringList({"Single page", "One column", "Two columns, odd on left",
                           "Two columns, odd on right", "Two pages, odd on left",
                           "Two pages, odd on right", "No preference"}));
    EXPECT_EQ(Items(window.ComboBox2),
              QStringList({"Normal", "Outlines", "Thumbnails", "Full screen"}));
    EXPECT_EQ(window.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(window.ComboBox2->currentIndex(), 0);

    const std::pair<QCheckBox*, const char*> boxes[] = {
        {window.CheckBox1, "Hide Toolbar"},
        {window.CheckBox2, "Hide Menubar"},
        {window.CheckBox3, "Hide window user interface"},
        {window.CheckBox4, "Display document title"},
        {window.CheckBox5, "Resize window to first page size"},
        {window.CheckBox6, "Center window"}};
    for (const auto& [box, caption] : boxes) {
        EXPECT_EQ(box->text(), caption);
        EXPECT_FALSE(box->isChecked());
    }

    const std::tuple<QPushButton*, const char*, const char*> buttons[] = {
        {window.btnOpen, "&Open File ...", "Open a pdf file"},
        {window.btnSave, "&Save", "Save"},
        {window.btnSaveAs, "Save &As ...", "Save As ..."},
        {window.btnExit, "E&xit", "Exit"}};
    for (const auto& [button, caption, hint] : buttons) {
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->toolTip(), hint);
    }

    // Exactly three entries: Online Help, a separator, then About.
    const QList<QAction*> items = window.pmHelp->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Online Help");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "About");
    EXPECT_EQ(window.imgHelp->size(), QSize(16, 16));
}

TEST_F(MainWindowTest, ShowsARealFileThroughTheWindowLogic) {
    const auto path = CorpusFile("pypdf/GeoTopo-komprimiert.pdf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing: " << path;
    TMainWindow window;
    // The file is loaded through the window logic without the window ever being shown.
    window.Logic().FileNameEditWndProc({{path.u16string()}});

    EXPECT_EQ(window.Edit1->text().toStdString(), path.string());
    EXPECT_EQ(window.Edit2->text(), "Geometrie und Topologie");
    EXPECT_EQ(window.Edit4->text(), "Martin Thoma");
    EXPECT_EQ(window.Edit5->text(), "Geometrie, Topologie");
    EXPECT_EQ(window.Edit6->text(), "LaTeX with hyperref package");
    EXPECT_EQ(window.Edit8->text(), "1.5");
    // The creation date keeps its +01:00 zone, while the modification date, which is in UTC, is
    // shown as UTC.
    EXPECT_EQ(window.Label21->text(), "2016/12/31 18:43:23 +01:00");
    EXPECT_EQ(window.Label22->text(), "2023/06/23 06:39:33 UTC");
    EXPECT_EQ(window.Label12->text(), "1.71 MB");
    EXPECT_EQ(window.Label14->text(), "117 pages");
    // The paper size is given in points, with the name of the size that matches.
    EXPECT_EQ(window.Label16->text(), "595.28 x 841.89 pt (A4)");
    EXPECT_EQ(window.Label18->text(), "Not encrypted");
}

TEST_F(MainWindowTest, FilesDroppedAnywhereReachTheWindowLogic) {
    const QString files[] = {QString::fromStdString(CorpusFile("pypdf/annotated_pdf.pdf").string()),
                             QString::fromStdString(CorpusFile("pypdf/GeoTopo-komprimiert.pdf").string())};
    if (!QFileInfo::exists(files[0]) || !QFileInfo::exists(files[1]))
        GTEST_SKIP() << "corpus missing";
    TMainWindow window;
    // A drop that carries only a remote URL yields no local paths.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://tallowin.example.org/remote.pdf"))});
    EXPECT_TRUE(TFileDrop::LocalPaths(&remote).isEmpty());

    // A field that takes text, the read-only name field, a label, the window itself: each gets
    // the drop as the drag-and-drop machinery hands it over.
    QWidget* targets[] = {window.Edit5, window.Edit1, window.Label14, &window};
    // The file alternates between drops, so each check on Edit1 proves that this drop was handled
    // and is not left over from the one before.
    int n = 0;
    for (QWidget* target : targets) {
        const QString& file = files[n++ % 2];
        QMimeData data;
        // When remote and local URLs are mixed, only the local path is kept.
        data.setUrls({QUrl(QStringLiteral("https://tallowin.example.org/remote.pdf")),
                      QUrl::fromLocalFile(file)});
        EXPECT_EQ(TFileDrop::LocalPaths(&data), QStringList({file}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted()) << target->objectName().toStdString();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(window.Edit1->text(), file) << target->objectName().toStdString();
    }
    // The keywords loaded into Edit5 survive its drop, which shows the path was not inserted as
    // text.
    EXPECT_EQ(window.Edit5->text(), "Geometrie, Topologie");  // no path typed into the field
}

TEST_F(MainWindowTest, EnterMovesToTheNextField) {
    TMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Once shown, the title also carries the status, which it did not at construction.
    EXPECT_EQ(window.windowTitle(), "Tallowin - Freeware");
    window.Edit2->setFocus();
    // Return moves focus to the next field and leaves the text of the field it came from alone.
    QTest::keyClick(window.Edit2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window.Edit3);
    EXPECT_TRUE(window.Edit2->text().isEmpty());
}

TEST_F(MainWindowTest, TheSkinIsCompiledIn) {
    // The window finds its skin without any file beside the executable.
    TMainWindow window;
    // The skin is read from the compiled-in resource, not from a file beside the executable.
    QFile compiledIn(QStringLiteral(":/tallowin/VeldmoorSkin.qss"));
    ASSERT_TRUE(compiledIn.open(QIODevice::ReadOnly | QIODevice::Text));
    // Building the window already set the application's style sheet to the compiled-in text.
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(compiledIn.readAll()));
    EXPECT_TRUE(ApplySkin(*qApp, QStringLiteral("VeldmoorSkin"), QString::fromLatin1(kSkinFolder)));
}

TEST_F(MainWindowTest, EnterAndSpacePressAFocusedButton) {
    TMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Save with no file shown does nothing but its click is seen.
    QSignalSpy clicks(window.btnSave, &QPushButton::clicked);
    window.btnSave->setFocus();
    // Each key gives one click, and focus stays on the button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(window.btnSave, key);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(QApplication::focusWidget(), window.btnSave);
}

using testing::AnswerNextBox;
using testing::TBoxAnswer;

TEST_F(MainWindowTest, MessageBoxesHaveTheKindsIconsAndButtons) {
    TMainWindow window;
    TBoxAnswer seen;
    AnswerNextBox(QMessageBox::Cancel, seen);
    // A question gets the Question icon, OK and Cancel, and the title Tallowin, and Cancel comes
    // back as IDCANCEL.
    EXPECT_EQ(app::ShowMessageBox("Proceed?", app::kMessageQuestion), app::IDCANCEL);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.title, "Tallowin");

    AnswerNextBox(QMessageBox::Ok, seen);
    // The kind value 7 gets no icon and an OK button only.
    EXPECT_EQ(app::ShowMessageBox("Plain", 7), app::IDOK);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    AnswerNextBox(QMessageBox::Ok, seen);
    app::ShowMessageBox("Broken", app::kMessageError);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    AnswerNextBox(QMessageBox::Ok, seen);
    app::ShowMessageBox("Careful", app::kMessageWarning);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);

    AnswerNextBox(QMessageBox::No, seen);
    // AskYesNo uses the Information icon with Yes and No, and No is the default. No returns false
    // and Yes returns true.
    EXPECT_FALSE(app::AskYesNo("Are you sure you want to quit?", "Tallowin"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    AnswerNextBox(QMessageBox::Yes, seen);
    EXPECT_TRUE(app::AskYesNo("Are you sure you want to quit?", "Tallowin"));
}

TEST(NameFilters, FromTheDialogFilterText) {
    // Each "name|patterns" pair becomes a Qt name filter. Patterns split on ';' are joined with
    // spaces, and pairs are joined with ";;". Here *.pdf also gains *.PDF, while *.txt;*.TXT,
    // which already has both cases, gains nothing.
    EXPECT_EQ(ToNameFilters("Adobe PDF Files (*.pdf)|*.pdf"), "Adobe PDF Files (*.pdf *.PDF)");
    EXPECT_EQ(ToNameFilters("Text|*.txt;*.TXT|All files|*"), "Text (*.txt *.TXT);;All files (*)");
}

}  // namespace
}  // namespace tallowin::qt
