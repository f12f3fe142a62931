#include "engine/objects/object.h"
#include "engine/objects/recursion_guard.h"
#include "engine/objects/structure.h"

namespace tallowin {

namespace {
// Below this size a linear search is as fast as a hash lookup.
constexpr size_t kIndexThreshold = 32;
}  // namespace

TPDFDictionary::~TPDFDictionary() {
    ForgetEntries();
}

void TPDFDictionary::ForgetEntries() {
    for (const Pair& e : entries_) {
        Owner->NoteUnheld(e.key);
        Owner->NoteUnheld(e.value);
    }
}

bool TPDFDictionary::IsChanged() const {
    if (Changed) return true;
    RecursionGuard guard;
    if (!guard.Ok()) return false;
    for (const Pair& e : entries_)
        if (e.value != nullptr && e.value->IsChanged()) return true;
    return false;
}

void TPDFDictionary::Release() {
    if (!Owner->EnterRelease(this)) return;
    // Children are offered while this dictionary still holds them, so they stay in the pool;
    // copy first because releasing may reach this dictionary again through shared values.
    std::vector<Pair> entries = entries_;
    for (const Pair& e : entries) {
        if (e.key != nullptr) e.key->Release();
        if (e.value != nullptr) e.value->Release();
    }
    Changed = true;
    Owner->LeaveRelease(this);
    Owner->ReleaseObject(this);
}

void TPDFDictionary::ShiftObjectNumbers(int32_t delta) {
    RecursionGuard guard;
    if (!guard.Ok()) return;
    for (const Pair& e : entries_)
        if (e.value != nullptr) e.value->ShiftObjectNumbers(delta);
}

bool TPDFDictionary::HoldsObject(const TPDFObject* v) const {
    for (const Pair& e : entries_)
        if (e.key == v || e.value == v) return true;
    return false;
}

TPDFDictionary::Pair TPDFDictionary::Entry(int32_t i) const {
    if (i < 0 || i >= Count()) return {};
    return entries_[static_cast<size_t>(i)];
}

int32_t TPDFDictionary::IndexOf(const std::string& key) const {
    if (entries_.size() < kIndexThreshold) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key != nullptr && entries_[i].key->Value() == key)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Key names can change their bytes in place; rebuild when any did since the last build.
    if (index_ == nullptr || indexNameEpoch_ != Owner->NameEpoch()) {
        index_ = std::make_unique<std::unordered_map<std::string, int32_t>>();
        index_->reserve(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].key != nullptr)
                index_->emplace(entries_[i].key->Value(), static_cast<int32_t>(i));
        indexNameEpoch_ = Owner->NameEpoch();
    }
    auto it = index_->find(key);
    return it == index_->end() ? -1 : it->second;
}

int32_t TPDFDictionary::AddPair(TPDFName* key, TPDFObject* value) {
    if (key == nullptr || value == nullptr) return -1;
    int32_t at = IndexOf(key->Value());
    Owner->NoteHeld(key);
    Owner->NoteHeld(value);
    if (at >= 0) {
        Pair& e = entries_[static_cast<size_t>(at)];
        // The old key and value stay in the pool; the caller may still use them.
        Owner->NoteUnheld(e.key);
        Owner->NoteUnheld(e.value);
        e = {key, value};
    } else {
        entries_.push_back({key, value});
        if (index_ != nullptr) index_->emplace(key->Value(), Count() - 1);
    }
    Changed = true;
    return at;
}

void TPDFDictionary::SetValue(const std::string& key, TPDFObject* value) {
    Changed = true;
    if (value == nullptr || value == this) return;
    AddPair(Owner->KeyName(key), value);
}

TPDFObject* TPDFDictionary::GetValue(const std::string& key, bool resolve) const {
    int32_t at = IndexOf(key);
    if (at < 0) return nullptr;
    TPDFObject* value = entries_[static_cast<size_t>(at)].value;
    if (resolve)
        if (auto* ref = PDFCast<TPDFIndRef>(value)) return ref->Resolve();
    return value;
}

int32_t TPDFDictionary::GetInteger(const std::string& key, int32_t defaultValue) const {
    auto* number = PDFCast<TPDFNumeric>(GetValue(key, true));
    return number != nullptr ? number->AsInteger() : defaultValue;
}

std::string TPDFDictionary::TypeName() const {
    auto* name = PDFCast<TPDFName>(GetValue("Type", false));
    return name != nullptr ? name->Value() : std::string();
}

void TPDFDictionary::RemoveKey(const std::string& key) {
    int32_t at = IndexOf(key);
    if (at < 0) return;
    Pair e = entries_[static_cast<size_t>(at)];
    entries_.erase(entries_.begin() + at);
    DropIndex();
    Owner->NoteUnheld(e.key);
    Owner->NoteUnheld(e.value);
    Changed = true;
}

void TPDFDictionary::DeleteKey(const std::string& key) {
    int32_t at = IndexOf(key);
    if (at < 0) return;
    Pair e = entries_[static_cast<size_t>(at)];
    // The entry goes first: while it is there it holds its key and value, and nothing it
    // offers to the pool could be freed.
    RemoveKey(key);
    if (e.value->Kind() == TPDFKind::Dictionary || e.value->Kind() == TPDFKind::Array)
        e.value->Release();
    if (!TPDFStructure::IsSharedKeyText(key)) Owner->ReleaseObject(e.key);
}

void TPDFDictionary::Clear() {
    std::vector<Pair> old;
    old.swap(entries_);
    DropIndex();
    for (const Pair& e : old) {
        Owner->NoteUnheld(e.key);
        Owner->NoteUnheld(e.value);
    }
    // Offered after leaving this dictionary so that what nothing else holds is freed. A value
    // in several entries is offered again after being freed; the pool ignores pointers it no
    // longer holds, and no value is created meanwhile, so none can reuse the address.
    for (const Pair& e : old) {
        Owner->ReleaseObject(e.key);
        Owner->ReleaseObject(e.value);
    }
    Changed = true;
}

void TPDFDictionary::Assign(TPDFDictionary* source) {
    Changed = true;
    if (source == nullptr || source == this) return;
    if (source->Owner != Owner) {
        // Another pool's values cannot be held here: copy through the written form.
        auto* copy = PDFCast<TPDFDictionary>(Owner->ParseText(source->ToText()));
        if (copy == nullptr) return;
        source = copy;
    }
    for (const Pair& e : source->entries_) {
        Owner->NoteHeld(e.key);
        Owner->NoteHeld(e.value);
    }
    ForgetEntries();
    entries_ = source->entries_;
    DropIndex();
}

}  // namespace tallowin
