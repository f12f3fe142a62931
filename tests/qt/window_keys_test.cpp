// The main window from the keyboard: shortcuts, Tab, the captions' mnemonics, and the names
// that assistive tools read.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <set>

#include "app/qt/click_label.h"
#include "app/qt/main_window.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/qt_text.h"
#include "qt/message_box_answer.h"
#include "qt/qt_application.h"
#include "support/scratch_folder.h"

namespace tallowin::qt {
namespace {

using app::TControl;
using testing::AnswerNextBox;
using testing::TBoxAnswer;

// Records the web addresses the window would open instead of starting a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT
  public:
    // Filled in call order; the F1 check expects exactly one address.
    QList<QUrl> opened;
  public slots:
    // A slot, because QDesktopServices::setUrlHandler calls its handler by method name; that needs
    // Q_OBJECT and the moc file included at the end.
    void Open(const QUrl& url) { opened << url; }
};

// Members are built in declaration order, so the application exists before the scratch folder and
// the window, and each test gets its own window and folder.
class WindowKeysTest : public ::testing::Test {
  protected:
    // A shown, active window with a copy of a small corpus file on show.
    bool ShowAFile() {
        const auto source = testing::CorpusFile("pypdf/002-trivial-libre-office-writer.pdf");
        // Returning false before anything changes lets the caller skip the test when the corpus is
        // absent.
        if (!std::filesystem::exists(source)) return false;
        std::filesystem::copy_file(source, folder / "trivial.pdf");
        // The corpus is read-only; the copy is the user's own.
        std::filesystem::permissions(folder / "trivial.pdf", std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::owner_write);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        window.Logic().FileNameEditWndProc({{(folder / "trivial.pdf").u16string()}});
        return true;
    }
    // A key as the user presses it: to the focused control of the active window.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Window shortcuts fire only in the active window, so activation is restored first if
        // another window took it.
        if (!window.isActiveWindow()) {
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        QWidget* target = QApplication::focusWidget();
        // With no focused widget the key goes to the window itself.
        QTest::keyClick(target != nullptr ? target : &window, Qt::Key(key), modifiers);
    }

    // Before any widget.
    QApplication& application = testing::Application();
    testing::ScratchFolder folder;
    TMainWindow window;
};

TEST_F(WindowKeysTest, ShortcutsReachTheirActions) {
    if (!ShowAFile()) GTEST_SKIP() << "corpus missing";
    EXPECT_EQ(QApplication::focusWidget(), window.Edit2);  // the title, ready to edit

    QString directory;
    QStringList suggested;
    // Set up before the press: the dialog runs modally inside the press, and only the timer
    // started here can act on it and close it so that the press returns.
    testing::CancelNextFileDialog([&](QFileDialog& dialog) {
        directory = dialog.directory().absolutePath();
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    });
    Press(Qt::Key_O, Qt::ControlModifier);
    // Open starts in the folder of the file on show.
    EXPECT_EQ(directory.toStdString(), folder.Path().string());

    testing::CancelNextFileDialog([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        suggested = dialog.selectedFiles();
    });
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(suggested.size(), 1);
    // Save As suggests the current file's own path.
    EXPECT_EQ(suggested[0].toStdString(), (folder / "trivial.pdf").string());

    window.Edit2->setText(QStringLiteral("Saved by keyboard"));
    TBoxAnswer seen;
    // Ok closes the confirmation that follows the save; its text shows that the save succeeded.
    AnswerNextBox(QMessageBox::Ok, seen);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(seen.text, "Successfully saved.");

    // Both Ctrl+Q and Ctrl+W ask before quitting; answering No must leave the window shown.
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_W}) {
        TBoxAnswer quit;
        AnswerNextBox(QMessageBox::No, quit);
        Press(key, Qt::ControlModifier);
        EXPECT_EQ(quit.text, "Are you sure you want to quit?") << key;
        EXPECT_TRUE(window.isVisible());
    }

    TUrlRecorder recorder;
    // Routes https addresses to the recorder's Open slot for the F1 press only, then back to the
    // system handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    Press(Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_TRUE(recorder.opened[0].toString().contains(QStringLiteral("help")));
}

