// Text conversions at the engine's boundary. Every converter is total: ill-formed input
// becomes U+FFFD, never an error, so untrusted bytes can be shown as they are.
#include "engine/objects/text_string.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/objects/utf_codec.h"

namespace tallowin {
namespace {

// Emitted in place of any code point that fails IsValidCodePoint.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Rejects values past U+10FFFF, surrogates and non-characters; for example 0x1FFFE & 0xFFFE is
// 0xFFFE, so U+1FFFE is rejected.
bool IsValidCodePoint(char32_t c) {
    if (c > 0x10FFFF) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    return (c & 0xFFFE) != 0xFFFE;  // U+xxFFFE and U+xxFFFF
}

// Calls emit(code point) for each code point of UTF-16 units; invalid ones (unpaired
// surrogates, non-characters) arrive as U+FFFD.
template <class Emit>
void ForEachCodePoint(const std::u16string& units, Emit emit) {
    // NextUtf16CodePoint advances i by one or two units, so the loop has no increment of its own.
    for (size_t i = 0; i < units.size();) {
        const char32_t c = NextUtf16CodePoint(units, i);
        emit(IsValidCodePoint(c) ? c : kReplacement);
    }
}

// The default range 80..BF is any continuation byte; callers narrow it for the second byte of some
// leads.
bool IsContinuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return b >= low && b <= high;
}

}  // namespace

std::u16string UnwrapMarkedText(const std::u16string& text) {
    if (text.size() < 2) return text;
    const char16_t first = text[0];
    const char16_t second = text[1];
    if (first < 0xE700 || first > 0xE7FF || second < 0xF800 || second > 0xF8FF) return text;
    // The prefix gives the length as two bytes: U+E705 followed by U+F801 gives 0x01 * 256 + 0x05
    // = 261 units. substr clamps a length past the end of the text.
    const size_t limit = static_cast<size_t>(second & 0xFF) * 256 + (first & 0xFF);
    return text.substr(2, limit);
}

std::u16string DecodeTextString(const std::string& bytes) {
    const size_t n = bytes.size();
    std::u16string out;
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (n >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        // The marker is read as the first unit and removed by the leading-BOM rule.
        std::u16string units;
        units.reserve(n / 2 + 1);
        for (size_t i = 0; i < n; i += 2) {
            // An odd final byte is paired with a zero low byte rather than dropped.
            const unsigned low = i + 1 < n ? byteAt(i + 1) : 0;
            units.push_back(static_cast<char16_t>((byteAt(i) << 8) | low));
        }
        out.reserve(units.size());
        bool first = true;
        ForEachCodePoint(units, [&](char32_t c) {
            // Only a mark decoded as the very first code point is dropped; later ones are kept.
            if (first && c == kByteOrderMark) {
                first = false;
                return;
            }
            first = false;
            AppendUtf16(out, c);
        });
        return out;
    }
    if (n >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        out.reserve(n / 2);
        // Reading starts after the mark, so the mark is never output. Units are copied as they
        // are, and an odd final byte is dropped.
        for (size_t i = 2; i + 1 < n; i += 2) {
            out.push_back(static_cast<char16_t>(byteAt(i) | (byteAt(i + 1) << 8)));
        }
        return out;
    }
    // PDF 2.0 allows UTF-8 after its byte-order mark, which Utf8ToUnicode drops.
    if (n >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
        return Utf8ToUnicode(bytes);
    out.reserve(n);
    // With no mark, every byte maps to one PDFDocEncoding unit, so the output has the same length
    // as the input.
    for (size_t i = 0; i < n; ++i) out.push_back(PdfDocEncodingToUnicode(byteAt(i)));
    return out;
}

std::string EncodeTextString(const std::u16string& input) {
    const std::u16string text = UnwrapMarkedText(input);
    // Text that is empty after unwrapping encodes to no bytes at all, not to a bare mark.
    if (text.empty()) return {};
    std::string single;
    single.reserve(text.size());
    bool allMapped = true;
    for (char16_t unit : text) {
        const int b = PdfDocEncodingFromUnicode(unit);
        // One unit with no PDFDocEncoding byte sends the whole text to the UTF-16 form.
        if (b < 0) {
            allMapped = false;
            break;
        }
        single.push_back(static_cast<char>(b));
    }
    // Single bytes that begin like a byte-order mark (text starting "þÿ", "ÿþ" or "ï»¿") would
    // be read back as UTF-16 or UTF-8, so such text is written as UTF-16 too.
    const bool looksMarked =
        (single.size() >= 2 && ((single[0] == '\xFE' && single[1] == '\xFF') ||
                                (single[0] == '\xFF' && single[1] == '\xFE'))) ||
        single.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // In the UTF-16 form, invalid code points are written as U+FFFD.
    if (allMapped && !looksMarked) return single;

    std::string out = "\xFE\xFF";
    out.reserve(2 + text.size() * 2);
    std::u16string units;
    units.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c) { AppendUtf16(units, c); });
    for (char16_t unit : units) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

