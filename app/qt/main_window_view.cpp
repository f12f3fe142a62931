// The view operations of the main window: what the window logic does to its controls and
// the dialogs it runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>
#include <QTimer>
#include <utility>

#include "app/qt/about_dialog.h"
#include "app/qt/file_drop.h"
#include "app/qt/main_window.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/files_window.h"
#include "app/qt/properties_dialog.h"
#include "app/qt/revisions_dialog.h"
#include "app/qt/qt_text.h"
#include "app/qt/window_tasks.h"
#include "app/field_store.h"

namespace tallowin::qt {

using app::TControl;

void TMainWindow::SetCaption(const std::u16string& text) {
    setWindowTitle(ToQString(text));
}

// Only edits and labels take text; any other control is ignored.
void TMainWindow::SetText(TControl control, const std::u16string& text) {
    QWidget* widget = ControlWidget(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(ToQString(text));
        edit->setCursorPosition(0);  // long texts show their beginning
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQString(text));
        // Wrapped repair text can change the label's height, so a visible repairs line triggers a
        // new layout.
        if (label == labRepairs && !label->isHidden()) Relayout();
    }
}

// Returns an empty string for check boxes, combo boxes, buttons and any control not in controls_.
std::u16string TMainWindow::GetText(TControl control) const {
    if (auto* edit = qobject_cast<QLineEdit*>(ControlWidget(control)))
        return FromQString(edit->text());
    if (auto* label = qobject_cast<QLabel*>(ControlWidget(control)))
        return FromQString(label->text());
    return {};
}

void TMainWindow::SetChecked(TControl checkBox, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(ControlWidget(checkBox))) box->setChecked(checked);
}

// An out-of-range index clears the selection. For example, index 5 on a four-item list becomes -1.
void TMainWindow::SetItemIndex(TControl list, int32_t index) {
    auto* combo = qobject_cast<QComboBox*>(ControlWidget(list));
    if (combo == nullptr) return;
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void TMainWindow::SetHandlerAttached(TControl control, bool attached) {
    attached_[control] = attached;
}

void TMainWindow::SetVisible(TControl control, bool visible) {
    QWidget* widget = ControlWidget(control);
    // Returns early when the widget is already in the requested state; for example, visible = true
    // on a widget that is not hidden. So Relayout runs only on a real change.
    if (widget == nullptr || widget->isHidden() != visible) return;
    widget->setVisible(visible);
    Relayout();
}

void TMainWindow::FocusControl(TControl control) {
    if (QWidget* widget = ControlWidget(control)) widget->setFocus(Qt::OtherFocusReason);
}

std::vector<std::u16string> TMainWindow::RunOpenDialog(const std::string& filter,
                                                       const std::u16string& folder) {
    return RunOpenFilesDialog(this, filter, folder);
}

// The suggestion is split into a folder and a file name for the dialog. Returns nullopt when the
// dialog is cancelled or nothing was chosen.
std::optional<std::u16string> TMainWindow::RunSaveDialog(const std::string& filter,
                                                         const std::u16string& suggestion) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToNameFilters(filter));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (!suggestion.empty()) {
        const QFileInfo suggested(ToQString(suggestion));
        // The default suffix adds .pdf when the typed name has no suffix.
        dialog.setDirectory(suggested.absolutePath());
        dialog.selectFile(suggested.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FromQString(dialog.selectedFiles().constFirst());
}

std::optional<std::u16string> TMainWindow::RunPasswordPrompt(const std::u16string& fileName,
                                                             bool rejected) {
    return AskPassword(this, fileName, rejected);
}

void TMainWindow::ShowAboutBox() {
    TAboutDialog about(this);
    about.exec();
}

// Returns false without showing the dialog when the revisions cannot be loaded; otherwise it
// returns whether the file was reverted.
bool TMainWindow::ShowRevisionsDialog(const std::u16string& path, const std::u16string& password) {
    TRevisionsDialog dialog(this, path, password);
    if (!dialog.Logic().Load()) return false;
    dialog.exec();
    return dialog.Logic().Reverted();
}

std::optional<std::u16string> TMainWindow::ShowPropertiesDialog(const std::u16string& path,
                                                                const std::u16string& password,
                                                                int32_t certification) {
    // Gives nullopt unless the properties loaded and were saved. After a save it returns the
    // password held by the dialog's logic.
    TPropertiesDialog dialog(this, app::FactsFieldStore(), path, password, certification);
    if (!dialog.Logic().Load()) return std::nullopt;
    dialog.exec();
    if (!dialog.Logic().Saved()) return std::nullopt;
    return dialog.Logic().Password();
}

void TMainWindow::ShowFilesWindow(const std::vector<std::u16string>& paths) {
    // A window of its own, not the main window's child: it stays while the main window goes
    // on, and asks about its own unsaved edits when it closes.
    auto* files = new TFilesWindow(app::FactsFieldStore());
    files->setAttribute(Qt::WA_DeleteOnClose);
    files->show();
    // Once it is on screen, so that a password prompt has its owner in view.
    QTimer::singleShot(0, files, [files, paths] { files->Logic().AddFiles(paths); });
}

void TMainWindow::OpenWebAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl(Utf8ToQString(address)));
}

// The point is already in screen coordinates, so it is passed to popup unchanged.
void TMainWindow::PopupHelpMenu(app::TPoint screenPoint) {
    pmHelp->popup(QPoint(screenPoint.x, screenPoint.y));
}

void TMainWindow::AcceptDroppedFiles(bool accept) {
    drop_->SetAccepting(accept);
}

void TMainWindow::FocusNextControl() {
    focusNextChild();
}

void TMainWindow::CloseWindow() {
    close();
}

void TMainWindow::SetBusy(bool busy) {
    SetBusyCursor(busy);
}

void TMainWindow::RunWhileRepainting(const std::function<void()>& work) {
    RunRepainting(work);
}

void TMainWindow::ShowCancellableWait(const std::string& text, std::function<void()> cancel) {
    tallowin::qt::ShowCancellableWait(this, text, std::move(cancel));
}

void TMainWindow::ShowPageThumbnail(const std::u16string& path, const std::u16string& password) {
    imgPage->Draw(ToQString(path), ToQString(password));
}

void TMainWindow::ClearPageThumbnail() {
    imgPage->Clear();
}
}  // namespace tallowin::qt
