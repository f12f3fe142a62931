/*
 * Builds the several-files window and hands each user action to logic_, which calls back through
 * the view methods. ShowTable rebuilds the whole grid from the column names and the TFileRow list.
 * Column 0 is the file, column 1 the result, and each later column is a field, so a field's index
 * is its grid column minus kFirstField and matches its cmbColumn index. Values reach logic_ in
 * three ways: a typed cell through CellEdited, a value applied to the selected rows through
 * ApplyToRows, and files chosen in a dialog or dropped. filling_ separates ShowTable's own writes
 * from user edits.
 */
#include "app/qt/files_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "app/qt/field_delegate.h"
#include "app/qt/file_drop.h"
#include "app/qt/new_field_dialog.h"
#include "app/qt/qt_text.h"
#include "app/qt/skin.h"
#include "app/qt/window_style.h"
#include "app/qt/window_tasks.h"

namespace tallowin::qt {

using Texts = app::TfrmFilesTexts;

namespace {

// Creates a named button with a caption and tooltip, owned through its parent.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

}  // namespace

// logic_ receives this view before any widget exists. Its FormCreate call comes only at the end,
// once every widget and connection is in place.
TFilesWindow::TFilesWindow(app::TFieldStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window), logic_(*this, store) {
    LoadResources();
    setObjectName(QStringLiteral("frmFiles"));
    setFont(WindowFont());
    setWindowIcon(QIcon(QStringLiteral(":/tallowin/images/tallowin.svg")));

    btnAddFiles = Button(this, "btnAddFiles", QStringLiteral("Add &Files ..."),
                         QStringLiteral("Add PDF files to the table"));
    btnAddColumn = Button(this, "btnAddColumn", QStringLiteral("Add &Column ..."),
                          QStringLiteral("Add a column for any information entry or XMP property"));

    grdFiles = new QTableWidget(this);
    grdFiles->setObjectName(QStringLiteral("grdFiles"));
    grdFiles->setAccessibleName(QStringLiteral("Files"));
    grdFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed lets typing on a cell start editing it at once.
    grdFiles->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // The delegate is owned by the grid through its parent. It gives date cells the date editor.
    grdFiles->setItemDelegate(new TFieldDelegate(grdFiles));
    grdFiles->verticalHeader()->hide();
    grdFiles->setWordWrap(false);

    auto* valueCaption = new QLabel(QStringLiteral("&Value:"), this);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setAccessibleName(QStringLiteral("Value for the selected rows"));
    valueCaption->setBuddy(edtValue);
    auto* columnCaption = new QLabel(QStringLiteral("i&n:"), this);
    cmbColumn = new QComboBox(this);
    cmbColumn->setObjectName(QStringLiteral("cmbColumn"));
    cmbColumn->setAccessibleName(QStringLiteral("Field to set"));
    cmbColumn->setMinimumContentsLength(14);
    columnCaption->setBuddy(cmbColumn);
    btnApply = Button(this, "btnApply", QStringLiteral("A&pply to Selected Rows"),
                      QStringLiteral("Set the value in this field of every selected file"));

    labHint = new QLabel(
        QStringLiteral("Drop PDF files here to add them. An emptied cell removes the field; list "
                       "items are separated by \";\". Save writes every changed file and shows "
                       "each file's result in its row."),
        this);
    labHint->setObjectName(QStringLiteral("labHint"));
    labHint->setWordWrap(true);
    btnSave = Button(this, "btnSave", QStringLiteral("&Save"), QStringLiteral("Save every changed file"));
    btnClose = Button(this, "btnClose", QStringLiteral("Close"), QStringLiteral("Close this window"));

    auto* top = new QHBoxLayout;
    top->addWidget(btnAddFiles);
    top->addWidget(btnAddColumn);
    top->addStretch();
    auto* apply = new QHBoxLayout;
    apply->addWidget(valueCaption);
    apply->addWidget(edtValue, 1);
    apply->addWidget(columnCaption);
    apply->addWidget(cmbColumn);
    apply->addWidget(btnApply);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labHint, 1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdFiles, 1);
    layout->addLayout(apply);
    layout->addLayout(bottom);

