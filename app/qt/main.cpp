// Tallowin's window. `tallowin FILE.pdf` opens FILE at start as if it had been dropped.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "app/qt/main_window.h"
#include "app/qt/qt_text.h"
#include "app/untCommon.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tallowin::app::kApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("org.example.tallowin.Tallowin"));

    // The window centres itself on its screen when first shown.
    tallowin::qt::TMainWindow window;
    window.show();

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString path = QFileInfo(arguments.at(1)).absoluteFilePath();
        // After the window is up, so that a password prompt has its owner on screen.
        QTimer::singleShot(0, &window, [&window, path] {
            window.Logic().FileNameEditWndProc({{tallowin::qt::FromQString(path)}});
        });
    }
    return application.exec();
}
