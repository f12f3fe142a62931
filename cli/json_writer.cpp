#include "cli/json_writer.h"

#include <charconv>
#include <cmath>

namespace tallowin::cli {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF count as invalid).
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

std::string JsonQuoted(const std::string& utf8) {
    static const char* const kHex = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(utf8, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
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
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void TJsonObjectWriter::Name(const std::string& name) {
    if (!members_.empty()) members_ += ',';
    members_ += JsonQuoted(name);
    members_ += ':';
}

void TJsonObjectWriter::String(const std::string& name, const std::string& utf8) {
    Name(name);
    members_ += JsonQuoted(utf8);
}

void TJsonObjectWriter::Integer(const std::string& name, int64_t value) {
    Name(name);
    members_ += std::to_string(value);
}

void TJsonObjectWriter::Real(const std::string& name, double value) {
    Name(name);
    if (!std::isfinite(value)) {
        members_ += "null";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    members_.append(buffer, result.ptr);
}

void TJsonObjectWriter::Boolean(const std::string& name, bool value) {
    Name(name);
    members_ += value ? "true" : "false";
}

void TJsonObjectWriter::Object(const std::string& name, const TJsonObjectWriter& member) {
    Name(name);
    members_ += member.Text();
}

}  // namespace tallowin::cli
