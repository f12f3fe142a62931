#include "app/qt/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/qt/about_dialog.h"
#include "app/qt/click_label.h"
#include "app/qt/file_name_edit.h"
#include "app/qt/password_dialog.h"
#include "app/qt/qt_text.h"
#include "app/qt/skin.h"
#include "app/qt/window_style.h"
#include "facts/display_texts.h"

namespace tallowin::qt {

using app::TControl;
using Texts = app::TfrmMainTexts;

namespace {

// The user's number separators, so sizes read as the desktop writes numbers.
app::TNumberFormat LocaleNumberFormat() {
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

QLabel* CaptionLabel(QWidget* parent, const char* text, int x, int y, int width = 84) {
    auto* label = new QLabel(Utf8ToQString(text), parent);
    label->setProperty("caption", true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(x, y, width, 22);
    return label;
}

QLabel* ValueLabel(QWidget* parent, const char* name, int x, int y) {
    auto* label = new QLabel(Utf8ToQString(app::kNotAvailable), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, 180, 22);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint, int x,
                    int width) {
    auto* button = new QPushButton(Utf8ToQString(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(Utf8ToQString(hint));
    button->setGeometry(x, 488, width, 26);
    return button;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* box = new QCheckBox(Utf8ToQString(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y, 257, 20);
    return box;
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QWidget(parent), logic_(*this, LocaleNumberFormat()) {
    LoadResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Utf8ToQString(Texts::Caption));
    // Single fixed border with system menu and minimise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Texts::ClientWidth, Texts::ClientHeight);
    setFont(WindowFont());
    setWindowIcon(QIcon(QStringLiteral(":/tallowin/images/tallowin.svg")));

    BuildControls();
    ConnectEvents();
    previousHost_ = app::SetMessageBoxHost(this);

    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplySkin(*application, Utf8ToQString(Texts::SkinName), QString::fromLatin1(kSkinFolder));
    logic_.FormCreate();
}

TMainWindow::~TMainWindow() {
    logic_.FormDestroy();
    app::SetMessageBoxHost(previousHost_);
}

void TMainWindow::BuildControls() {
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setGeometry(0, 0, Texts::ClientWidth, 60);
    banner->setPixmap(QIcon(QStringLiteral(":/tallowin/images/banner.svg"))
                          .pixmap(QSize(Texts::ClientWidth, 60)));

    imgHelp = new TClickLabel(this);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setGeometry(506, 10, 16, 16);
    imgHelp->setPixmap(QIcon(QStringLiteral(":/tallowin/images/help.svg")).pixmap(16, 16));
    imgHelp->setCursor(Qt::PointingHandCursor);
    labHelp = new TClickLabel(QStringLiteral("Help"), this);
    labHelp->setObjectName(QStringLiteral("labHelp"));
    labHelp->setProperty("link", true);
    labHelp->setGeometry(526, 9, 36, 18);
    labHelp->setCursor(Qt::PointingHandCursor);
    QFont linkFont = labHelp->font();
    linkFont.setUnderline(true);
    labHelp->setFont(linkFont);

    pmHelp = new QMenu(this);
    pmHelp->setObjectName(QStringLiteral("pmHelp"));
    Help1 = pmHelp->addAction(QStringLiteral("Online Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    pmHelp->addSeparator();
    About1 = pmHelp->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));

    // The file name and the six information strings, one row each.
    const char* rowCaptions[] = {"File Name", "Title",   "Subject",  "Author",
                                 "Keywords",  "Creator", "Producer", "PDF Version"};
    const char* editNames[] = {"Edit1", "Edit2", "Edit3", "Edit4",
                               "Edit5", "Edit6", "Edit7", "Edit8"};
    Edit1 = new TFileNameEdit(this);
    QLineEdit* edits[8] = {Edit1};
    for (int row = 0; row < 8; ++row) {
        const int y = 70 + row * 28;
        CaptionLabel(this, rowCaptions[row], 16, y);
        if (row > 0) edits[row] = new QLineEdit(this);
        edits[row]->setObjectName(QLatin1String(editNames[row]));
        edits[row]->setGeometry(104, y, row == 7 ? 60 : 449, 22);
    }
    Edit2 = edits[1], Edit3 = edits[2], Edit4 = edits[3], Edit5 = edits[4];
    Edit6 = edits[5], Edit7 = edits[6], Edit8 = edits[7];
    Edit8->setReadOnly(true);
    Edit1->setPlaceholderText(QStringLiteral("Drop a PDF file here"));

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(16, 296, 537, 4);

    CaptionLabel(this, "CreateDate", 16, 304);
    Label21 = ValueLabel(this, "Label21", 104, 304);
    CaptionLabel(this, "ModifyDate", 296, 304);
    Label22 = ValueLabel(this, "Label22", 384, 304);
    CaptionLabel(this, "File Size", 16, 326);
    Label12 = ValueLabel(this, "Label12", 104, 326);
    CaptionLabel(this, "Pages", 296, 326);
    Label14 = ValueLabel(this, "Label14", 384, 326);
    CaptionLabel(this, "Paper Size", 16, 348);
    Label16 = ValueLabel(this, "Label16", 104, 348);
    CaptionLabel(this, "Encryption", 296, 348);
    Label18 = ValueLabel(this, "Label18", 384, 348);

    auto* rule2 = new QFrame(this);
    rule2->setFrameShape(QFrame::HLine);
    rule2->setFrameShadow(QFrame::Sunken);
    rule2->setGeometry(16, 376, 537, 4);

    CaptionLabel(this, "Page Layout", 16, 386);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(104, 386, 180, 22);
    for (const auto& item : app::PageLayoutItems()) ComboBox1->addItem(Utf8ToQString(item));
    CaptionLabel(this, "Page Mode", 296, 386);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(384, 386, 169, 22);
    for (const auto& item : app::PageModeItems()) ComboBox2->addItem(Utf8ToQString(item));
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);

    CheckBox1 = CheckBox(this, "CheckBox1", "Hide Toolbar", 16, 416);
    CheckBox2 = CheckBox(this, "CheckBox2", "Hide Menubar", 16, 438);
    CheckBox3 = CheckBox(this, "CheckBox3", "Hide window user interface", 16, 460);
    CheckBox4 = CheckBox(this, "CheckBox4", "Display document title", 296, 416);
    CheckBox5 = CheckBox(this, "CheckBox5", "Resize window to first page size", 296, 438);
    CheckBox6 = CheckBox(this, "CheckBox6", "Center window", 296, 460);

    btnOpen = Button(this, "btnOpen", "&Open File ...", "Open a pdf file", 16, 110);
    btnSave = Button(this, "btnSave", "&Save", "Save", 134, 90);
    btnSaveAs = Button(this, "btnSaveAs", "Save &As ...", "Save As ...", 232, 100);
    btnExit = Button(this, "btnExit", "E&xit", "Exit", 463, 90);

    controls_ = {
        {TControl::Edit1, Edit1},         {TControl::Edit2, Edit2},
        {TControl::Edit3, Edit3},         {TControl::Edit4, Edit4},
        {TControl::Edit5, Edit5},         {TControl::Edit6, Edit6},
        {TControl::Edit7, Edit7},         {TControl::Edit8, Edit8},
        {TControl::Label21, Label21},     {TControl::Label22, Label22},
        {TControl::Label12, Label12},     {TControl::Label14, Label14},
        {TControl::Label16, Label16},     {TControl::Label18, Label18},
        {TControl::ComboBox1, ComboBox1}, {TControl::ComboBox2, ComboBox2},
        {TControl::CheckBox1, CheckBox1}, {TControl::CheckBox2, CheckBox2},
        {TControl::CheckBox3, CheckBox3}, {TControl::CheckBox4, CheckBox4},
        {TControl::CheckBox5, CheckBox5}, {TControl::CheckBox6, CheckBox6},
        {TControl::btnOpen, btnOpen},     {TControl::btnSave, btnSave},
        {TControl::btnSaveAs, btnSaveAs}, {TControl::btnExit, btnExit},
        {TControl::labHelp, labHelp},     {TControl::imgHelp, imgHelp},
    };

    QWidget* tabOrder[] = {Edit1,     Edit2,     Edit3,     Edit4,     Edit5,
                           Edit6,     Edit7,     Edit8,     ComboBox1, ComboBox2,
                           CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5,
                           CheckBox6, btnOpen,   btnSave,   btnSaveAs, btnExit};
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // Key preview: the window sees Enter before the focused control does.
    for (QWidget* widget : tabOrder) widget->installEventFilter(this);
}

void TMainWindow::ConnectEvents() {
    connect(btnOpen, &QPushButton::clicked, this, [this] { logic_.btnOpenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_.btnSaveClick(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { logic_.btnSaveAsClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { logic_.btnExitClick(); });
    connect(labHelp, &TClickLabel::clicked, this, [this] { HelpClicked(TControl::labHelp); });
    connect(imgHelp, &TClickLabel::clicked, this, [this] { HelpClicked(TControl::imgHelp); });
    connect(Help1, &QAction::triggered, this, [this] { logic_.Help1Click(); });
    connect(About1, &QAction::triggered, this, [this] { logic_.About1Click(); });
    connect(Edit1, &TFileNameEdit::filesDropped, this, [this](const QStringList& paths) {
        app::TDropFilesMessage message;
        for (const QString& path : paths) message.paths.push_back(FromQString(path));
        logic_.FileNameEditWndProc(message);
    });

    // Changes reach LayoutEdit only while its handler is attached.
    const std::pair<QCheckBox*, TControl> boxes[] = {
        {CheckBox1, TControl::CheckBox1}, {CheckBox2, TControl::CheckBox2},
        {CheckBox3, TControl::CheckBox3}, {CheckBox4, TControl::CheckBox4},
        {CheckBox5, TControl::CheckBox5}, {CheckBox6, TControl::CheckBox6}};
    for (const auto& [box, control] : boxes) {
        connect(box, &QCheckBox::toggled, this, [this, control = control] {
            if (attached_[control]) logic_.LayoutEdit(control);
        });
    }
    for (const auto& [list, control] :
         {std::pair{ComboBox1, TControl::ComboBox1}, std::pair{ComboBox2, TControl::ComboBox2}}) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, control = control] {
            if (attached_[control]) logic_.LayoutEdit(control);
        });
    }
}

void TMainWindow::HelpClicked(TControl sender) {
    const QWidget* widget = ControlWidget(sender);
    const QPoint bottomLeft = widget->mapToGlobal(QPoint(0, widget->height()));
    logic_.labHelpClick(sender, {bottomLeft.x(), bottomLeft.y()});
}

QWidget* TMainWindow::ControlWidget(TControl control) const {
    const auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : found->second;
}

TControl TMainWindow::ControlOf(const QWidget* widget) const {
    for (const auto& [control, candidate] : controls_) {
        if (candidate == widget) return control;
    }
    return TControl::None;
}

void TMainWindow::SetCaption(const std::u16string& text) {
    setWindowTitle(ToQString(text));
}

void TMainWindow::SetText(TControl control, const std::u16string& text) {
    QWidget* widget = ControlWidget(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(ToQString(text));
        edit->setCursorPosition(0);  // long texts show their beginning
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQString(text));
    }
}

std::u16string TMainWindow::GetText(TControl control) const {
    if (auto* edit = qobject_cast<QLineEdit*>(ControlWidget(control)))
        return FromQString(edit->text());
    if (auto* label = qobject_cast<QLabel*>(ControlWidget(control)))
        return FromQString(label->text());
    return {};
}

void TMainWindow::SetChecked(TControl checkBox, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(ControlWidget(checkBox))) box->setChecked(checked);
}

void TMainWindow::SetItemIndex(TControl list, int32_t index) {
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(list));
    if (combo == nullptr) return;
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void TMainWindow::SetHandlerAttached(TControl control, bool attached) {
    attached_[control] = attached;
}

std::optional<std::u16string> TMainWindow::RunOpenDialog(const std::string& filter) {
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), QString(), ToNameFilters(filter));
    if (path.isEmpty()) return std::nullopt;
    return FromQString(path);
}

std::optional<std::u16string> TMainWindow::RunSaveDialog(const std::string& filter) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToNameFilters(filter));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FromQString(dialog.selectedFiles().constFirst());
}

