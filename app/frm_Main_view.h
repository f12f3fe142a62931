// The view operations the main window's logic relies on; the toolkit window implements them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/save_wait.h"

namespace tallowin::app {

// The named controls of the main window.
enum class TControl {
    None,
    Edit1,      // file name (read-only)
    Edit2,      // Title
    Edit3,      // Subject
    Edit4,      // Author
    Edit5,      // Keywords
    Edit6,      // Creator
    Edit7,      // Producer
    Edit8,      // PDF version (read-only)
    Label21,    // creation date
    Label22,    // modification date
    Label12,    // file size
    Label14,    // pages
    Label16,    // paper size
    Label18,    // encryption
    labRepairs, // what was repaired in a damaged file; shown only when there is something
    labRevisions, // "Revisions: 3" for a file with appended updates; a click lists them
    ComboBox1,  // page layout
    ComboBox2,  // page mode
    CheckBox1,
    CheckBox2,
    CheckBox3,
    CheckBox4,
    CheckBox5,
    CheckBox6,
    btnOpen,
    btnSave,
    btnSaveAs,
    btnExit,
    btnProperties,
    labHelp,
    imgHelp,
};

struct TPoint {
    int x = 0;
    int y = 0;
};

class TfrmMainView : public TSaveWaitView {
  public:
    virtual ~TfrmMainView() = default;

    virtual void SetCaption(const std::u16string& text) = 0;
    // Edits and labels; shown as given.
    virtual void SetText(TControl control, const std::u16string& text) = 0;
    virtual std::u16string GetText(TControl control) const = 0;
    // Raises the box's click notification when a handler is attached.
    virtual void SetChecked(TControl checkBox, bool checked) = 0;
    // An index outside the item range leaves no item selected.
    virtual void SetItemIndex(TControl list, int32_t index) = 0;
    // While detached, programmatic changes notify nobody.
    virtual void SetHandlerAttached(TControl control, bool attached) = 0;
    virtual void SetVisible(TControl control, bool visible) = 0;
    virtual void FocusControl(TControl control) = 0;

    // The files the user chose (one or several; none when the user cancels). The filter is
    // "Description|*.ext". The dialog starts in `folder` (empty: the toolkit's choice).
    virtual std::vector<std::u16string> RunOpenDialog(const std::string& filter,
                                                      const std::u16string& folder) = 0;
    // A path, or nothing when the user cancels; the dialog starts at `suggestion`, a folder
    // and file name.
    virtual std::optional<std::u16string> RunSaveDialog(const std::string& filter,
                                                        const std::u16string& suggestion) = 0;
    // The password prompt for a file: the typed password after OK, nothing otherwise.
    // `rejected`: the password tried last was not accepted, and the prompt says so.
    virtual std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                            bool rejected) = 0;
    // Creates the about box, shows it modally and releases it.
    virtual void ShowAboutBox() = 0;
    // Shows the Properties dialog of the file modally; the password that saved the file, or
    // nothing when it was not saved.
    virtual std::optional<std::u16string> ShowPropertiesDialog(const std::u16string& path,
                                                               const std::u16string& password,
                                                               int32_t certification) = 0;
    // Shows the revisions dialog of the file modally; true when it reverted the file.
    virtual bool ShowRevisionsDialog(const std::u16string& path,
                                     const std::u16string& password) = 0;
    // Opens the several-files window with the files.
    virtual void ShowFilesWindow(const std::vector<std::u16string>& paths) = 0;

    // Fire and forget: the result is not checked.
    virtual void OpenWebAddress(const std::string& address) = 0;
    virtual void PopupHelpMenu(TPoint screenPoint) = 0;
    virtual void AcceptDroppedFiles(bool accept) = 0;
    virtual void FocusNextControl() = 0;
    // Asks the window to close; the close request comes back through FormCloseQuery.
    virtual void CloseWindow() = 0;

    // The busy cursor while a file is read or written.
    virtual void SetBusy(bool busy) = 0;
    // Runs `work` to its end, off the window's thread where the toolkit can, so that the
    // window repaints meanwhile; the user's input waits. `work` touches no view.
    virtual void RunWhileRepainting(const std::function<void()>& work) = 0;
    // Draws page 1 of the file beside the facts once the facts are on screen; a file that
    // cannot be drawn shows no picture. Clearing removes the picture of a previous file.
    virtual void ShowPageThumbnail(const std::u16string& path, const std::u16string& password) = 0;
    virtual void ClearPageThumbnail() = 0;
};

}  // namespace tallowin::app