std::u16string Utf8ToUnicode(const std::string& bytes) {
    const size_t n = bytes.size();
    std::u16string out;
    out.reserve(n);
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool first = true;
    // Drops only a U+FEFF decoded first; first goes false after any emit, including a replacement.
    auto emit = [&](char32_t c) {
        if (!IsValidCodePoint(c)) c = kReplacement;
        if (!(first && c == kByteOrderMark)) AppendUtf16(out, c);
        first = false;
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = byteAt(i);
        const size_t left = n - i - 1;  // bytes after the lead byte
        if (lead < 0x80) {
            emit(lead);
            i += 1;
        } else if (lead < 0xC2 || lead > 0xF4) {
            emit(kReplacement);
            i += 1;
        } else if (lead < 0xE0) {
            if (left < 1) {
                emit(kReplacement);
                i += 1;
            } else if (!IsContinuation(byteAt(i + 1))) {
                emit(kReplacement);
                i += 2;
            } else {
                emit(((lead & 0x1Fu) << 6) | (byteAt(i + 1) & 0x3Fu));
                i += 2;
            }
        } else if (lead < 0xF0) {
            // E0 needs A0..BF next to exclude overlong forms, and ED needs 80..9F to exclude
            // surrogates.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 2) {
                emit(kReplacement);
                i += 1;
            } else if (!IsContinuation(byteAt(i + 1), low, high)) {
                emit(kReplacement);
                i += 2;
            } else if (!IsContinuation(byteAt(i + 2))) {
                emit(kReplacement);
                i += 3;
            } else {
                emit(((lead & 0x0Fu) << 12) | ((byteAt(i + 1) & 0x3Fu) << 6) |
                     (byteAt(i + 2) & 0x3Fu));
                i += 3;
            }
        } else {
            // F0 needs 90..BF next to exclude overlong forms, and F4 needs 80..8F to stay at or
            // below U+10FFFF.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 2) {
                emit(kReplacement);
                i += 1;
            } else if (left == 2) {
                emit(kReplacement);
                i += 2;
            } else if (!IsContinuation(byteAt(i + 1), low, high)) {
                emit(kReplacement);
                i += 2;
            } else if (!IsContinuation(byteAt(i + 2))) {
                emit(kReplacement);
                i += 3;
            } else if (!IsContinuation(byteAt(i + 3))) {
                emit(kReplacement);
                i += 4;
            } else {
                emit(((lead & 0x07u) << 18) | ((byteAt(i + 1) & 0x3Fu) << 12) |
                     ((byteAt(i + 2) & 0x3Fu) << 6) | (byteAt(i + 3) & 0x3Fu));
                i += 4;
            }
        }
    }
    return out;
}

std::string UnicodeToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    // Marked text is unwrapped first, so only its body is converted to UTF-8.
    ForEachCodePoint(UnwrapMarkedText(text), [&](char32_t c) {
        if (!(first && c == kByteOrderMark)) AppendUtf8(out, c);
        first = false;
    });
    return out;
}

std::u16string AsciiToUnicode(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // 127 becomes U+FFFD as well, so only codes 0..126 pass through.
        out.push_back(b > 126 ? u'\uFFFD' : static_cast<char16_t>(b));
    }
    return out;
}

std::string PdfDateZoneText(long offsetMinutes) {
    if (offsetMinutes == 0) return "Z";
    const long magnitude = std::labs(offsetMinutes);
    char buffer[16];
    // Hours are taken modulo 100 to keep two digits: -330 gives "-05'30'".
    std::snprintf(buffer, sizeof buffer, "%c%02ld'%02ld'", offsetMinutes < 0 ? '-' : '+',
                  (magnitude / 60) % 100, magnitude % 60);
    return buffer;
}

std::string FormatPdfDate(std::time_t when) {
    std::tm local{};
    long offsetMinutes = 0;
    if (localtime_r(&when, &local) != nullptr) {
        // tm_gmtoff is in seconds east of UTC; it is turned into minutes for the zone text.
        offsetMinutes = local.tm_gmtoff / 60;
    } else if (gmtime_r(&when, &local) == nullptr) {
        return "D:19700101000000Z";  // a moment no calendar year can hold
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer + PdfDateZoneText(offsetMinutes);
}

std::string CurrentPdfDate() {
    return FormatPdfDate(std::time(nullptr));
}

}  // namespace tallowin
