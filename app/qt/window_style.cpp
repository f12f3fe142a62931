#include "app/qt/window_style.h"

#include <QIcon>
#include <QLabel>

namespace tallowin::qt {

QFont WindowFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    return font;
}

QLabel* IconLabel(QWidget* parent, const QString& resource) {
    auto* label = new QLabel(parent);
    label->setFixedSize(16, 16);
    label->setPixmap(QIcon(resource).pixmap(16, 16));
    return label;
}

}  // namespace tallowin::qt
