// The password prompt shown while an encrypted file is being opened. The caller creates it,
// sets the file name, shows it modally and, after OK, reads the typed password.
#pragma once

#include <string>

namespace tallowin::app {

enum class TModalResult { None, OK, Cancel };

// Fixed texts of the prompt.
struct TfrmPasswordTexts {
    static constexpr const char* Caption = "Oxlander";
    static constexpr const char* Label1 = "PDF File :";
    static constexpr const char* Label2 = "User or Owner Password :";
    static constexpr const char* Button1 = "OK";
    static constexpr const char* Button2 = "Cancel";
    static constexpr const char* ShowPassword = "Show password";
    static constexpr const char* Rejected = "The password was not accepted. Try again.";
    static constexpr int ClientWidth = 291;
    // Room for the "Show password" box and the note under the password field.
    static constexpr int ClientHeight = 204;
};

// What the prompt's logic needs of its toolkit window.
class TfrmPasswordView {
  public:
    virtual ~TfrmPasswordView() = default;
    virtual void SetFileText(const std::u16string& path) = 0;  // EFile
    virtual std::u16string PasswordText() const = 0;           // EPwd
    virtual void FocusPassword() = 0;                          // EPwd gets the focus
    virtual void SetPasswordMasked(bool masked) = 0;           // EPwd shows dots or the text
    virtual void SetNoteText(const std::string& text) = 0;     // labNote, under EPwd
};

class TfrmPassword {
  public:
    explicit TfrmPassword(TfrmPasswordView& view) : view_(view) {}

    // The prompt starts masked, with no note.
    void FormCreate();
    void SetFileName(const std::u16string& path) { view_.SetFileText(path); }
    // The password tried last was not accepted: the prompt says so.
    void SetRejected(bool rejected);
    // The "Show password" box.
    void chkShowClick(bool checked);
    std::u16string Password() const { return view_.PasswordText(); }

    // Close request with a result. OK with an empty password is refused (the focus goes back
    // to EPwd): the window's first attempt already used the empty password. Any other
    // result always closes.
    void FormClose(TModalResult modalResult, bool& canClose);

  private:
    TfrmPasswordView& view_;
};

}  // namespace tallowin::app
