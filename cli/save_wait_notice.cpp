#include "cli/save_wait_notice.h"

#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

#include "cli/exit_status.h"
#include "engine/api/text_codec.h"

namespace tallowin::cli {

namespace {

class TSaveWaitNotice final : public TSaveWatcher {
  public:
    void WaitingForOtherSave(const std::u16string& path) override {
        Say("waiting for another save of " + PathToUtf8(path));
    }
    // A stop signal ends the wait; the tool asks nobody.
    bool CancelWait() override { return false; }
    void LockUnavailable(const std::u16string& path, int error) override {
        Say("warning: " + PathToUtf8(path) + ": the file system cannot lock the file (" +
            std::system_category().message(error) +
            "); it is saved without the lock, and only the check that it did not change since "
            "it was read guards against another save at the same time");
    }

  private:
    void Say(const std::string& message) {
        // A progress line on the terminal is cleared first; it is drawn again with the next
        // finished file.
        const std::string line =
            (::isatty(STDERR_FILENO) == 1 ? "\r\033[K" : "") + ErrorLine(message);
        const std::lock_guard<std::mutex> lock(mutex_);
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }

    std::mutex mutex_;
};

}  // namespace

TSaveWatcher& SaveWaitNotice() {
    static TSaveWaitNotice notice;
    return notice;
}

}  // namespace tallowin::cli
