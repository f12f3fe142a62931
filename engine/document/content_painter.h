// The drawing state of the selected page. Page drawing is not part of this tool; selecting
// a page only resets this state and hands over the page's last content stream, where drawing
// operations would continue. Its text is decoded when drawing asks for it, not when a page
// is selected: a file's facts never need it.
#pragma once

#include <string>

namespace tallowin {

class TPDFStream;

class TPDFContentPainter {
  public:
    void Reset() { contentStream_ = nullptr; }
    // The stream belongs to the document and lives as long as the painter's page tree.
    void SetContentStream(const TPDFStream* stream) { contentStream_ = stream; }
    // The decoded text of that stream (empty without one).
    std::string ContentText() const;

  private:
    const TPDFStream* contentStream_ = nullptr;
};

}  // namespace tallowin
