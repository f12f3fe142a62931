/*
 * Turns PDF values into their text form. Helpers write integers digit by digit, write numbers as
 * plain decimals, and write strings and names with their escapes. The ToText method of each value
 * class builds on these helpers. Arrays and dictionaries recurse into their members under a
 * RecursionGuard, and streams write their dictionary's text before the raw data.
 */
#include "engine/objects/serializer.h"

#include <charconv>
#include <cmath>

#include "engine/objects/object.h"
#include "engine/objects/recursion_guard.h"
#include "engine/objects/structure.h"

namespace tallowin {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Digits come out least significant first into the buffer and are then appended in reverse. The
// do-while makes zero print as "0", and since a uint64_t has at most 20 digits, 24 bytes suffice.
void AppendDecimal(std::string& out, uint64_t magnitude) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) out += digits[--n];
}

void AppendSigned(std::string& out, int64_t v) {
    if (v < 0) {
        out += '-';
        // Negating after the cast to unsigned keeps the smallest int64_t exact: its magnitude,
        // 9223372036854775808, fits uint64_t but not int64_t.
        AppendDecimal(out, 0 - static_cast<uint64_t>(v));
    } else {
        AppendDecimal(out, static_cast<uint64_t>(v));
    }
}

// True for control bytes, space, DEL and every byte above it, for '#' (the escape marker itself)
// and for the delimiters; such bytes are written as #xx.
bool NameByteNeedsEscape(unsigned char c) {
    if (c <= 32 || c >= 127) return true;
    switch (c) {
        case '#':
        case '%':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string FormatNumber(double value) {
    // Zero here includes -0.0, so the sign test below never writes "-0" and only finite nonzero
    // values reach the conversion.
    if (!std::isfinite(value) || value == 0) return "0";
    // The shortest digits that read back as the value ("d.ddde±x"), then written out plainly.
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return "0";
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    int exponent = 0;
    // from_chars rejects a leading '+', so it is skipped, while a '-' is read as part of the
    // exponent.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // Digits before the point; at most 309 for a double, and -323 at the other end.
    const int whole = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    // Worked cases: 1200 gives digits "12" and whole 4, so "1200"; 1234.5 gives "12345" and whole
    // 4, so "1234.5"; 0.00123 gives "123" and whole -2, so "0.00123".
    if (whole >= static_cast<int>(digits.size())) {
        out += digits;
        out.append(static_cast<size_t>(whole) - digits.size(), '0');
    } else if (whole > 0) {
        out.append(digits, 0, static_cast<size_t>(whole));
        out += '.';
        out.append(digits, static_cast<size_t>(whole));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-whole), '0');
        out += digits;
    }
    return out;
}

std::string ZeroPadded(int32_t n, int32_t width) {
    if (n < 0) return std::string(static_cast<size_t>(width > 0 ? width : 0), '0');
    std::string digits;
    AppendDecimal(digits, static_cast<uint64_t>(n));
    // Longer numbers are not cut: ZeroPadded(42, 5) is "00042", while ZeroPadded(123456, 5) is
    // "123456".
    if (width > 0 && digits.size() < static_cast<size_t>(width))
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

void AppendLiteralString(std::string& out, const std::string& bytes) {
    // The reserve covers the unescaped case only, and each escape adds a byte. Bytes not listed
    // below, including NUL and bytes above 127, are copied raw, while parentheses are always
    // escaped so unbalanced ones cannot end the string early.
    out.reserve(out.size() + bytes.size() + 2);
    out += '(';
    for (char c : bytes) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
                out += "\\(";
                break;
            case ')':
                out += "\\)";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    out += ')';
}

void AppendHexString(std::string& out, const std::string& bytes) {
    out.reserve(out.size() + 2 * bytes.size() + 2);
    out += '<';
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    out += '>';
}

void AppendName(std::string& out, const std::string& bytes) {
    out += '/';
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // For example, the name "A B" becomes "/A#20B", and an empty name is "/" alone.
        if (NameByteNeedsEscape(b)) {
            out += '#';
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 15];
        } else {
            out += c;
        }
    }
}

std::string TPDFNull::ToText() const {
    return "null";
}

std::string TPDFBoolean::ToText() const {
    return value_ ? "true" : "false";
}

std::string TPDFNumeric::ToText() const {
    // Text kept from the source is written back byte for byte; only values without it are
    // formatted.
    return sourceText_ != nullptr ? *sourceText_ : FormatNumber(value_);
}

std::string TPDFString::ToText() const {
    std::string out;
    if (HexForm)
        AppendHexString(out, value_);
    else
        AppendLiteralString(out, value_);
    return out;
}

std::string TPDFName::ToText() const {
    std::string out;
    AppendName(out, value_);
    return out;
}

std::string TPDFIndRef::ToText() const {
    std::string out;
    AppendSigned(out, RefObjectNumber);
    out += ' ';
    AppendSigned(out, RefGenerationNumber);
    out += " R";
    return out;
}

std::string TPDFArray::ToText() const {
    RecursionGuard guard;
    // Nesting deeper than RecursionGuard::kMaxDepth writes "null" here, which ends recursion on
    // deep or cyclic graphs.
    if (!guard.Ok()) return "null";
    std::string out = "[ ";
    size_t lineStart = 0;
    for (TPDFObject* item : items_) {
        if (item != nullptr) out += item->ToText();
        if (out.back() != '\n') out += ' ';
        // Keeps lines of long arrays near 80 bytes.
        if (out.size() - lineStart > 80) {
            out += '\n';
            lineStart = out.size();
        }
    }
    out += ']';
    return out;
}

std::string TPDFDictionary::ToText() const {
    RecursionGuard guard;
    if (!guard.Ok()) return "null";
    std::string out = "<<\n";
    for (const Pair& e : entries_) {
        std::string entry;
        // Each entry takes one line. A null key or value leaves its part empty, and a value
        // already ending in a newline, such as a nested dictionary, gets no second one.
        if (e.key != nullptr) entry = e.key->ToText();
        entry += ' ';
        if (e.value != nullptr) entry += e.value->ToText();
        if (entry.back() != '\n') entry += '\n';
        out += entry;
    }
    out += ">>\n";
    return out;
}

std::string TPDFStream::ToText() const {
    // The dictionary text ends with ">>\n", so "stream" starts its own line and the data bytes
    // follow it unchanged.
    std::string out = dictionary_->ToText();
    out.reserve(out.size() + RawData().size() + 20);
    out += "stream\n";
    out += RawData();
    out += "\nendstream";
    return out;
}

}  // namespace tallowin
