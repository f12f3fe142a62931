// The busy cursor for the length of a scope.
#pragma once

#include "app/frm_Main_view.h"

namespace tallowin::app {

class TBusyScope {
  public:
    explicit TBusyScope(TfrmMainView& view) : view_(view) { view_.SetBusy(true); }
    ~TBusyScope() { view_.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

  private:
    TfrmMainView& view_;
};

}  // namespace tallowin::app
