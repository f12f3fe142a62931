// The view operations the revisions dialog's logic relies on; the toolkit dialog implements
// them.
#pragma once

#include <string>
#include <vector>

namespace tallowin::app {

class TfrmRevisionsView {
  public:
    virtual ~TfrmRevisionsView() = default;
    virtual void SetCaption(const std::u16string& text) = 0;
    // One row a revision, oldest first, each row's lines as given.
    virtual void ShowRows(const std::vector<std::u16string>& rows) = 0;
    // The busy cursor while the file is read or cut.
    virtual void SetBusy(bool busy) = 0;
};

}  // namespace tallowin::app
