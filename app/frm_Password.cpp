/*
 * Drives the password prompt: the field starts masked with no note, the note shows a rejection
 * text on request, the checkbox toggles masking, and OK with an empty password keeps the prompt
 * open.
 */
#include "app/frm_Password.h"

namespace tallowin::app {

void TfrmPassword::FormCreate() {
    view_.SetPasswordMasked(true);
    view_.SetNoteText("");
}

void TfrmPassword::SetRejected(bool rejected) {
    view_.SetNoteText(rejected ? TfrmPasswordTexts::Rejected : "");
}

void TfrmPassword::chkShowClick(bool checked) {
    view_.SetPasswordMasked(!checked);
}

void TfrmPassword::FormClose(TModalResult modalResult, bool& canClose) {
    canClose = true;
    if (modalResult == TModalResult::OK && view_.PasswordText().empty()) {
        view_.FocusPassword();
        canClose = false;
    }
}

}  // namespace tallowin::app
