// What set and strip say on standard error when a save cannot go on at once: after about a
// second of waiting for another save of the same file, "waiting for another save of FILE"
// (Ctrl+C, SIGTERM or SIGHUP end the wait, the file as it was), and a file system that cannot
// lock files at all. Said when it happens, not in the order of the files' reports.
#pragma once

#include "engine/api/save_watcher.h"

namespace tallowin::cli {

// One for the run; the saves of every thread share it.
TSaveWatcher& SaveWaitNotice();

}  // namespace tallowin::cli
