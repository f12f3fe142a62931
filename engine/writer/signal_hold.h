// Keeps the signals that ask a process to stop from ending it while a save has a file in a
// state that must not be left: a half-copied target, a file appended to but not yet complete,
// a temporary file that would stay behind.
//
// While any hold exists in the process, SIGINT, SIGTERM and SIGHUP are recorded instead of
// acted on, and SIGXFSZ makes a write past the file size limit fail (EFBIG) instead of ending
// the process. When the last hold ends, the handlers the process had are back and a recorded
// stop signal is raised again, so the process ends as it would have, once its files are sound.
// A signal the process ignored stays ignored. Holds may be taken on any thread and nest.
#pragma once

namespace tallowin {

class TSignalHold {
  public:
    TSignalHold();
    ~TSignalHold();
    TSignalHold(const TSignalHold&) = delete;
    TSignalHold& operator=(const TSignalHold&) = delete;

    // A stop signal arrived during a hold: work that can still be given up without harm
    // (writing a temporary file) stops, so that the signal takes effect soon.
    static bool StopRequested();
};

}  // namespace tallowin
