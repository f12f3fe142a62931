// Unsaved edits: the title bar marks them, and nothing that would drop them goes ahead
// without asking whether to save them first.
#include "app/frm_Main.h"
#include "app/untCommon.h"
#include "facts/utf_text.h"

namespace tallowin::app {

namespace {

std::string FileNameOf(const std::u16string& path) {
    return ToPath(path).filename().string();
}

}  // namespace

bool TfrmMain::HasUnsavedEdits() const {
    // With no file on show there is nothing the fields could be saved to.
    if (currentFileName_.empty()) return false;
    for (size_t i = 0; i < std::size(kInformationEdits); ++i) {
        if (view_.GetText(kInformationEdits[i]) != shownInfo_[i]) return true;
    }
    return false;
}

void TfrmMain::RememberShownInfo() {
    for (size_t i = 0; i < std::size(kInformationEdits); ++i)
        shownInfo_[i] = view_.GetText(kInformationEdits[i]);
    UpdateCaption();
}

void TfrmMain::InfoEditChange(TControl /*sender*/) {
    RunGuarded([&] { UpdateCaption(); });
}

void TfrmMain::UpdateCaption() {
    std::string caption = activated_ ? TfrmMainTexts::ActiveCaption : TfrmMainTexts::Caption;
    if (!currentFileName_.empty()) {
        caption = FileNameOf(currentFileName_) + " - " + caption;
        if (HasUnsavedEdits()) caption = "*" + caption;
    }
    view_.SetCaption(ToUtf16(caption));
}

bool TfrmMain::UnsavedEditsSettled() {
    if (!HasUnsavedEdits()) return true;
    const std::string question = std::string(TfrmMainTexts::SaveChangesBefore) +
                                 FileNameOf(currentFileName_) + TfrmMainTexts::SaveChangesAfter;
    if (AskSaveChanges(question) == TSaveChangesAnswer::Discard) return true;
    return SaveFileInfo(u"");
}

}  // namespace tallowin::app
