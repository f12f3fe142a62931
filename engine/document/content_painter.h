// The drawing state of the selected page. Page drawing is not part of this tool; selecting
// a page only resets this state and hands over the text of the page's last content stream,
// where drawing operations would continue.
#pragma once

#include <string>

namespace tallowin {

class TPDFContentPainter {
  public:
    void Reset() { contentText_.clear(); }
    void SetContentText(std::string text) { contentText_ = std::move(text); }
    const std::string& ContentText() const { return contentText_; }

  private:
    std::string contentText_;
};

}  // namespace tallowin
