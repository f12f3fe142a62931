/*
 * Qt window for the revision list: it shows the rows the TfrmRevisions logic sends and passes the
 * selected index to its revert action. ShowRows selects the newest revision. UpdateButtons runs on
 * every selection change and enables Revert only for a row before the last of the logic's
 * revisions.
 */
#include "app/qt/revisions_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt/qt_text.h"
#include "app/qt/window_tasks.h"

namespace tallowin::qt {

TRevisionsDialog::TRevisionsDialog(QWidget* parent, const std::u16string& path,
                                   const std::u16string& password)
    : QDialog(parent), logic_(*this, path, password) {
    setObjectName(QStringLiteral("frmRevisions"));
    lstRevisions = new QListWidget(this);
    lstRevisions->setObjectName(QStringLiteral("lstRevisions"));
    lstRevisions->setAccessibleName(QStringLiteral("Revisions"));
    lstRevisions->setWordWrap(true);
    lstRevisions->setAlternatingRowColors(true);
    btnRevert = new QPushButton(Utf8ToQString(app::TfrmRevisionsTexts::RevertButton), this);
    btnRevert->setObjectName(QStringLiteral("btnRevert"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRevert);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstRevisions, 1);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnRevert, &QPushButton::clicked, this, [this] {
        const int row = lstRevisions->currentRow();
        // Nothing is sent when no row is selected (currentRow is -1).
        if (row >= 0) logic_.btnRevertClick(static_cast<size_t>(row));
    });
    connect(lstRevisions, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // Runs once before any rows arrive, while currentRow is -1, so Revert starts disabled.
    UpdateButtons();
}

void TRevisionsDialog::SetCaption(const std::u16string& text) {
    setWindowTitle(ToQString(text));
}

void TRevisionsDialog::ShowRows(const std::vector<std::u16string>& rows) {
    lstRevisions->clear();
    for (const std::u16string& row : rows) lstRevisions->addItem(ToQString(row));
    // The file as it is: the newest revision.
    const int count = static_cast<int>(logic_.Revisions().size());
    // The row comes from the logic's revision count, not the list length, so rows listed after the
    // revisions are never picked here.
    if (count > 0) lstRevisions->setCurrentRow(count - 1);
    UpdateButtons();
}

void TRevisionsDialog::SetBusy(bool busy) {
    SetBusyCursor(busy);
}

void TRevisionsDialog::UpdateButtons() {
    const int row = lstRevisions->currentRow();
    const int count = static_cast<int>(logic_.Revisions().size());
    // Damage rows and the newest revision have nothing to revert to.
    btnRevert->setEnabled(row >= 0 && row + 1 < count);
}

}  // namespace tallowin::qt
