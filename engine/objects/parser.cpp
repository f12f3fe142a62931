// Recursive-descent parser of PDF object syntax over a byte string held in memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/objects/number_token.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/value_measure.h"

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

// Whether text holds "endobj" followed by another object's header ("N G obj"): a string that
// runs over both has lost its end and taken in the objects after it.
bool RunsIntoAnotherObject(std::string_view text) {
    for (size_t at = text.find("endobj"); at != std::string_view::npos;
         at = text.find("endobj", at + 6)) {
        size_t p = at + 6;
        const auto run = [&](bool (*is)(char)) {
            const size_t from = p;
            while (p < text.size() && is(text[p])) ++p;
            return p > from;
        };
        run(IsBlank);
        if (run(IsDigit) && run(IsBlank) && run(IsDigit) && run(IsBlank) &&
            text.compare(p, 3, "obj") == 0)
            return true;
    }
    return false;
}

// Thrown when nesting goes too deep or a container holds bytes that are no value; ParseAt
// turns it into a null value with nothing consumed, so the whole object reads as damaged.
struct Malformed {};

// Truncates toward zero into int32, saturating (object numbers out of range resolve to nothing).
int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// What a measuring parse knows of a value: enough to check a dictionary's keys and /Length.
struct TShape {
    enum class Kind : uint8_t { None, Name, Number, Dictionary, Null, Other };
    Kind kind = Kind::None;
    std::string_view raw;  // a name's bytes as written
    double number = 0;
};

// Build true: values go to the pool. Build false: the same walk over the bytes, with the same
// failures, that only measures (no value is made, no string decoded).
template <bool Build>
class Parser {
  public:
    using Value_t = std::conditional_t<Build, TPDFObject*, TShape>;

    Parser(TPDFStructure* pool, std::string_view text, size_t start)
        : pool_(pool), s_(text.data()), n_(text.size()), p_(start) {}

    size_t Position() const { return p_; }

    // A lenient parse keeps what parses: a token that is no value reads as a string of its
    // bytes, a stray delimiter is passed over, and a dictionary entry without a name for its
    // key or a value is left out. Skipped counts what it passed over or read so.
    bool lenient = false;
    int64_t skipped = 0;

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

    // One value at p, or none (p unchanged) when the bytes there start none.
    Value_t Value(int depth) {
        if (p_ >= n_) return None();
        char c = s_[p_];
        if (c == '<' && p_ + 1 < n_ && s_[p_ + 1] == '<' && n_ - p_ >= 4) return Dictionary(depth);
        if (c == '[' && p_ + 1 < n_) return Array(depth);
        if (c == '(') return LiteralString();
        if (c == '<') return HexString();
        if (c == '/') return Name();
        if (IsBlank(c) || IsDelimiter(c)) return Stray(1);
        std::string_view token = Token(p_);
        // Numbers, the most common tokens, are no keyword.
        if (IsDigit(c) || c == '-' || c == '+' || c == '.') return NumberOrToken(token);
        if (token == "true" || token == "false") {
            p_ += token.size();
            if constexpr (Build) {
                return Finish(pool_->NewBoolean(token == "true"));
            } else {
                return Shape(TShape::Kind::Other);
            }
        }
        if (token == "null") {
            p_ += token.size();
            if constexpr (Build) {
                return Finish(pool_->NewNull());
            } else {
                return Shape(TShape::Kind::Null);
            }
        }
        return NumberOrToken(token);
    }

    // What a measuring parse found of the top-level dictionary's keys.
    TValueMeasure measure;
    // Where a measuring parse lists the object numbers of the references it passes.
    std::vector<int32_t>* references = nullptr;

  private:
    static Value_t None() {
        if constexpr (Build) {
            return nullptr;
        } else {
            return TShape{};
        }
    }
    static bool IsNone(const Value_t& value) {
        if constexpr (Build) {
            return value == nullptr;
        } else {
            return value.kind == TShape::Kind::None;
        }
    }
    // A number or reference; a token that is no number is none, or in a lenient parse a
    // string of its bytes.
    Value_t NumberOrToken(std::string_view token) {
        const Value_t number = NumberOrReference(token);
        if constexpr (Build) {
            if (IsNone(number) && lenient) {
                ++skipped;
                p_ += token.size();
                return Finish(pool_->NewString(std::string(token), false));
            }
        }
        return number;
    }

    // A delimiter that starts no value: none, or in a lenient parse passed over (still none,
    // so the container goes on after it).
    Value_t Stray(size_t length) {
        if (lenient) {
            ++skipped;
            p_ = std::min(n_, p_ + length);
        }
        return None();
    }

