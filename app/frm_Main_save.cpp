// Save and Save As: the document is loaded anew, its six strings set and written.
#include <exception>

#include "app/busy_scope.h"
#include "app/frm_Main.h"
#include "app/read_only_file.h"
#include "app/untCommon.h"
#include "facts/file_edits.h"
#include "facts/save_choice.h"
#include "facts/unreadable_file.h"
#include "facts/utf_text.h"

namespace tallowin::app {

namespace {

struct TSaveOutcome {
    bool saved = false;
    // Why not, and the file it concerns: the source that no longer loads, or the target.
    std::u16string path;
    std::string reason;
};

// Loads `source` with `password`, sets the six strings (in the order of the window's fields)
// and writes `target` on the path every face shares. Touches no view, so it may run off the
// window's thread.
TSaveOutcome SaveEdits(const std::u16string& source, const std::u16string& password,
                       const std::u16string (&texts)[kStringFieldCount],
                       const std::u16string& target, const TSaveRequest& request) {
    TStringEdits edits;
    for (size_t i = 0; i < kStringFieldCount; ++i) edits.values[i] = texts[i];
    const TEditResult result = SetStrings(source, target, password, edits, request);
    TSaveOutcome outcome;
    if (result.failure != TFactsFailure::None) {
        outcome.path = source;
        outcome.reason = result.failure == TFactsFailure::Password
                             ? "wrong password"
                             : UnreadableReason(result.failure, result.reason);
        return outcome;
    }
    outcome.saved = !result.saveFailed;
    if (!outcome.saved) {
        outcome.path = target;
        outcome.reason = result.saveReason;
    }
    return outcome;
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
    TSaveRequest request;
    if (currentCertification_ == 1) {
        const std::string question = "\"" + ToPath(currentFileName_).filename().string() + "\"" +
                                     TfrmMainTexts::NoChangesQuestion;
        if (!AskYesNo(question, TfrmMainTexts::Caption)) throw EAbortSilently();
        request.force = true;
    }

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
    if (outcome.saved) {
        ShowMessageBox(TfrmMainTexts::Saved, kMessageInformation);
    } else {
        // The words stay; the second line says why, of which file, as the tools say it.
        ShowMessageBox(std::string(TfrmMainTexts::SaveFailed) + "\n" + ToUtf8(outcome.path) +
                           ": " + outcome.reason,
                       kMessageInformation);
    }
    return outcome.saved;
}

}  // namespace tallowin::app
