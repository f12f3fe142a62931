#include "engine/writer/signal_hold.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace tallowin {

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr size_t kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];

std::mutex holdMutex;
int holdCount = 0;
struct sigaction previousActions[kHeldCount];
// Set from the handler: lock-free, so safe there.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordSignal(int signal) {
    // A write past the size limit fails with EFBIG once the signal is handled; the save
    // reports that failure itself.
    if (signal != SIGXFSZ) pendingSignal.store(signal);
}

void Install() {
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on by themselves.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kHeldCount; ++i) {
        sigaction(kHeldSignals[i], nullptr, &previousActions[i]);
        const bool ignored = (previousActions[i].sa_flags & SA_SIGINFO) == 0 &&
                             previousActions[i].sa_handler == SIG_IGN;
        if (!ignored) sigaction(kHeldSignals[i], &action, nullptr);
    }
}

void Restore() {
    for (size_t i = 0; i < kHeldCount; ++i) {
        sigaction(kHeldSignals[i], &previousActions[i], nullptr);
    }
}

}  // namespace

TSignalHold::TSignalHold() {
    const std::lock_guard<std::mutex> lock(holdMutex);
    if (holdCount++ == 0) Install();
}

TSignalHold::~TSignalHold() {
    int pending = 0;
    {
        const std::lock_guard<std::mutex> lock(holdMutex);
        if (--holdCount == 0) {
            Restore();
            pending = pendingSignal.exchange(0);
        }
    }
    if (pending != 0) raise(pending);
}

bool TSignalHold::StopRequested() {
    return pendingSignal.load() != 0;
}

}  // namespace tallowin