    QWidget* order[] = {btnAddFiles, btnAddColumn, grdFiles, edtValue, cmbColumn, btnApply, btnSave, btnClose};
    // Each widget tabs to the next: eight widgets make seven setTabOrder calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    connect(btnAddFiles, &QPushButton::clicked, this, [this] { logic_.btnAddFilesClick(); });
    connect(btnAddColumn, &QPushButton::clicked, this, [this] { logic_.btnAddColumnClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_.btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnApply, &QPushButton::clicked, this, [this] {
        // currentIndex is -1 when the combo is empty, that is, when there are no field columns.
        if (cmbColumn->currentIndex() < 0) return;
        // The combo index is passed as the field index, because ShowTable fills the combo in the
        // same order as the field columns.
        logic_.ApplyToRows(static_cast<size_t>(cmbColumn->currentIndex()),
                           FromQString(edtValue->text()), SelectedRows());
    });
    connect(edtValue, &QLineEdit::returnPressed, btnApply, &QPushButton::click);
    connect(grdFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // For example, grid column 4 is field 2. The File and Result columns give negative values
        // and are ignored.
        const int column = item->column() - kFirstField;
        // itemChanged also fires for ShowTable's writes and for changeEvent's recolouring of
        // results. filling_ and the range test keep both from reaching CellEdited.
        if (filling_ || column < 0 || column >= cmbColumn->count()) return;
        logic_.CellEdited(static_cast<size_t>(item->row()), static_cast<size_t>(column),
                          FromQString(item->text()));
    });
    // The field of the cell the user is on is the one a value for many rows goes to.
    connect(grdFiles, &QTableWidget::currentCellChanged, this, [this](int, int column) {
        // Only a field column moves the combo; clicking the File or Result column leaves it as it
        // is.
        if (column >= kFirstField && column - kFirstField < cmbColumn->count())
            cmbColumn->setCurrentIndex(column - kFirstField);
    });

    drop_ = new TFileDrop(this);
    // Called after every child widget exists, because the filter is installed only on widgets
    // present at this point.
    drop_->Watch(this);
    connect(drop_, &TFileDrop::filesDropped, this, [this](const QStringList& paths) {
        std::vector<std::u16string> files;
        for (const QString& path : paths) files.push_back(FromQString(path));
        logic_.AddFiles(files);
    });

    // FormCreate runs after all widgets and connections are in place. The window is then sized
    // from the design client size.
    logic_.FormCreate();
    FitDialog(*this, QSize(Texts::ClientWidth, Texts::ClientHeight));
}

TFilesWindow::~TFilesWindow() {
    // The destructor body runs before the child widgets are deleted by the QWidget base, so logic_
    // can still reach them here.
    logic_.FormDestroy();
}

void TFilesWindow::SetCaption(const std::u16string& text) {
    setWindowTitle(ToQString(text));
}

