// A save of a window that finds another save of its file under way (another window, the
// command line, another program that locks) waits for it; after about a second the window
// says so over itself, with Cancel, until the save goes on. Cancel ends the wait: nothing is
// written, the file stays as it was and the edits stay on screen.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/api/save_watcher.h"

namespace tallowin::app {

// What a window does for it; the toolkit window implements it.
class TSaveWaitView {
  public:
    virtual ~TSaveWaitView() = default;
    // Called from the thread that runs the save (the work of RunWhileRepainting): shows text
    // with a Cancel button over the window until that work ends, and takes the user's input
    // meanwhile for that message only. Cancel calls cancel on the window's thread.
    virtual void ShowCancellableWait(const std::string& text, std::function<void()> cancel) = 0;
};

class TSaveWait final : public TSaveWatcher {
  public:
    explicit TSaveWait(TSaveWaitView& view) : view_(view) {}

    void WaitingForOtherSave(const std::u16string& path) override;
    bool CancelWait() override { return cancelled_.load(); }
    // The window says nothing of it: its lock is a guard among saves, and the check that the
    // file did not change since it was read still holds.
    void LockUnavailable(const std::u16string&, int) override {}

    // The user cancelled the wait: the failed save is no news to them.
    bool Cancelled() const { return cancelled_.load(); }

  private:
    TSaveWaitView& view_;
    std::atomic<bool> cancelled_{false};
};

// "Waiting for another save of "NAME" to finish ...".
std::string SaveWaitText(const std::u16string& path);

}  // namespace tallowin::app
