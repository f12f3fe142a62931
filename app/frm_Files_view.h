// The view operations the several-files window's logic relies on; the toolkit window
// implements them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/field_values.h"
#include "app/save_wait.h"

namespace tallowin::app {

struct TFileRow;

class TfrmFilesView : public TSaveWaitView {
  public:
    virtual ~TfrmFilesView() = default;

    virtual void SetCaption(const std::u16string& text) = 0;
    // Shows the table anew: one column a field, one row a file, its result last.
    virtual void ShowTable(const std::vector<std::string>& columns,
                           const std::vector<TFileRow>& rows) = 0;
    // PDF files to add; empty when the user cancels.
    virtual std::vector<std::u16string> RunOpenFilesDialog(const std::string& filter) = 0;
    // The name (and, for an unknown prefix, the namespace) of a field to add as a column.
    virtual std::optional<TNewField> AskNewField() = 0;
    virtual std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                            bool rejected) = 0;
    virtual void SetBusy(bool busy) = 0;
    // Runs `work` to its end while the window repaints; `work` touches no view.
    virtual void RunWhileRepainting(const std::function<void()>& work) = 0;
    virtual void AcceptDroppedFiles(bool accept) = 0;
};

}  // namespace tallowin::app
