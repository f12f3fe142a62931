// Saves of one file in one run take turns: items that name the same file (the same path twice,
// two hard links, a link and its file) run one after another in the order of the items, each
// loading what the one before saved, so that every change is kept. Items of other files run
// at once as before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "cli/file_list.h"

namespace tallowin::cli {

class TSameFileTurns {
  public:
    // The files are looked at once, before any is worked on. Items that failed to be listed
    // are never worked on and take no turn.
    explicit TSameFileTurns(const TFileList& list);

    // Held while item index is worked on: made when every earlier item of its file is done.
    class TTurn {
      public:
        TTurn(TSameFileTurns& turns, size_t index);
        ~TTurn();
        TTurn(const TTurn&) = delete;
        TTurn& operator=(const TTurn&) = delete;

      private:
        TSameFileTurns& turns_;
        size_t index_;
    };

  private:
    // Per item: its file's group (-1 for none of its own) and its place in that group.
    std::vector<long> group_;
    std::vector<size_t> place_;
    // Per group: how many of its items are done.
    std::vector<size_t> done_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace tallowin::cli
