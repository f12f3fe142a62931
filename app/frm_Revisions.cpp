/*
 * Lists a file's revisions and cuts the file back to an earlier one. Load reads the list under a
 * busy cursor, keeps it in list_, and shows one row per revision, followed by one row per damage
 * note. btnRevertClick relies on list_, its revision count and its password, so it needs a
 * successful Load first. A revert is retried once with force after the user agrees to lose
 * signatures or to write a read-only file, and the list is read again after a success.
 */
#include "app/frm_Revisions.h"

#include "app/silent_abort.h"
#include "app/untCommon.h"
#include "facts/utf_text.h"

namespace tallowin::app {

using facts::ToUtf16;
using facts::ToUtf8;

namespace {

// Only '/' counts as a separator; a path without one comes back whole.
std::string FileNameOnly(const std::u16string& path) {
    const std::string text = ToUtf8(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The busy cursor for the scope's life.
class TRevisionsBusy {
  public:
    // The destructor clears the cursor even when the work throws. Copying is deleted, so only one
    // object ends each busy spell.
    explicit TRevisionsBusy(TfrmRevisionsView& view) : view_(view) { view_.SetBusy(true); }
    ~TRevisionsBusy() { view_.SetBusy(false); }
    TRevisionsBusy(const TRevisionsBusy&) = delete;
    TRevisionsBusy& operator=(const TRevisionsBusy&) = delete;

  private:
    TfrmRevisionsView& view_;
};

// ", " goes only between names, and an empty list gives an empty string.
std::string Joined(const std::vector<std::u16string>& names) {
    std::string text;
    for (const std::u16string& name : names) text += (text.empty() ? "" : ", ") + ToUtf8(name);
    return text;
}

}  // namespace

TfrmRevisions::TfrmRevisions(TfrmRevisionsView& view, std::u16string path,
                             std::u16string password)
    : view_(view), path_(std::move(path)), password_(std::move(password)) {}

bool TfrmRevisions::Load() {
    {
        // The braces end the busy cursor before any message box.
        TRevisionsBusy busy(view_);
        list_ = facts::ListRevisions(path_, password_);
    }
    if (list_.failure != facts::TFactsFailure::None) {
        ShowMessageBox("\"" + ToUtf8(path_) + "\" cannot be read.", kMessageError);
        return false;
    }
    view_.SetCaption(ToUtf16(TfrmRevisionsTexts::Caption + FileNameOnly(path_)));
    std::vector<std::u16string> rows;
    for (const TPDFRevision& revision : list_.revisions) rows.push_back(RowText(revision));
    // Damage rows come after every revision, so only rows below the revision count map to a
    // revision, and btnRevertClick refuses the rest.
    for (const std::u16string& damage : list_.damage) rows.push_back(u"Damage: " + damage);
    view_.ShowRows(rows);
    return true;
}

// Revision 2 of 1877 bytes ending at offset 7000 gives "Revision 2: 1877 bytes, ends at 7000", and
// each detail goes on a line of its own.
std::u16string TfrmRevisions::RowText(const TPDFRevision& revision) {
    std::string text = "Revision " + std::to_string(revision.number) + ": " +
                       std::to_string(revision.size) + " bytes, ends at " +
                       std::to_string(revision.end);
    if (revision.incomplete) text += " (incomplete: an append that was interrupted)";
    if (!revision.signatures.empty()) text += "\nSigned: " + Joined(revision.signatures);
    if (!revision.modDate.empty()) text += "\nModDate: " + ToUtf8(revision.modDate);
    if (!revision.producer.empty()) text += "\nProducer: " + ToUtf8(revision.producer);
    if (const std::string changes = facts::RevisionChangesText(revision); !changes.empty())
        text += "\n" + changes;
    return ToUtf16(text);
}

void TfrmRevisions::btnRevertClick(size_t row) {
    RunGuarded([&] {
        if (row >= list_.revisions.size()) return;
        const auto number = static_cast<int32_t>(row + 1);
        // The last revision is the file as it is now: with 3 revisions, row 2 gives number 3, and
        // the user is told there is nothing to revert.
        if (number == static_cast<int32_t>(list_.revisions.size())) {
            ShowMessageBox(TfrmRevisionsTexts::AlreadyThere, kMessageInformation);
            return;
        }
        if (!AskYesNo(TfrmRevisionsTexts::RevertBefore + FileNameOnly(path_) +
                          TfrmRevisionsTexts::RevertMiddle + std::to_string(number) +
                          TfrmRevisionsTexts::RevertAfter,
                      kApplicationTitle)) {
            return;
        }
        facts::TRevertRequest request;
        request.to = number;
        request.password = list_.password;
        for (;;) {
            facts::TRevertResult result;
            {
                TRevisionsBusy busy(view_);
                result = facts::RevertRevisions(path_, request);
            }
            if (result.outcome == facts::TRevertOutcome::Done) break;
            std::string question;
            if (result.outcome == facts::TRevertOutcome::RemovesSignatures) {
                question = TfrmRevisionsTexts::SignaturesBefore + Joined(result.signatures) +
                           TfrmRevisionsTexts::SignaturesAfter;
            } else if (result.outcome == facts::TRevertOutcome::SaveFailed && result.readOnly) {
                question = TfrmRevisionsTexts::ReadOnly;
            }
            // The user is asked at most once: once force is set, any further question ends in the
            // failure message.
            if (!question.empty() && !request.force) {
                if (!AskYesNo(question, kApplicationTitle)) return;
                request.force = true;
                continue;
            }
            ShowMessageBox("\"" + FileNameOnly(path_) + "\" " +
                               facts::RevertFailureText(result, "answer Yes"),
                           kMessageError);
            return;
        }
        // Load shows the shortened list.
        reverted_ = true;
        Load();
    });
}

}  // namespace tallowin::app
