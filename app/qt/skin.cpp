#include "app/qt/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>

namespace tallowin::qt {

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

bool ApplySkin(QApplication& application, const QString& skinName, const QString& folder) {
    const QDir dir(folder);
    QFile file(dir.filePath(skinName + QStringLiteral(".dark.qss")));
    if (!IsDarkPalette(QApplication::palette()) || !file.exists())
        file.setFileName(dir.filePath(skinName + QStringLiteral(".qss")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // Every window applies the skin when it is built; setting the same sheet again would
    // only make Qt restyle every widget.
    const QString sheet = QString::fromUtf8(file.readAll());
    if (application.styleSheet() != sheet) application.setStyleSheet(sheet);
    return true;
}

}  // namespace tallowin::qt
