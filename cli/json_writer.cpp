/*
 * Builds one-line JSON objects by appending "name":value pairs to a single member string, which
 * Text wraps in braces only when asked. Each typed method first calls Name, which puts a comma
 * before every member except the first, so members appear in the order they were added. A nested
 * object is copied in as its finished text. JsonQuoted makes a string literal from UTF-8: it
 * copies valid multibyte sequences as they are, replaces each byte that starts no valid sequence
 * with U+FFFD, and escapes quotes, backslashes and control characters.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>

#include "engine/api/text_codec.h"

namespace tallowin::cli {

std::string JsonQuoted(const std::string& utf8) {
    static const char* const kHex = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8(utf8, i, codePoint);
        // A length of 0 means the byte at i starts no valid sequence. Only that one byte is
        // replaced and skipped, so decoding starts afresh at the next byte.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // JSON needs no escape for characters beyond ASCII, so their bytes are copied unchanged.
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
    // Comma before every member except the first, so no trailing comma is possible.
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
    // JSON has no literal for NaN or the infinities.
    if (!std::isfinite(value)) {
        members_ += "null";
        return;
    }
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double; 64
    // bytes is more than any double needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    members_.append(buffer, result.ptr);
}

void TJsonObjectWriter::Boolean(const std::string& name, bool value) {
    Name(name);
    members_ += value ? "true" : "false";
}

void TJsonObjectWriter::Null(const std::string& name) {
    Name(name);
    members_ += "null";
}

void TJsonObjectWriter::Object(const std::string& name, const TJsonObjectWriter& member) {
    Name(name);
    members_ += member.Text();
}

void TJsonObjectWriter::StringArray(const std::string& name, const std::vector<std::string>& utf8) {
    Name(name);
    members_ += '[';
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (i > 0) members_ += ',';
        members_ += JsonQuoted(utf8[i]);
    }
    members_ += ']';
}

}  // namespace tallowin::cli
