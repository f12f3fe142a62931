/*
 * Qt window for the Properties logic: a four-column table of fields, a list of hidden metadata
 * places and the action buttons, all wired to TfrmProperties. Button clicks and value edits go to
 * the logic. The logic calls back through the view methods here to refill rows, select a row, ask
 * for a new field or a password, show waits and close. filling_ keeps changes made while ShowRows
 * refills the table from being reported as edits. settled_ decides whether a close must first pass
 * the logic's close question. The dialog returns Accepted exactly when the logic reports a save.
 */
#include "app/qt/properties_dialog.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/qt/field_delegate.h"
#include "app/qt/window_tasks.h"
#include "app/qt/new_field_dialog.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_style.h"

namespace tallowin::qt {

using Texts = app::TfrmPropertiesTexts;

TPropertiesDialog::TPropertiesDialog(QWidget* parent, app::TFieldStore& store,
                                     const std::u16string& path, const std::u16string& password,
                                     int32_t certification)
    : QDialog(parent), logic_(*this, store, path, password, certification) {
    LoadResources();
    setObjectName(QStringLiteral("frmProperties"));
    setFont(WindowFont());

    grdFields = new QTableWidget(0, ColumnCount, this);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Stored in"), QStringLiteral("Value"),
         QStringLiteral("Problem")});
    grdFields->setAccessibleName(QStringLiteral("Fields"));
    grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit, as the hint promises; cells without the editable
    // flag ignore all of these triggers.
    grdFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    grdFields->setItemDelegate(new TFieldDelegate(grdFields));
    grdFields->verticalHeader()->hide();
    grdFields->horizontalHeader()->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    grdFields->horizontalHeader()->setSectionResizeMode(ColProblem, QHeaderView::Interactive);
    grdFields->setColumnWidth(ColField, 170);
    grdFields->setColumnWidth(ColStoredIn, 150);
    grdFields->setColumnWidth(ColProblem, 260);
    // A long problem wraps within its row.
    grdFields->setWordWrap(true);

    labHint = new QLabel(
        QStringLiteral("Double-click or type to edit a value. An emptied value removes the field; "
                       "list items are separated by \";\". A pair such as Title and dc:title is "
                       "one row and is written to both."),
        this);
    labHint->setObjectName(QStringLiteral("labHint"));
    labHint->setWordWrap(true);

    labHidden = new QLabel(this);
    labHidden->setObjectName(QStringLiteral("labHidden"));
    lstHidden = new QListWidget(this);
    lstHidden->setObjectName(QStringLiteral("lstHidden"));
    lstHidden->setAccessibleName(QStringLiteral("Hidden metadata"));
    lstHidden->setMaximumHeight(110);
    btnRemoveHidden = new QPushButton(QStringLiteral("Remove &hidden metadata"), this);
    btnRemoveHidden->setObjectName(QStringLiteral("btnRemoveHidden"));
    btnRemoveHidden->setToolTip(QStringLiteral(
        "Remove the metadata listed here, every information entry and the XMP metadata"));
    btnRemoveHidden->setEnabled(false);

    btnAdd = new QPushButton(QStringLiteral("A&dd ..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setToolTip(QStringLiteral("Add an information entry or an XMP property"));
    btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setToolTip(QStringLiteral("Remove the selected field from the file"));
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnRemoveHidden);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdFields, 1);
    layout->addWidget(labHint);
    layout->addWidget(labHidden);
    layout->addWidget(lstHidden);
    layout->addLayout(buttons);

    setTabOrder(grdFields, btnAdd);
    setTabOrder(btnAdd, btnRemove);
    setTabOrder(btnRemove, btnRemoveHidden);
    setTabOrder(btnRemoveHidden, btnSave);
    setTabOrder(btnSave, btnCancel);

    connect(btnAdd, &QPushButton::clicked, this, [this] { logic_.btnAddClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when nothing is selected, so Remove reaches the logic only with a real
        // row index.
        if (grdFields->currentRow() >= 0)
            logic_.btnRemoveClick(static_cast<size_t>(grdFields->currentRow()));
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_.btnSaveClick(); });
    connect(btnRemoveHidden, &QPushButton::clicked, this,
            [this] { logic_.btnRemoveHiddenClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { logic_.btnCancelClick(); });
    connect(grdFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only Value cells are reported, and only outside ShowRows, so item changes raised while
        // the logic's own rows are filled in are not sent back to it as edits.
        if (filling_ || item->column() != ColValue) return;
        logic_.CellEdited(static_cast<size_t>(item->row()), FromQString(item->text()));
    });
    connect(grdFields, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });

    FitDialog(*this, QSize(Texts::ClientWidth, Texts::ClientHeight));
    grdFields->setFocus();
}

void TPropertiesDialog::SetCaption(const std::u16string& text) {
    setWindowTitle(ToQString(text));
}

