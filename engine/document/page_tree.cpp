#include "engine/document/page_tree.h"

#include <cmath>
#include <utility>
#include <unordered_set>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {

namespace {

// Chains of references longer than this are treated as broken (they can only be cycles or
// hostile input: no producer writes a reference to a reference to ...).
constexpr int kMaxReferenceChain = 32;

double NumberOr0(const TPDFObject* value) {
    const auto* number = PDFCast<TPDFNumeric>(value);
    return number != nullptr ? number->Value() : 0.0;
}

bool IsName(const TPDFObject* value, const char* text) {
    const auto* name = PDFCast<TPDFName>(value);
    return name != nullptr && name->Value() == text;
}

}  // namespace

// A kid with a /Kids array is a node of the tree, and any other dictionary a page, whatever
// its /Type says (producers leave /Type out or write another): qpdf and pdfinfo read kids so.
// A /Page that carries /Kids stays a page.
bool TPDFPageTree::IsNode(TPDFDictionary* kid) const {
    return kid->TypeName() != "Page" && PDFCast<TPDFArray>(Resolve(kid->GetValue("Kids", false)));
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* root, bool forReading,
                           std::function<void(const std::string&)> onRepair)
    : OnRepair(std::move(onRepair)), root_(root), forReading_(forReading) {
    if (root_ != nullptr) {
        objects_ = root_->Owner;
        SelectPage(1);
    }
}

TPDFObject* TPDFPageTree::Resolve(TPDFObject* value) const {
    for (int i = 0; i < kMaxReferenceChain; ++i) {
        auto* reference = PDFCast<TPDFIndRef>(value);
        if (reference == nullptr) return value;
        value = reference->Resolve();
    }
    return nullptr;
}

int32_t TPDFPageTree::PageCount() {
    if (root_ == nullptr) return 0;
    const auto* count = PDFCast<TPDFNumeric>(Resolve(root_->GetValue("Count", false)));
    // A missing, fractional or negative /Count says nothing: the leaves are counted instead.
    if (count == nullptr || count->Value() < 0 || count->Value() != count->AsInteger())
        return CountLeaves();
    return count->AsInteger();
}

int32_t TPDFPageTree::CountLeaves() {
    if (leafCount_ >= 0) return leafCount_;
    leafCount_ = 0;
    if (root_ == nullptr) return 0;
    // Kids arrays still to visit; every node is entered once, so cycles and shared subtrees
    // end the walk and it visits at most every object of the document. Members that are not
    // references are skipped, as FindPage skips them.
    std::vector<TPDFArray*> pending;
    std::unordered_set<const TPDFDictionary*> visited{root_};
    if (auto* kids = PDFCast<TPDFArray>(Resolve(root_->GetValue("Kids", false))))
        pending.push_back(kids);
    while (!pending.empty()) {
        TPDFArray* kids = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < kids->Count(); ++i) {
            auto* reference = PDFCast<TPDFIndRef>(kids->Item(i));
            if (reference == nullptr) continue;
            auto* node = PDFCast<TPDFDictionary>(Resolve(reference));
            // A kid that leads nowhere becomes a blank page when the walk reaches it.
            if (node == nullptr) {
                if (leafCount_ < INT32_MAX) ++leafCount_;
                continue;
            }
            if (!visited.insert(node).second) continue;
            if (IsNode(node)) {
                pending.push_back(PDFCast<TPDFArray>(Resolve(node->GetValue("Kids", false))));
            } else if (leafCount_ < INT32_MAX) {
                ++leafCount_;
            }
        }
    }
    return leafCount_;
}

