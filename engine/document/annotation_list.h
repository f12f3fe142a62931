// The annotations of the selected page, as the page's /Annots array holds them. Page drawing
// is not part of this tool; the list only keeps what the selection found.
#pragma once

#include <cstdint>

namespace tallowin {

class TPDFArray;

class TPDFAnnotationList {
  public:
    void Load(TPDFArray* annotations) { annotations_ = annotations; }
    void Clear() { annotations_ = nullptr; }
    TPDFArray* Annotations() const { return annotations_; }

  private:
    TPDFArray* annotations_ = nullptr;  // owned by the document's pool
};

}  // namespace tallowin