TEST_F(WindowKeysTest, TabReachesEveryControlAndTheHelpLink) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::set<QWidget*> reached;
    // Walks the focus chain from Edit1 as Tab would, skipping widgets that take no Tab focus or
    // are hidden; the cap of 100 ends the walk if the chain never returns to Edit1.
    QWidget* start = window.Edit1;
    QWidget* widget = start;
    do {
        reached.insert(widget);
        widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&window))
            widget = widget->nextInFocusChain();
    } while (widget != start && reached.size() < 100);
    const TControl controls[] = {
        TControl::Edit1,     TControl::Edit2,     TControl::Edit3,     TControl::Edit4,
        TControl::Edit5,     TControl::Edit6,     TControl::Edit7,     TControl::Edit8,
        TControl::ComboBox1, TControl::ComboBox2, TControl::CheckBox1, TControl::CheckBox2,
        TControl::CheckBox3, TControl::CheckBox4, TControl::CheckBox5, TControl::CheckBox6,
        TControl::btnOpen,   TControl::btnSave,   TControl::btnSaveAs, TControl::btnProperties,
        TControl::btnExit,   TControl::labHelp};
    // Each listed control, down to the help link, must be among those reached.
    for (TControl control : controls)
        EXPECT_TRUE(reached.contains(window.ControlWidget(control))) << int(control);

    // Space on the link opens the help menu, as a click does.
    window.labHelp->setFocus();
    Press(Qt::Key_Space);
    EXPECT_TRUE(window.pmHelp->isVisible());
    // Hidden again so the open menu does not outlast the test.
    window.pmHelp->hide();
}

TEST_F(WindowKeysTest, EachCaptionTakesItsFieldWithAMnemonicNoButtonUses) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::map<QChar, QString> used;
    // Gives the lower-cased character after the first ampersand, for example t for &Title, or a
    // null QChar when there is none or it ends the text.
    const auto mnemonic = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    // Buttons are recorded first; two buttons sharing a mnemonic fail here.
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        const QChar key = mnemonic(button->text());
        if (key.isNull()) continue;
        EXPECT_FALSE(used.contains(key)) << button->text().toStdString();
        used[key] = button->text();
    }
    int buddies = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() == nullptr) continue;
        ++buddies;
        const QChar key = mnemonic(label->text());
        ASSERT_FALSE(key.isNull()) << label->text().toStdString();
        EXPECT_FALSE(used.contains(key))
            << label->text().toStdString() << " and " << used[key].toStdString();
        used[key] = label->text();
        // Focus is parked on a button first, so reaching the buddy shows that the mnemonic moved
        // it.
        window.btnOpen->setFocus();
        Press(key.toUpper().unicode(), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
    }
    EXPECT_EQ(buddies, 10);  // eight fields and two lists
    window.btnOpen->setFocus();
    // Alt+T in particular must reach the title field.
    Press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.Edit2);
}

TEST_F(WindowKeysTest, EveryControlHasAnAccessibleName) {
    std::vector<QWidget*> widgets;
    // Every control from Edit1 to imgHelp in the enumeration, plus the page picture added
    // separately; the window is never shown here.
    for (int c = int(TControl::Edit1); c <= int(TControl::imgHelp); ++c)
        widgets.push_back(window.ControlWidget(TControl(c)));
    widgets.push_back(window.imgPage);
    for (QWidget* widget : widgets) {
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << widget->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->objectName().toStdString();
    }
    // Exact names for a sample of controls, including the Paper Size label and the help link.
    const std::pair<QWidget*, const char*> named[] = {
        {window.Edit2, "Title"}, {window.Edit4, "Author"}, {window.Label16, "Paper Size"},
        {window.btnSaveAs, "Save As"}, {window.labHelp, "Help"}};
    for (const auto& [widget, name] : named)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
}

}  // namespace
}  // namespace tallowin::qt

#include "window_keys_test.moc"