TPDFDictionary* TPDFPageTree::FindPage(int32_t n) {
    const int32_t count = PageCount();
    if (n < 1 || n > count) return nullptr;
    currentParent_ = root_;
    auto* kids = PDFCast<TPDFArray>(Resolve(root_->GetValue("Kids", false)));
    TPDFDictionary* page = nullptr;
    bool walk = true;
    if (kids != nullptr && kids->Count() == count) {
        // A flat tree: page n is member n - 1.
        TPDFObject* member = kids->Item(n - 1);
        if (auto* reference = PDFCast<TPDFIndRef>(member)) {
            lastReference_ = reference;
            referenceNumber_ = reference->RefObjectNumber;
            referenceGeneration_ = reference->RefGenerationNumber;
            currentKids_ = kids;
        }
        auto* dictionary = PDFCast<TPDFDictionary>(Resolve(member));
        // A member that leads nowhere is left to the walk, which puts a blank page in its
        // place as it does for any page: page n is then the same page however it is found.
        if (dictionary == nullptr) {
            walk = PDFCast<TPDFIndRef>(member) != nullptr;
        } else if (!IsNode(dictionary)) {
            page = dictionary;
            walk = false;
        }
    }
    if (walk && kids != nullptr) page = Walk(kids, n, true);
    // A node's /Count that is missing or wrong hid the page: every leaf is visited instead.
    if (walk && kids != nullptr && page == nullptr) page = Walk(kids, n, false);
    if (page != nullptr) {
        pageCache_[n] = page;
    } else {
        pageCache_.erase(n);
    }
    return page;
}

// Finds page n below kids. Trusting the nodes' /Count, subtrees before the page are skipped
// by it and descending replaces the array being walked (the search never comes back up).
// Otherwise, and below a node without a usable /Count, every leaf is counted in order: the
// arrays still to finish wait on a stack. Either
// way there is no recursion, and every /Kids array is entered at most once: a cycle ends it.
TPDFDictionary* TPDFPageTree::Walk(TPDFArray* kids, int32_t n, bool trustCounts) {
    struct TWaiting {
        TPDFArray* kids;
        int32_t next;
        TPDFDictionary* parent;
    };
    std::unordered_set<const TPDFArray*> visited;
    std::vector<TWaiting> waiting;
    int64_t running = 0;
    int32_t start = 0;
    // The next array to go on with, or nullptr when none is left.
    const auto resume = [&]() -> TPDFArray* {
        if (waiting.empty()) return nullptr;
        const TWaiting back = waiting.back();
        waiting.pop_back();
        start = back.next;
        currentParent_ = back.parent;
        return back.kids;
    };
    while (kids != nullptr) {
        if (start == 0 && !visited.insert(kids).second) {
            kids = resume();
            continue;
        }
        TPDFArray* next = nullptr;
        for (int32_t i = start; i < kids->Count() && next == nullptr; ++i) {
            auto* reference = PDFCast<TPDFIndRef>(kids->Item(i));
            if (reference == nullptr) continue;
            lastReference_ = reference;
            referenceNumber_ = reference->RefObjectNumber;
            referenceGeneration_ = reference->RefGenerationNumber;
            currentKids_ = kids;
            auto* node = PDFCast<TPDFDictionary>(Resolve(reference));
            if (node == nullptr) {
                // The blank page put in its place is a page like any other (as it is when
                // the saved file is read again).
                TPDFDictionary* blank = RepairKid(kids, i);
                if (blank == nullptr) continue;
                if (running + 1 == n) return blank;
                ++running;
                continue;
            }
            if (IsNode(node)) {
                const auto* count = PDFCast<TPDFNumeric>(Resolve(node->GetValue("Count", false)));
                // A missing, negative or fractional /Count skips nothing: the subtree is
                // walked, and its siblings after it.
                const bool known = count != nullptr && count->Value() >= 0 &&
                                   count->Value() == count->AsInteger();
                if (trustCounts && known) {
                    const int64_t c = count->AsInteger();
                    if (running + c < n) {
                        running += c;
                        continue;
                    }
                } else if (i + 1 < kids->Count()) {
                    waiting.push_back({kids, i + 1, currentParent_});
                }
                currentParent_ = node;
                next = PDFCast<TPDFArray>(Resolve(node->GetValue("Kids", false)));
            } else {
                if (running + 1 == n) return node;
                ++running;
            }
        }
        start = 0;
        kids = next != nullptr ? next : resume();
    }
    return nullptr;
}

