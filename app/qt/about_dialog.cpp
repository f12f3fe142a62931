/*
 * Qt face of the About box. It builds the labels, the two links and the OK button, gives their
 * texts to the shared logic_ through SetText, and passes link clicks on to logic_, which answers
 * through OpenWebAddress. logic_ is bound to *this before any widget exists, so FormCreate runs
 * only once every label is made, because SetText writes to them.
 */
#include "app/qt/about_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/qt/click_label.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_style.h"

namespace tallowin::qt {

using Texts = app::TfrmAboutTexts;

namespace {

// Lines wrap rather than lose their ends where the face is wider than the form's.
QLabel* CentredLabel(QWidget* parent, const char* name) {
    // The parent owns the label, so the caller never deletes it.
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

TClickLabel* LinkLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new TClickLabel(Utf8ToQString(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("link", true);
    label->setCursor(Qt::PointingHandCursor);
    // Strong focus lets the keyboard reach the link, and the underline and pointing cursor mark it
    // as clickable.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(Utf8ToQString(text));
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

}  // namespace

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent), logic_(*this) {
    // Runs before the first ":/tallowin/" image is read.
    LoadResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Utf8ToQString(Texts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());

    // The outer layout has no side margins, so the bottom panel spans the full width, while the
    // text column keeps 8 pixels on each side.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(2);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(8, 0, 8, 0);
    text->setSpacing(2);
    layout->addLayout(text);

    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/tallowin/images/tallowin.svg")).pixmap(40, 40));
    logo->setAlignment(Qt::AlignCenter);
    text->addWidget(logo);

    labTitle = CentredLabel(this, "labTitle");
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    labTitle->setFont(titleFont);
    labVer = CentredLabel(this, "labVer");
    labCopy = CentredLabel(this, "labCopy");
    Label1 = CentredLabel(this, "Label1");
    Label1->setText(Utf8ToQString(Texts::Notice));
    for (QLabel* label : {labTitle, labVer, labCopy, Label1}) text->addWidget(label);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 6, 4, 6);
    labStatus = CentredLabel(group, "labStatus");
    groupLayout->addWidget(labStatus);
    text->addSpacing(6);
    text->addWidget(group);

    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(IconLabel(this, QStringLiteral(":/tallowin/images/home.svg")));
    Label2 = LinkLabel(this, "Label2", Texts::Home);
    links->addWidget(Label2);
    links->addSpacing(24);
    links->addWidget(IconLabel(this, QStringLiteral(":/tallowin/images/mail.svg")));
    Label3 = LinkLabel(this, "Label3", Texts::Feedback);
    links->addWidget(Label3);
    links->addStretch();
    text->addSpacing(6);
    text->addLayout(links);
    connect(Label2, &TClickLabel::clicked, this, [this] { logic_.Label2Click(); });
    connect(Label3, &TClickLabel::clicked, this, [this] { logic_.Label3Click(); });
    layout->addStretch();

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedHeight(42);
    auto* panelLayout = new QHBoxLayout(panel);
    Button1 = new QPushButton(Utf8ToQString(Texts::Ok), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setFixedSize(75, 25);
    panelLayout->addWidget(Button1, 0, Qt::AlignCenter);
    layout->addWidget(panel);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // Runs only now because SetText writes into labels that must all exist.
    logic_.FormCreate();
    // The form's size, or more where the texts need it.
    const int width = Texts::ClientWidth;
    // Because the labels wrap, the height the laid-out texts need at the fixed width decides: if
    // it needs 300 pixels and that exceeds ClientHeight, the dialog becomes 300 pixels high.
    const int height = std::max(Texts::ClientHeight, layout->totalHeightForWidth(width));
    setFixedSize(width, height);
}

void TAboutDialog::SetText(app::TAboutControl control, const std::string& text) {
    // The array order must follow TAboutControl's order, since the control is cast straight to an
    // index; an index past the end changes nothing.
    QLabel* labels[] = {labTitle, labVer, labCopy, Label1, labStatus, Label2, Label3};
    const auto index = static_cast<size_t>(control);
    if (index < std::size(labels)) labels[index]->setText(Utf8ToQString(text));
}

void TAboutDialog::OpenWebAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl(Utf8ToQString(address)));
}

}  // namespace tallowin::qt
