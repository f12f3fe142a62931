/*
 * Implements the window-level helpers: the password prompt, the open-files dialog, the wait
 * cursor, running work off the window's thread while paint events go on, a Cancel message that
 * such work can raise, fitting a dialog to its screen, and the problem colour. RunRepainting and
 * ShowCancellableWait share activeRun. RunRepainting installs its TRepaintingRun for as long as it
 * runs and then restores the outer one. ShowCancellableWait queues a lambda to the application's
 * thread, which hangs the message on that run and tells its loop to start taking input. The
 * message belongs to the run, so it goes away when RunRepainting returns. FitDialog hands the
 * screen's available area to CentreWindow and then FitWindow.
 */
#include "app/qt/window_tasks.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QScreen>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <utility>

#include "app/qt/password_dialog.h"
#include "app/qt/qt_text.h"
#include "app/qt/skin.h"
#include "app/window_fit.h"

namespace tallowin::qt {

std::optional<std::u16string> AskPassword(QWidget* parent, const std::u16string& fileName,
                                          bool rejected) {
    TPasswordDialog prompt(parent);
    prompt.Logic().SetFileName(fileName);
    prompt.Logic().SetRejected(rejected);
    // Any close other than OK, such as Cancel or the window's close button, gives nullopt.
    if (prompt.exec() != QDialog::Accepted) return std::nullopt;
    return prompt.Logic().Password();
}

std::vector<std::u16string> RunOpenFilesDialog(QWidget* parent, const std::string& filter,
                                               const std::u16string& folder) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(ToNameFilters(filter));
    // An empty folder leaves the directory to the dialog.
    if (!folder.empty()) dialog.setDirectory(ToQString(folder));
    std::vector<std::u16string> paths;
    if (dialog.exec() != QDialog::Accepted) return paths;
    for (const QString& path : dialog.selectedFiles()) paths.push_back(FromQString(path));
    return paths;
}

// Each true call pushes an override cursor and each false call pops one, so calls must come in
// pairs.
void SetBusyCursor(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

namespace {

// The RunRepainting under way on the window's thread, if any; touched on that thread only.
struct TRepaintingRun {
    QEventLoop* loop = nullptr;
    std::unique_ptr<QProgressDialog> wait;
};
TRepaintingRun* activeRun = nullptr;
// The loop's return value that asks it to take the user's input from then on.
constexpr int kTakeInput = 1;

}  // namespace

void RunRepainting(const std::function<void()>& work) {
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    TRepaintingRun run;
    run.loop = &loop;
    // Saved so that a RunRepainting nested inside another gives the outer run back its place when
    // it ends.
    TRepaintingRun* const outer = activeRun;
    activeRun = &run;
    // Reaching the end quits the loop, so exec returns 0.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeUserInputEvents;
    // exec returns either 0 on finishing or kTakeInput from ShowCancellableWait; in the second
    // case the loop is entered again with all events.
    while (!watcher.isFinished()) {
        // A message with Cancel is modal: input reaches it and nothing else.
        if (loop.exec(flags) == kTakeInput) flags = QEventLoop::AllEvents;
    }
    watcher.waitForFinished();
    // Leaving the function destroys run, and with it any wait message it holds.
    activeRun = outer;
}

void ShowCancellableWait(QWidget* parent, const std::string& text, std::function<void()> cancel) {
    // Queued to qApp so the lambda runs on the application's thread, the only thread that touches
    // activeRun.
    QMetaObject::invokeMethod(
        qApp,
        [parent, label = Utf8ToQString(text), cancel = std::move(cancel)] {
            // The work may have ended before the window's thread came to this.
            if (activeRun == nullptr || activeRun->wait) return;
            // A range of 0 to 0 makes Qt show a busy indicator rather than a percentage.
            auto wait = std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, 0, parent);
            wait->setWindowTitle(QApplication::applicationDisplayName());
            wait->setWindowModality(Qt::ApplicationModal);
            wait->setMinimumDuration(0);
            wait->setAutoClose(false);
            wait->setAutoReset(false);
            QObject::connect(wait.get(), &QProgressDialog::canceled, wait.get(), [cancel] { cancel(); });
            wait->show();
            activeRun->wait = std::move(wait);
            // Makes the exec in RunRepainting return kTakeInput, so its loop widens to all events.
            // Application modality then lets input reach only this message.
            activeRun->loop->exit(kTakeInput);
        },
        Qt::QueuedConnection);
}

void FitDialog(QWidget& window, QSize natural) {
    // The dialog is centred on its parent's screen where it has a parent.
    const QWidget* anchor = window.parentWidget() != nullptr ? window.parentWidget() : &window;
    const QScreen* screen = anchor->screen();
    if (screen == nullptr) screen = QApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(natural);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Room for a title bar and borders the window system adds.
    const app::TFrame frame{4, 30, 4, 4};
    const app::TRect area{available.x(), available.y(), available.width(), available.height()};
    int x = 0;
    int y = 0;
    app::CentreWindow(natural.width(), natural.height(), frame, area, x, y);
    // A scrollBar of 0: the dialog shrinks to the room there is, and its layout handles the rest.
    const app::TRect fitted = app::FitWindow(natural.width(), natural.height(), 0, frame, area, x, y);
    // Caps the minimum size at the fitted size, so that the resize below is not held back by a
    // larger minimum size hint.
    window.setMinimumSize(std::min(window.minimumSizeHint().width(), fitted.width),
                          std::min(window.minimumSizeHint().height(), fitted.height));
    window.resize(fitted.width, fitted.height);
    // move places the frame, not the client, so the frame offsets are taken off: a fitted x of 104
    // with a left frame of 4 moves to 100.
    window.move(fitted.x - frame.left, fitted.y - frame.top);
}

QColor ProblemColour() {
    // On a dark palette the red is lighter.
    return IsDarkPalette(QApplication::palette()) ? QColor(0xf2, 0x9a, 0x88) : QColor(0xa3, 0x3a, 0x2a);
}

}  // namespace tallowin::qt