std::optional<std::u16string> TMainWindow::RunPasswordPrompt(const std::u16string& fileName) {
    TPasswordDialog prompt(this);
    prompt.Logic().SetFileName(fileName);
    if (prompt.exec() != QDialog::Accepted) return std::nullopt;
    return prompt.Logic().Password();
}

void TMainWindow::ShowAboutBox() {
    TAboutDialog about(this);
    about.exec();
}

void TMainWindow::OpenWebAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl(Utf8ToQString(address)));
}

void TMainWindow::PopupHelpMenu(app::TPoint screenPoint) {
    pmHelp->popup(QPoint(screenPoint.x, screenPoint.y));
}

void TMainWindow::AcceptDroppedFiles(bool accept) {
    Edit1->setAcceptDrops(accept);
}

void TMainWindow::FocusNextControl() {
    focusNextChild();
}

void TMainWindow::CloseWindow() {
    close();
}

int32_t TMainWindow::MessageBox(const std::string& text, const std::string& caption,
                                uint32_t flags) {
    QMessageBox box(this);
    box.setWindowTitle(Utf8ToQString(caption));
    box.setText(Utf8ToQString(text));
    switch (flags & app::MB_ICONMASK) {
        case app::MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case app::MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case app::MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case app::MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    std::vector<std::pair<QMessageBox::StandardButton, int32_t>> buttons;
    switch (flags & app::MB_BUTTONMASK) {
        case app::MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, app::IDOK}, {QMessageBox::Cancel, app::IDCANCEL}};
            break;
        case app::MB_YESNO:
            buttons = {{QMessageBox::Yes, app::IDYES}, {QMessageBox::No, app::IDNO}};
            break;
        default:
            buttons = {{QMessageBox::Ok, app::IDOK}};
    }
    QMessageBox::StandardButtons standard;
    for (const auto& [button, code] : buttons) standard |= button;
    box.setStandardButtons(standard);
    const size_t defaultIndex = (flags & app::MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].first);
    // Escape answers Cancel where there is one, OK on a plain box and No on a yes/no box.
    box.setEscapeButton(buttons.back().first);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& [button, code] : buttons) {
        if (button == pressed) return code;
    }
    return buttons.back().second;
}

bool TMainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) logic_.FormActivate();
    return QWidget::event(event);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    logic_.FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            char16_t key = 13;
            QWidget* focused = QApplication::focusWidget();
            logic_.FormKeyPress(key, ControlOf(focused));
            if (key == 0) return true;  // swallowed
            // A push button outside a dialog ignores Enter by itself; it presses it, as Space.
            if (auto* button = qobject_cast<QPushButton*>(focused)) {
                button->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tallowin::qt