// A kid that does not lead to a dictionary becomes a blank letter-size page, so that the
// tree stays usable and the saved file is valid.
TPDFDictionary* TPDFPageTree::RepairKid(TPDFArray* kids, int32_t position) {
    if (objects_ == nullptr) return nullptr;
    TPDFDictionary* page = objects_->NewDictionary();
    page->SetValue("Type", objects_->NewName("Page"));
    if (currentParent_ != nullptr && currentParent_->IsIndirect) {
        page->SetValue("Parent", objects_->NewReference(currentParent_->ObjectNumber,
                                                        currentParent_->GenerationNumber));
    }
    page->SetValue("Resources", objects_->NewDictionary());
    page->SetValue("MediaBox", objects_->NewArray(std::vector<double>{0.0, 0.0, 612.0, 792.0}));
    page->SetValue("CropBox", objects_->NewArray(std::vector<double>{0.0, 0.0, 612.0, 792.0}));
    page->SetValue("Rotate", objects_->NewNumber(0));
    const std::string missing = "object " + std::to_string(referenceNumber_) + " " +
                                std::to_string(referenceGeneration_);
    TPDFIndRef* reference = RegisterAsReference(page);
    if (reference == nullptr) return page;
    kids->Replace(position, reference);
    if (OnRepair) {
        OnRepair("page tree kid " + missing + " leads to no dictionary: a blank page, " +
                 "object " + std::to_string(reference->RefObjectNumber) + " " +
                 std::to_string(reference->RefGenerationNumber) + ", put in its place");
    }
    lastReference_ = reference;
    referenceNumber_ = reference->RefObjectNumber;
    referenceGeneration_ = reference->RefGenerationNumber;
    return page;
}

TPDFIndRef* TPDFPageTree::RegisterAsReference(TPDFObject* value) {
    if (objects_ == nullptr || !objects_->OnLocate) return nullptr;
    uint32_t number = 0;
    uint32_t generation = 0;
    objects_->OnLocate(this, value, number, generation);
    if (number == 0) return nullptr;
    return objects_->NewReference(static_cast<int32_t>(number), static_cast<int32_t>(generation));
}

TPDFStream* TPDFPageTree::NewMarkedStream() {
    TPDFStream* stream = objects_->NewStream(std::string());
    stream->Dictionary()->SetValue(kMarkerKey, objects_->NewName(kMarkerName));
    return stream;
}

void TPDFPageTree::SelectPage(int32_t n) {
    sizeValid_ = false;
    cachedWidth_ = 0;
    cachedHeight_ = 0;
    const int32_t target = (n >= 1 && n <= PageCount()) ? n : selectedNumber_;
    prepared_ = false;
    TPDFDictionary* page = nullptr;
    if (auto it = pageCache_.find(target); it != pageCache_.end()) {
        page = it->second;
    } else {
        page = FindPage(target);
    }
    selectedPage_ = page;
    if (page == nullptr) return;
    selectedNumber_ = target;
    contentStreams_.clear();
    if (auto* annots = PDFCast<TPDFArray>(Resolve(page->GetValue("Annots", false)))) {
        annotations_.Load(annots);
    } else {
        annotations_.Clear();
    }
    PrepareContents();
}

void TPDFPageTree::PrepareContents() {
    TPDFDictionary* page = selectedPage_;
    TPDFObject* contents = page->GetValue("Contents", false);
    // A reference to a missing object reads as null: the page has no contents.
    if (auto* target = Resolve(contents); target == nullptr || PDFCast<TPDFNull>(target) != nullptr) {
        contents = nullptr;
    }
    TPDFArray* array = nullptr;
    if (contents == nullptr) {
        if (forReading_) return;
        TPDFIndRef* reference = RegisterAsReference(NewMarkedStream());
        if (reference == nullptr) return;
        array = objects_->NewArray(std::vector<TPDFObject*>{reference});
        page->SetValue("Contents", array);
    } else if (auto* reference = PDFCast<TPDFIndRef>(contents)) {
        array = PDFCast<TPDFArray>(Resolve(reference));
        if (array == nullptr) {
            array = objects_->NewArray(std::vector<TPDFObject*>{reference});
            if (!forReading_) page->SetValue("Contents", array);
        }
    } else {
        array = PDFCast<TPDFArray>(contents);
    }
    // A direct stream or any other value: nothing is collected and the page stays unprepared.
    if (array == nullptr) return;

    auto* last = PDFCast<TPDFStream>(Resolve(array->Item(array->Count() - 1)));
    // Whether edits get a stream of their own is asked only when they can be made: the
    // answer may read the last stream's data.
    if (!forReading_) {
        bool addMarked = last == nullptr;
        if (!addMarked && !KeepLastStream) {
            addMarked = !IsName(last->Dictionary()->GetValue(kMarkerKey, false), kMarkerName);
        }
        if (!addMarked && !AllowLargeStream) {
            addMarked = static_cast<int64_t>(last->RawData().size()) > kLargeStreamBytes;
        }
        if (addMarked) {
            TPDFIndRef* reference = RegisterAsReference(NewMarkedStream());
            if (reference == nullptr) return;
            array->Add(reference);
        }
    }
    // Items that are no stream (a reference to a missing object) stay as they are: the page
    // is drawn from its streams, and the file keeps what it said.
    for (int32_t i = 0; i < array->Count(); ++i) {
        if (auto* stream = PDFCast<TPDFStream>(Resolve(array->Item(i)))) {
            contentStreams_.push_back(stream);
        }
    }
    if (forReading_) return;
    painter_.Reset();
    if (!contentStreams_.empty()) painter_.SetContentStream(contentStreams_.back());
    prepared_ = true;
}

