// The about box (TfrmAbout's window).
#pragma once

#include <QDialog>

#include "app/frm_About.h"

class QLabel;
class QPushButton;

namespace tallowin::qt {

class TClickLabel;

// Implements app::TfrmAboutView, so the owned logic_ can set label texts through SetText and have
// addresses opened through OpenWebAddress. The widget pointers start null and are public for the
// code that builds and reads them.
class TAboutDialog : public QDialog, public app::TfrmAboutView {
    Q_OBJECT
  public:
    explicit TAboutDialog(QWidget* parent = nullptr);

    void SetText(app::TAboutControl control, const std::string& text) override;
    void OpenWebAddress(const std::string& address) override;

    QLabel* labTitle = nullptr;
    QLabel* labVer = nullptr;
    QLabel* labCopy = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* labStatus = nullptr;
    TClickLabel* Label2 = nullptr;
    TClickLabel* Label3 = nullptr;
    QPushButton* Button1 = nullptr;

  private:
    // Declared after the widget pointers, so it is constructed after their null initialisers have
    // run.
    app::TfrmAbout logic_;
};

}  // namespace tallowin::qt
