/*
 * A read-only line edit that accepts a drag only when it carries at least one local file. A drop
 * emits filesDropped with those paths, and any other drag is ignored so that it can pass on. Drops
 * stay off until the owner enables them. LocalPaths collects local file paths only and returns an
 * empty list for null data.
 */
#include "app/qt/file_name_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace tallowin::qt {

TFileNameEdit::TFileNameEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setAcceptDrops(false);  // switched on by the window at creation
}

QStringList TFileNameEdit::LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

void TFileNameEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileNameEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileNameEdit::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

}  // namespace tallowin::qt
