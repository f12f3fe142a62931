#include "app/frm_Password.h"

namespace tallowin::app {

void TfrmPassword::FormClose(TModalResult modalResult, bool& canClose) {
    canClose = true;
    if (modalResult == TModalResult::OK && view_.PasswordText().empty()) {
        view_.FocusPassword();
        canClose = false;
    }
}

}  // namespace tallowin::app
