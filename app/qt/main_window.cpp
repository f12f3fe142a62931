/*
 * Builds the main window as a fixed-size form inside a frameless scroll area and passes its events
 * to logic_. Relayout works out the form size from the design client size, widening it for the
 * page picture and lengthening it for the repairs and revisions lines. It then calls FitToScreen,
 * which fits the outer window to the screen's available area, with scroll bars when the form does
 * not fit, and centres it before the first show. showEvent does the first placement and then
 * follows screen changes and panel changes. While the window exists it is the message-box host,
 * and the previous host is restored on destruction.
 */
#include "app/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/qt/click_label.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/qt_text.h"
#include "app/qt/skin.h"
#include "app/qt/window_style.h"
#include "app/window_fit.h"
#include "facts/display_texts.h"

namespace tallowin::qt {

using app::TControl;
using Texts = app::TfrmMainTexts;

namespace {

// The room the page picture takes on the right.
constexpr int kPictureColumn = TPageThumbnail::kBoxWidth + 16;

// The user's number separators, so sizes read as the desktop writes numbers.
app::TNumberFormat LocaleNumberFormat() {
    // A default-constructed QLocale gives the application's default locale.
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

// Renders at the logical size times the pixel ratio, so that high-density screens get sharp
// pictures.
QPixmap IconPixmap(const QString& resource, QSize size, qreal ratio) {
    return QIcon(resource).pixmap(size, ratio);
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QWidget(parent), logic_(*this, LocaleNumberFormat()) {
    LoadResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Utf8ToQString(Texts::Caption));
    // Single fixed border with system menu and minimise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());
    setWindowIcon(QIcon(QStringLiteral(":/tallowin/images/tallowin.svg")));

    scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(false);
    form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    scroller->setWidget(form);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);

    BuildControls();
    BuildShortcuts();
    SetAccessibleNames();
    ConnectEvents();
    Relayout();
    // Remembered so that the destructor can hand message boxes back to the previous host.
    previousHost_ = app::SetMessageBoxHost(this);

    // The skin is applied only when the running application object is a QApplication.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ApplySkin(*application, Utf8ToQString(Texts::SkinName), QString::fromLatin1(kSkinFolder));
    logic_.FormCreate();
}

TMainWindow::~TMainWindow() {
    logic_.FormDestroy();
    app::SetMessageBoxHost(previousHost_);
}

void TMainWindow::Relayout() {
    // With a picture, the form widens by kBoxWidth + 16 px.
    const int width = Texts::ClientWidth + (imgPage->HasPicture() ? kPictureColumn : 0);
    int shift = 0;
    if (!labRepairs->isHidden()) {
        const int lineWidth = 537;
        // Repairs wrap at 537 px. A text needing 36 px makes shift 40, and a revisions line adds
        // 22 more, 62 in all. The lower part and the form height move down by that shift.
        const int height = labRepairs->heightForWidth(lineWidth);
        labRepairs->setGeometry(16, kLowerTop + 2, lineWidth, height);
        shift = height + 4;
    }
    if (!labRevisions->isHidden()) {
        labRevisions->setGeometry(16, kLowerTop + 2 + shift, 537, 18);
        shift += 22;
    }
    lower_->setGeometry(0, kLowerTop + shift, Texts::ClientWidth, Texts::ClientHeight - kLowerTop);
    imgPage->move(Texts::ClientWidth, 70);
    // The help icon and label are placed from the right edge, so they move right when the picture
    // column appears.
    imgHelp->move(width - 63, 10);
    labHelp->move(width - 43, 9);
    form->setFixedSize(width, Texts::ClientHeight + shift);
    banner_->setGeometry(0, 0, width, 60);
    RefreshImages();
    // Centres only while the window has not yet been placed by its first show.
    FitToScreen(!placed_);
}

void TMainWindow::RefreshImages() {
    const qreal ratio = devicePixelRatioF();
    banner_->setPixmap(IconPixmap(QStringLiteral(":/tallowin/images/banner.svg"),
                                  QSize(Texts::ClientWidth, 60), ratio));
    imgHelp->setPixmap(IconPixmap(QStringLiteral(":/tallowin/images/help.svg"), QSize(16, 16), ratio));
}

void TMainWindow::FitToScreen(bool centre) {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    // The frame thickness is the difference between the outer and inner rectangles. For example,
    // an inner left edge at 108 and an outer left edge at 100 give frame.left 8.
    const app::TFrame frame{inner.left() - outer.left(), inner.top() - outer.top(),
                            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    int x = inner.x();
    int y = inner.y();
    if (centre) app::CentreWindow(form->width(), form->height(), frame,
                                  {available.x(), available.y(), available.width(),
                                   available.height()},
                                  x, y);
    // FitWindow is given the scroll bar extent, so that a window cut to the screen leaves room for
    // the bars.
    const app::TRect fitted = app::FitWindow(
        form->width(), form->height(), style()->pixelMetric(QStyle::PM_ScrollBarExtent), frame,
        {available.x(), available.y(), available.width(), available.height()}, x, y);
    setFixedSize(fitted.width, fitted.height);
    // move places the outer frame, so the frame's left and top thickness is taken off the inner
    // position.
    move(fitted.x - frame.left, fitted.y - frame.top);
}

void TMainWindow::HelpClicked(TControl sender) {
    const QWidget* widget = ControlWidget(sender);
    // Passes the control's bottom-left corner in screen coordinates.
    const QPoint bottomLeft = widget->mapToGlobal(QPoint(0, widget->height()));
    logic_.labHelpClick(sender, {bottomLeft.x(), bottomLeft.y()});
}

QWidget* TMainWindow::ControlWidget(TControl control) const {
    // Null for a control that has no registered widget.
    const auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : found->second;
}

// A linear search; a widget that is not registered, or null, gives TControl::None.
TControl TMainWindow::ControlOf(const QWidget* widget) const {
    for (const auto& [control, candidate] : controls_) {
        if (candidate == widget) return control;
    }
    return TControl::None;
}

bool TMainWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate:
            logic_.FormActivate();
            break;
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
            // The desktop turned light or dark: the skin follows, once Qt has finished telling
            // every widget (restyling them all while it does so would pull the list from
            // under it).
            if (!skinPending_) {
                skinPending_ = true;
                QTimer::singleShot(0, this, [this] {
                    skinPending_ = false;
                    if (auto* application =
                            qobject_cast<QApplication*>(QCoreApplication::instance()))
                        ApplySkin(*application, Utf8ToQString(Texts::SkinName),
                                  QString::fromLatin1(kSkinFolder));
                });
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void TMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres the window and connects to screen changes.
    if (placed_) return;
    FitToScreen(true);
    placed_ = true;
    // On another screen, or when panels come and go, the window fits itself again.
    if (QWindow* window = windowHandle()) {
        const auto follow = [this](QScreen* screen) {
            RefreshImages();
            FitToScreen(false);
            // Drops the previous screen's connection, so that only the current screen's geometry
            // changes make the window refit.
            disconnect(screenConnection_);
            if (screen != nullptr)
                screenConnection_ = connect(screen, &QScreen::availableGeometryChanged, this,
                                            [this] { FitToScreen(false); });
        };
        connect(window, &QWindow::screenChanged, this, follow);
        // Called once at once, so that the screen the window opened on is followed as well.
        follow(window->screen());
    }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    // The window stays open unless FormCloseQuery sets canClose to true.
    logic_.FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            // 13 is the carriage-return code handed to the logic by reference. The logic clears it
            // to 0 to consume the key.
            char16_t key = 13;
            QWidget* focused = QApplication::focusWidget();
            logic_.FormKeyPress(key, ControlOf(focused));
            if (key == 0) return true;  // swallowed
            // A push button outside a dialog ignores Enter by itself; it presses it, as Space.
            if (auto* button = qobject_cast<QPushButton*>(focused)) {
                button->click();
                return true;
            }
        }
    }
    // Other keys, and Enter on widgets that are not push buttons, go on to normal handling.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tallowin::qt
