/*
 * A stream pairs a dictionary, which it holds through the pool like any container's value, with
 * raw bytes that a loader may supply on first use. SetRawData replaces the bytes and keeps /Length
 * equal to their size, and SetStreamData also deletes /Filter.
 */
#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {

TPDFStream::TPDFStream(TPDFStructure* owner, TPDFDictionary* dictionary)
    : TPDFObject(owner), dictionary_(dictionary != nullptr ? dictionary : owner->NewDictionary()) {
    // The stream holds its dictionary like any container holds a value, so that releasing
    // the dictionary cannot free it under a stream that lives on.
    Owner->NoteHeld(dictionary_);
}

TPDFStream::~TPDFStream() {
    Owner->NoteUnheld(dictionary_);
}

void TPDFStream::Release() {
    if (!Owner->EnterRelease(this)) return;
    dictionary_->Release();
    Owner->LeaveRelease(this);
    Owner->ReleaseObject(this);
}

void TPDFStream::ShiftObjectNumbers(int32_t delta) {
    dictionary_->ShiftObjectNumbers(delta);
}

bool TPDFStream::HoldsObject(const TPDFObject* v) const {
    return v == dictionary_ || dictionary_->HoldsObject(v);
}

void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
    Changed = true;
    if (dictionary == nullptr || dictionary == dictionary_) return;
    TPDFDictionary* old = dictionary_;
    dictionary_ = dictionary;
    // The new dictionary is held before the old one is let go. The old one is then offered to the
    // pool only after this stream no longer holds it, so it is freed if nothing else does.
    Owner->NoteHeld(dictionary_);
    Owner->NoteUnheld(old);
    Owner->ReleaseObject(old);
}

const std::string& TPDFStream::RawData() const {
    LoadPending();
    return rawData_;
}

std::string& TPDFStream::MutableRawData() {
    LoadPending();
    return rawData_;
}

void TPDFStream::LoadPending() const {
    if (loader_ == nullptr) return;
    // Cleared first: a loader that fails or asks again sees the data as read.
    TPDFStreamDataLoader* loader = loader_;
    loader_ = nullptr;
    rawData_ = loader->LoadStreamData(*this);
}

void TPDFStream::SetSourceData(TPDFStreamDataLoader* loader, int64_t offset, int64_t length) {
    rawData_.clear();
    loader_ = loader;
    sourceOffset_ = offset;
    sourceLength_ = length;
}

void TPDFStream::SetRawData(std::string bytes) {
    loader_ = nullptr;
    // With no loader, a later RawData returns these bytes as given and never reloads them.
    sourceLength_ = -1;
    rawData_ = std::move(bytes);
    auto length = static_cast<double>(rawData_.size());
    // An existing numeric /Length is updated in place. A reference or a missing entry is replaced
    // by a new number through SetValue.
    if (auto* number = PDFCast<TPDFNumeric>(dictionary_->GetValue("Length", false)))
        number->SetValue(length);
    else
        dictionary_->SetValue("Length", Owner->NewNumber(length));
    Changed = true;
}

void TPDFStream::SetStreamData(const std::string& bytes) {
    SetRawData(bytes);
    dictionary_->DeleteKey("Filter");
}

}  // namespace tallowin
