/*
 * Converts the engine's UTF-16 text to UTF-8 for output, and escapes text so that it stays on one
 * output line.
 */
#include "cli/text_conversion.h"

#include "engine/api/text_codec.h"

namespace tallowin::cli {

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    // Reserving one byte per code unit is exact for ASCII text; other text grows beyond it.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextUtf16CodePoint(text, i);
        // A code point still in the surrogate range is a lone surrogate, which UTF-8 cannot
        // encode, so U+FFFD is written instead.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string EscapeForLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control bytes become \x and two lowercase hex digits: 0x1B gives \x1b and
                // 0x7F gives \x7f. Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay
                // whole.
                if (byte < 0x20 || byte == 0x7F) {
                    static const char* const kHex = "0123456789abcdef";
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace tallowin::cli
