/*
 * Makes items that resolve to the same file run one after another. The constructor groups items by
 * device and inode number. Each TTurn waits until every earlier item of its group has ended its
 * turn, and its destructor ends the turn. The shared counters are guarded by one mutex, and a
 * single condition variable is notified each time a turn ends.
 */
#include "cli/same_file_turns.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace tallowin::cli {

TSameFileTurns::TSameFileTurns(const TFileList& list)
    : group_(list.items.size(), -1), place_(list.items.size(), 0) {
    std::map<std::pair<dev_t, ino_t>, std::vector<size_t>> files;
    for (size_t i = 0; i < list.items.size(); ++i) {
        struct stat info {};
        // Items with a listing error, or whose stat fails, get no group and run without waiting.
        if (!list.items[i].error.empty() || ::stat(list.items[i].path.c_str(), &info) != 0)
            continue;
        files[{info.st_dev, info.st_ino}].push_back(i);
    }
    for (const auto& [file, items] : files) {
        // A file named by only one item needs no turn-taking and keeps group -1.
        if (items.size() < 2) continue;
        for (size_t place = 0; place < items.size(); ++place) {
            // Group numbers index done_. Places follow item order because the indices were pushed
            // in increasing order.
            group_[items[place]] = static_cast<long>(done_.size());
            place_[items[place]] = place;
        }
        done_.push_back(0);
    }
}

// The runner hands items out in order, so every earlier item of a file is already being
// worked on or done: waiting for them always ends.
TSameFileTurns::TTurn::TTurn(TSameFileTurns& turns, size_t index) : turns_(turns), index_(index) {
    const long group = turns_.group_[index_];
    if (group < 0) return;
    std::unique_lock<std::mutex> lock(turns_.mutex_);
    // An item at place 2 of its group waits until two of that group's items are done.
    turns_.changed_.wait(lock, [&] { return turns_.done_[group] == turns_.place_[index_]; });
}

TSameFileTurns::TTurn::~TTurn() {
    const long group = turns_.group_[index_];
    if (group < 0) return;
    {
        const std::lock_guard<std::mutex> lock(turns_.mutex_);
        ++turns_.done_[group];
    }
    // Notifies every waiter after the lock is released, because waiters of all groups share one
    // condition variable.
    turns_.changed_.notify_all();
}

}  // namespace tallowin::cli