    // After a value that could not be read from position at: a lenient parse goes on at least
    // one byte further (an unterminated string reads nothing), so that it always ends.
    void PassOver(size_t at) {
        if (p_ == at && p_ < n_) {
            ++p_;
            ++skipped;
        }
    }

    static TShape Shape(TShape::Kind kind) {
        TShape shape;
        shape.kind = kind;
        return shape;
    }

    static TPDFObject* Finish(TPDFObject* value) {
        value->SetChanged(false);
        return value;
    }

    // The run of regular bytes (neither blank nor delimiter) from position at.
    std::string_view Token(size_t at) const {
        size_t end = at;
        while (end < n_ && !IsBlank(s_[end]) && !IsDelimiter(s_[end])) ++end;
        return {s_ + at, end - at};
    }

    Value_t Dictionary(int depth) {
        if (depth >= kMaxDepth) throw Malformed{};
        p_ += 2;
        TPDFDictionary* dict = nullptr;
        if constexpr (Build) dict = pool_->NewDictionary();
        for (;;) {
            Skip();
            if (p_ >= n_) break;  // unterminated: takes what is there
            if (n_ - p_ >= 2 && s_[p_] == '>' && s_[p_ + 1] == '>') {
                p_ += 2;
                break;
            }
            const size_t keyAt = p_;
            const Value_t key = Value(depth + 1);
            if constexpr (Build) {
                auto* name = PDFCast<TPDFName>(key);
                if (name == nullptr) {
                    if (!lenient) throw Malformed{};
                    if (key != nullptr) key->Release();
                    ++skipped;
                    PassOver(keyAt);
                    continue;
                }
                Skip();
                if (p_ >= n_) break;
                if (lenient && n_ - p_ >= 2 && s_[p_] == '>' && s_[p_ + 1] == '>') {
                    ++skipped;
                    continue;
                }
                const size_t valueAt = p_;
                TPDFObject* value = Value(depth + 1);
                if (value == nullptr) {
                    if (!lenient) throw Malformed{};
                    PassOver(valueAt);
                    continue;
                }
                dict->AddPair(name, value);
            } else {
                if (key.kind != TShape::Kind::Name) throw Malformed{};
                Skip();
                if (p_ >= n_) break;
                const TShape value = Value(depth + 1);
                if (IsNone(value)) throw Malformed{};
                if (depth == 0) NoteTopLevelPair(key.raw, value);
            }
        }
        if constexpr (Build) {
            return Finish(dict);
        } else {
            return Shape(TShape::Kind::Dictionary);
        }
    }

    void NoteTopLevelPair(std::string_view key, const TShape& value) {
        if (key.find('#') != std::string_view::npos) measure.keysUncertain = true;
        if (key != "Length") return;
        ++measure.lengthCount;
        measure.lengthIsNumber = value.kind == TShape::Kind::Number;
        measure.length = value.number;
    }

