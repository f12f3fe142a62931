#include "app/qt/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace tallowin::qt {

bool ApplySkin(QApplication& application, const QString& skinName, const QString& folder) {
    QFile file(QDir(folder).filePath(skinName + QStringLiteral(".qss")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // Every window applies the skin when it is built; setting the same sheet again would
    // only make Qt restyle every widget.
    const QString sheet = QString::fromUtf8(file.readAll());
    if (application.styleSheet() != sheet) application.setStyleSheet(sheet);
    return true;
}

}  // namespace tallowin::qt