void TPropertiesDialog::ShowRows(const std::vector<app::TPropertyRow>& rows) {
    filling_ = true;
    // The current row is remembered before setRowCount and restored only if it still exists. For
    // example, row 5 stays selected after a refill of 8 rows but not after a refill of 3.
    const int current = grdFields->currentRow();
    grdFields->setRowCount(static_cast<int>(rows.size()));
    const QColor problem = ProblemColour();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::TPropertyRow& row = rows[static_cast<size_t>(r)];
        // Field, Stored in and Problem cells can be selected but never edited.
        const auto fixed = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            return item;
        };
        grdFields->setItem(r, ColField, fixed(Utf8ToQString(row.name)));
        grdFields->setItem(r, ColStoredIn, fixed(Utf8ToQString(row.StoredIn())));
        auto* value = new QTableWidgetItem(ToQString(row.DisplayText()));
        // The cell shows DisplayText, while the row's own text and date are kept in separate roles
        // for editing.
        value->setData(kEditTextRole, ToQString(row.text));
        value->setData(kDateRole, row.date);
        value->setFlags(row.readOnly ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                     : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        if (row.readOnly) value->setToolTip(QStringLiteral("Read-only"));
        grdFields->setItem(r, ColValue, value);
        auto* error = fixed(Utf8ToQString(row.error));
        error->setForeground(problem);
        error->setToolTip(Utf8ToQString(row.error));
        grdFields->setItem(r, ColProblem, error);
        // Only rows with a problem grow to fit their wrapped text; the others keep the default
        // height.
        if (!row.error.empty()) grdFields->resizeRowToContents(r);
    }
    if (current >= 0 && current < grdFields->rowCount()) grdFields->setCurrentCell(current, ColValue);
    // Names and places in full; the value takes the room that is left.
    for (int column : {ColField, ColStoredIn}) {
        grdFields->resizeColumnToContents(column);
        // A contents width of 300 becomes 260 and one of 80 becomes 110, which leaves the
        // stretched Value column its room.
        grdFields->setColumnWidth(column, std::clamp(grdFields->columnWidth(column), 110, 260));
    }
    filling_ = false;
    // Called after filling_ is cleared because setRowCount may have dropped the row that was
    // current.
    UpdateButtons();
}

void TPropertiesDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The problems stay readable when the desktop turns dark or light.
    if (event->type() != QEvent::PaletteChange) return;
    const QColor problem = ProblemColour();
    for (int r = 0; r < grdFields->rowCount(); ++r) {
        if (QTableWidgetItem* item = grdFields->item(r, ColProblem)) item->setForeground(problem);
    }
}

void TPropertiesDialog::UpdateButtons() {
    const int row = grdFields->currentRow();
    const auto& rows = logic_.Rows();
    // The bounds check guards against the table and the logic's rows differing in length;
    // CanRemove decides for a valid row.
    btnRemove->setEnabled(row >= 0 && static_cast<size_t>(row) < rows.size() &&
                          app::TfrmProperties::CanRemove(rows[static_cast<size_t>(row)]));
}

void TPropertiesDialog::SelectRow(size_t row) {
    grdFields->setCurrentCell(static_cast<int>(row), ColValue);
    grdFields->scrollToItem(grdFields->item(static_cast<int>(row), ColValue));
    grdFields->setFocus();
}

std::optional<app::TNewField> TPropertiesDialog::AskNewField() {
    return TNewFieldDialog::Ask(this);
}

std::optional<std::u16string> TPropertiesDialog::RunPasswordPrompt(const std::u16string& fileName,
                                                                   bool rejected) {
    return AskPassword(this, fileName, rejected);
}

void TPropertiesDialog::SetBusy(bool busy) {
    SetBusyCursor(busy);
}

void TPropertiesDialog::RunWhileRepainting(const std::function<void()>& work) {
    RunRepainting(work);
}

void TPropertiesDialog::ShowCancellableWait(const std::string& text, std::function<void()> cancel) {
    tallowin::qt::ShowCancellableWait(this, text, std::move(cancel));
}

void TPropertiesDialog::CloseDialog(bool settled) {
    // Set before accept or reject, so done skips the close question for closes that the logic
    // asked for itself.
    settled_ = settled;
    if (settled)
        accept();
    else
        reject();
}

// The requested result is ignored. Escape, the close button and any close not settled by
// CloseDialog ask FormCloseQuery, which can keep the dialog open.
void TPropertiesDialog::done(int /*result*/) {
    // Accepted means saved, whichever way the dialog closes.
    if (!settled_) {
        bool canClose = false;
        logic_.FormCloseQuery(canClose);
        if (!canClose) return;
    }
    QDialog::done(logic_.Saved() ? QDialog::Accepted : QDialog::Rejected);
}

void TPropertiesDialog::ShowHiddenPlaces(const std::u16string& heading,
                                         const std::vector<THiddenPlace>& places) {
    labHidden->setText(ToQString(heading));
    lstHidden->clear();
    for (const THiddenPlace& place : places) {
        // Each place becomes one line, "kind — where: what", read as UTF-8.
        lstHidden->addItem(QString::fromStdString(place.kind + " \u2014 " + place.where + ": " +
                                                  place.what));
    }
    // Remove hidden metadata is enabled only when at least one place is listed.
    btnRemoveHidden->setEnabled(!places.empty());
}

}  // namespace tallowin::qt
