// The read-only file-name field, which takes files dropped from a file manager.
#pragma once

#include <QLineEdit>
#include <QStringList>

class QMimeData;

namespace tallowin::qt {

class TFileNameEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TFileNameEdit(QWidget* parent = nullptr);

    // The local file paths of a drop (text/uri-list); other addresses are left out.
    static QStringList LocalPaths(const QMimeData* data);

  signals:
    void filesDropped(const QStringList& paths);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace tallowin::qt
