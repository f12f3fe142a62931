// Save and Save As: the document is loaded anew, its six strings set and written.
#include <exception>

#include "app/busy_scope.h"
#include "app/frm_Main.h"
#include "app/save_outcome.h"
#include "app/save_wait.h"
#include "app/untCommon.h"
#include "facts/file_edits.h"
#include "facts/save_choice.h"

namespace tallowin::app {

namespace {

// Loads `source` with `password`, sets the six strings (in the order of the window's fields)
// and writes `target` on the path every face shares. Touches no view, so it may run off the
// window's thread.
TSaveOutcome SaveEdits(const std::u16string& source, const std::u16string& password,
                       const std::u16string (&texts)[kStringFieldCount],
                       const std::u16string& target, const TSaveRequest& request) {
    TStringEdits edits;
    for (size_t i = 0; i < kStringFieldCount; ++i) edits.values[i] = texts[i];
    return OutcomeOf(SetStrings(source, target, password, edits, request), source, target);
}

}  // namespace

void TfrmMain::btnSaveClick() {
    RunGuarded([&] {
        if (currentFileName_.empty()) return;
        // After a failed save the fields keep the user's edits so that they can be saved
        // elsewhere; after a successful one the window shows what was written, opened with
        // the password already given.
        if (SaveFileInfo(u"")) OpenAsCurrent(currentFileName_, currentPassword_);
    });
}

void TfrmMain::btnSaveAsClick() {
    RunGuarded([&] {
        if (currentFileName_.empty()) return;
        const auto target = view_.RunSaveDialog(TfrmMainTexts::FileFilter, currentFileName_);
        if (!target) return;
        // The window stays on the file it had.
        SaveFileInfo(*target);
    });
}

bool TfrmMain::SaveFileInfo(const std::u16string& target) {
    const std::u16string path = target.empty() ? currentFileName_ : target;
    TSaveRequest request = AskBeforeSaving(currentFileName_, path, currentCertification_);
    TSaveWait wait(view_);
    request.watcher = &wait;

    std::u16string texts[kStringFieldCount];
    for (size_t i = 0; i < std::size(texts); ++i) texts[i] = view_.GetText(kInformationEdits[i]);
    TSaveOutcome outcome;
    std::exception_ptr error;
    {
        TBusyScope busy(view_);
        saving_ = true;
        view_.RunWhileRepainting([&] {
            try {
                outcome = SaveEdits(currentFileName_, currentPassword_, texts, path, request);
            } catch (...) {
                error = std::current_exception();
            }
        });
        saving_ = false;
    }
    if (error) std::rethrow_exception(error);
    // A cancelled wait wrote nothing and needs no word; the edits stay on screen.
    if (!outcome.saved && wait.Cancelled()) return false;
    ShowMessageBox(SaveResultText(outcome), kMessageInformation);
    return outcome.saved;
}

}  // namespace tallowin::app
