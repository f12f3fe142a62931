#include "engine/objects/object.h"

#include <cmath>

#include "engine/objects/structure.h"
#include "engine/objects/text_string.h"

namespace tallowin {

void TPDFObject::Release() {
    Owner->ReleaseObject(this);
}

int32_t TPDFNumeric::AsInteger() const {
    // Rounds half to even (the default rounding mode); 2^63 itself is already out of range.
    double rounded = std::nearbyint(value_);
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 ||
        rounded >= 9223372036854775808.0)
        return 0;
    auto wide = static_cast<int64_t>(rounded);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

void TPDFNumeric::SetParsed(double value, std::string_view sourceText) {
    SetValue(value);
    if (!sourceText.empty()) sourceText_ = std::make_unique<const std::string>(sourceText);
}

std::u16string TPDFString::AsUnicode() const {
    return DecodeTextString(value_);
}

TPDFName::~TPDFName() = default;

void TPDFName::SetValue(std::string value) {
    // The pool files names by their bytes (FindName), so it must see every change.
    Owner->NoteNameValue(this, value_, value);
    value_ = std::move(value);
    Changed = true;
}

TPDFObject* TPDFIndRef::Resolve() {
    if (!Owner->OnResolve) return nullptr;
    return Owner->OnResolve(this, RefObjectNumber, RefGenerationNumber);
}

}  // namespace tallowin
