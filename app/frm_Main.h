// The main window's logic: open a PDF file, show its facts, edit the six information strings
// and write them back. The toolkit window forwards its events to the handlers below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_Main_view.h"
#include "app/silent_abort.h"
#include "facts/display_texts.h"  // PdfDateText and the other display texts
#include "facts/file_facts.h"

namespace tallowin::app {

// The window shows the facts layer's records and texts under their own names.
using namespace tallowin::facts;

struct TfrmMainTexts {
    static constexpr const char* Caption = "Tallowin";
    static constexpr const char* ActiveCaption = "Tallowin - Freeware";
    static constexpr const char* FileFilter = "Adobe PDF Files (*.pdf)|*.pdf";
    static constexpr const char* PropertiesButton = "&Properties ...";
    static constexpr const char* PropertiesHint = "Every field of the file's information and XMP";
    static constexpr const char* SkinName = "VeldmoorSkin";
    static constexpr const char* QuitQuestion = "Are you sure you want to quit?";
    static constexpr const char* Saved = "Successfully saved.";
    static constexpr const char* SaveFailed = "Save failed .";
    // "Save changes to NAME?" before unsaved edits would be lost.
    static constexpr const char* SaveChangesBefore = "Save changes to ";
    static constexpr const char* SaveChangesAfter = "?";
    // "NAME" is read-only ...: asked before a save replaces a file the user may not write.
    static constexpr const char* ReadOnlyQuestion = " is read-only. Save over it anyway?";
    static constexpr const char* RevisionsBefore = "Revisions: ";
    static constexpr const char* ConformanceBefore = "Conformance: ";
    static constexpr const char* RepairsBefore = "Repaired: ";
    static constexpr const char* RepairsAfter = ". Saving writes the repaired file.";
    static constexpr const char* SignedBefore = "Signed: ";
    static constexpr const char* CertifiedBefore = "Certified: ";
    static constexpr const char* SignedAfter = ". Saving appends the change, so every signature stays valid.";
    static constexpr const char* NoChangesQuestion =
        " is certified by its signer with no changes allowed. Save the change anyway? The "
        "signature stays valid, but validators will report the change.";
    // "NAME" is certified by its signer with form filling and signing allowed (level 2) ...
    static constexpr const char* LimitedChangesBefore = " is certified by its signer with ";
    static constexpr const char* LimitedChangesAfter =
        ", which does not include a change of its information. Save the change anyway? The "
        "signature stays valid, but validators will report the change.";
    static constexpr const char* LayoutNotice =
        "Tallowin can not modify this property. However, you can use Brisquet to make the "
        "change.";
    static constexpr int ClientWidth = 569;
    static constexpr int ClientHeight = 523;
};

// The six information fields, in the order Save sets them: Title, Subject, Author, Keywords,
// Creator, Producer.
inline constexpr TControl kInformationEdits[] = {TControl::Edit2, TControl::Edit3,
                                                 TControl::Edit4, TControl::Edit5,
                                                 TControl::Edit6, TControl::Edit7};

// The window-system notice of files dropped on Edit1: the dropped paths in order.
struct TDropFilesMessage {
    std::vector<std::u16string> paths;
};

class TfrmMain {
  public:
    explicit TfrmMain(TfrmMainView& view, TNumberFormat numberFormat = {});

    // Event handlers. Each one ends a silent abort at its edge.
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    // `focused` is the control that has the focus; Enter moves on unless it is a push button.
    void FormKeyPress(char16_t& key, TControl focused);
    void btnOpenClick();
    void FileNameEditWndProc(const TDropFilesMessage& message);
    void btnSaveClick();
    void btnSaveAsClick();
    void btnExitClick();
    // Every field of the file on show, in the Properties dialog; after a save the window shows
    // the file anew.
    void btnPropertiesClick();
    // The "Revisions: 3" fact: the revisions dialog, which may revert the file.
    void labRevisionsClick();
    // `bottomLeft` is the clicked control's left-bottom corner in screen coordinates.
    void labHelpClick(TControl sender, TPoint bottomLeft);
    void Help1Click();
    void About1Click();
    void LayoutEdit(TControl sender);
    // A change of the text of Edit2 to Edit7, by the user or the window.
    void InfoEditChange(TControl sender);

    const std::u16string& CurrentFileName() const { return currentFileName_; }
    const std::u16string& CurrentPassword() const { return currentPassword_; }
    // Whether one of the six information fields differs from what was shown.
    bool HasUnsavedEdits() const;

    // Whether a dropped path is opened: an existing file whose extension is .pdf in any case.
    static bool IsDroppablePdf(const std::u16string& path);
    // The folder that holds `path`; empty for an empty path.
    static std::u16string FolderOf(const std::u16string& path);

  private:
    // Makes `path` the file on show. When showing ends by a silent abort the window keeps the
    // file (and password) it had, so Save never aims at a file other than the one shown.
    // Takes copies: callers pass the current fields themselves.
    void OpenAsCurrent(std::u16string path, std::u16string firstPassword);
    void ShowFileInfo(const std::u16string& path, const std::u16string& firstPassword);
    bool SaveFileInfo(const std::u16string& target);
    // Before unsaved edits would be lost: Save (false when the save failed), Discard, or
    // Cancel, which aborts silently. True at once when nothing is unsaved.
    bool UnsavedEditsSettled();
    void UpdateCaption();
    void RememberShownInfo();

    void ResetFields();
    void ShowFacts(const TFileFacts& facts);
    void SetText(TControl control, const std::string& utf8);


    TfrmMainView& view_;
    TNumberFormat numberFormat_;
    std::u16string currentFileName_;
    std::u16string currentPassword_;
    // The certification level of the file shown (0: none; any level asks before a save).
    int32_t currentCertification_ = 0;
    // Edit2 to Edit7 as the file on show filled them.
    std::u16string shownInfo_[6];
    bool activated_ = false;
    // A save is running; the window does not close under it.
    bool saving_ = false;
};

}  // namespace tallowin::app
