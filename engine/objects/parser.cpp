// Recursive-descent parser of PDF object syntax over a byte string held in memory.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {

namespace {

// Deeper nesting is treated as malformed input; it keeps the recursion far from the stack's
// end even in sanitizer builds, whose frames are several times larger.
constexpr int kMaxDepth = 512;
// How far ahead an array of references looks to size itself; only a reservation hint.
constexpr size_t kReserveScanLimit = 64 * 1024;

struct CharTable {
    bool blank[256] = {};
    bool delimiter[256] = {};
    constexpr CharTable() {
        for (unsigned char c : {0, 9, 10, 12, 13, 32}) blank[c] = true;
        for (char c : std::string_view("()<>[]{}/%"))
            delimiter[static_cast<unsigned char>(c)] = true;
    }
};
constexpr CharTable kChars;

inline bool IsBlank(char c) {
    return kChars.blank[static_cast<unsigned char>(c)];
}
inline bool IsDelimiter(char c) {
    return kChars.delimiter[static_cast<unsigned char>(c)];
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Thrown when nesting goes too deep; ParseAt turns it into a null value like any error.
struct TooDeep {};

// Reads "[-]digits[.digits]" from the start of the token, ignoring what follows; integer parts
// accumulate exactly up to 2^53, and fraction digits beyond 18 cannot change a double.
double ReadDecimal(std::string_view token) {
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && token[i] == '-') {
        negative = true;
        ++i;
    }
    double integer = 0;
    while (i < token.size() && IsDigit(token[i])) integer = integer * 10 + (token[i++] - '0');
    double result = integer;
    if (i < token.size() && token[i] == '.') {
        ++i;
        uint64_t fraction = 0;
        int count = 0;
        while (i < token.size() && IsDigit(token[i])) {
            if (count < 18) {
                fraction = fraction * 10 + static_cast<uint64_t>(token[i] - '0');
                ++count;
            }
            ++i;
        }
        if (count > 0) result += static_cast<double>(fraction) / std::pow(10.0, count);
    }
    return negative ? -result : result;
}

// Truncates toward zero into int32, saturating (object numbers out of range resolve to nothing).
int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

class Parser {
  public:
    Parser(TPDFStructure& pool, const std::string& text, size_t start)
        : pool_(pool), s_(text.data()), n_(text.size()), p_(start) {}

    size_t Position() const { return p_; }

