// The revisions dialog (TfrmRevisions' window): one row a revision, and "Revert to this
// revision" for the row chosen.
#pragma once

#include <QDialog>

#include "app/frm_Revisions.h"

class QListWidget;
class QPushButton;

namespace tallowin::qt {

class TRevisionsDialog : public QDialog, public app::TfrmRevisionsView {
    Q_OBJECT
  public:
    TRevisionsDialog(QWidget* parent, const std::u16string& path, const std::u16string& password);

    app::TfrmRevisions& Logic() { return logic_; }

    void SetCaption(const std::u16string& text) override;
    void ShowRows(const std::vector<std::u16string>& rows) override;
    void SetBusy(bool busy) override;

    QListWidget* lstRevisions = nullptr;
    QPushButton* btnRevert = nullptr;
    QPushButton* btnClose = nullptr;

  private:
    void UpdateButtons();

    app::TfrmRevisions logic_;
};

}  // namespace tallowin::qt
