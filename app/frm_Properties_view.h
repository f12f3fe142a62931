// The view operations the Properties dialog's logic relies on; the toolkit dialog implements
// them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/field_values.h"
#include "app/save_wait.h"
#include "engine/api/hidden_metadata_operations.h"

namespace tallowin::app {

struct TPropertyRow;

class TfrmPropertiesView : public TSaveWaitView {
  public:
    virtual ~TfrmPropertiesView() = default;

    virtual void SetCaption(const std::u16string& text) = 0;
    // Shows the rows anew, in order; the row errors beside their values.
    virtual void ShowRows(const std::vector<TPropertyRow>& rows) = 0;
    // The places where the file keeps metadata besides the table's fields, one line each,
    // under the heading; the removal button is enabled when there are any.
    virtual void ShowHiddenPlaces(const std::u16string& heading,
                                  const std::vector<THiddenPlace>& places) = 0;
    // Selects the row and brings it into sight.
    virtual void SelectRow(size_t row) = 0;
    // The name (and, for an unknown prefix, the namespace) of a field to add; nothing when
    // the user cancels.
    virtual std::optional<TNewField> AskNewField() = 0;
    virtual std::optional<std::u16string> RunPasswordPrompt(const std::u16string& fileName,
                                                            bool rejected) = 0;
    // The busy cursor while a file is read.
    virtual void SetBusy(bool busy) = 0;
    // Runs `work` to its end while the dialog repaints; `work` touches no view.
    virtual void RunWhileRepainting(const std::function<void()>& work) = 0;
    // Closes the dialog; the close comes back through FormCloseQuery unless `settled`.
    virtual void CloseDialog(bool settled) = 0;
};

}  // namespace tallowin::app
