#include "app/qt/about_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "app/qt/click_label.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_style.h"

namespace tallowin::qt {

using Texts = app::TfrmAboutTexts;

namespace {

QLabel* CentredLabel(QWidget* parent, const char* name, int y, int height) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(8, y, Texts::ClientWidth - 16, height);
    return label;
}

TClickLabel* LinkLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = new TClickLabel(Utf8ToQString(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("link", true);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setGeometry(x, y, 70, 18);
    return label;
}

}  // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent), logic_(*this) {
    LoadResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Utf8ToQString(Texts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Texts::ClientWidth, Texts::ClientHeight);
    setFont(WindowFont());

    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/tallowin/images/tallowin.svg")).pixmap(40, 40));
    logo->setGeometry((Texts::ClientWidth - 40) / 2, 10, 40, 40);

    labTitle = CentredLabel(this, "labTitle", 52, 28);
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    labTitle->setFont(titleFont);
    labVer = CentredLabel(this, "labVer", 80, 18);
    labCopy = CentredLabel(this, "labCopy", 102, 18);
    Label1 = CentredLabel(this, "Label1", 120, 18);
    Label1->setText(Utf8ToQString(Texts::Notice));

    auto* group = new QGroupBox(this);
    group->setGeometry(16, 142, Texts::ClientWidth - 32, 34);
    labStatus = new QLabel(group);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setAlignment(Qt::AlignCenter);
    labStatus->setGeometry(4, 8, group->width() - 8, 20);

    IconLabel(this, QStringLiteral(":/tallowin/images/home.svg"))->move(40, 185);
    Label2 = LinkLabel(this, "Label2", Texts::Home, 60, 184);
    IconLabel(this, QStringLiteral(":/tallowin/images/mail.svg"))->move(128, 185);
    Label3 = LinkLabel(this, "Label3", Texts::Feedback, 148, 184);
    connect(Label2, &TClickLabel::clicked, this, [this] { logic_.Label2Click(); });
    connect(Label3, &TClickLabel::clicked, this, [this] { logic_.Label3Click(); });

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, Texts::ClientHeight - 42, Texts::ClientWidth, 42);
    Button1 = new QPushButton(Utf8ToQString(Texts::Ok), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setGeometry((Texts::ClientWidth - 75) / 2, 8, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    logic_.FormCreate();
}

void TAboutDialog::SetText(app::TAboutControl control, const std::string& text) {
    QLabel* labels[] = {labTitle, labVer, labCopy, Label1, labStatus, Label2, Label3};
    const auto index = static_cast<size_t>(control);
    if (index < std::size(labels)) labels[index]->setText(Utf8ToQString(text));
}

void TAboutDialog::OpenWebAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl(Utf8ToQString(address)));
}

}  // namespace tallowin::qt
