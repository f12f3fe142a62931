// Message-box routines and the file-size text shared by the window's forms. The box itself
// is drawn by the toolkit through a TMessageBoxHost; the flags and answer codes keep the
// classic message-box numbering so that the choice of icon and buttons stays testable here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/silent_abort.h"
#include "facts/display_texts.h"  // FileSizeText

namespace tallowin::app {

// The window shows the facts layer's texts under their own names.
using namespace tallowin::facts;

// The application title: the caption of every ShowMessageBox.
inline constexpr const char* kApplicationTitle = "Tallowin";

// Button and icon flags.
inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_YESNO = 0x04;
// No system box has these buttons: Save, Discard and Cancel, answered IDYES, IDNO, IDCANCEL.
inline constexpr uint32_t MB_SAVEDISCARDCANCEL = 0x07;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_BUTTONMASK = 0x0F;
inline constexpr uint32_t MB_ICONMASK = 0xF0;

// Answer codes.
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

// Kinds of ShowMessageBox.
inline constexpr uint8_t kMessageWarning = 0;
inline constexpr uint8_t kMessageError = 1;
inline constexpr uint8_t kMessageInformation = 2;
inline constexpr uint8_t kMessageQuestion = 3;

// Shows a modal message box owned by the main window and returns the answer code.
class TMessageBoxHost {
  public:
    virtual ~TMessageBoxHost() = default;
    virtual int32_t MessageBox(const std::string& text, const std::string& caption,
                               uint32_t flags) = 0;
};

// Installs the host (the main window's view); returns the previous one. Without a host the
// text goes to standard error and the answer is IDOK (command-line use).
TMessageBoxHost* SetMessageBoxHost(TMessageBoxHost* host);

// Yes, No (the default) and the information icon. Yes gives true; a Cancel answer raises
// the silent abort; anything else gives false.
bool AskYesNo(const std::string& text, const std::string& caption);

// Whether unsaved edits are saved first: Save (the default), Discard or Cancel, under the
// application title with the question icon. Cancel raises the silent abort.
enum class TSaveChangesAnswer { Save, Discard };
TSaveChangesAnswer AskSaveChanges(const std::string& text);

// The flags of a message kind: 0 warning, 1 error, 2 information, 3 question with OK and
// Cancel, any other a plain box.
uint32_t MessageBoxFlags(uint8_t kind);

// Runs an event handler's body: a silent abort ends it quietly, any other error is shown, so
// that nothing escapes into the toolkit's event loop.
void RunGuarded(const std::function<void()>& body);

// Shows `text` under the application title with OK (and Cancel for kind 3); returns the code
// of the button pressed.
int32_t ShowMessageBox(const std::string& text, uint8_t kind);

}  // namespace tallowin::app
