// The password prompt and the about box as Qt windows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/qt/about_dialog.h"
#include "app/qt/click_label.h"
#include "app/qt/password_dialog.h"
#include "facts/product_version.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

// The next widget that Tab moves to.
QWidget* NextTabStop(QWidget* widget) {
    // Follows the focus chain from widget to the first widget that takes Tab focus. If none does,
    // it comes back around to widget itself and returns that.
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

TEST(PasswordDialog, RefusesAnEmptyPassword) {
    // Called for its effect: a Qt application object must exist before any widget is built.
    testing::Application();
    TPasswordDialog prompt;
    // A path with non-ASCII letters checks that the UTF-16 name reaches the read-only field
    // unchanged.
    prompt.Logic().SetFileName(u"/home/ana/Größe.pdf");
    prompt.show();
    // The window has to be active before focusWidget means anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));

    EXPECT_EQ(prompt.windowTitle(), "Oxlander");
    EXPECT_EQ(prompt.size(), QSize(291, 204));
    EXPECT_EQ(prompt.Label1->text(), "PDF File :");
    EXPECT_EQ(prompt.Label2->text(), "User or Owner Password :");
    EXPECT_EQ(prompt.EFile->text(), QString::fromUtf8("/home/ana/Größe.pdf"));
    EXPECT_TRUE(prompt.EFile->isReadOnly());
    // Masked until the user asks to see what was typed.
    EXPECT_EQ(prompt.EPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(prompt.Button1->isDefault());
    EXPECT_EQ(prompt.Button2->text(), "Cancel");
    EXPECT_EQ(QApplication::focusWidget(), prompt.EPwd);
    // Tab order: EPwd, the box that shows it, Button1, Button2, EFile.
    EXPECT_EQ(NextTabStop(prompt.EPwd), prompt.chkShow);
    EXPECT_EQ(NextTabStop(prompt.chkShow), prompt.Button1);
    EXPECT_EQ(NextTabStop(prompt.Button1), prompt.Button2);
    EXPECT_EQ(NextTabStop(prompt.Button2), prompt.EFile);
    EXPECT_EQ(prompt.chkShow->text(), "Show password");
    // Each click on the box switches the echo mode, so two clicks bring the mask back.
    prompt.chkShow->click();
    EXPECT_EQ(prompt.EPwd->echoMode(), QLineEdit::Normal);
    prompt.chkShow->click();
    EXPECT_EQ(prompt.EPwd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(prompt.labNote->text().isEmpty());

    // Focus is first moved away from the password field, so that the next check shows the refused
    // OK is what sent focus back to it.
    prompt.Button2->setFocus();
    QTest::mouseClick(prompt.Button1, Qt::LeftButton);
    // With the field empty, OK leaves the dialog open.
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), prompt.EPwd);

    // Return in the field presses the default button. The password then reads back as UTF-16 with
    // its umlaut intact.
    prompt.EPwd->insert(QString::fromUtf8("pässwort"));
    QTest::keyClick(prompt.EPwd, Qt::Key_Return);  // the default button
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Logic().Password(), u"pässwort");
}

TEST(PasswordDialog, CancelClosesWhateverWasTyped) {
    testing::Application();
    TPasswordDialog prompt;
    prompt.show();
    // Being exposed is enough here, because a mouse click does not need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    QTest::mouseClick(prompt.Button2, Qt::LeftButton);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
}

TEST(AboutDialog, ShowsTheProductAndItsLinks) {
    testing::Application();
    TAboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About");
    // The form's width; taller only where the face at hand needs more lines.
    EXPECT_EQ(about.width(), 236);
    // The height may only grow beyond the form's, never fall below it.
    EXPECT_GE(about.height(), 251);
    EXPECT_EQ(about.labTitle->text(), "Tallowin");
    EXPECT_EQ(about.labVer->text(), QString("Ver ") + tallowin::facts::kProductVersion);
    EXPECT_EQ(about.labStatus->text(), "Freeware");
    EXPECT_FALSE(about.labCopy->text().isEmpty());
    EXPECT_EQ(about.Label2->text(), "Home");
    EXPECT_EQ(about.Label3->text(), "Feedback");
    // The pointing cursor marks the Home label as clickable.
    EXPECT_EQ(about.Label2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.Button1->text(), "&OK");
}

TEST(AboutDialog, ShowsEveryLineWhole) {
    testing::Application();
    TAboutDialog about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Label2 and Label3 are cast to QLabel* so that they can share the list with the plain labels.
    for (const QLabel* label : {about.labTitle, about.labVer, about.labCopy, about.Label1,
                                about.labStatus, static_cast<QLabel*>(about.Label2),
                                static_cast<QLabel*>(about.Label3)}) {
        const QString name = label->objectName();
        const QRect room = label->contentsRect();
        // The rectangle the text needs, laid out inside the label's contents with its own
        // alignment and, if set, word wrap. It must fit inside the contents, and the label itself,
        // mapped to dialog coordinates, must lie inside the dialog.
        const QRect needed = label->fontMetrics().boundingRect(
            room, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
        EXPECT_TRUE(room.contains(needed)) << name.toStdString() << " needs " << needed.width()
                                           << "x" << needed.height();
        const QRect onDialog(label->mapTo(&about, QPoint(0, 0)), label->size());
        EXPECT_TRUE(about.rect().contains(onDialog)) << name.toStdString();
    }
}

}  // namespace
}  // namespace tallowin::qt
