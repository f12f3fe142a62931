// Why a save did not replace its target: one vocabulary for every way of saving, so that each
// face says the same thing for the same fault.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

enum class TSaveFailure : int32_t {
    None = 0,
    // The system refused a step; TSaveError::systemError holds its errno.
    System = 1,
    // The target is a folder, a device, a pipe or a socket.
    NotRegularFile = 2,
    // The target is a symbolic link to nothing: writing would put a plain file in its place.
    DanglingLink = 3,
    // The target gives the user no write permission and the save was asked to keep such files.
    ReadOnly = 4,
    // The source was changed by something else between loading and the start of the save.
    ChangedSinceRead = 5,
    // The source was changed by something else while the save copied from it.
    ChangedWhileSaving = 6,
    // The new file would need offsets beyond the ten digits of a cross-reference table.
    TooLarge = 7,
    // A signal asked the process to stop before the target was touched.
    Interrupted = 8,
    // The document itself could not be written (no trailer, an object the writer cannot take).
    NotWritten = 9,
    // An update cannot be appended: the file's cross-reference data was rebuilt when it was
    // read, so there is no chain of its own to extend.
    NoChainToExtend = 10,
    // The save waited for another save of the file, and the user gave up the wait.
    Cancelled = 11,
    // The new bytes are in the file, but reading the file again after the save failed.
    NotReadBack = 12,
};

struct TSaveError {
    TSaveFailure reason = TSaveFailure::None;
    int systemError = 0;
    // Where the original bytes of the target were left when putting them back failed.
    std::string keptOriginal;
    // The kind of file a NotRegularFile target is ("a folder", "a pipe" ...).
    std::string fileKind;

    bool Failed() const { return reason != TSaveFailure::None; }
};

// The error for the system's errno.
TSaveError SystemSaveError(int error);

// One English sentence, without a final stop: "not a regular file (a pipe)", "No space left
// on device", "the file changed while it was being saved" ...
std::string SaveFailureText(const TSaveError& error);

}  // namespace tallowin
