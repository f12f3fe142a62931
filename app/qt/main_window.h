// The main window (TfrmMain's window): builds the controls and forwards their events to the
// window logic, and supplies the view operations and message boxes that logic relies on.
#pragma once

#include <QWidget>
#include <map>

#include "app/frm_Main.h"
#include "app/untCommon.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tallowin::qt {

class TClickLabel;
class TFileNameEdit;

class TMainWindow : public QWidget, public app::TfrmMainView, public app::TMessageBoxHost {
    Q_OBJECT
  public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    app::TfrmMain& Logic() { return logic_; }
    QWidget* ControlWidget(app::TControl control) const;

    // View operations.
    void SetCaption(const std::u16string& text) override;
    void SetText(app::TControl control, const std::u16string& text) override;
    std::u16string GetText(app::TControl control) const override;
    void SetChecked(app::TControl checkBox, bool checked) override;
    void SetItemIndex(app::TControl list, int32_t index) override;
    void SetHandlerAttached(app::TControl control, bool attached) override;
    std::optional<std::u16string> RunOpenDialog(const std::string& filter) override;
    std::optional<std::u16string> RunSaveDialog(const std::string& filter) override;
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName) override;
    void ShowAboutBox() override;
    void OpenWebAddress(const std::string& address) override;
    void PopupHelpMenu(app::TPoint screenPoint) override;
    void AcceptDroppedFiles(bool accept) override;
    void FocusNextControl() override;
    void CloseWindow() override;

    // Message boxes, owned by this window.
    int32_t MessageBox(const std::string& text, const std::string& caption,
                       uint32_t flags) override;

    // Controls, named as in the form.
    TClickLabel* labHelp = nullptr;
    TClickLabel* imgHelp = nullptr;
    QMenu* pmHelp = nullptr;
    QAction* Help1 = nullptr;
    QAction* About1 = nullptr;
    TFileNameEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveAs = nullptr;
    QPushButton* btnExit = nullptr;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ConnectEvents();
    app::TControl ControlOf(const QWidget* widget) const;
    void HelpClicked(app::TControl sender);

    app::TfrmMain logic_;
    std::map<app::TControl, QWidget*> controls_;
    std::map<app::TControl, bool> attached_;
    app::TMessageBoxHost* previousHost_ = nullptr;
};

}  // namespace tallowin::qt
