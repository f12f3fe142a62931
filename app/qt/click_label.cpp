#include "app/qt/click_label.h"

#include <QMouseEvent>

namespace tallowin::qt {

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace tallowin::qt
