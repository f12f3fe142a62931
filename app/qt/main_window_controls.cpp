// Building the main window's controls: positions as the form has them, buddies, tab order,
// shortcuts, accessible names, and the wiring of their events to the window logic.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>

#include "facts/display_texts.h"
#include "app/qt/click_label.h"
#include "app/qt/file_drop.h"
#include "app/qt/main_window.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/qt_text.h"

namespace tallowin::qt {

using app::TControl;

namespace {

// Makes a bold caption 22 pixels high and 84 wide unless told otherwise, and marks it with the
// dynamic property "caption". The y is used as given, so callers placing a caption inside lower_
// subtract kLowerTop themselves, as the Page Layout caption does.
QLabel* CaptionLabel(QWidget* parent, const char* text, int x, int y, int width = 84) {
    auto* label = new QLabel(Utf8ToQString(text), parent);
    label->setProperty("caption", true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(x, y, width, 22);
    return label;
}

// Every value starts as app::kNotAvailable until the logic sets it. Mouse selection lets the user
// copy a shown value, but the label takes no keyboard focus.
QLabel* ValueLabel(QWidget* parent, const char* name, int x, int y) {
    auto* label = new QLabel(Utf8ToQString(app::kNotAvailable), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, 180, 22);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Every button sits on the same row, 488 - kLowerTop = 116 inside lower_, so only x and width tell
// the buttons apart.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint, int x,
                    int width) {
    auto* button = new QPushButton(Utf8ToQString(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(Utf8ToQString(hint));
    button->setGeometry(x, 488 - kLowerTop, width, 26);
    return button;
}

// Unlike CaptionLabel, this helper takes the form's y and subtracts kLowerTop itself. For example,
// Hide Toolbar at 416 lands at 44 inside lower_.
QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, int x, int y) {
    auto* box = new QCheckBox(Utf8ToQString(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y - kLowerTop, 257, 20);
    return box;
}

// A sunken line from x 16, 537 wide, so it ends at 553, the same right edge as the wide edits (104
// + 449).
QFrame* Rule(QWidget* parent, int y) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(16, y, 537, 4);
    return rule;
}

}  // namespace

// Creates every control with form, lower_ or the window as parent, then fills controls_ and the
// tab order. RefreshImages runs last because it draws into banner_ and imgHelp.
void TMainWindow::BuildControls() {
    banner_ = new QLabel(form);
    banner_->setObjectName(QStringLiteral("imgBanner"));
    banner_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    imgHelp = new TClickLabel(form);
    imgHelp->setObjectName(QStringLiteral("imgHelp"));
    imgHelp->setFixedSize(16, 16);
    imgHelp->setCursor(Qt::PointingHandCursor);
    labHelp = new TClickLabel(QStringLiteral("Help"), form);
    labHelp->setObjectName(QStringLiteral("labHelp"));
    labHelp->setProperty("link", true);
    labHelp->resize(36, 18);
    labHelp->setCursor(Qt::PointingHandCursor);
    // A link the keyboard reaches as well.
    labHelp->setFocusPolicy(Qt::StrongFocus);
    QFont linkFont = labHelp->font();
    linkFont.setUnderline(true);
    labHelp->setFont(linkFont);

    // The menu's parent is the window, not the scrolled form, because it pops up at a screen point
    // rather than inside the layout.
    pmHelp = new QMenu(this);
    pmHelp->setObjectName(QStringLiteral("pmHelp"));
    Help1 = pmHelp->addAction(QStringLiteral("Online Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    pmHelp->addSeparator();
    About1 = pmHelp->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));

    // The file name and the six information strings, one row each. Each caption is its
    // field's buddy; the mnemonics leave O, S, A and X to the buttons.
    const char* rowCaptions[] = {"&File Name", "&Title",    "Su&bject", "A&uthor",
                                 "&Keywords",  "&Creator",  "P&roducer", "PDF &Version"};
    // The object names match the TControl names used in controls_ below.
    const char* editNames[] = {"Edit1", "Edit2", "Edit3", "Edit4",
                               "Edit5", "Edit6", "Edit7", "Edit8"};
    QLineEdit* edits[8] = {};
    // Rows are 28 pixels apart from y 70, so row 7 (PDF Version) sits at 266. It is only 60 wide,
    // while the others are 449 wide and end at x 553.
    for (int row = 0; row < 8; ++row) {
        const int y = 70 + row * 28;
        QLabel* caption = CaptionLabel(form, rowCaptions[row], 16, y);
        edits[row] = new QLineEdit(form);
        edits[row]->setObjectName(QLatin1String(editNames[row]));
        edits[row]->setGeometry(104, y, row == 7 ? 60 : 449, 22);
        caption->setBuddy(edits[row]);
    }
    Edit1 = edits[0], Edit2 = edits[1], Edit3 = edits[2], Edit4 = edits[3];
    Edit5 = edits[4], Edit6 = edits[5], Edit7 = edits[6], Edit8 = edits[7];
    // The file name and PDF version are shown, not typed. Edit1 still takes drops through drop_,
    // and its placeholder says so.
    Edit1->setReadOnly(true);
    Edit8->setReadOnly(true);
    Edit1->setPlaceholderText(QStringLiteral("Drop a PDF file here"));

    imgPage = new TPageThumbnail(form);

    // The facts grid: a rule at 296, then three rows 22 apart (304, 326, 348). Left pairs use x
    // 16/104 and right pairs use x 296/384.
    Rule(form, 296);
    CaptionLabel(form, "CreateDate", 16, 304);
    Label21 = ValueLabel(form, "Label21", 104, 304);
    CaptionLabel(form, "ModifyDate", 296, 304);
    Label22 = ValueLabel(form, "Label22", 384, 304);
    CaptionLabel(form, "File Size", 16, 326);
    Label12 = ValueLabel(form, "Label12", 104, 326);
    CaptionLabel(form, "Pages", 296, 326);
    Label14 = ValueLabel(form, "Label14", 384, 326);
    CaptionLabel(form, "Paper Size", 16, 348);
    Label16 = ValueLabel(form, "Label16", 104, 348);
    CaptionLabel(form, "Encryption", 296, 348);
    Label18 = ValueLabel(form, "Label18", 384, 348);

    // Hidden at first, with no geometry; Relayout places it when SetVisible shows it.
    labRepairs = new QLabel(form);
    labRepairs->setObjectName(QStringLiteral("labRepairs"));
    labRepairs->setWordWrap(true);
    labRepairs->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labRepairs->hide();

    labRevisions = new TClickLabel(form);
    labRevisions->setObjectName(QStringLiteral("labRevisions"));
    labRevisions->setProperty("link", true);
    labRevisions->setCursor(Qt::PointingHandCursor);
    labRevisions->setFocusPolicy(Qt::StrongFocus);
    labRevisions->setToolTip(QStringLiteral("List the revisions of the file"));
    labRevisions->hide();

    // The group below the facts. Its children use form y minus kLowerTop, so moving lower_ down
    // moves them all as one when the repairs line shows.
    lower_ = new QWidget(form);
    lower_->setObjectName(QStringLiteral("lower"));
    Rule(lower_, 376 - kLowerTop);
    QLabel* layoutCaption = CaptionLabel(lower_, "Page &Layout", 16, 386 - kLowerTop);
    ComboBox1 = new QComboBox(lower_);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(104, 386 - kLowerTop, 180, 22);
    for (const auto& item : app::PageLayoutItems()) ComboBox1->addItem(Utf8ToQString(item));
    layoutCaption->setBuddy(ComboBox1);
    QLabel* modeCaption = CaptionLabel(lower_, "Page &Mode", 296, 386 - kLowerTop);
    ComboBox2 = new QComboBox(lower_);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(384, 386 - kLowerTop, 169, 22);
    for (const auto& item : app::PageModeItems()) ComboBox2->addItem(Utf8ToQString(item));
    modeCaption->setBuddy(ComboBox2);
    // Set before ConnectEvents runs, so this first selection reaches no handler.
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);

    CheckBox1 = CheckBox(lower_, "CheckBox1", "Hide Toolbar", 16, 416);
    CheckBox2 = CheckBox(lower_, "CheckBox2", "Hide Menubar", 16, 438);
    CheckBox3 = CheckBox(lower_, "CheckBox3", "Hide window user interface", 16, 460);
    CheckBox4 = CheckBox(lower_, "CheckBox4", "Display document title", 296, 416);
    CheckBox5 = CheckBox(lower_, "CheckBox5", "Resize window to first page size", 296, 438);
    CheckBox6 = CheckBox(lower_, "CheckBox6", "Center window", 296, 460);

    btnOpen = Button(lower_, "btnOpen", "&Open File ...", "Open a pdf file", 16, 110);
    btnSave = Button(lower_, "btnSave", "&Save", "Save", 134, 90);
    btnSaveAs = Button(lower_, "btnSaveAs", "Save &As ...", "Save As ...", 232, 100);
    btnExit = Button(lower_, "btnExit", "E&xit", "Exit", 463, 90);
    // In the gap between Save As and Exit, so that the form's own controls keep their places.
    btnProperties = Button(lower_, "btnProperties", app::TfrmMainTexts::PropertiesButton,
                           app::TfrmMainTexts::PropertiesHint, 342, 111);

    // Maps each TControl the logic names to its widget. banner_, imgPage and the menu actions are
    // not in it.
    controls_ = {
        {TControl::Edit1, Edit1},         {TControl::Edit2, Edit2},
        {TControl::Edit3, Edit3},         {TControl::Edit4, Edit4},
        {TControl::Edit5, Edit5},         {TControl::Edit6, Edit6},
        {TControl::Edit7, Edit7},         {TControl::Edit8, Edit8},
        {TControl::Label21, Label21},     {TControl::Label22, Label22},
        {TControl::Label12, Label12},     {TControl::Label14, Label14},
        {TControl::Label16, Label16},     {TControl::Label18, Label18},
        {TControl::labRepairs, labRepairs}, {TControl::labRevisions, labRevisions},
        {TControl::ComboBox1, ComboBox1}, {TControl::ComboBox2, ComboBox2},
        {TControl::CheckBox1, CheckBox1}, {TControl::CheckBox2, CheckBox2},
        {TControl::CheckBox3, CheckBox3}, {TControl::CheckBox4, CheckBox4},
        {TControl::CheckBox5, CheckBox5}, {TControl::CheckBox6, CheckBox6},
        {TControl::btnOpen, btnOpen},     {TControl::btnSave, btnSave},
        {TControl::btnSaveAs, btnSaveAs}, {TControl::btnExit, btnExit},
        {TControl::btnProperties, btnProperties},
        {TControl::labHelp, labHelp},     {TControl::imgHelp, imgHelp},
    };

    // imgHelp and labRevisions are left out of the chain. btnProperties comes between Save As and
    // Exit to match its place on screen.
    QWidget* tabOrder[] = {Edit1,     Edit2,     Edit3,     Edit4,     Edit5,     Edit6,
                           Edit7,     Edit8,     ComboBox1, ComboBox2, CheckBox1, CheckBox2,
                           CheckBox3, CheckBox4, CheckBox5, CheckBox6, btnOpen,   btnSave,
                           btnSaveAs, btnProperties, btnExit, labHelp};
    // Links each widget to the next; stopping at i + 1 < size keeps the last widget from reading
    // past the array.
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // Key preview: the window sees Enter before the focused control does.
    for (QWidget* widget : tabOrder) widget->installEventFilter(this);

    // The drop handler watches the whole window, not just Edit1. Its filesDropped signal is wired
    // in ConnectEvents.
    drop_ = new TFileDrop(this);
    drop_->Watch(this);
    RefreshImages();
}

// These window shortcuts call the same logic handlers as the buttons and the menu, so a key and a
// click take one path.
void TMainWindow::BuildShortcuts() {
    const std::pair<QKeySequence, std::function<void()>> shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { logic_.btnOpenClick(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { logic_.btnSaveClick(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { logic_.btnSaveAsClick(); }},
        // Both close through the close question, as Exit does.
        {QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { logic_.btnExitClick(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_W), [this] { logic_.btnExitClick(); }},
        {QKeySequence(Qt::Key_F1), [this] { logic_.Help1Click(); }},
        // Document properties, as in document viewers.
        {QKeySequence(Qt::CTRL | Qt::Key_D), [this] { logic_.btnPropertiesClick(); }},
    };
    // Each QShortcut is a child of the window, so the shortcuts live as long as the window does.
    for (const auto& [keys, handler] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
}

// The names match the visible captions without their mnemonic ampersands. It needs banner_ and
// scroller to exist already, since it dereferences every entry.
void TMainWindow::SetAccessibleNames() {
    const std::pair<QWidget*, const char*> names[] = {
        {Edit1, "File Name"},      {Edit2, "Title"},          {Edit3, "Subject"},
        {Edit4, "Author"},         {Edit5, "Keywords"},       {Edit6, "Creator"},
        {Edit7, "Producer"},       {Edit8, "PDF Version"},    {Label21, "CreateDate"},
        {Label22, "ModifyDate"},   {Label12, "File Size"},    {Label14, "Pages"},
        {Label16, "Paper Size"},   {Label18, "Encryption"},   {labRepairs, "Repairs"}, {labRevisions, "Revisions"},
        {ComboBox1, "Page Layout"}, {ComboBox2, "Page Mode"}, {CheckBox1, "Hide Toolbar"},
        {CheckBox2, "Hide Menubar"}, {CheckBox3, "Hide window user interface"},
        {CheckBox4, "Display document title"}, {CheckBox5, "Resize window to first page size"},
        {CheckBox6, "Center window"}, {btnOpen, "Open File"}, {btnSave, "Save"},
        {btnSaveAs, "Save As"},    {btnExit, "Exit"},         {btnProperties, "Properties"},         {labHelp, "Help"},
        {imgHelp, "Help"},         {imgPage, "Page 1"},       {banner_, "Tallowin"},
        {scroller, "Tallowin"},
    };
    for (const auto& [widget, name] : names) widget->setAccessibleName(Utf8ToQString(name));
}

// Must run after BuildControls: it connects to the widgets built there and to drop_.
void TMainWindow::ConnectEvents() {
    connect(btnOpen, &QPushButton::clicked, this, [this] { logic_.btnOpenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_.btnSaveClick(); });
    connect(btnSaveAs, &QPushButton::clicked, this, [this] { logic_.btnSaveAsClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { logic_.btnExitClick(); });
    connect(btnProperties, &QPushButton::clicked, this, [this] { logic_.btnPropertiesClick(); });
    // Both help controls go through HelpClicked with their own TControl, so the logic can tell
    // which one was clicked.
    connect(labHelp, &TClickLabel::clicked, this, [this] { HelpClicked(TControl::labHelp); });
    connect(labRevisions, &TClickLabel::clicked, this, [this] { logic_.labRevisionsClick(); });
    connect(imgHelp, &TClickLabel::clicked, this, [this] { HelpClicked(TControl::imgHelp); });
    connect(Help1, &QAction::triggered, this, [this] { logic_.Help1Click(); });
    connect(About1, &QAction::triggered, this, [this] { logic_.About1Click(); });
    // Dropped paths are turned into a TDropFilesMessage and handed to the file name edit's message
    // handler, as a drop on that edit would be.
    connect(drop_, &TFileDrop::filesDropped, this, [this](const QStringList& paths) {
        app::TDropFilesMessage message;
        for (const QString& path : paths) message.paths.push_back(FromQString(path));
        logic_.FileNameEditWndProc(message);
    });
    // A new or cleared thumbnail can change the space it needs, so the form is laid out again.
    connect(imgPage, &TPageThumbnail::changed, this, [this] { Relayout(); });
    // The static_cast assumes that each control in kInformationEdits maps to a QLineEdit.
    for (TControl control : app::kInformationEdits) {
        connect(static_cast<QLineEdit*>(ControlWidget(control)), &QLineEdit::textChanged, this,
                [this, control] { logic_.InfoEditChange(control); });
    }

    // Changes reach LayoutEdit only while its handler is attached.
    const std::pair<QCheckBox*, TControl> boxes[] = {
        {CheckBox1, TControl::CheckBox1}, {CheckBox2, TControl::CheckBox2},
        {CheckBox3, TControl::CheckBox3}, {CheckBox4, TControl::CheckBox4},
        {CheckBox5, TControl::CheckBox5}, {CheckBox6, TControl::CheckBox6}};
    for (const auto& [box, control] : boxes) {
        // The explicit `control = control` capture is needed because C++17 lambdas cannot capture
        // structured bindings. attached_[control] inserts false the first time, so a control that
        // was never attached sends nothing.
        connect(box, &QCheckBox::toggled, this, [this, control = control] {
            if (attached_[control]) logic_.LayoutEdit(control);
        });
    }
    // The braced list of pairs lets one range-for cover both combo boxes.
    for (const auto& [list, control] :
         {std::pair{ComboBox1, TControl::ComboBox1}, std::pair{ComboBox2, TControl::ComboBox2}}) {
        // Programmatic index changes, such as SetItemIndex, also emit this signal, so the attached
        // check is what keeps them away from LayoutEdit.
        connect(list, &QComboBox::currentIndexChanged, this, [this, control = control] {
            if (attached_[control]) logic_.LayoutEdit(control);
        });
    }
}
}  // namespace tallowin::qt
