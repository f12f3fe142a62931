// Save and Save As: the document is loaded anew, its six strings set and written.
#include "app/frm_Main.h"
#include "app/untCommon.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"

namespace tallowin::app {

void TfrmMain::btnSaveClick() {
    Guarded([&] {
        if (currentFileName_.empty()) return;
        // After a failed save the fields keep the user's edits so that they can be saved
        // elsewhere; after a successful one the window shows what was written, opened with
        // the password already given.
        if (SaveFileInfo(u"")) OpenAsCurrent(currentFileName_, currentPassword_);
    });
}

void TfrmMain::btnSaveAsClick() {
    Guarded([&] {
        if (currentFileName_.empty()) return;
        const auto target = view_.RunSaveDialog(TfrmMainTexts::FileFilter);
        if (!target) return;
        // The window stays on the file it had.
        SaveFileInfo(*target);
    });
}

bool TfrmMain::SaveFileInfo(const std::u16string& target) {
    TPDFLibrary library;
    bool saved = false;
    // A file that no longer loads is never replaced by the engine's blank document.
    if (library.LoadFromFile(currentFileName_, currentPassword_) == 1) {
        // The version, dates and display settings are never written.
        const std::pair<int32_t, TControl> entries[] = {
            {InformationKey::kTitle, TControl::Edit2},
            {InformationKey::kSubject, TControl::Edit3},
            {InformationKey::kAuthor, TControl::Edit4},
            {InformationKey::kKeywords, TControl::Edit5},
            {InformationKey::kCreator, TControl::Edit6},
            {InformationKey::kProducer, TControl::Edit7}};
        for (const auto& [key, edit] : entries) library.SetInformation(key, view_.GetText(edit));
        // The engine writes a temporary file beside the target and renames it over the
        // target, so a failed save leaves the user's file as it was.
        saved = library.SaveToFile(target.empty() ? currentFileName_ : target) == 1;
    }
    ShowMessageBox(saved ? TfrmMainTexts::Saved : TfrmMainTexts::SaveFailed, kMessageInformation);
    return saved;
}

}  // namespace tallowin::app
