#include "engine/objects/structure.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/objects/pointer_set.h"

namespace tallowin {

namespace {

// Key texts whose key names are shared between dictionaries and never freed by ReleaseObject.
constexpr std::string_view kSharedNames =
    "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents]"
    "[BaseFont][PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1]"
    "[TrueType][WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][iTWK][Corvessa]";

constexpr int kMaxReleaseDepth = 512;

}  // namespace

bool TPDFStructure::IsSharedKeyText(const std::string& text) {
    std::string bracketed;
    bracketed.reserve(text.size() + 2);
    bracketed += '[';
    bracketed += text;
    bracketed += ']';
    return kSharedNames.find(bracketed) != std::string_view::npos;
}

struct TPDFStructure::Impl {
    // Name index entry: a name and its creation order when it was filed under some bytes.
    struct NameEntry {
        uint64_t seq;
        TPDFName* name;
    };
    // Min-heap by creation order; stale entries (freed or renamed names) are dropped lazily.
    struct NameBucket {
        std::vector<NameEntry> heap;
        size_t live = 0;
    };

    PointerSet<TPDFObject> values;
    std::unordered_map<std::string, NameBucket> names;
    uint64_t nextSeq = 1;
    uint64_t nameEpoch = 0;
    // While the pool frees everything, values must not report back to it.
    bool tearingDown = false;
    std::unordered_set<const TPDFObject*> releasing;
    int releaseDepth = 0;

    static bool Later(const NameEntry& a, const NameEntry& b) { return a.seq > b.seq; }

    bool Valid(const NameEntry& e, const std::string& bytes) const {
        if (!values.Contains(e.name)) return false;
        return e.name->Kind() == TPDFKind::Name && e.name->poolSeq_ == e.seq &&
               e.name->Value() == bytes;
    }

    void File(const std::string& bytes, TPDFName* name) {
        NameBucket& bucket = names[bytes];
        bucket.heap.push_back({name->poolSeq_, name});
        std::push_heap(bucket.heap.begin(), bucket.heap.end(), Later);
        ++bucket.live;
    }

