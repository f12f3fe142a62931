/*
 * Converts between UTF-8 and UTF-16. ToUtf16 decodes by hand and replaces bad input with U+FFFD.
 * The path and password decoders share DecodeWith and differ only in what an undecodable byte
 * becomes. ToUtf8 and ToPath go the other way, writing an unpaired surrogate as U+FFFD.
 */
#include "facts/utf_text.h"

#include <cstdint>

#include "engine/api/text_codec.h"

namespace tallowin::facts {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes with DecodeUtf8. Where it returns length 0, that single byte goes to invalidByte and
// decoding moves on one byte, so a path byte 0xFF becomes U+DCFF and a password byte 0xE9 becomes
// U+00E9.
template <class InvalidByte>
std::u16string DecodeWith(const std::string& bytes, InvalidByte invalidByte) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(bytes, i, cp);
        if (length == 0) {
            out.push_back(invalidByte(static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            AppendUtf16(out, cp);
            i += length;
        }
    }
    return out;
}

}  // namespace

std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        // minimum is the smallest value a sequence of that length may carry, which rejects
        // overlong forms: C0 80 decodes to 0, below 0x80, and becomes one U+FFFD.
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= utf8.size() || (static_cast<uint8_t>(utf8[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[j]) & 0x3F);
        }
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // A truncated or broken sequence skips only its lead byte, so the bytes after it are
            // read again; a complete but out-of-range one is skipped whole. E2 82 at the end of
            // input gives two U+FFFD.
            i = valid ? j : i + 1;
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string ToUtf8(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        char32_t cp = NextUtf16CodePoint(utf16, i);
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;  // unpaired surrogate
        AppendUtf8(out, cp);
    }
    return out;
}

std::filesystem::path ToPath(const std::u16string& utf16) {
    return std::filesystem::path(ToUtf8(utf16));
}

std::u16string PathArgumentToUtf16(const std::string& bytes) {
    return DecodeWith(bytes, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::u16string PasswordToUtf16(const std::string& bytes) {
    return DecodeWith(bytes, [](unsigned char b) { return static_cast<char16_t>(b); });
}

}  // namespace tallowin::facts