void TPDFPageTree::MediaSize() {
    if (sizeValid_ || selectedPage_ == nullptr) return;
    std::unordered_set<const TPDFDictionary*> visited;
    TPDFDictionary* node = selectedPage_;
    TPDFArray* box = nullptr;
    while (node != nullptr && visited.insert(node).second) {
        box = PDFCast<TPDFArray>(Resolve(node->GetValue("MediaBox", false)));
        if (box != nullptr) break;
        node = PDFCast<TPDFDictionary>(Resolve(node->GetValue("Parent", false)));
    }
    // A box's numbers may be references to numbers ([0 0 6 0 R 7 0 R]), as any array member.
    const auto side = [this](TPDFArray* array, int32_t low, int32_t high) {
        return std::fabs(NumberOr0(Resolve(array->Item(high))) -
                         NumberOr0(Resolve(array->Item(low))));
    };
    if (box != nullptr) {
        cachedWidth_ = side(box, 0, 2);
        cachedHeight_ = side(box, 1, 3);
    } else {
        double width = 612;
        double height = 792;
        if (auto* rootBox = PDFCast<TPDFArray>(Resolve(root_->GetValue("MediaBox", false)))) {
            width = side(rootBox, 0, 2);
            height = side(rootBox, 1, 3);
        }
        selectedPage_->DeleteKey("MediaBox");
        selectedPage_->SetValue("MediaBox",
                                objects_->NewArray(std::vector<double>{0.0, 0.0, width, height}));
        cachedWidth_ = width;
        cachedHeight_ = height;
    }
    sizeValid_ = true;
}

double TPDFPageTree::MediaWidth() {
    MediaSize();
    return cachedWidth_;
}

double TPDFPageTree::MediaHeight() {
    MediaSize();
    return cachedHeight_;
}

TPDFDictionary* TPDFPageTree::PageResources() {
    if (selectedPage_ == nullptr) return nullptr;
    TPDFObject* resources = selectedPage_->GetValue("Resources", false);
    if (resources == nullptr) {
        FindPage(selectedNumber_);
        if (currentParent_ != nullptr) resources = currentParent_->GetValue("Resources", false);
    }
    if (resources == nullptr) {
        TPDFDictionary* created = objects_->NewDictionary();
        selectedPage_->SetValue("Resources", created);
        return created;
    }
    auto* dictionary = PDFCast<TPDFDictionary>(Resolve(resources));
    if (dictionary == nullptr) {
        selectedPage_->RemoveKey("Resources");
        dictionary = objects_->NewDictionary();
        selectedPage_->SetValue("Resources", dictionary);
    }
    return dictionary;
}

int32_t TPDFPageTree::PageNumberOf(TPDFIndRef* reference) {
    if (root_ == nullptr || reference == nullptr) return 0;
    auto* kids = PDFCast<TPDFArray>(Resolve(root_->GetValue("Kids", false)));
    if (kids == nullptr) return 0;
    if (kids->Count() == PageCount()) {
        for (int32_t i = 0; i < kids->Count(); ++i) {
            const auto* member = PDFCast<TPDFIndRef>(kids->Item(i));
            if (member != nullptr && member->RefObjectNumber == reference->RefObjectNumber &&
                member->RefGenerationNumber == reference->RefGenerationNumber) {
                return i + 1;
            }
        }
    }
    return OnPageNumber ? OnPageNumber(reference) : 0;
}

TPDFIndRef* TPDFPageTree::PageReference(int32_t n) {
    lastReference_ = nullptr;
    TPDFIndRef* result = FindPage(n) != nullptr ? lastReference_ : nullptr;
    FindPage(selectedNumber_);
    return result;
}

}  // namespace tallowin
