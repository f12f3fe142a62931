#include "app/frm_Main.h"

#include <filesystem>

#include "app/untCommon.h"
#include "app/web_addresses.h"
#include "facts/utf_text.h"

namespace tallowin::app {

TfrmMain::TfrmMain(TfrmMainView& view, TNumberFormat numberFormat)
    : view_(view), numberFormat_(std::move(numberFormat)) {}

void TfrmMain::FormCreate() {
    // The skin is applied by the toolkit window when it is built.
    RunGuarded([&] { view_.AcceptDroppedFiles(true); });
}

void TfrmMain::FormActivate() {
    RunGuarded([&] {
        activated_ = true;
        UpdateCaption();
    });
}

void TfrmMain::FormCloseQuery(bool& canClose) {
    // A Cancel answer aborts the question and, with it, the close.
    canClose = false;
    RunGuarded([&] {
        if (saving_) return;
        // Unsaved edits are asked about instead: after Save or Discard nothing is left to lose.
        if (HasUnsavedEdits()) {
            canClose = UnsavedEditsSettled();
            return;
        }
        canClose = AskYesNo(TfrmMainTexts::QuitQuestion, TfrmMainTexts::Caption);
    });
}

void TfrmMain::FormDestroy() {
    RunGuarded([&] { view_.AcceptDroppedFiles(false); });
}

void TfrmMain::FormKeyPress(char16_t& key, TControl focused) {
    RunGuarded([&] {
        if (key != 13) return;
        switch (focused) {
            case TControl::btnOpen:
            case TControl::btnSave:
            case TControl::btnSaveAs:
            case TControl::btnExit:
            case TControl::btnProperties:
            case TControl::labHelp:
                return;  // Enter presses the button (or follows the link) as usual
            default:
                key = 0;
                view_.FocusNextControl();
        }
    });
}

void TfrmMain::btnOpenClick() {
    RunGuarded([&] {
        const auto paths = view_.RunOpenDialog(TfrmMainTexts::FileFilter, FolderOf(currentFileName_));
        // Several files go to a window of their own; the window keeps the file it shows.
        if (paths.size() > 1) {
            view_.ShowFilesWindow(paths);
            return;
        }
        if (paths.empty() || !UnsavedEditsSettled()) return;
        OpenAsCurrent(paths.front(), u"");
    });
}

std::u16string TfrmMain::FolderOf(const std::u16string& path) {
    if (path.empty()) return {};
    return ToUtf16(ToPath(path).parent_path().string());
}

bool TfrmMain::IsDroppablePdf(const std::u16string& path) {
    std::error_code error;
    const std::filesystem::path fsPath = ToPath(path);
    if (!std::filesystem::is_regular_file(fsPath, error)) return false;
    // The extension is what follows the last dot of the file name (".pdf" alone counts too).
    const std::string name = fsPath.filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".pdf";
}

void TfrmMain::FileNameEditWndProc(const TDropFilesMessage& message) {
    // One PDF is shown; several go to the several-files window, where they can be edited
    // side by side (shown in turn, all but the last would only flash by).
    RunGuarded([&] {
        std::vector<std::u16string> pdfs;
        for (const auto& path : message.paths) {
            if (IsDroppablePdf(path)) pdfs.push_back(path);
        }
        if (pdfs.size() > 1) {
            view_.ShowFilesWindow(pdfs);
            return;
        }
        if (pdfs.empty() || !UnsavedEditsSettled()) return;
        OpenAsCurrent(pdfs.front(), u"");
    });
}

void TfrmMain::OpenAsCurrent(std::u16string path, std::u16string firstPassword) {
    const std::u16string previousFile = currentFileName_;
    const std::u16string previousPassword = currentPassword_;
    currentFileName_ = path;
    try {
        ShowFileInfo(path, firstPassword);
    } catch (...) {
        currentFileName_ = previousFile;
        currentPassword_ = previousPassword;
        throw;
    }
}

void TfrmMain::btnExitClick() {
    RunGuarded([&] { view_.CloseWindow(); });
}

void TfrmMain::btnPropertiesClick() {
    RunGuarded([&] {
        if (currentFileName_.empty()) return;
        // The dialog edits the file as it is on disk: the window's edits are saved or dropped
        // first, and the window then shows the file as it is.
        const bool hadEdits = HasUnsavedEdits();
        if (!UnsavedEditsSettled()) return;
        const auto password =
            view_.ShowPropertiesDialog(currentFileName_, currentPassword_, currentCertification_);
        if (password || hadEdits) OpenAsCurrent(currentFileName_, password.value_or(currentPassword_));
    });
}

void TfrmMain::labRevisionsClick() {
    RunGuarded([&] {
        if (currentFileName_.empty()) return;
        // Reverting cuts the file on disk: the window's edits are saved or dropped first.
        const bool hadEdits = HasUnsavedEdits();
        if (!UnsavedEditsSettled()) return;
        const bool reverted = view_.ShowRevisionsDialog(currentFileName_, currentPassword_);
        if (reverted || hadEdits) OpenAsCurrent(currentFileName_, currentPassword_);
    });
}

void TfrmMain::labHelpClick(TControl sender, TPoint bottomLeft) {
    RunGuarded([&] {
        if (sender != TControl::imgHelp && sender != TControl::labHelp) return;
        view_.PopupHelpMenu({bottomLeft.x, bottomLeft.y + 2});
    });
}

void TfrmMain::Help1Click() {
    RunGuarded([&] { view_.OpenWebAddress(kHelpUrl); });
}

void TfrmMain::About1Click() {
    RunGuarded([&] { view_.ShowAboutBox(); });
}

void TfrmMain::LayoutEdit(TControl /*sender*/) {
    RunGuarded([&] {
        if (currentFileName_.empty()) return;
        ShowMessageBox(TfrmMainTexts::LayoutNotice, kMessageInformation);
        view_.OpenWebAddress(kBrisquetUrl);
    });
}

void TfrmMain::SetText(TControl control, const std::string& utf8) {
    view_.SetText(control, ToUtf16(utf8));
}

}  // namespace tallowin::app
