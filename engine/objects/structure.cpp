/*
 * Owns every PDF value of one owner: each stored value sits in a creation-ordered table at its
 * poolSlot_, and each name is also filed under its bytes in a min-heap ordered by creation
 * sequence, so FindName returns the oldest live name with those bytes. Containers report what they
 * hold through NoteHeld and NoteUnheld. ReleaseObject frees a value only if it is a member, is not
 * a shared name and is held by nothing. Clear and the destructor delete everything with
 * tearingDown set, so calls that arrive during those deletes are ignored. EnterRelease and
 * LeaveRelease bracket a container's Release walk and bound its depth and repeats.
 */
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

// Most nested EnterRelease calls allowed at once; the next one is refused.
constexpr int kMaxReleaseDepth = 512;

}  // namespace

// The text is matched only as a whole bracketed entry: "Page" becomes "[Page]" and is found, while
// "Pag" becomes "[Pag]" and is not, even though it occurs inside "[Page]".
bool TPDFStructure::IsSharedKeyText(const std::string& text) {
    std::string bracketed;
    bracketed.reserve(text.size() + 2);
    bracketed += '[';
    bracketed += text;
    bracketed += ']';
    return kSharedNames.find(bracketed) != std::string_view::npos;
}

// Holds all pool state behind the pimpl; only TPDFStructure's methods reach it.
struct TPDFStructure::Impl {
    // Names with the same bytes, as a binary min-heap by creation order; every name knows its
    // position (heapPos_), so a freed or renamed name leaves at once and the top is always
    // the oldest live one.
    using NameHeap = std::vector<TPDFName*>;

    // Every live value in creation order; freed values leave a nullptr until compaction.
    std::vector<TPDFObject*> table;
    // Count of nullptr slots in table, so the live count is table.size() - holes.
    size_t holes = 0;
    // Membership by address, for pointers that may already be freed. Built on the first
    // question only, so that pools that never release anything do not pay for it.
    PointerSet<TPDFObject> members;
    // False until IsMember is first asked; from then on Register and Unregister keep members in
    // step with table.
    bool membersBuilt = false;
    // One heap per distinct byte string; Unfile erases a heap once it is empty, so no empty heap
    // stays in the map.
    std::unordered_map<std::string, NameHeap> names;
    // Starts at 1 so that a poolSeq_ of 0 marks a name not stored yet, which NoteNameValue relies
    // on.
    uint64_t nextSeq = 1;
    // Bumped on every NoteNameValue from a stored name, including calls that do not change the
    // bytes.
    uint64_t nameEpoch = 0;
    // While the pool frees everything, values must not report back to it.
    bool tearingDown = false;
    // Containers entered in the current outermost Release walk; cleared when releaseDepth returns
    // to 0.
    std::unordered_set<const TPDFObject*> releasing;
    int releaseDepth = 0;

    // Answers by address alone, so a pointer that was already freed can be tested without being
    // dereferenced.
    bool IsMember(const TPDFObject* value) {
        if (value == nullptr) return false;
        if (!membersBuilt) {
            // Sizes the set for the live values only, skipping the holes.
            members.Reserve(table.size() - holes);
            for (TPDFObject* v : table)
                if (v != nullptr) members.Insert(v);
            membersBuilt = true;
        }
        return members.Contains(value);
    }

    // Compacts first so the new slot index still fits the 32-bit poolSlot_.
    void Register(TPDFObject* value) {
        if (table.size() >= UINT32_MAX) Compact();
        value->poolSlot_ = static_cast<uint32_t>(table.size());
        table.push_back(value);
        if (membersBuilt) members.Insert(value);
    }

    // Leaves a hole instead of shifting, so other values keep their slots; poolSlot_ must still
    // name this value's slot.
    void Unregister(TPDFObject* value) {
        table[value->poolSlot_] = nullptr;
        ++holes;
        if (membersBuilt) members.Erase(value);
        // Compacts only when holes pass both 1024 and half the table: with 3000 slots and 1501
        // holes it compacts, with 1025 holes it does not.
        if (holes > 1024 && holes > table.size() / 2) Compact();
    }

    // Keeps survivors in creation order and renumbers poolSlot_ so each slot index stays correct.
    void Compact() {
        size_t used = 0;
        for (TPDFObject* v : table) {
            if (v == nullptr) continue;
            v->poolSlot_ = static_cast<uint32_t>(used);
            table[used++] = v;
        }
        table.resize(used);
        holes = 0;
    }

