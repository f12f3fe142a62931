#include "engine/document/document.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/document/page_tree.h"
#include "engine/objects/object.h"
#include "engine/security/crypto.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/xref_reader.h"

#include "engine/document/xmp_metadata.h"

namespace tallowin {

namespace {

constexpr int kMaxReferenceChain = 32;

}  // namespace

void TPDFXMPDeleter::operator()(TPDFLibraryXMP* xmp) const {
    delete xmp;
}

TPDFDocument::TPDFDocument() : source_(std::make_shared<TPDFMemorySource>(nullptr, 0)) {
    InstallHooks();
    Trailer = Objects.NewDictionary();
    pageTree_ = std::make_unique<TPDFPageTree>(nullptr);
    XMP.reset(new TPDFLibraryXMP());
}

TPDFDocument::~TPDFDocument() {
    pageTree_.reset();
    objectStreams_.reset();
    slots_.clear();
    pending_.clear();
}

void TPDFDocument::InstallHooks() {
    Objects.OnResolve = [this](TPDFIndRef* reference, int32_t number, int32_t generation) {
        return ResolveObject(reference, number, generation);
    };
    Objects.OnLocate = [this](void* caller, TPDFObject* value, uint32_t& number,
                              uint32_t& generation) {
        RegisterObject(caller, value, number, generation);
    };
}

void TPDFDocument::Reset() {
    pageTree_ = std::make_unique<TPDFPageTree>(nullptr);
    objectStreams_.reset();
    slots_.clear();
    pending_.clear();
    index_.clear();
    Entries.clear();
    SectionStarts.clear();
    numbersSeen_.clear();
    HighestNumber = 0;
    Objects.Clear();
    source_ = std::make_shared<TPDFMemorySource>(nullptr, 0);
    file_.reset();
    Trailer = Objects.NewDictionary();
    security_ = TPDFSecurityHandler(TPDFCryptVariant::Document);
    Password.clear();
    LengthUnitFactor = 1.0;
    scannedHeaders_.clear();
    chainFreed_.clear();
    danglingHighest_ = 0;
    headersScanned_ = false;
    reconstructed_ = false;
    startXRef_ = 0;
    oldestRevision_ = 0;
    oldestRevisionStart_ = INT64_MAX;
    sourceSize_ = 0;
    baselineHighest_ = 0;
    baselineChanged_.clear();
    loadDepth_ = 0;
    detached_.clear();
    ownInfo_ = 0;
    Repairs.Clear();
}

// ---- object table ----------------------------------------------------------------------

void TPDFDocument::RebuildIndex() {
    index_.clear();
    index_.reserve(slots_.size() + 16);
    for (size_t i = 0; i < slots_.size(); ++i) {
        index_.emplace_back(SlotNumber(i), static_cast<int32_t>(i));
    }
    // Equal numbers keep their slot order, so a lookup can take the one latest in the file.
    if (std::is_sorted(index_.begin(), index_.end())) return;
    const auto [lowest, highest] =
        std::minmax_element(index_.begin(), index_.end(),
                            [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto span = static_cast<size_t>(highest->first) - static_cast<size_t>(lowest->first);
    if (lowest->first < 0 || span > 4 * index_.size() + 1024) {
        std::sort(index_.begin(), index_.end());
        return;
    }
    // Numbers are dense in any real table: placed by counting, in slot order within a number.
    std::vector<size_t> start(span + 2, 0);
    for (const auto& entry : index_) ++start[static_cast<size_t>(entry.first - lowest->first) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<std::pair<int32_t, int32_t>> sorted(index_.size());
    const int32_t base = lowest->first;
    for (const auto& entry : index_)
        sorted[start[static_cast<size_t>(entry.first - base)]++] = entry;
    index_.swap(sorted);
}

bool TPDFDocument::BeginNestedLoad() {
    // Deeper nesting reads as missing instead of exhausting the stack.
    constexpr int32_t kMaxLoadDepth = 64;
    if (loadDepth_ >= kMaxLoadDepth) return false;
    ++loadDepth_;
    return true;
}

int64_t TPDFDocument::PositionOf(int32_t objectNumber) const {
    // Of several slots with one number (a rebuilt table of a file with incremental updates)
    // the one latest in the file wins, as an update replaces what came before it.
    auto it =
        std::upper_bound(index_.begin(), index_.end(), std::make_pair(objectNumber, INT32_MAX));
    if (it == index_.begin()) return -1;
    --it;
    if (it->first != objectNumber) return -1;
    return it->second;
}

TPDFIndObj* TPDFDocument::FindObject(int32_t objectNumber) const {
    const int64_t position = PositionOf(objectNumber);
    return position < 0 ? nullptr : SlotAt(static_cast<size_t>(position));
}

void TPDFDocument::DetachObject(int32_t objectNumber) {
    if (std::find(detached_.begin(), detached_.end(), objectNumber) == detached_.end())
        detached_.push_back(objectNumber);
}

TPDFObject* TPDFDocument::ResolveObject(TPDFIndRef* /*reference*/, int32_t objectNumber,
                                        int32_t /*generation*/) {
    TPDFIndObj* slot = FindObject(objectNumber);
    if (slot == nullptr) {
        // A reference to no object reads as null; a new object must not take its number.
        danglingHighest_ = std::max(danglingHighest_, objectNumber);
        return nullptr;
    }
    return slot->FetchValue();
}

void TPDFDocument::RegisterObject(void* /*caller*/, TPDFObject* value, uint32_t& objectNumber,
                                  uint32_t& generation) {
    objectNumber = 0;
    generation = 0;
    TPDFIndObj* slot = AppendObject(value, true);
    if (slot == nullptr) return;
    objectNumber = static_cast<uint32_t>(slot->ObjectNumber);
    generation = static_cast<uint32_t>(slot->Generation);
}

TPDFIndObj* TPDFDocument::AppendObject(TPDFObject* value, bool /*reindex*/) {
    if (value == nullptr) return nullptr;
    if (PDFCast<TPDFNumeric>(Trailer->GetValue("Size", false)) == nullptr) {
        Trailer->SetValue("Size", Objects.NewNumber(1));
    }
    // A new object takes a number no reader of the file can know already: past the table's
    // objects, past every number a cross-reference section named (entries this reader
    // dropped included), past the trailer's /Size and past every reference read so far that
    // names no object (a page tree node's /Count, say). An update appended to the file then
    // never redefines an object that another reader finds under that number, and a reference
    // that read as null does not come to name the new object.
    // Claims beyond half the numbers a table can hold are a hostile file's and are passed by.
    int32_t highest = index_.empty() ? 0 : index_.back().first;
    for (const int64_t named :
         {static_cast<int64_t>(HighestNumber), sourceSize_ - 1, int64_t{danglingHighest_}}) {
        if (named > highest && named < kMaxXRefObjectNumber / 2) highest = static_cast<int32_t>(named);
    }
    const int32_t number = highest + 1;
    auto slot = std::make_unique<TPDFIndObj>(this, number, 0);
    slot->ParseMode = ParseMode;
    slot->Value = value;
    slot->Loaded = true;
    slot->SecurityApplied = true;
    value->MarkIndirect(static_cast<uint32_t>(number), 0);
    if (!pending_.empty()) pending_.push_back({0, 0, number});
    slots_.push_back(std::move(slot));
    // The new number is the highest, so the index stays sorted by appending.
    index_.emplace_back(number, static_cast<int32_t>(slots_.size() - 1));
    HighestNumber = number;
    Trailer->SetValue("Size", Objects.NewNumber(static_cast<double>(number) + 1));
    return slots_.back().get();
}

TPDFIndRef* TPDFDocument::AddIndirect(TPDFObject* value) {
    TPDFIndObj* slot = AppendObject(value, true);
    if (slot == nullptr) return nullptr;
    return Objects.NewReference(slot->ObjectNumber, slot->Generation);
}

TPDFObject* TPDFDocument::Resolve(TPDFObject* value) {
    for (int i = 0; i < kMaxReferenceChain; ++i) {
        auto* reference = PDFCast<TPDFIndRef>(value);
        if (reference == nullptr) return value;
        value =
            ResolveObject(reference, reference->RefObjectNumber, reference->RefGenerationNumber);
    }
    return nullptr;
}

// ---- catalog, page tree root, /ID -------------------------------------------------------

TPDFDictionary* TPDFDocument::GetCatalog() {
    if (auto* catalog = PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false)))) {
        return catalog;
    }
    TPDFDictionary* catalog = Objects.NewDictionary();
    TPDFIndRef* reference = AddIndirect(catalog);
    Trailer->SetValue("Root", reference);
    return catalog;
}

TPDFDictionary* TPDFDocument::GetPagesRoot() {
    auto* root = PDFCast<TPDFDictionary>(Resolve(GetCatalog()->GetValue("Pages", false)));
    if (root == nullptr) return nullptr;
    const auto* type = PDFCast<TPDFName>(root->GetValue("Type", false));
    if (type == nullptr || type->Value() == "Pages") return root;
    // /Pages names something else: the last page tree node of the file is the best guess.
    TPDFDictionary* candidate = nullptr;
    for (size_t i = 0; i < slots_.size(); ++i) {
        auto* dictionary = PDFCast<TPDFDictionary>(SlotAt(i)->FetchValue());
        if (dictionary != nullptr && dictionary->TypeName() == "Pages") candidate = dictionary;
    }
    return candidate != nullptr ? candidate : root;
}

TPDFArray* TPDFDocument::EnsureID() {
    if (auto* id = PDFCast<TPDFArray>(Trailer->GetValue("ID", false))) return id;
    Trailer->RemoveKey("ID");
    // The moment as a day number counted from 30 December 1899, the time as its fraction.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const double days = static_cast<double>(now + local.tm_gmtoff) / 86400.0 + 25569.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", days);
    const std::string digest = MD5Digest(text);
    TPDFArray* id = Objects.NewArray();
    id->Add(Objects.NewString(digest, true));
    id->Add(Objects.NewString(digest, true));
    Trailer->SetValue("ID", id);
    return id;
}

int64_t TPDFDocument::SourceSize() const {
    return source_->Size();
}

std::string TPDFDocument::ReadSource(int64_t position, int64_t count) const {
    return source_->Read(position, count);
}

void TPDFDocument::ReadSourceInto(int64_t position, int64_t count, std::string& out) const {
    source_->ReadInto(position, count, out);
}

bool TPDFDocument::SourceUnchanged() const {
    const auto* file = dynamic_cast<const TPDFFileSource*>(file_.get());
    return file == nullptr || file->Unchanged();
}

bool TPDFDocument::SourceIsFileAt(const std::string& path) const {
    const auto* file = dynamic_cast<const TPDFFileSource*>(file_.get());
    return file != nullptr && file->IsFileAt(path);
}

bool TPDFDocument::SourceOpenedAs(const struct stat& status) const {
    const auto* file = dynamic_cast<const TPDFFileSource*>(file_.get());
    return file != nullptr && file->OpenedAs(status);
}

bool TPDFDocument::IsDecrypting() const {
    return security_.IsDecrypting();
}

// ---- pages -------------------------------------------------------------------------------

void TPDFDocument::CreatePageTree(TPDFDictionary* root) {
    // Building over a root selects page 1.
    pageTree_ = std::make_unique<TPDFPageTree>(
        root, ForReading, [this](const std::string& sentence) { Repairs.Note(sentence); });
    pageTree_->OnPageNumber = [this](TPDFIndRef* reference) {
        return PageNumberOfReference(reference);
    };
}

int32_t TPDFDocument::PageCount() const {
    return pageTree_ ? pageTree_->PageCount() : 0;
}

int32_t TPDFDocument::PageNumberOfReference(TPDFIndRef* reference) {
    if (reference == nullptr || !pageTree_) return 0;
    // Every page is an object of its own, so no document has more pages than slots.
    const int64_t limit =
        std::min<int64_t>(pageTree_->PageCount(), static_cast<int64_t>(slots_.size()));
    for (int32_t i = 1; i <= limit; ++i) {
        const TPDFIndRef* candidate = pageTree_->PageReference(i);
        if (candidate != nullptr && candidate->RefObjectNumber == reference->RefObjectNumber &&
            candidate->RefGenerationNumber == reference->RefGenerationNumber) {
            return i;
        }
    }
    return 0;
}

// ---- a blank document --------------------------------------------------------------------

bool TPDFDocument::NewDocument() {
    Reset();
    Version = "1.4";
    TPDFDictionary* information = Objects.NewDictionary();
    TPDFDictionary* catalog = Objects.NewDictionary();
    TPDFDictionary* root = Objects.NewDictionary();
    TPDFDictionary* page = Objects.NewDictionary();
    TPDFDictionary* resources = Objects.NewDictionary();

    TPDFIndRef* rootReference = AddIndirect(root);
    page->SetValue("Type", Objects.NewName("Page"));
    page->SetValue("Parent", Objects.NewReference(rootReference->RefObjectNumber, 0));
    page->SetValue("MediaBox", Objects.NewArray(std::vector<int32_t>{0, 0, 612, 792}));
    page->SetValue("CropBox", Objects.NewArray(std::vector<int32_t>{0, 0, 612, 792}));
    page->SetValue("Resources", resources);
    TPDFArray* procSet = Objects.NewArray();
    for (const char* name : {"PDF", "Text", "ImageB", "ImageC", "ImageI"}) {
        procSet->Add(Objects.NewName(name));
    }
    resources->SetValue("ProcSet", procSet);

    root->SetValue("Type", Objects.NewName("Pages"));
    root->SetValue("Count", Objects.NewNumber(1));
    TPDFArray* kids = Objects.NewArray();
    kids->Add(AddIndirect(page));
    root->SetValue("Kids", kids);

    catalog->SetValue("Type", Objects.NewName("Catalog"));
    catalog->SetValue("Pages", Objects.NewReference(rootReference->RefObjectNumber, 0));

    Trailer->SetValue("Root", AddIndirect(catalog));
    Trailer->SetValue("Info", AddIndirect(information));
    EnsureID();
    CreatePageTree(root);
    return true;
}

}  // namespace tallowin
