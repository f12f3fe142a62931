// Named points of a save, where a test can act at a moment it knows (send a signal, let
// another save run) instead of guessing one with timing. Without a probe set, reaching a stage
// does nothing.
#pragma once

namespace tallowin {

enum class TSaveStage {
    // The first bytes of the new file are in the temporary file.
    WritingTemporary,
    // Another save holds the target's lock; this one waits for it.
    LockBusy,
    // The target is locked and the source found unchanged; the target is not touched yet.
    Locked,
    // The first bytes of the new file are in the target itself (a copy in place).
    OverwritingTarget,
    // The new bytes are in the file the document was loaded from, flushed; the document is
    // about to read the file again.
    Written,
};

using TSaveStageProbe = void (*)(TSaveStage stage);

// Installs the probe for the whole process (nullptr removes it).
void SetSaveStageProbe(TSaveStageProbe probe);
void ReachSaveStage(TSaveStage stage);

}  // namespace tallowin
