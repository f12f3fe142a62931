/*
 * Converts single code points between UTF-32 and UTF-8 or UTF-16, each call working on a caller's
 * string and position so that converters loop over it. Decoding UTF-8 checks well-formedness and
 * reports failure as length 0, while decoding UTF-16 passes an unpaired surrogate through
 * unchanged.
 */
#include "engine/objects/utf_codec.h"

namespace tallowin {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes carry 11 bits: for U+00E9 the lead is 0xC0 | 0x03 = 0xC3 and the tail 0x80 |
        // 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // For U+1F600, c becomes 0xF600, the high unit 0xD800 + 0x3D = 0xD83D and the low unit
        // 0xDC00 + 0x200 = 0xDE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

char32_t NextUtf16CodePoint(const std::u16string& units, size_t& i) {
    const char32_t c = units[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 &&
        units[i] <= 0xDFFF) {
        return 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
    }
    return c;
}

size_t DecodeUtf8(const std::string& bytes, size_t i, char32_t& c) {
    // The caller keeps i below bytes.size(). cont checks the bound for each continuation byte, so
    // a truncated sequence yields 0 and is not read past the end.
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    auto cont = [&](size_t k, unsigned char lo, unsigned char hi) {
        return k < bytes.size() && at(k) >= lo && at(k) <= hi;
    };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Leads C0 and C1 are left out because they could only start overlong two-byte forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF && cont(i + 1, 0x80, 0xBF)) {
        c = ((lead & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
        return 2;
    }
    // The second byte's range excludes overlong forms (E0, F0), surrogates (ED) and code
    // points above U+10FFFF (F4).
    if (lead >= 0xE0 && lead <= 0xEF &&
        cont(i + 1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF) &&
        cont(i + 2, 0x80, 0xBF)) {
        c = ((lead & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 &&
        cont(i + 1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF) &&
        cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF)) {
        c = ((lead & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) | ((at(i + 2) & 0x3Fu) << 6) |
            (at(i + 3) & 0x3Fu);
        return 4;
    }
    return 0;
}

}  // namespace tallowin
