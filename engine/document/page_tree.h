// Access to a document's pages by number: the count from the root's /Count, page lookup by
// walking /Kids (skipping subtrees by their /Count, safe against cycles), repair of kids that
// lead nowhere, one selected page prepared for drawing, and its media size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/document/annotation_list.h"
#include "engine/document/content_painter.h"

namespace tallowin {

class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;
class TPDFStructure;

class TPDFPageTree {
  public:
    using PageNumberHook = std::function<int32_t(TPDFIndRef*)>;

    // Selects page 1 when a root is given. A tree for reading reads each page as it stands:
    // a selected page is given no content stream of its own to draw edits into.
    // onRepair is told of each repair the tree makes, from the selection of page 1 on.
    explicit TPDFPageTree(TPDFDictionary* root, bool forReading = false,
                          std::function<void(const std::string&)> onRepair = {});

    // The root's /Count; when that is missing, fractional or negative, the leaves.
    int32_t PageCount();
    // Pages found by walking the tree from the root, bounded and safe against cycles (for a
    // /Count that cannot be right); counted once.
    int32_t CountLeaves();
    TPDFDictionary* FindPage(int32_t n);
    void SelectPage(int32_t n);
    double MediaWidth();
    double MediaHeight();
    TPDFDictionary* PageResources();
    int32_t PageNumberOf(TPDFIndRef* reference);
    TPDFIndRef* PageReference(int32_t n);

    TPDFDictionary* Root() const { return root_; }
    int32_t SelectedNumber() const { return selectedNumber_; }
    TPDFDictionary* SelectedPage() const { return selectedPage_; }
    const std::vector<TPDFStream*>& ContentStreams() const { return contentStreams_; }
    bool Prepared() const { return prepared_; }
    const TPDFContentPainter& Painter() const { return painter_; }
    const TPDFAnnotationList& Annotations() const { return annotations_; }

    bool KeepLastStream = false;
    bool AllowLargeStream = false;
    PageNumberHook OnPageNumber;
    // Told of each repair the tree makes to the document (a sentence for the repair log).
    std::function<void(const std::string&)> OnRepair;

    // A content stream of the engine's own carries /LC /iTWK.
    static constexpr const char* kMarkerKey = "LC";
    static constexpr const char* kMarkerName = "iTWK";
    static constexpr int64_t kLargeStreamBytes = 500000;

  private:
    TPDFDictionary* Walk(TPDFArray* kids, int32_t n, bool trustCounts);
    bool IsNode(TPDFDictionary* kid) const;
    TPDFDictionary* RepairKid(TPDFArray* kids, int32_t position);
    TPDFStream* NewMarkedStream();
    TPDFIndRef* RegisterAsReference(TPDFObject* value);
    TPDFObject* Resolve(TPDFObject* value) const;
    void MediaSize();
    void PrepareContents();

    TPDFStructure* objects_ = nullptr;
    TPDFDictionary* root_ = nullptr;
    int32_t referenceNumber_ = 0;
    int32_t referenceGeneration_ = 0;
    TPDFIndRef* lastReference_ = nullptr;
    TPDFArray* currentKids_ = nullptr;
    TPDFDictionary* currentParent_ = nullptr;
    int32_t selectedNumber_ = 0;
    TPDFDictionary* selectedPage_ = nullptr;
    std::vector<TPDFStream*> contentStreams_;
    bool prepared_ = false;
    const bool forReading_ = false;
    TPDFContentPainter painter_;
    TPDFAnnotationList annotations_;
    int32_t leafCount_ = -1;
    bool sizeValid_ = false;
    double cachedWidth_ = 0;
    double cachedHeight_ = 0;
    // Pages found so far by number; a map because /Count comes from the file.
    std::unordered_map<int32_t, TPDFDictionary*> pageCache_;
};

}  // namespace tallowin
