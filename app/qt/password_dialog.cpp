/*
 * Qt window for the password prompt: it lays out widgets at fixed positions and implements the
 * TfrmPasswordView calls through which the TfrmPassword logic sets the file text, the masking and
 * the note, and reads the password. The logic is built in the initializer list with a reference to
 * this view, before any widget exists. FormCreate is therefore called only at the end of the
 * constructor, once every widget is in place. Every close passes through done, which lets the
 * logic keep the dialog open.
 */
#include "app/qt/password_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/qt/qt_text.h"
#include "app/qt/window_style.h"

namespace tallowin::qt {

using Texts = app::TfrmPasswordTexts;

TPasswordDialog::TPasswordDialog(QWidget* parent) : QDialog(parent), logic_(*this) {
    LoadResources();
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(Utf8ToQString(Texts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Texts::ClientWidth, Texts::ClientHeight);
    setFont(WindowFont());

    auto* fileIcon = IconLabel(this, QStringLiteral(":/tallowin/images/file.svg"));
    fileIcon->move(16, 18);
    Label1 = new QLabel(Utf8ToQString(Texts::Label1), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(38, 16, 230, 20);
    EFile = new QLineEdit(this);
    EFile->setObjectName(QStringLiteral("EFile"));
    EFile->setReadOnly(true);
    EFile->setGeometry(16, 38, 259, 22);

    auto* keyIcon = IconLabel(this, QStringLiteral(":/tallowin/images/key.svg"));
    keyIcon->move(16, 72);
    Label2 = new QLabel(Utf8ToQString(Texts::Label2), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(38, 70, 230, 20);
    EPwd = new QLineEdit(this);
    EPwd->setObjectName(QStringLiteral("EPwd"));
    EPwd->setGeometry(16, 92, 259, 22);
    Label2->setBuddy(EPwd);
    chkShow = new QCheckBox(Utf8ToQString(Texts::ShowPassword), this);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    chkShow->setGeometry(16, 120, 259, 20);
    // The box's state goes only to the logic; the echo mode of the password box changes only
    // through SetPasswordMasked.
    connect(chkShow, &QCheckBox::toggled, this, [this](bool checked) { logic_.chkShowClick(checked); });
    labNote = new QLabel(this);
    labNote->setObjectName(QStringLiteral("labNote"));
    labNote->setWordWrap(true);
    labNote->setGeometry(16, 142, 259, 26);

    Button1 = new QPushButton(Utf8ToQString(Texts::Button1), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Both buttons sit 34 pixels above the fixed client height, so they stay on the bottom edge
    // whatever height the texts give.
    Button1->setGeometry(112, Texts::ClientHeight - 34, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(Utf8ToQString(Texts::Button2), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(200, Texts::ClientHeight - 34, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    EFile->setAccessibleName(Utf8ToQString(Texts::Label1));
    EPwd->setAccessibleName(Utf8ToQString(Texts::Label2));
    labNote->setAccessibleName(QStringLiteral("Note"));

    setTabOrder(EPwd, chkShow);
    setTabOrder(chkShow, Button1);
    setTabOrder(Button1, Button2);
    // Tab order starts at the password, runs through the check box and buttons, and ends at the
    // read-only file box, so input comes before the path.
    setTabOrder(Button2, EFile);
    EPwd->setFocus();
    logic_.FormCreate();
}

void TPasswordDialog::SetFileText(const std::u16string& path) {
    EFile->setText(ToQString(path));
}

std::u16string TPasswordDialog::PasswordText() const {
    return FromQString(EPwd->text());
}

void TPasswordDialog::FocusPassword() {
    EPwd->setFocus();
    // FormCreate runs again here, so the logic's set-up steps repeat each time the view is asked
    // to refocus the password.
    logic_.FormCreate();
}

void TPasswordDialog::SetPasswordMasked(bool masked) {
    EPwd->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TPasswordDialog::SetNoteText(const std::string& text) {
    labNote->setText(Utf8ToQString(text));
}

// OK maps to TModalResult::OK and every other result to Cancel. canClose starts true, so the
// dialog closes unless FormClose clears it.
void TPasswordDialog::done(int result) {
    bool canClose = true;
    logic_.FormClose(
        result == QDialog::Accepted ? app::TModalResult::OK : app::TModalResult::Cancel, canClose);
    if (canClose) QDialog::done(result);
}

}  // namespace tallowin::qt
