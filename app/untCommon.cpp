/*
 * Routes every message box through one global host and falls back to standard error with IDOK.
 * AskYesNo, AskSaveChanges and ShowMessageBox choose the flags and turn answer codes into results,
 * raising the silent abort where the user cancelled. RunGuarded catches errors at a handler's
 * edge.
 */
#include "app/untCommon.h"

#include <exception>
#include <iostream>

namespace tallowin::app {

namespace {

// Not owned. SetMessageBoxHost swaps it and returns the old one, so the caller can put that one
// back.
TMessageBoxHost* currentHost = nullptr;

int32_t RunMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    if (currentHost != nullptr) return currentHost->MessageBox(text, caption, flags);
    std::cerr << caption << ": " << text << '\n';
    // Without a host, AskYesNo therefore gives false, and AskSaveChanges raises the silent abort,
    // since IDOK is neither IDYES nor IDNO.
    return IDOK;
}

}  // namespace

TMessageBoxHost* SetMessageBoxHost(TMessageBoxHost* host) {
    TMessageBoxHost* previous = currentHost;
    currentHost = host;
    return previous;
}

bool AskYesNo(const std::string& text, const std::string& caption) {
    const int32_t answer =
        RunMessageBox(text, caption, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
    // A host may still answer IDCANCEL; that ends the action rather than counting as No.
    if (answer == IDCANCEL) throw EAbortSilently();
    return answer == IDYES;
}

TSaveChangesAnswer AskSaveChanges(const std::string& text) {
    const int32_t answer =
        RunMessageBox(text, kApplicationTitle, MB_SAVEDISCARDCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) return TSaveChangesAnswer::Save;
    if (answer == IDNO) return TSaveChangesAnswer::Discard;
    throw EAbortSilently();
}

uint32_t MessageBoxFlags(uint8_t kind) {
    switch (kind) {
        case kMessageWarning:
            return MB_ICONWARNING;
        case kMessageError:
            return MB_ICONERROR;
        case kMessageInformation:
            return MB_ICONINFORMATION;
        case kMessageQuestion:
            // Only the question kind adds buttons; the other kinds set just an icon, so the box
            // keeps OK alone.
            return MB_ICONQUESTION | MB_OKCANCEL;
        default:
            return MB_OK;
    }
}

int32_t ShowMessageBox(const std::string& text, uint8_t kind) {
    return RunMessageBox(text, kApplicationTitle, MessageBoxFlags(kind));
}

void RunGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const EAbortSilently&) {
        // The user cancelled: the action ends without a message.
    } catch (const std::exception& error) {
        ShowMessageBox(error.what(), kMessageError);
    }
}

}  // namespace tallowin::app
