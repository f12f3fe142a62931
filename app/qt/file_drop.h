// Files dropped anywhere on a window: an event filter on the window and each of its widgets
// that takes every drag carrying local files, so that no field claims it as text.
#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace tallowin::qt {

class TFileDrop : public QObject {
    Q_OBJECT
  public:
    explicit TFileDrop(QObject* parent = nullptr);

    // The local file paths of a drop (text/uri-list); other addresses are left out.
    static QStringList LocalPaths(const QMimeData* data);

    // Watches `window` and every widget in it. While not accepting, drops pass by.
    void Watch(QWidget* window);
    void SetAccepting(bool accepting);

  signals:
    void filesDropped(const QStringList& paths);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool accepting_ = false;
};

}  // namespace tallowin::qt
