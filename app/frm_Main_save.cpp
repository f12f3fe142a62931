// Save and Save As: the document is loaded anew, its six strings set and written.
#include <exception>

#include "app/busy_scope.h"
#include "app/frm_Main.h"
#include "app/read_only_file.h"
#include "app/untCommon.h"
#include "facts/utf_text.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"

namespace tallowin::app {

namespace {

constexpr int32_t kInformationKeys[] = {InformationKey::kTitle,    InformationKey::kSubject,
                                        InformationKey::kAuthor,   InformationKey::kKeywords,
                                        InformationKey::kCreator,  InformationKey::kProducer};

// Loads `source` with `password`, sets the six strings and writes `target`. Touches no view,
// so it may run off the window's thread.
bool SaveEdits(const std::u16string& source, const std::u16string& password,
               const std::u16string (&texts)[std::size(kInformationKeys)],
               const std::u16string& target) {
    TPDFLibrary library;
    // A file that no longer loads is never replaced by the engine's blank document.
    if (library.LoadFromFile(source, password) != 1) return false;
    // The version, dates and display settings are never written.
    for (size_t i = 0; i < std::size(kInformationKeys); ++i)
        library.SetInformation(kInformationKeys[i], texts[i]);
    // The engine writes a temporary file beside the target and renames it over the target,
    // so a failed save leaves the user's file as it was.
    return library.SaveToFile(target) == 1;
}

}  // namespace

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
        const auto target = view_.RunSaveDialog(TfrmMainTexts::FileFilter, currentFileName_);
        if (!target) return;
        // The window stays on the file it had.
        SaveFileInfo(*target);
    });
}

bool TfrmMain::SaveFileInfo(const std::u16string& target) {
    const std::u16string path = target.empty() ? currentFileName_ : target;
    if (IsReadOnlyFile(path)) {
        std::string question = "\"";
        question += ToPath(path).filename().string();
        question += '"';
        question += TfrmMainTexts::ReadOnlyQuestion;
        if (!AskYesNo(question, TfrmMainTexts::Caption)) throw EAbortSilently();
    }

    std::u16string texts[std::size(kInformationKeys)];
    for (size_t i = 0; i < std::size(texts); ++i) texts[i] = view_.GetText(kInformationEdits[i]);
    bool saved = false;
    std::exception_ptr error;
    {
        TBusyScope busy(view_);
        saving_ = true;
        view_.RunWhileRepainting([&] {
            try {
                saved = SaveEdits(currentFileName_, currentPassword_, texts, path);
            } catch (...) {
                error = std::current_exception();
            }
        });
        saving_ = false;
    }
    if (error) std::rethrow_exception(error);
    ShowMessageBox(saved ? TfrmMainTexts::Saved : TfrmMainTexts::SaveFailed, kMessageInformation);
    return saved;
}

}  // namespace tallowin::app
