// The password prompt and the about box as Qt windows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/qt/about_dialog.h"
#include "app/qt/click_label.h"
#include "app/qt/password_dialog.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

// The next widget that Tab moves to.
QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

TEST(PasswordDialog, RefusesAnEmptyPassword) {
    testing::Application();
    TPasswordDialog prompt;
    prompt.Logic().SetFileName(u"/home/ana/Größe.pdf");
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));

    EXPECT_EQ(prompt.windowTitle(), "Oxlander");
    EXPECT_EQ(prompt.size(), QSize(291, 160));
    EXPECT_EQ(prompt.Label1->text(), "PDF File :");
    EXPECT_EQ(prompt.Label2->text(), "User or Owner Password :");
    EXPECT_EQ(prompt.EFile->text(), QString::fromUtf8("/home/ana/Größe.pdf"));
    EXPECT_TRUE(prompt.EFile->isReadOnly());
    EXPECT_EQ(prompt.EPwd->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(prompt.Button1->isDefault());
    EXPECT_EQ(prompt.Button2->text(), "Cancel");
    EXPECT_EQ(QApplication::focusWidget(), prompt.EPwd);
    // Tab order: EPwd, Button1, Button2, EFile.
    EXPECT_EQ(NextTabStop(prompt.EPwd), prompt.Button1);
    EXPECT_EQ(NextTabStop(prompt.Button1), prompt.Button2);
    EXPECT_EQ(NextTabStop(prompt.Button2), prompt.EFile);

    prompt.Button2->setFocus();
    QTest::mouseClick(prompt.Button1, Qt::LeftButton);
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), prompt.EPwd);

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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    QTest::mouseClick(prompt.Button2, Qt::LeftButton);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
}

TEST(AboutDialog, ShowsTheProductAndItsLinks) {
    testing::Application();
    TAboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(236, 251));
    EXPECT_EQ(about.labTitle->text(), "Tallowin");
    EXPECT_EQ(about.labVer->text(), "Ver 4.20");
    EXPECT_EQ(about.labStatus->text(), "Freeware");
    EXPECT_FALSE(about.labCopy->text().isEmpty());
    EXPECT_EQ(about.Label2->text(), "Home");
    EXPECT_EQ(about.Label3->text(), "Feedback");
    EXPECT_EQ(about.Label2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.Button1->text(), "&OK");
}

}  // namespace
}  // namespace tallowin::qt
