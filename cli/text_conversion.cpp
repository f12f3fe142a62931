#include "cli/text_conversion.h"

#include <cstdint>

#include "engine/api/text_codec.h"

namespace tallowin::cli {

namespace {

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

std::u16string PathArgumentToUtf16(const std::string& bytes) {
    return DecodeWith(bytes, [](unsigned char b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::u16string PasswordToUtf16(const std::string& bytes) {
    return DecodeWith(bytes, [](unsigned char b) { return static_cast<char16_t>(b); });
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextUtf16CodePoint(text, i);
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
