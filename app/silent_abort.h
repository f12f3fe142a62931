// The silent abort: ends the current user action (a cancelled password prompt, Cancel in a
// yes/no box) without a message. Every event handler of the window catches it at its edge.
#pragma once

#include <exception>

namespace tallowin::app {

class EAbortSilently : public std::exception {
  public:
    const char* what() const noexcept override { return "operation aborted"; }
};

}  // namespace tallowin::app
