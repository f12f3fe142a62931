#include "engine/security/password_bytes.h"

#include <cstdint>

#include "engine/objects/utf_codec.h"
#include "engine/security/sasl_prep.h"

namespace tallowin {

namespace {

constexpr size_t kMaxUtf8Bytes = 127;
constexpr size_t kMax1252Bytes = 32;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsNonCharacter(uint32_t cp) {
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined,
// which Windows maps to the C1 control of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char To1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        const char16_t mapped =
            kHighControls[i] == 0 ? static_cast<char16_t>(0x80 + i) : kHighControls[i];
        if (mapped == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

namespace {

// The typed text without a leading byte-order mark, or only the characters counted by
// leading length markers.
std::u16string AesPasswordText(const std::u16string& password) {
    std::u16string text = password;
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    if (text.size() >= 2 && (text[0] & 0xFF00) == 0xE700 && (text[1] & 0xFF00) == 0xF800) {
        const size_t count = (text[0] & 0xFF) | ((text[1] & 0xFF) << 8);
        text = text.substr(2, count);
    }
    return text;
}

std::string AesPasswordUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < kMaxUtf8Bytes;) {
        char32_t cp = NextUtf16CodePoint(text, i);
        if ((cp >= 0xD800 && cp <= 0xDFFF) || IsNonCharacter(cp)) cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    if (out.size() > kMaxUtf8Bytes) out.resize(kMaxUtf8Bytes);
    return out;
}

}  // namespace

std::string PasswordBytesUtf8(const std::u16string& password) {
    return AesPasswordUtf8(AesPasswordText(password));
}

std::optional<std::string> PreparedPasswordBytesUtf8(const std::u16string& password) {
    const std::optional<std::u16string> prepared = SaslPrep(AesPasswordText(password));
    if (!prepared) return std::nullopt;
    return AesPasswordUtf8(*prepared);
}

std::string PasswordBytes1252(const std::u16string& password) {
    std::string out;
    for (size_t i = 0; i < password.size() && out.size() < kMax1252Bytes; ++i) {
        // A surrogate pair is one character and becomes one question mark.
        if (IsHighSurrogate(password[i]) && i + 1 < password.size() &&
            IsLowSurrogate(password[i + 1]))
            ++i;
        out.push_back(To1252(password[i]));
    }
    return out;
}

}  // namespace tallowin
