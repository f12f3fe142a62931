/*
 * Builds the wait text from the file name alone, and shows it through the view with a Cancel that
 * sets the flag CancelWait and Cancelled read.
 */
#include "app/save_wait.h"

#include "facts/utf_text.h"

namespace tallowin::app {

using facts::ToPath;

std::string SaveWaitText(const std::u16string& path) {
    return "Waiting for another save of \"" + ToPath(path).filename().string() + "\" to finish ...";
}

void TSaveWait::WaitingForOtherSave(const std::u16string& path) {
    view_.ShowCancellableWait(SaveWaitText(path), [this] { cancelled_.store(true); });
}

}  // namespace tallowin::app
