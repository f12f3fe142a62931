// Asks for a field to add: its name as the command line names it ("Title", "MyKey",
// "dc:rights") and, for a schema known by no prefix, its namespace URI.
#pragma once

#include <QDialog>
#include <optional>

#include "app/field_values.h"

class QLineEdit;

namespace tallowin::qt {

class TNewFieldDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TNewFieldDialog(QWidget* parent = nullptr);

    // Runs the dialog; nothing when the user cancels.
    static std::optional<app::TNewField> Ask(QWidget* parent);

    QLineEdit* edtName = nullptr;
    QLineEdit* edtNamespace = nullptr;
};

}  // namespace tallowin::qt
