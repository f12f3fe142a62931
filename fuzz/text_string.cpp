// Text conversions over arbitrary bytes: nothing may crash, and valid text must survive
// encoding as a PDF text string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/text_string.h"

namespace {

// The input as UTF-16 with every invalid code point replaced, as the encoders would.
std::u16string ValidText(const std::u16string& units) {
    std::u16string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        const bool valid = !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFDD0 && c <= 0xFDEF) &&
                           (c & 0xFFFE) != 0xFFFE;
        if (!valid) c = 0xFFFD;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::u16string decoded = DecodeTextString(bytes);
    const std::u16string fromUtf8 = Utf8ToUnicode(bytes);
    (void)AsciiToUnicode(bytes);
    (void)UnicodeToUtf8(decoded);
    (void)EncodeTextString(decoded);

    // UTF-8 decoding only yields valid text, which survives UTF-8 again (a leading U+FEFF
    // cannot: the encoder never writes one).
    if (fromUtf8.empty() || fromUtf8[0] != 0xFEFF) {
        if (Utf8ToUnicode(UnicodeToUtf8(fromUtf8)) != fromUtf8) std::abort();
    }

    // The bytes read as raw UTF-16 units: any text, made valid and free of a marked prefix.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
    }
    std::u16string text = ValidText(UnwrapMarkedText(units));
    while (UnwrapMarkedText(text) != text) text.erase(0, 1);
    if (DecodeTextString(EncodeTextString(text)) != text) std::abort();
    (void)UnicodeToUtf8(units);
    (void)EncodeTextString(units);
    return 0;
}
