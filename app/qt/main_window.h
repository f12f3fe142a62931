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
class QScrollArea;

namespace tallowin::qt {

// Where the main window's controls under the facts begin, in the form's pixels.
inline constexpr int kLowerTop = 372;

class TClickLabel;
class TFileDrop;
class TPageThumbnail;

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
    void SetVisible(app::TControl control, bool visible) override;
    void FocusControl(app::TControl control) override;
    std::vector<std::u16string> RunOpenDialog(const std::string& filter,
                                              const std::u16string& folder) override;
    std::optional<std::u16string> RunSaveDialog(const std::string& filter,
                                                const std::u16string& suggestion) override;
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                    bool rejected) override;
    void ShowAboutBox() override;
    bool ShowRevisionsDialog(const std::u16string& path, const std::u16string& password) override;
    std::optional<std::u16string> ShowPropertiesDialog(const std::u16string& path,
                                                       const std::u16string& password,
                                                       int32_t certification) override;
    void ShowFilesWindow(const std::vector<std::u16string>& paths) override;
    void OpenWebAddress(const std::string& address) override;
    void PopupHelpMenu(app::TPoint screenPoint) override;
    void AcceptDroppedFiles(bool accept) override;
    void FocusNextControl() override;
    void CloseWindow() override;
    void SetBusy(bool busy) override;
    void RunWhileRepainting(const std::function<void()>& work) override;
    void ShowCancellableWait(const std::string& text, std::function<void()> cancel) override;
    void ShowPageThumbnail(const std::u16string& path, const std::u16string& password) override;
    void ClearPageThumbnail() override;

    // Message boxes, owned by this window.
    int32_t MessageBox(const std::string& text, const std::string& caption,
                       uint32_t flags) override;

    // Sizes and places the window inside its screen's available area; `centre` puts it in the
    // middle, else it moves only as far as it must.
    void FitToScreen(bool centre);

    // Controls, named as in the form.
    TClickLabel* labHelp = nullptr;
    TClickLabel* imgHelp = nullptr;
    QMenu* pmHelp = nullptr;
    QAction* Help1 = nullptr;
    QAction* About1 = nullptr;
    QLineEdit* Edit1 = nullptr;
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
    QLabel* labRepairs = nullptr;
    TClickLabel* labRevisions = nullptr;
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
    QPushButton* btnProperties = nullptr;
    TPageThumbnail* imgPage = nullptr;
    // The form inside its scroll area: all of it at the natural size, part of it on a
    // screen too small for it.
    QScrollArea* scroller = nullptr;
    QWidget* form = nullptr;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildShortcuts();
    void ConnectEvents();
    void SetAccessibleNames();
    // Places what depends on the repairs line and the page picture, and sizes the form.
    void Relayout();
    // Draws the banner and icons for the screen's pixel ratio, so they stay sharp.
    void RefreshImages();
    app::TControl ControlOf(const QWidget* widget) const;
    void HelpClicked(app::TControl sender);

    app::TfrmMain logic_;
    std::map<app::TControl, QWidget*> controls_;
    std::map<app::TControl, bool> attached_;
    app::TMessageBoxHost* previousHost_ = nullptr;
    TFileDrop* drop_ = nullptr;
    QLabel* banner_ = nullptr;
    // The controls under the facts, moved down as one when the repairs line shows.
    QWidget* lower_ = nullptr;
    bool placed_ = false;
    bool skinPending_ = false;
    // The screen whose available area the window follows.
    QMetaObject::Connection screenConnection_;
};

}  // namespace tallowin::qt
