// The revisions dialog: each write of the file that ends in "%%EOF", with what it changed and
// the signatures that end there, and "Revert to this revision", which asks first.
#pragma once

#include <string>
#include <vector>

#include "app/frm_Revisions_view.h"
#include "facts/revisions.h"

namespace tallowin::app {

struct TfrmRevisionsTexts {
    static constexpr const char* Caption = "Revisions of ";
    static constexpr const char* RevertButton = "Revert to this revision";
    static constexpr const char* AlreadyThere = "This revision is the file as it is now.";
    static constexpr const char* RevertBefore = "Revert \"";
    static constexpr const char* RevertMiddle = "\" to revision ";
    static constexpr const char* RevertAfter =
        "? The revisions after it are removed from the file.";
    static constexpr const char* SignaturesBefore = "Reverting removes the signature ";
    static constexpr const char* SignaturesAfter = ". Revert anyway?";
    static constexpr const char* ReadOnly = "The file is read-only. Revert it anyway?";
};

class TfrmRevisions {
  public:
    TfrmRevisions(TfrmRevisionsView& view, std::u16string path, std::u16string password);

    // Reads the revisions and shows them; false (after saying why) when the file cannot be
    // read.
    bool Load();
    // "Revert to this revision" for the row (0 is revision 1): asks first, then for a
    // signature it removes and for a read-only file; shows the list anew when done.
    void btnRevertClick(size_t row);

    const std::vector<TPDFRevision>& Revisions() const { return list_.revisions; }
    // The file was cut: the main window shows it anew.
    bool Reverted() const { return reverted_; }
    // A row's text: "Revision 2: 1877 bytes, ends at 7000" and its details on lines of
    // their own.
    static std::u16string RowText(const TPDFRevision& revision);

  private:
    TfrmRevisionsView& view_;
    std::u16string path_;
    std::u16string password_;
    facts::TRevisionList list_;
    bool reverted_ = false;
};

}  // namespace tallowin::app