    // A smaller sequence number was stored earlier, so the heap's root is the oldest name.
    static bool Older(const TPDFName* a, const TPDFName* b) { return a->poolSeq_ < b->poolSeq_; }

    // Every move within a heap goes through here so heapPos_ always matches the name's index.
    static void Place(NameHeap& heap, size_t i, TPDFName* name) {
        heap[i] = name;
        name->heapPos_ = i;
    }

    // Moves younger parents down into the gap and writes the name once at its final index.
    static void SiftUp(NameHeap& heap, size_t i) {
        TPDFName* name = heap[i];
        while (i > 0) {
            size_t parent = (i - 1) / 2;
            if (!Older(name, heap[parent])) break;
            Place(heap, i, heap[parent]);
            i = parent;
        }
        Place(heap, i, name);
    }

    // Picks the older of the two children at each level and stops when neither is older than the
    // name.
    static void SiftDown(NameHeap& heap, size_t i) {
        TPDFName* name = heap[i];
        for (;;) {
            size_t child = 2 * i + 1;
            if (child >= heap.size()) break;
            if (child + 1 < heap.size() && Older(heap[child + 1], heap[child])) ++child;
            if (!Older(heap[child], name)) break;
            Place(heap, i, heap[child]);
            i = child;
        }
        Place(heap, i, name);
    }

    // operator[] creates the heap the first time these bytes are filed.
    void File(const std::string& bytes, TPDFName* name) {
        NameHeap& heap = names[bytes];
        heap.push_back(name);
        SiftUp(heap, heap.size() - 1);
    }

    // Does nothing when the name is not filed under these bytes, which the heapPos_ check detects.
    void Unfile(const std::string& bytes, TPDFName* name) {
        auto it = names.find(bytes);
        if (it == names.end()) return;
        NameHeap& heap = it->second;
        size_t i = name->heapPos_;
        if (i >= heap.size() || heap[i] != name) return;
        TPDFName* last = heap.back();
        heap.pop_back();
        // The last name fills the gap; it may be older or younger than its new neighbours, so it
        // is sifted both ways and at most one of the sifts moves it.
        if (last != name) {
            Place(heap, i, last);
            SiftUp(heap, i);
            SiftDown(heap, last->heapPos_);
        }
        if (heap.empty()) names.erase(it);
    }
};

TPDFStructure::TPDFStructure() : impl_(std::make_unique<Impl>()) {
    Clear();
}

TPDFStructure::~TPDFStructure() {
    Clear();
}

// tearingDown stays set for the whole loop, so ReleaseObject, NoteHeld, NoteUnheld and
// NoteNameValue called from the destructors do nothing. The table is swapped out before any
// delete, so the pool already looks empty while they run.
void TPDFStructure::Clear() {
    impl_->tearingDown = true;
    std::vector<TPDFObject*> all;
    all.swap(impl_->table);
    impl_->holes = 0;
    impl_->members.Clear();
    impl_->membersBuilt = false;
    impl_->names.clear();
    // Creation order keeps the frees close to sequential in memory.
    for (TPDFObject* value : all) delete value;
    // Reset last, because destructors running in the loop may have entered release walks.
    impl_->releasing.clear();
    impl_->releaseDepth = 0;
    impl_->tearingDown = false;
}

// A value of another owner is refused; it is still owned by the unique_ptr, so it is deleted when
// the function returns.
TPDFObject* TPDFStructure::StoreObject(std::unique_ptr<TPDFObject> value) {
    if (value == nullptr || value->Owner != this) return nullptr;
    TPDFObject* raw = value.release();
    impl_->Register(raw);
    // A name gets its sequence number only here and is filed under the bytes it holds now.
    if (auto* name = PDFCast<TPDFName>(raw)) {
        name->poolSeq_ = impl_->nextSeq++;
        impl_->File(name->Value(), name);
    }
    return raw;
}

// Only grows the table's capacity; zero and negative counts are ignored.
void TPDFStructure::ReserveSlots(int32_t n) {
    if (n > 0) impl_->table.reserve(impl_->table.size() + static_cast<size_t>(n));
}

