/*
 * Parses one JSON object and keeps only its string-valued members, decoded to UTF-8, in a map;
 * values of any other type are checked for syntax and skipped. TReader walks the text with a
 * single cursor; each helper moves it past what it accepts and, on failure, records the first
 * message with a byte position counted from 1. ReadJsonStringMembers clears the map first, but
 * members read before a failure stay in it.
 */
#include "cli/json_reader.h"

#include <cstdint>

#include "engine/api/text_codec.h"

namespace tallowin::cli {

namespace {

// Nesting deeper than this is refused rather than followed (the input is untrusted).
constexpr int kMaxDepth = 64;

class TReader {
  public:
    // Holds a reference to text, so the reader must not outlive the string it was given.
    explicit TReader(const std::string& text) : s_(text) {}

    bool Object(std::map<std::string, std::string>& members) {
        Blank();
        if (!Take('{')) return Fail("a JSON object must begin with {");
        Blank();
        if (Take('}')) return End();
        for (;;) {
            Blank();
            std::string name;
            if (!String(name)) return false;
            Blank();
            if (!Take(':')) return Fail("':' expected after a member name");
            Blank();
            // Only a string value is stored; a later duplicate name replaces the earlier value.
            if (Peek() == '"') {
                std::string value;
                if (!String(value)) return false;
                members[name] = std::move(value);
            } else if (!SkipValue(1)) {
                return false;
            }
            Blank();
            if (Take('}')) return End();
            if (!Take(',')) return Fail("',' or '}' expected");
        }
    }

    const std::string& Error() const { return error_; }

  private:
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool Take(char c) {
        // Peek gives '\0' past the end, so the bounds check keeps Take('\0') from matching there.
        if (Peek() != c || i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    void Blank() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
    }
    bool Fail(const std::string& message) {
        // Only the first message is kept; i_ + 1 turns the cursor into a byte number counted from
        // 1.
        if (error_.empty()) error_ = message + " at byte " + std::to_string(i_ + 1);
        return false;
    }
    bool End() {
        Blank();
        // Only blanks may follow the closing brace.
        return i_ == s_.size() || Fail("text after the object");
    }

    bool Hex4(uint32_t& value) {
        // Example: "00e9" builds 0xE9, shifting in four bits per digit; upper and lower case
        // digits are both accepted.
        if (s_.size() - i_ < 4) return Fail("\\u needs four hex digits");
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return Fail("\\u needs four hex digits");
            }
        }
        return true;
    }

    bool String(std::string& out) {
        if (!Take('"')) return Fail("'\"' expected");
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            // Raw bytes below 0x20 are refused; bytes of 0x80 and above are copied as they are.
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (i_ >= s_.size()) break;
            const char escaped = s_[i_++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    char32_t cp = unit;
                    if (unit >= 0xD800 && unit <= 0xDBFF && s_.compare(i_, 2, "\\u") == 0) {
                        const size_t back = i_;
                        i_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(low)) return false;
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            i_ = back;
                        }
                    }
                    // A lone surrogate has no UTF-8 form.
                    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    return Fail("unknown escape in a string");
            }
        }
        return Fail("unterminated string");
    }

    bool Word(const char* word) {
        const std::string text = word;
        // A literal cut short by the end of the text, such as "tru", compares unequal and fails.
        if (s_.compare(i_, text.size(), text) != 0) return Fail("unexpected value");
        i_ += text.size();
        return true;
    }

    // Accepts an optional minus, digits, an optional fraction and an optional exponent, e.g.
    // -1.5e+3; no value is produced, only the cursor moves.
    bool Number() {
        const size_t start = i_;
        Take('-');
        const auto digits = [&] {
            const size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ > from;
        };
        if (!digits()) return Fail("unexpected value");
        if (Take('.') && !digits()) return Fail("digits expected after '.'");
        if (Peek() == 'e' || Peek() == 'E') {
            ++i_;
            if (Peek() == '+' || Peek() == '-') ++i_;
            if (!digits()) return Fail("digits expected in an exponent");
        }
        return i_ > start;
    }

    bool SkipValue(int depth) {
        // Checked before anything is read, so a value at nesting level 65 fails.
        if (depth > kMaxDepth) return Fail("nested too deeply");
        Blank();
        const char c = Peek();
        if (c == '"') {
            std::string ignored;
            return String(ignored);
        }
        if (c == 't') return Word("true");
        if (c == 'f') return Word("false");
        if (c == 'n') return Word("null");
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++i_;
            Blank();
            // An empty [] or {} is accepted at once.
            if (Take(close)) return true;
            for (;;) {
                Blank();
                // Object members need a string name and ':' before their value; array elements do
                // not.
                if (close == '}') {
                    std::string ignored;
                    if (!String(ignored)) return false;
                    Blank();
                    if (!Take(':')) return Fail("':' expected after a member name");
                }
                if (!SkipValue(depth + 1)) return false;
                Blank();
                if (Take(close)) return true;
                if (!Take(',')) return Fail("',' expected");
            }
        }
        // Anything not recognised above, the end of the text included, must be a number or fails
        // as an unexpected value.
        return Number();
    }

    const std::string& s_;
    size_t i_ = 0;
    std::string error_;
};

}  // namespace

bool ReadJsonStringMembers(const std::string& text, std::map<std::string, std::string>& members,
                           std::string& error) {
    // Cleared first so a map reused by the caller holds only this object's members.
    members.clear();
    TReader reader(text);
    if (reader.Object(members)) return true;
    error = reader.Error();
    return false;
}

}  // namespace tallowin::cli