    void Skip() {
        while (p_ < n_) {
            char c = s_[p_];
            if (IsBlank(c)) {
                ++p_;
            } else if (c == '%') {
                while (p_ < n_ && s_[p_] != '\r' && s_[p_] != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    // One value at p, or nullptr (p unchanged) when the bytes there start none.
    TPDFObject* Value(int depth) {
        if (p_ >= n_) return nullptr;
        char c = s_[p_];
        if (c == '<' && p_ + 1 < n_ && s_[p_ + 1] == '<' && n_ - p_ >= 4) return Dictionary(depth);
        if (c == '[' && p_ + 1 < n_) return Array(depth);
        if (c == 't' && Keyword("true")) return Finish(pool_.NewBoolean(true));
        if (c == 'f' && Keyword("false")) return Finish(pool_.NewBoolean(false));
        if (c == 'n' && Keyword("null")) return Finish(pool_.NewNull());
        if (c == '-' || c == '.' || IsDigit(c)) return NumberOrReference();
        if (c == '(') return LiteralString();
        if (c == '<') return HexString();
        if (c == '/') return Name();
        return nullptr;
    }

  private:
    static TPDFObject* Finish(TPDFObject* value) {
        value->SetChanged(false);
        return value;
    }

    bool Keyword(std::string_view word) {
        if (n_ - p_ < word.size() || std::memcmp(s_ + p_, word.data(), word.size()) != 0)
            return false;
        size_t end = p_ + word.size();
        if (end < n_ && !IsBlank(s_[end]) && !IsDelimiter(s_[end])) return false;
        p_ = end;
        return true;
    }

    TPDFObject* Dictionary(int depth) {
        if (depth >= kMaxDepth) throw TooDeep{};
        p_ += 2;
        TPDFDictionary* dict = pool_.NewDictionary();
        for (;;) {
            Skip();
            TPDFObject* key = Value(depth + 1);
            Skip();
            TPDFObject* value = Value(depth + 1);
            auto* name = PDFCast<TPDFName>(key);
            if (name == nullptr || value == nullptr) break;
            dict->AddPair(name, value);
        }
        if (n_ - p_ >= 2 && s_[p_] == '>' && s_[p_ + 1] == '>') p_ += 2;
        return Finish(dict);
    }

    TPDFObject* Array(int depth) {
        if (depth >= kMaxDepth) throw TooDeep{};
        ++p_;
        TPDFArray* array = pool_.NewArray();
        for (;;) {
            Skip();
            TPDFObject* item = Value(depth + 1);
            if (item == nullptr) break;
            array->Add(item);
            if (array->Count() == 1 && item->Kind() == TPDFKind::IndRef &&
                !(p_ < n_ && s_[p_] == ']'))
                ReserveReferences(array);
        }
        if (p_ < n_ && s_[p_] == ']') ++p_;
        return Finish(array);
    }

    // Large /Kids-like arrays of references get their slots at once.
    void ReserveReferences(TPDFArray* array) {
        size_t limit = std::min(n_, p_ + kReserveScanLimit);
        const void* close = std::memchr(s_ + p_, ']', limit - p_);
        size_t end =
            close != nullptr ? static_cast<size_t>(static_cast<const char*>(close) - s_) : limit;
        auto count = std::count(s_ + p_, s_ + end, 'R');
        if (count > 0) array->ReserveSlots(static_cast<int32_t>(count));
    }

    TPDFObject* NumberOrReference() {
        size_t start = p_;
        size_t i = start + 1;
        bool dot = s_[start] == '.';
        bool exponent = false;
        while (i < n_) {
            char c = s_[i];
            if (IsDigit(c)) {
                ++i;
            } else if (c == 'E') {
                exponent = true;
                ++i;
            } else if (c == '.' && !dot) {
                dot = true;
                ++i;
            } else {
                break;
            }
        }
        if (exponent) {
            i = start + 1;
            while (i < n_ && (IsDigit(s_[i]) || s_[i] == '.' || s_[i] == '-' || s_[i] == 'E')) ++i;
            dot = std::memchr(s_ + start, '.', i - start) != nullptr;
        }
        std::string_view token(s_ + start, i - start);
        double value = TokenValue(token, exponent, dot);
        p_ = i;
        if (!dot) {
            Skip();
            if (p_ < n_ && IsDigit(s_[p_])) {
                size_t second = p_;
                bool secondDot = false;
                while (p_ < n_ && (IsDigit(s_[p_]) || (s_[p_] == '.' && !secondDot))) {
                    secondDot = secondDot || s_[p_] == '.';
                    ++p_;
                }
                double generation = ReadDecimal(std::string_view(s_ + second, p_ - second));
                Skip();
                if (p_ < n_ && s_[p_] == 'R') {
                    ++p_;
                    return Finish(
                        pool_.NewReference(TruncateToInt32(value), TruncateToInt32(generation)));
                }
            }
            p_ = i;
        }
        return Finish(pool_.NewNumber(value));
    }

    static double TokenValue(std::string_view token, bool exponent, bool dot) {
        if (exponent) {
            size_t e = token.find('E');
            std::string_view power = token.substr(e + 1);
            int64_t p = 0;
            auto [end, ec] = std::from_chars(power.data(), power.data() + power.size(), p);
            if (ec != std::errc() || end != power.data() + power.size()) p = 0;
            // pow saturates to infinity or zero; the writer clamps what cannot be written.
            return ReadDecimal(token.substr(0, e)) * std::pow(10.0, static_cast<double>(p));
        }
        if (dot || token.size() > 8) return ReadDecimal(token);
        int32_t v = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec != std::errc() || end != token.data() + token.size()) return 0;
        return v;
    }

    TPDFObject* LiteralString() {
        // Find the matching parenthesis first: an unterminated string is no value at all.
        size_t i = p_ + 1;
        int64_t depth = 1;
        for (; i < n_; ++i) {
            char c = s_[i];
            if (c == '\\') {
                if (i + 2 < n_ && (s_[i + 1] == '(' || s_[i + 1] == ')' || s_[i + 1] == '\\')) ++i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) break;
            }
        }
        if (i >= n_) return nullptr;
        std::string_view body(s_ + p_ + 1, i - p_ - 1);
        p_ = i + 1;
        std::string bytes;
        if (body.find_first_of("\\\r") == std::string_view::npos) {
            bytes.assign(body);
        } else {
            bytes = Unescape(body);
        }
        return Finish(pool_.NewString(bytes, false));
    }

    static std::string Unescape(std::string_view body) {
        std::string out;
        out.reserve(body.size());
        size_t n = body.size();
        for (size_t i = 0; i < n;) {
            char c = body[i];
            if (c == '\r') {
                out += '\n';
                i += (i + 1 < n && body[i + 1] == '\n') ? 2 : 1;
                continue;
            }
            if (c != '\\') {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 >= n) {  // a trailing backslash stays
                out += c;
                ++i;
                continue;
            }
            char e = body[i + 1];
            i += 2;
            if (IsDigit(e)) {
                unsigned v = static_cast<unsigned>(e - '0');
                for (int k = 0; k < 2 && i < n && IsDigit(body[i]); ++k, ++i)
                    v = v * 8 + static_cast<unsigned>(body[i] - '0');
                out += static_cast<char>(v & 0xFF);
                continue;
            }
            switch (e) {
                case '\n':
                    break;
                case '\r':
                    if (i < n && body[i] == '\n') ++i;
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
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                default:
                    out += e;  // ( ) \ and any other byte stand for themselves
            }
        }
        return out;
    }

    TPDFObject* HexString() {
        size_t begin = p_ + 1;
        const void* close = begin < n_ ? std::memchr(s_ + begin, '>', n_ - begin) : nullptr;
        size_t end;
        if (close != nullptr) {
            end = static_cast<size_t>(static_cast<const char*>(close) - s_);
            p_ = end + 1;
        } else {
            // Without ">" the last byte of the text is left out.
            end = std::max(begin, n_ - 1);
            p_ = n_;
        }
        std::string bytes;
        bytes.reserve((end - begin) / 2 + 1);
        int high = -1;
        for (size_t i = begin; i < end; ++i) {
            int v = HexValue(s_[i]);
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                bytes += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        if (high >= 0) bytes += static_cast<char>(high * 16);
        return Finish(pool_.NewString(bytes, true));
    }

    TPDFObject* Name() {
        size_t begin = p_ + 1;
        size_t end = begin;
        while (end < n_ && !IsBlank(s_[end]) && !IsDelimiter(s_[end])) ++end;
        p_ = end;
        std::string_view raw(s_ + begin, end - begin);
        std::string bytes;
        if (raw.find('#') == std::string_view::npos) {
            bytes.assign(raw);
        } else {
            bytes.reserve(raw.size());
            for (size_t i = 0; i < raw.size(); ++i) {
                int high = 0, low = 0;
                if (raw[i] == '#' && i + 2 < raw.size() && (high = HexValue(raw[i + 1])) >= 0 &&
                    (low = HexValue(raw[i + 2])) >= 0) {
                    bytes += static_cast<char>(high * 16 + low);
                    i += 2;
                } else {
                    bytes += raw[i];
                }
            }
        }
        return Finish(pool_.NewName(bytes));
    }

    TPDFStructure& pool_;
    const char* s_;
    size_t n_;
    size_t p_;
};

}  // namespace

TPDFObject* TPDFStructure::ParseAt(const std::string& text, int64_t start, int64_t& consumed) {
    consumed = 0;
    if (start < 1 || static_cast<uint64_t>(start) > text.size()) return NewNull();
    auto begin = static_cast<size_t>(start - 1);
    try {
        Parser parser(*this, text, begin);
        parser.Skip();
        TPDFObject* value = parser.Value(0);
        consumed = static_cast<int64_t>(parser.Position() - begin);
        return value != nullptr ? value : NewNull();
    } catch (...) {
        consumed = 0;
        return NewNull();
    }
}

}  // namespace tallowin