// Membership is checked first because the pointer may already be freed; the later checks read the
// value itself.
void TPDFStructure::ReleaseObject(TPDFObject* value) {
    if (impl_->tearingDown || !impl_->IsMember(value)) return;
    if (auto* name = PDFCast<TPDFName>(value); name != nullptr && name->Shared) return;
    if (value->heldCount_ > 0) return;
    impl_->Unregister(value);
    // Value() still holds the bytes the name was last filed under, so Unfile finds its heap.
    if (auto* name = PDFCast<TPDFName>(value)) impl_->Unfile(name->Value(), name);
    delete value;
}

int64_t TPDFStructure::LiveCount() const {
    return static_cast<int64_t>(impl_->table.size() - impl_->holes);
}

bool TPDFStructure::Contains(const TPDFObject* value) const {
    return impl_->IsMember(value);
}

void TPDFStructure::NoteHeld(TPDFObject* value) {
    // While tearing down, the value may already be freed: decide before touching it.
    if (!impl_->tearingDown && value != nullptr && value->Owner == this) ++value->heldCount_;
}

// The count never goes below zero, so extra calls are harmless.
void TPDFStructure::NoteUnheld(TPDFObject* value) {
    if (!impl_->tearingDown && value != nullptr && value->Owner == this && value->heldCount_ > 0)
        --value->heldCount_;
}

void TPDFStructure::NoteNameValue(TPDFName* name, const std::string& /*oldBytes*/,
                                  const std::string& newBytes) {
    // Names not registered yet are filed with their bytes when they are stored.
    if (impl_->tearingDown || name == nullptr || name->Owner != this || name->poolSeq_ == 0) return;
    ++impl_->nameEpoch;
    // Value() still holds the old bytes here, so equal bytes mean nothing needs refiling.
    if (name->Value() == newBytes) return;
    impl_->Unfile(name->Value(), name);
    impl_->File(newBytes, name);
}

uint64_t TPDFStructure::NameEpoch() const {
    return impl_->nameEpoch;
}

// The depth is checked before the insert, so a refused value is not remembered; a value already in
// the walk returns false without raising the depth.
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

// front() is the root of the heap, the oldest live name with these bytes.
TPDFName* TPDFStructure::FindName(const std::string& bytes) const {
    auto it = impl_->names.find(bytes);
    return it == impl_->names.end() || it->second.empty() ? nullptr : it->second.front();
}

// Only shared key texts reuse an existing name; any other text always gets a new one. Either way
// the result is marked Shared, so ReleaseObject never frees it.
TPDFName* TPDFStructure::KeyName(const std::string& text) {
    TPDFName* name = IsSharedKeyText(text) ? FindName(text) : nullptr;
    if (name == nullptr) name = NewName(text);
    name->Shared = true;
    return name;
}

// ---- factories ----

TPDFNull* TPDFStructure::NewNull() {
    // Every factory builds the value owned by this pool, so StoreObject cannot refuse it and the
    // static_cast is to the type just made.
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
    // The count is clamped to INT32_MAX to fit ReserveSlots' parameter; the loop below still adds
    // every value.
    array->ReserveSlots(static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX)));
    for (TPDFObject* v : values) array->Add(v);
    return array;
}

TPDFArray* TPDFStructure::NewArray(const std::vector<int32_t>& values) {
    TPDFArray* array = NewArray();
    array->ReserveSlots(static_cast<int32_t>(std::min<size_t>(values.size(), INT32_MAX)));
    // Each integer becomes its own pooled number, stored as a double.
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

TPDFStream* TPDFStructure::NewStream(const std::string& bytes) {
    // The stream is stored with no dictionary passed, and its data is set only once it is
    // registered.
    auto* stream =
        static_cast<TPDFStream*>(StoreObject(std::make_unique<TPDFStream>(this, nullptr)));
    stream->SetStreamData(bytes);
    return stream;
}

TPDFStream* TPDFStructure::NewStream(TPDFDictionary* dictionary, std::string rawBytes) {
    auto* stream =
        static_cast<TPDFStream*>(StoreObject(std::make_unique<TPDFStream>(this, dictionary)));
    // Writes the raw bytes directly, with no encoding step.
    stream->MutableRawData() = std::move(rawBytes);
    return stream;
}

TPDFObject* TPDFStructure::ParseText(const std::string& text) {
    int64_t consumed = 0;
    // Parses from the first byte; how much was consumed is not reported.
    return ParseAt(text, 1, consumed);
}

}  // namespace tallowin
