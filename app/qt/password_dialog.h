// The password prompt (TfrmPassword's window).
#pragma once

#include <QDialog>

#include "app/frm_Password.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tallowin::qt {

// Both the Qt dialog and the view interface that the TfrmPassword logic calls back through.
class TPasswordDialog : public QDialog, public app::TfrmPasswordView {
    Q_OBJECT
  public:
    explicit TPasswordDialog(QWidget* parent = nullptr);

    app::TfrmPassword& Logic() { return logic_; }

    void SetFileText(const std::u16string& path) override;
    std::u16string PasswordText() const override;
    void FocusPassword() override;
    void SetPasswordMasked(bool masked) override;
    void SetNoteText(const std::string& text) override;

    // Every way of closing goes through the prompt's close rule.
    void done(int result) override;

    QLabel* Label1 = nullptr;
    QLineEdit* EFile = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EPwd = nullptr;
    QCheckBox* chkShow = nullptr;
    QLabel* labNote = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  private:
    // Declared after the widget pointers, which are still null when logic_ is constructed with
    // *this; the widgets are created later in the constructor body.
    app::TfrmPassword logic_;
};

}  // namespace tallowin::qt