    Value_t Array(int depth) {
        if (depth >= kMaxDepth) throw Malformed{};
        ++p_;
        TPDFArray* array = nullptr;
        if constexpr (Build) array = pool_->NewArray();
        for (;;) {
            Skip();
            if (p_ >= n_) break;  // unterminated: takes what is there
            if (s_[p_] == ']') {
                ++p_;
                break;
            }
            const size_t itemAt = p_;
            const Value_t item = Value(depth + 1);
            if (IsNone(item)) {
                if (!lenient) throw Malformed{};
                PassOver(itemAt);
                continue;
            }
            if constexpr (Build) {
                array->Add(item);
                if (array->Count() == 1 && item->Kind() == TPDFKind::IndRef &&
                    !(p_ < n_ && s_[p_] == ']'))
                    ReserveReferences(array);
            }
        }
        if constexpr (Build) {
            return Finish(array);
        } else {
            return Shape(TShape::Kind::Other);
        }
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

    // Plain digits, the common token, read as ReadNumberToken reads them.
    static bool ReadNumber(std::string_view token, TNumberToken& out) {
        if (token.empty() || token.size() > 15) return ReadNumberToken(token, out);
        int64_t whole = 0;
        for (const char c : token) {
            if (!IsDigit(c)) return ReadNumberToken(token, out);
            whole = whole * 10 + (c - '0');
        }
        out.value = static_cast<double>(whole);
        out.integer = true;
        out.keepText = false;
        return true;
    }

    // A number, or a reference when an integer and "R" follow an integer; none (p
    // unchanged) when the token is no number.
    Value_t NumberOrReference(std::string_view token) {
        TNumberToken number;
        if (!ReadNumber(token, number)) return None();
        p_ += token.size();
        if (number.integer) {
            const size_t after = p_;
            Skip();
            TNumberToken generation;
            std::string_view second = p_ < n_ ? Token(p_) : std::string_view();
            if (!second.empty() && ReadNumber(second, generation) && generation.integer) {
                p_ += second.size();
                Skip();
                if (p_ < n_ && Token(p_) == "R") {
                    ++p_;
                    if constexpr (Build) {
                        return Finish(pool_->NewReference(TruncateToInt32(number.value),
                                                          TruncateToInt32(generation.value)));
                    } else {
                        if (references != nullptr)
                            references->push_back(TruncateToInt32(number.value));
                        return Shape(TShape::Kind::Other);
                    }
                }
            }
            p_ = after;
        }
        if constexpr (Build) {
            TPDFNumeric* value = pool_->NewNumber(number.value);
            if (number.keepText) value->SetParsed(number.value, token);
            return Finish(value);
        } else {
            TShape shape = Shape(TShape::Kind::Number);
            shape.number = number.value;
            return shape;
        }
    }

    Value_t LiteralString() {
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
        if (i >= n_) return None();
        std::string_view body(s_ + p_ + 1, i - p_ - 1);
        if (RunsIntoAnotherObject(body)) return None();
        p_ = i + 1;
        if constexpr (Build) {
            std::string bytes;
            if (body.find_first_of("\\\r") == std::string_view::npos) {
                bytes.assign(body);
            } else {
                bytes = Unescape(body);
            }
            return Finish(pool_->NewString(bytes, false));
        } else {
            return Shape(TShape::Kind::Other);
        }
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

    Value_t HexString() {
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
        // Bytes other than hex digits are skipped, but a string that runs on over "endobj"
        // lacks its ">": read on, it would take in whatever objects follow, and a copy saved
        // elsewhere would read differently.
        const size_t taken = close != nullptr ? end : n_;
        if (std::string_view(s_ + begin, taken - begin).find("endobj") != std::string_view::npos) {
            p_ = begin - 1;
            return None();
        }
        if constexpr (Build) {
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
            return Finish(pool_->NewString(bytes, true));
        } else {
            return Shape(TShape::Kind::Other);
        }
    }

    Value_t Name() {
        size_t begin = p_ + 1;
        size_t end = begin;
        while (end < n_ && !IsBlank(s_[end]) && !IsDelimiter(s_[end])) ++end;
        p_ = end;
        std::string_view raw(s_ + begin, end - begin);
        if constexpr (!Build) {
            TShape shape = Shape(TShape::Kind::Name);
            shape.raw = raw;
            return shape;
        } else {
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
            return Finish(pool_->NewName(bytes));
        }
    }

    TPDFStructure* pool_;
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
        Parser<true> parser(this, text, begin);
        parser.Skip();
        TPDFObject* value = parser.Value(0);
        if (value == nullptr) return NewNull();  // nothing consumed: no value is a failure
        consumed = static_cast<int64_t>(parser.Position() - begin);
        return value;
    } catch (const Malformed&) {
        // A value nested too deep or missing its parts parses as null: the parser's own
        // error ends here, whatever it had built stays in the pool.
        consumed = 0;
        return NewNull();
    }
}

TPDFObject* TPDFStructure::ParseLenient(const std::string& text, int64_t start, int64_t& consumed,
                                        bool& repaired) {
    consumed = 0;
    repaired = false;
    if (start < 1 || static_cast<uint64_t>(start) > text.size()) return NewNull();
    auto begin = static_cast<size_t>(start - 1);
    try {
        Parser<true> parser(this, text, begin);
        parser.lenient = true;
        parser.Skip();
        TPDFObject* value = parser.Value(0);
        repaired = parser.skipped > 0;
        if (value == nullptr) return NewNull();
        consumed = static_cast<int64_t>(parser.Position() - begin);
        return value;
    } catch (const Malformed&) {
        return NewNull();
    }
}

TValueMeasure MeasureValue(std::string_view text, size_t start,
                           std::vector<int32_t>* references) {
    TValueMeasure none;
    if (start >= text.size()) return none;
    try {
        Parser<false> parser(nullptr, text, start);
        parser.references = references;
        parser.Skip();
        const TShape shape = parser.Value(0);
        if (shape.kind == TShape::Kind::None) return none;
        TValueMeasure measure = parser.measure;
        measure.consumed = parser.Position() - start;
        measure.isNull = shape.kind == TShape::Kind::Null;
        measure.isDictionary = shape.kind == TShape::Kind::Dictionary;
        return measure;
    } catch (const Malformed&) {
        return none;
    }
}

}  // namespace tallowin
