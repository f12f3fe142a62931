/*
 * Builds a modal form with two line edits, one for a field name and one for an optional namespace
 * URI, plus a wrapped note on how names are told apart. Ask is the entry point. It creates the
 * dialog on the stack and runs it modally. Only on OK does it copy both texts, trimmed of
 * surrounding whitespace, into a TNewField; fields left blank arrive as empty strings.
 */
#include "app/qt/new_field_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/qt/qt_text.h"
#include "app/qt/window_style.h"

namespace tallowin::qt {

TNewFieldDialog::TNewFieldDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNewField"));
    setWindowTitle(QStringLiteral("Add a field"));
    setFont(WindowFont());
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setPlaceholderText(QStringLiteral("Title, MyKey, dc:rights, xmpRights:Marked"));
    edtNamespace = new QLineEdit(this);
    edtNamespace->setObjectName(QStringLiteral("edtNamespace"));
    edtNamespace->setPlaceholderText(QStringLiteral("only for a schema of your own"));
    auto* note = new QLabel(
        QStringLiteral("A name with a colon is an XMP property (prefix:Name); any other name is "
                       "an entry of the document information."),
        this);
    note->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Field &name:"), edtName);
    form->addRow(QStringLiteral("Namespace &URI:"), edtNamespace);
    edtName->setAccessibleName(QStringLiteral("Field name"));
    edtNamespace->setAccessibleName(QStringLiteral("Namespace URI"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // The width is fixed at 420 while the height comes from the layout's size hint, so the wrapped
    // note decides how tall the dialog opens.
    resize(420, sizeHint().height());
}

std::optional<app::TNewField> TNewFieldDialog::Ask(QWidget* parent) {
    TNewFieldDialog dialog(parent);
    // Cancel, Escape and the window's close button all end with a result other than Accepted, so
    // the caller gets nullopt for each of them.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return app::TNewField{dialog.edtName->text().trimmed().toStdString(),
                          dialog.edtNamespace->text().trimmed().toStdString()};
}

}  // namespace tallowin::qt
