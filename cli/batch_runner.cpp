/*
 * Runs a task over each file of a list, possibly on worker threads, while the calling thread
 * prints the outcomes strictly in list order. Workers claim indexes from an atomic counter and
 * store each outcome in that index's slot under a mutex. The calling thread waits for the slot of
 * the next index, prints it and empties it, and shows progress meanwhile. With one job or one file
 * no thread is started and each file runs inline. The result is the highest file status, raised
 * when standard output has failed.
 */
#include "cli/batch_runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/exit_status.h"
#include "engine/api/library_threads.h"

namespace tallowin::cli {

namespace {

// The progress line on standard error; drawn only when that is a terminal.
class TProgress {
  public:
    TProgress(bool shown, size_t total) : shown_(shown), total_(total) {}
    void Show(size_t finished) {
        if (!shown_) return;
        // The leading carriage return puts each count over the previous one on the same line.
        // drawn_ records that there is a line to clear.
        std::cerr << "\r" << kProgramName << ": " << finished << " of " << total_ << " files"
                  << std::flush;
        drawn_ = true;
    }
    // Clears the line before other text goes to standard error.
    void Clear() {
        if (!drawn_) return;
        // The escape sequence erases from the cursor to the end of the line.
        std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }

  private:
    bool shown_;
    size_t total_;
    bool drawn_ = false;
};

// An item whose listing already failed is reported as kExitFile without running the task.
// Exceptions become an outcome, because one escaping a worker thread's function would call
// std::terminate.
TFileOutcome Work(size_t index, const TFileItem& item, const TFileTask& task) {
    if (!item.error.empty()) return {kExitFile, {}, ErrorLine(item.path + ": " + item.error)};
    try {
        return task(index, item.path);
    } catch (const std::exception& error) {
        // The engine never throws; this guards the tool's own code (e.g. out of memory).
        return {kExitFile, {}, ErrorLine(item.path + ": unexpected failure: " + error.what())};
    }
}

}  // namespace

int RunBatch(const TFileList& list, const TBatchRun& run, const TFileTask& task) {
    const size_t total = list.items.size();
    // Workers fill the slots and the printing loop empties them, so each outcome is held only
    // until it is printed.
    std::vector<std::optional<TFileOutcome>> outcomes(total);
    std::mutex mutex;
    std::condition_variable finishedOne;
    std::atomic<size_t> next{0};
    size_t finished = 0;

    const auto worker = [&] {
        // The atomic post-increment hands each index to exactly one worker. The counter may run
        // past total, which only ends the loops.
        for (size_t i = next++; i < total; i = next++) {
            TFileOutcome outcome = Work(i, list.items[i], task);
            // The lock is taken only after the task, so tasks run in parallel.
            const std::lock_guard<std::mutex> lock(mutex);
            outcomes[i] = std::move(outcome);
            ++finished;
            finishedOne.notify_all();
        }
    };
    // A jobs value below 1 counts as 1, and the count is capped at total: jobs 8 with 3 files
    // gives 3 threads. One thread or none means inline work.
    const size_t threadCount = std::min<size_t>(static_cast<size_t>(std::max(run.jobs, 1)), total);
    std::vector<std::thread> threads;
    if (threadCount > 1) {
        // Called before any worker starts.
        PrepareEngineForThreads();
        for (size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);
    }

    TProgress progress(list.many && isatty(STDERR_FILENO) == 1, total);
    int status = kExitOk;
    size_t done = 0;
    bool printedBefore = false;
    for (size_t i = 0; i < total; ++i) {
        TFileOutcome outcome;
        if (threads.empty()) {
            progress.Show(i);
            outcome = Work(i, list.items[i], task);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            // finished is copied under the lock, which is then released while progress is drawn,
            // so terminal output never blocks workers. The loop also absorbs spurious wakeups, and
            // the 200 ms timeout refreshes the progress line.
            while (!outcomes[i]) {
                const size_t seen = finished;
                lock.unlock();
                progress.Show(seen);
                lock.lock();
                finishedOne.wait_for(lock, std::chrono::milliseconds(200));
            }
            outcome = std::move(*outcomes[i]);
            // Frees the outcome's memory once it has been taken.
            outcomes[i].reset();
        }
        if (!outcome.out.empty()) {
            // The separator goes only between printed outputs; files with empty output add none.
            if (printedBefore) std::cout << run.separator;
            std::cout << outcome.out << std::flush;
            printedBefore = true;
        }
        if (!outcome.err.empty()) {
            // Clears the progress line so the error text does not follow it on the same line.
            progress.Clear();
            std::cerr << outcome.err << std::flush;
        }
        status = std::max(status, outcome.status);
        if (outcome.status == kExitOk) ++done;
    }
    // Every slot has been consumed by now, so each worker has already left its loop.
    for (std::thread& thread : threads) thread.join();
    progress.Clear();
    if (list.many) {
        // For example "12 files, 11 done, 1 failed": failed counts every status other than
        // kExitOk.
        std::cerr << total << (total == 1 ? " file, " : " files, ") << done << " done, "
                  << total - done << " failed\n";
    }
    // Output that could not be written (a full disk, a closed pipe) is a failure too.
    if (!std::cout) status = std::max(status, kExitFile);
    return status;
}

}  // namespace tallowin::cli