void TFilesWindow::ShowTable(const std::vector<std::string>& columns,
                             const std::vector<app::TFileRow>& rows) {
    // Set for the whole rebuild, so that setItem and clear do not count as user edits.
    filling_ = true;
    // Remembered because clear, setColumnCount and setRowCount reset the current cell and the
    // combo choice.
    const int currentRow = grdFiles->currentRow();
    const int currentColumn = grdFiles->currentColumn();
    const int chosen = cmbColumn->currentIndex();
    // The result stays in sight beside the file name, however many fields follow.
    QStringList headers{QStringLiteral("File"), QStringLiteral("Result")};
    cmbColumn->clear();
    for (const std::string& column : columns) {
        headers << Utf8ToQString(column);
        cmbColumn->addItem(Utf8ToQString(column));
    }
    // Falls back to the first field when the old choice is gone. For example, a choice of 3 with
    // only two columns becomes 0.
    cmbColumn->setCurrentIndex(chosen >= 0 && chosen < cmbColumn->count() ? chosen : 0);
    grdFiles->setColumnCount(static_cast<int>(headers.size()));
    grdFiles->setHorizontalHeaderLabels(headers);
    grdFiles->setRowCount(static_cast<int>(rows.size()));
    const QColor problem = ProblemColour();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::TFileRow& row = rows[static_cast<size_t>(r)];
        const QString path = ToQString(row.path);
        // Shows the file name only, with the full path in the tooltip. The cell is selectable but
        // not editable.
        auto* file = new QTableWidgetItem(QFileInfo(path).fileName());
        file->setToolTip(path);
        file->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grdFiles->setItem(r, kFileColumn, file);
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            auto* cell = new QTableWidgetItem;
            // Each row's text and shown vectors are indexed by column, so they must hold at least
            // one entry per column.
            if (row.readable) {
                const auto& text = row.text[static_cast<size_t>(c)];
                cell->setText(ToQString(text));
                // True only when PairOf finds a pair for the column name and that pair is a date.
                // This choice makes the delegate open the date editor.
                cell->setData(kDateRole, app::PairOf(columns[static_cast<size_t>(c)]) != nullptr &&
                                             app::PairOf(columns[static_cast<size_t>(c)])->date);
                cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
                // A changed cell stands out until it is saved.
                if (text != row.shown[static_cast<size_t>(c)]) {
                    QFont font = cell->font();
                    font.setBold(true);
                    cell->setFont(font);
                }
            } else {
                // An unreadable file gets empty, read-only field cells.
                cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            }
            grdFiles->setItem(r, c + kFirstField, cell);
        }
        auto* result = new QTableWidgetItem(Utf8ToQString(row.result));
        result->setToolTip(Utf8ToQString(row.result));
        result->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Any result other than empty or exactly Texts::Saved is drawn in the problem colour.
        if (!row.result.empty() && row.result != Texts::Saved) result->setForeground(problem);
        grdFiles->setItem(r, kResultColumn, result);
    }
    grdFiles->resizeColumnsToContents();
    for (int c = 0; c < grdFiles->columnCount(); ++c)
        grdFiles->setColumnWidth(c, std::clamp(grdFiles->columnWidth(c), 70, c == kResultColumn ? 320 : 240));
    // The current cell is put back only if its row still exists after the rebuild.
    if (currentRow >= 0 && currentRow < grdFiles->rowCount())
        grdFiles->setCurrentCell(currentRow, currentColumn);
    filling_ = false;
}

std::vector<size_t> TFilesWindow::SelectedRows() const {
    std::set<size_t> rows;
    // The set removes the duplicates left by several selected cells in one row and sorts the rows.
    // For example, cells (3,2), (1,4) and (3,5) give {1,3}.
    for (const QModelIndex& index : grdFiles->selectionModel()->selectedIndexes())
        rows.insert(static_cast<size_t>(index.row()));
    return {rows.begin(), rows.end()};
}

std::vector<std::u16string> TFilesWindow::RunOpenFilesDialog(const std::string& filter) {
    return qt::RunOpenFilesDialog(this, filter, {});
}

std::optional<app::TNewField> TFilesWindow::AskNewField() {
    return TNewFieldDialog::Ask(this);
}

std::optional<std::u16string> TFilesWindow::RunPasswordPrompt(const std::u16string& fileName,
                                                              bool rejected) {
    return AskPassword(this, fileName, rejected);
}

void TFilesWindow::SetBusy(bool busy) {
    SetBusyCursor(busy);
}

void TFilesWindow::RunWhileRepainting(const std::function<void()>& work) {
    RunRepainting(work);
}

void TFilesWindow::ShowCancellableWait(const std::string& text, std::function<void()> cancel) {
    tallowin::qt::ShowCancellableWait(this, text, std::move(cancel));
}

void TFilesWindow::AcceptDroppedFiles(bool accept) {
    // While not accepting, drags pass to the widgets as usual.
    drop_->SetAccepting(accept);
}

void TFilesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The problems stay readable when the desktop turns dark or light.
    if (event->type() != QEvent::PaletteChange) return;
    const QColor problem = ProblemColour();
    const QString saved = Utf8ToQString(Texts::Saved);
    for (int r = 0; r < grdFiles->rowCount(); ++r) {
        QTableWidgetItem* item = grdFiles->item(r, kResultColumn);
        if (item != nullptr && !item->text().isEmpty() && item->text() != saved)
            item->setForeground(problem);
    }
}

void TFilesWindow::closeEvent(QCloseEvent* event) {
    // Starts false, so the window stays open unless FormCloseQuery sets canClose to true.
    bool canClose = false;
    logic_.FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

}  // namespace tallowin::qt
