/*
 * Catches file drops for a whole window with one event filter. Watch installs the filter on the
 * window and on every widget that exists at that moment, so widgets created later are not
 * filtered. While accepting_ is set, drag enter, move and drop events that carry at least one
 * local file are accepted and consumed, so no child widget sees them. A drop then emits
 * filesDropped. SetAccepting changes acceptDrops on the parent widget, so it reaches the window
 * only when the window is this object's parent.
 */
#include "app/qt/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tallowin::qt {

TFileDrop::TFileDrop(QObject* parent) : QObject(parent) {}

QStringList TFileDrop::LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

void TFileDrop::Watch(QWidget* window) {
    // A widget that takes no drops hands them to its parent, up to the window.
    window->setAcceptDrops(accepting_);
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(this);
}

void TFileDrop::SetAccepting(bool accepting) {
    accepting_ = accepting;
    if (auto* window = qobject_cast<QWidget*>(parent())) window->setAcceptDrops(accepting);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Anything else, or any drag while not accepting, goes on to normal handling.
    if (!accepting_ ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = LocalPaths(drop->mimeData());
    // A drag with no local files, for example plain text or web addresses only, is left to the
    // widget under it.
    if (paths.isEmpty()) return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop) emit filesDropped(paths);
    // Consuming the event keeps line edits and tables from taking the drop as text.
    return true;
}

}  // namespace tallowin::qt