    // The name leaves the bucket of these bytes (freed or renamed); `gone` is excluded when
    // compacting because it may still carry the bytes at this moment.
    void Unfile(const std::string& bytes, const TPDFName* gone) {
        auto it = names.find(bytes);
        if (it == names.end()) return;
        NameBucket& bucket = it->second;
        if (bucket.live > 0) --bucket.live;
        if (bucket.live == 0) {
            names.erase(it);
            return;
        }
        if (bucket.heap.size() > 2 * bucket.live + 8) {
            std::erase_if(bucket.heap,
                          [&](const NameEntry& e) { return e.name == gone || !Valid(e, bytes); });
            std::make_heap(bucket.heap.begin(), bucket.heap.end(), Later);
        }
    }
};

TPDFStructure::TPDFStructure() : impl_(std::make_unique<Impl>()) {
    Clear();
}

TPDFStructure::~TPDFStructure() {
    Clear();
}

void TPDFStructure::Clear() {
    NumberPrecision = 4;
    impl_->tearingDown = true;
    std::vector<TPDFObject*> all = impl_->values.TakeAll();
    for (TPDFObject* value : all) delete value;
    impl_->names.clear();
    impl_->releasing.clear();
    impl_->releaseDepth = 0;
    impl_->tearingDown = false;
}

TPDFObject* TPDFStructure::StoreObject(std::unique_ptr<TPDFObject> value) {
    if (value == nullptr || value->Owner != this) return nullptr;
    TPDFObject* raw = value.get();
    if (impl_->values.Contains(raw)) return value.release();
    impl_->values.Insert(value.release());
    if (auto* name = PDFCast<TPDFName>(raw)) {
        name->poolSeq_ = impl_->nextSeq++;
        impl_->File(name->Value(), name);
    }
    return raw;
}

void TPDFStructure::ReserveSlots(int32_t n) {
    if (n > 0) impl_->values.Reserve(impl_->values.Size() + static_cast<size_t>(n));
}

void TPDFStructure::ReleaseObject(TPDFObject* value) {
    if (impl_->tearingDown || !impl_->values.Contains(value)) return;
    if (auto* name = PDFCast<TPDFName>(value); name != nullptr && name->Shared) return;
    if (value->heldCount_ > 0) return;
    impl_->values.Erase(value);
    if (auto* name = PDFCast<TPDFName>(value)) impl_->Unfile(name->Value(), name);
    delete value;
}

int64_t TPDFStructure::LiveCount() const {
    return static_cast<int64_t>(impl_->values.Size());
}

bool TPDFStructure::Contains(const TPDFObject* value) const {
    return impl_->values.Contains(value);
}

void TPDFStructure::NoteHeld(TPDFObject* value) {
    // While tearing down, the value may already be freed: decide before touching it.
    if (!impl_->tearingDown && value != nullptr && value->Owner == this) ++value->heldCount_;
}

void TPDFStructure::NoteUnheld(TPDFObject* value) {
    if (!impl_->tearingDown && value != nullptr && value->Owner == this && value->heldCount_ > 0)
        --value->heldCount_;
}

void TPDFStructure::NoteNameValue(TPDFName* name, const std::string& /*oldBytes*/,
                                  const std::string& newBytes) {
    // Names not registered yet are filed with their bytes when they are stored.
    if (impl_->tearingDown || name == nullptr || name->Owner != this || name->poolSeq_ == 0) return;
    ++impl_->nameEpoch;
    if (name->Value() == newBytes) return;
    impl_->Unfile(name->Value(), name);
    impl_->File(newBytes, name);
}

uint64_t TPDFStructure::NameEpoch() const {
    return impl_->nameEpoch;
}

bool TPDFStructure::EnterRelease(const TPDFObject* value) {
    if (impl_->releaseDepth >= kMaxReleaseDepth) return false;
    if (!impl_->releasing.insert(value).second) return false;
    ++impl_->releaseDepth;
    return true;
}

void TPDFStructure::LeaveRelease(const TPDFObject* /*value*/) {
    // The walk remembers every container it visited until the outermost Release ends, so a
    // value shared by many containers is walked once.
    if (--impl_->releaseDepth == 0) impl_->releasing.clear();
}

TPDFName* TPDFStructure::FindName(const std::string& bytes) const {
    auto it = impl_->names.find(bytes);
    if (it == impl_->names.end()) return nullptr;
    auto& heap = it->second.heap;
    while (!heap.empty()) {
        if (impl_->Valid(heap.front(), bytes)) return heap.front().name;
        std::pop_heap(heap.begin(), heap.end(), Impl::Later);
        heap.pop_back();
    }
    return nullptr;
}

TPDFName* TPDFStructure::KeyName(const std::string& text) {
    TPDFName* name = IsSharedKeyText(text) ? FindName(text) : nullptr;
    if (name == nullptr) name = NewName(text);
    name->Shared = true;
    return name;
}

// ---- factories ----

TPDFNull* TPDFStructure::NewNull() {
    return static_cast<TPDFNull*>(StoreObject(std::make_unique<TPDFNull>(this)));
}

TPDFBoolean* TPDFStructure::NewBoolean(bool value) {
    auto v = std::make_unique<TPDFBoolean>(this);
    v->SetValue(value);
    return static_cast<TPDFBoolean*>(StoreObject(std::move(v)));
}

TPDFNumeric* TPDFStructure::NewNumber(double value) {
    auto v = std::make_unique<TPDFNumeric>(this);
    v->SetValue(value);
    return static_cast<TPDFNumeric*>(StoreObject(std::move(v)));
}

TPDFName* TPDFStructure::NewName(const std::string& bytes) {
    auto v = std::make_unique<TPDFName>(this);
    v->SetValue(bytes);
    return static_cast<TPDFName*>(StoreObject(std::move(v)));
}

TPDFString* TPDFStructure::NewString(const std::string& bytes, bool hexForm) {
    auto v = std::make_unique<TPDFString>(this);
    v->SetValue(bytes);
    v->HexForm = hexForm;
    return static_cast<TPDFString*>(StoreObject(std::move(v)));
}

TPDFDictionary* TPDFStructure::NewDictionary() {
    return static_cast<TPDFDictionary*>(StoreObject(std::make_unique<TPDFDictionary>(this)));
}

TPDFArray* TPDFStructure::NewArray() {
    return static_cast<TPDFArray*>(StoreObject(std::make_unique<TPDFArray>(this)));
}

TPDFArray* TPDFStructure::NewArray(const std::vector<TPDFObject*>& values) {
    TPDFArray* array = NewArray();
    array->ReserveSlots(static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX)));
    for (TPDFObject* v : values) array->Add(v);
    return array;
}

TPDFArray* TPDFStructure::NewArray(const std::vector<int32_t>& values) {
    TPDFArray* array = NewArray();
    array->ReserveSlots(static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX)));
    for (int32_t v : values) array->Add(NewNumber(v));
    return array;
}

TPDFArray* TPDFStructure::NewArray(const std::vector<double>& values) {
    TPDFArray* array = NewArray();
    array->ReserveSlots(static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX)));
    for (double v : values) array->Add(NewNumber(v));
    return array;
}

TPDFIndRef* TPDFStructure::NewReference(int32_t objectNumber, int32_t generationNumber) {
    auto v = std::make_unique<TPDFIndRef>(this);
    v->RefObjectNumber = objectNumber;
    v->RefGenerationNumber = generationNumber;
    return static_cast<TPDFIndRef*>(StoreObject(std::move(v)));
}

TPDFStream* TPDFStructure::NewStream(const std::string& bytes, bool compress) {
    auto* stream =
        static_cast<TPDFStream*>(StoreObject(std::make_unique<TPDFStream>(this, nullptr)));
    stream->SetStreamData(bytes, compress);
    return stream;
}

TPDFStream* TPDFStructure::NewStream(TPDFDictionary* dictionary, const std::string& rawBytes) {
    auto* stream =
        static_cast<TPDFStream*>(StoreObject(std::make_unique<TPDFStream>(this, dictionary)));
    stream->MutableRawData() = rawBytes;
    return stream;
}

TPDFObject* TPDFStructure::ParseText(const std::string& text) {
    int64_t consumed = 0;
    return ParseAt(text, 1, consumed);
}

}  // namespace tallowin
