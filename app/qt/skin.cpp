#include "app/qt/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace tallowin::qt {

bool ApplySkin(QApplication& application, const QString& skinName, const QString& folder) {
    QFile file(QDir(folder).filePath(skinName + QStringLiteral(".qss")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    application.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace tallowin::qt
