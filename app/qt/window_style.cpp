#include "app/qt/window_style.h"

#include <QIcon>
#include <QLabel>

// The images live in a static library, so its resources are registered explicitly.
static void InitTallowinResources() {
    Q_INIT_RESOURCE(resources);
}

namespace tallowin::qt {

void LoadResources() {
    static const bool loaded = (InitTallowinResources(), true);
    (void)loaded;
}

QFont WindowFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    return font;
}

QLabel* IconLabel(QWidget* parent, const QString& resource) {
    LoadResources();
    auto* label = new QLabel(parent);
    label->setFixedSize(16, 16);
    label->setPixmap(QIcon(resource).pixmap(16, 16));
    return label;
}

}  // namespace tallowin::qt
