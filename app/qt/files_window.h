// The several-files window (TfrmFiles' window): one row a file, one column a field.
#pragma once

#include <QWidget>

#include "app/frm_Files.h"

// Forward declarations: the header holds only pointers to these widgets.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tallowin::qt {

class TFileDrop;

// Implements app::TfrmFilesView for logic_, which it builds from itself and the shared
// app::TFieldStore.
class TFilesWindow : public QWidget, public app::TfrmFilesView {
    Q_OBJECT
  public:
    // The table's columns: the file, its result, then one a field.
    static constexpr int kFileColumn = 0;
    static constexpr int kResultColumn = 1;
    // A field's index is its grid column minus kFirstField.
    static constexpr int kFirstField = 2;

    explicit TFilesWindow(app::TFieldStore& store, QWidget* parent = nullptr);
    ~TFilesWindow() override;

    // Gives code outside the window access to the logic object.
    app::TfrmFiles& Logic() { return logic_; }

    void SetCaption(const std::u16string& text) override;
    void ShowTable(const std::vector<std::string>& columns,
                   const std::vector<app::TFileRow>& rows) override;
    std::vector<std::u16string> RunOpenFilesDialog(const std::string& filter) override;
    std::optional<app::TNewField> AskNewField() override;
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                    bool rejected) override;
    void SetBusy(bool busy) override;
    void RunWhileRepainting(const std::function<void()>& work) override;
    void ShowCancellableWait(const std::string& text, std::function<void()> cancel) override;
    void AcceptDroppedFiles(bool accept) override;

    // The rows with a selected cell, in order.
    std::vector<size_t> SelectedRows() const;

    // Public widget pointers that stay null until the constructor creates them.
    QPushButton* btnAddFiles = nullptr;
    QPushButton* btnAddColumn = nullptr;
    QTableWidget* grdFiles = nullptr;
    QLineEdit* edtValue = nullptr;
    QComboBox* cmbColumn = nullptr;
    QPushButton* btnApply = nullptr;
    QLabel* labHint = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    app::TfrmFiles logic_;
    // Owned through its Qt parent, this window.
    TFileDrop* drop_ = nullptr;
    // True only while ShowTable rewrites the grid.
    bool filling_ = false;
};

}  // namespace tallowin::qt
