// The Properties dialog (TfrmProperties' window): every field of one file in a table.
#pragma once

#include <QDialog>

#include "app/frm_Properties.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tallowin::qt {

// Both the Qt window and the view interface that the TfrmProperties logic calls.
class TPropertiesDialog : public QDialog, public app::TfrmPropertiesView {
    Q_OBJECT
  public:
    // Column order of the table.
    enum TColumn { ColField, ColStoredIn, ColValue, ColProblem, ColumnCount };

    TPropertiesDialog(QWidget* parent, app::TFieldStore& store, const std::u16string& path,
                      const std::u16string& password, int32_t certification);

    app::TfrmProperties& Logic() { return logic_; }

    void SetCaption(const std::u16string& text) override;
    void ShowRows(const std::vector<app::TPropertyRow>& rows) override;
    void SelectRow(size_t row) override;
    void ShowHiddenPlaces(const std::u16string& heading,
                          const std::vector<THiddenPlace>& places) override;
    std::optional<app::TNewField> AskNewField() override;
    std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                    bool rejected) override;
    void SetBusy(bool busy) override;
    void RunWhileRepainting(const std::function<void()>& work) override;
    void ShowCancellableWait(const std::string& text, std::function<void()> cancel) override;
    void CloseDialog(bool settled) override;

    // Every way of closing without a save goes through the logic's close question.
    void done(int result) override;

    QTableWidget* grdFields = nullptr;
    QLabel* labHint = nullptr;
    QLabel* labHidden = nullptr;
    QListWidget* lstHidden = nullptr;
    QPushButton* btnRemoveHidden = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void UpdateButtons();

    // Constructed with *this while the widget pointers above are still null; the widgets are
    // created in the constructor body.
    app::TfrmProperties logic_;
    // True while ShowRows refills the table, so the item changes that causes are not taken as
    // edits.
    bool filling_ = false;
    // Set by CloseDialog; when true, done closes without the logic's close question.
    bool settled_ = false;
};

}  // namespace tallowin::qt
