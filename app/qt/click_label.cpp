#include "app/qt/click_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tallowin::qt {

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TClickLabel::keyPressEvent(QKeyEvent* event) {
    // A link that has the focus follows Space and Enter, as a button does.
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit clicked();
            event->accept();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

}  // namespace tallowin::qt
