// The about box: product name, version, the maker's notice and two links.
#pragma once

#include <string>

namespace tallowin::app {

enum class TAboutControl { labTitle, labVer, labCopy, Label1, labStatus, Label2, Label3, Button1 };

struct TfrmAboutTexts {
    static constexpr const char* Caption = "About";
    static constexpr const char* Title = "Tallowin";
    static constexpr const char* Status = "Freeware";
    static constexpr const char* Copy = "Copyright (c) The Tallowin developers";
    static constexpr const char* Notice = "Shows and edits PDF document information.";
    static constexpr const char* Home = "Home";
    static constexpr const char* Feedback = "Feedback";
    static constexpr const char* Ok = "&OK";
    static constexpr int ClientWidth = 236;
    static constexpr int ClientHeight = 251;
};

class TfrmAboutView {
  public:
    virtual ~TfrmAboutView() = default;
    virtual void SetText(TAboutControl control, const std::string& text) = 0;
    // Opens a web page or mail link in the user's default program; the result is not checked.
    virtual void OpenWebAddress(const std::string& address) = 0;
};

class TfrmAbout {
  public:
    explicit TfrmAbout(TfrmAboutView& view) : view_(view) {}

    void FormCreate();
    void Label2Click();  // Home
    void Label3Click();  // Feedback: a mail with a prepared subject

    // The feedback link. "mailto:" carries no blank here: a URL with a blank after the
    // scheme is not valid and desktop mail programs would take " address" literally.
    static std::string FeedbackAddress();

  private:
    TfrmAboutView& view_;
};

}  // namespace tallowin::app
