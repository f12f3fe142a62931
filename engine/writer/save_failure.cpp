/*
 * Turns every save failure into one TSaveError and one short English phrase. SystemSaveError wraps
 * an errno. SaveFailureText picks the phrase by reason and, when the target's original bytes were
 * left elsewhere, appends where they are.
 */
#include "engine/writer/save_failure.h"

#include <system_error>

namespace tallowin {

// error may be 0 for a failure without an errno; SaveFailureText then falls back to a generic
// phrase.
TSaveError SystemSaveError(int error) {
    TSaveError saveError;
    saveError.reason = TSaveFailure::System;
    saveError.systemError = error;
    return saveError;
}

std::string SaveFailureText(const TSaveError& error) {
    std::string text;
    switch (error.reason) {
        case TSaveFailure::None:
            // No failure returns empty at once, so keptOriginal is never appended to it.
            return {};
        case TSaveFailure::System:
            // The category's message is strerror's text, without its shared buffer.
            text = error.systemError != 0 ? std::system_category().message(error.systemError)
                                          : "the file could not be written";
            break;
        case TSaveFailure::NotRegularFile:
            text = "not a regular file";
            // With fileKind as FindSaveTarget sets it, a pipe gives "not a regular file (it is a
            // pipe)".
            if (!error.fileKind.empty()) text += " (" + error.fileKind + ")";
            break;
        case TSaveFailure::DanglingLink:
            text = "not writing through a symbolic link that leads nowhere";
            break;
        case TSaveFailure::ReadOnly:
            text = "the file is read-only (no write permission)";
            break;
        case TSaveFailure::ChangedSinceRead:
            text = "the file changed since it was read";
            break;
        case TSaveFailure::ChangedWhileSaving:
            text = "the file changed while it was being saved";
            break;
        case TSaveFailure::TooLarge:
            text = "the file would be too large for a cross-reference table (ten-digit offsets)";
            break;
        case TSaveFailure::Interrupted:
            text = "interrupted by a signal";
            break;
        case TSaveFailure::NotWritten:
            text = "the document could not be written";
            break;
        case TSaveFailure::NoChainToExtend:
            text = "its cross-reference data is damaged (the file was repaired when read), so "
                   "no update can be appended to it; only a save that writes it anew can";
            break;
        case TSaveFailure::Cancelled:
            text = "cancelled while it waited for another save of the file";
            break;
        case TSaveFailure::NotReadBack:
            text = "the file was written but could not be read again";
            break;
    }
    // This is appended to any failure's phrase: ENOSPC with keptOriginal set gives the system's
    // message, then "; its original bytes could not be put back and are kept in" and that path.
    if (!error.keptOriginal.empty()) {
        text += "; its original bytes could not be put back and are kept in " + error.keptOriginal;
    }
    return text;
}

}  // namespace tallowin
