/*
 * Finds object headers, "trailer" keywords and type marks in a PDF's raw bytes, and keeps each
 * one's absolute offset in parallel vectors. Scan clears earlier findings, then reads the source
 * in windows of about 4 MiB that overlap the one before. In each window, ScanWindow hands every
 * "o" to CheckCandidate, which reads the header backwards, and FindWords records keywords and
 * marks. The borders are arranged so that a finding near one is recorded once, in the window where
 * it can be read whole. After the scan, TrailerText cuts out the last trailer's dictionary using
 * DictionaryLength, whose tokenizer TTokens also drives TopLevelKeys.
 */
#include "engine/structure/raw_analyser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/structure/byte_scan.h"
#include "engine/structure/byte_source.h"

namespace tallowin {

namespace {

// The number, generation, white space and "obj" must fit in this many bytes before "obj".
constexpr size_t kLookBehind = 47;

// TrailerText starts reading just past this word's length; matches are plain byte searches, with
// no check of the bytes around them.
constexpr std::string_view kTrailerWord = "trailer";

struct TMarkName {
    std::string_view text;
    TPDFRawMark kind;
};
// A mark counts only when a token-ending byte follows it, so "/XRefStm" is not taken as "/XRef"
// because "S" does not end a token.
constexpr TMarkName kMarkNames[] = {{"/ObjStm", TPDFRawMark::ObjectStream},
                                    {"/XRef", TPDFRawMark::CrossReferenceStream},
                                    {"/Catalog", TPDFRawMark::Catalog}};
// The longest mark and the byte after it.
constexpr size_t kLongestWord = 9;

// Gives -1 when ParseDigitsInt32 reports failure, so a caller cannot tell that case from a real
// -1.
int32_t DigitsValue(std::string_view digits) {
    int32_t value = 0;
    return ParseDigitsInt32(digits, value) ? value : -1;
}

bool IsDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool EndsToken(unsigned char c) {
    return IsPdfWhiteSpace(c) || IsDelimiter(c);
}

// Tokens of a dictionary's text, enough to find its end and its own keys.
enum class TToken { End, Name, DictOpen, DictClose, ArrayOpen, ArrayClose, String, Other };

// A forward cursor over text; start_ marks where the last token from Next began, so Text() returns
// exactly that token without the white space or comments skipped before it.
class TTokens {
  public:
    explicit TTokens(std::string_view text, size_t at = 0) : text_(text), at_(at) {}

    TToken Next() {
        SkipSpace();
        start_ = at_;
        if (at_ >= text_.size()) return TToken::End;
        const char c = text_[at_];
        // Tells a dictionary bracket "<<" from a hexadecimal string such as "<4a>", which is
        // stepped over whole by Until.
        const bool doubled = at_ + 1 < text_.size() && text_[at_ + 1] == c;
        if (c == '<' && doubled) return Take(2, TToken::DictOpen);
        if (c == '>' && doubled) return Take(2, TToken::DictClose);
        if (c == '[') return Take(1, TToken::ArrayOpen);
        if (c == ']') return Take(1, TToken::ArrayClose);
        if (c == '(') return LiteralString();
        if (c == '<') return Until('>', TToken::String);
        if (c == '/') {
            ++at_;
            while (at_ < text_.size() && !EndsToken(Byte(at_))) ++at_;
            return TToken::Name;
        }
        // A lone ")", ">" or "{" is consumed as one byte, so the loop below always advances.
        if (IsDelimiter(Byte(at_))) return Take(1, TToken::Other);  // a stray ")", ">", "{"
        while (at_ < text_.size() && !EndsToken(Byte(at_))) ++at_;
        return TToken::Other;
    }

    // Steps over the rest of a value whose opening token was just read.
    void SkipNested() {
        // Depth starts at 1 because the opening bracket was already read. Dictionary and array
        // brackets are counted alike, and an unclosed value ends at the end of the text.
        int depth = 1;
        while (depth > 0) {
            const TToken token = Next();
            if (token == TToken::End) return;
            if (token == TToken::DictOpen || token == TToken::ArrayOpen) ++depth;
            if (token == TToken::DictClose || token == TToken::ArrayClose) --depth;
        }
    }

    std::string_view Text() const { return text_.substr(start_, at_ - start_); }
    size_t Position() const { return at_; }
    void Rewind(size_t position) { at_ = position; }

  private:
    unsigned char Byte(size_t i) const { return static_cast<unsigned char>(text_[i]); }

    // A comment runs up to, but not including, the next CR or LF; the next pass of the loop then
    // treats that line end as ordinary text or white space.
    void SkipSpace() {
        while (at_ < text_.size()) {
            if (IsPdfWhiteSpace(Byte(at_))) {
                ++at_;
            } else if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\r' && text_[at_] != '\n') ++at_;
            } else {
                return;
            }
        }
    }

    TToken Take(size_t n, TToken token) {
        at_ += n;
        return token;
    }

    // The search starts after the opening byte; an unclosed string takes the rest of the text.
    TToken Until(char close, TToken token) {
        const size_t end = text_.find(close, at_ + 1);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        return token;
    }

    // Called with at_ on "(", so the first byte raises depth to 1. A backslash skips the byte
    // after it, so "\)" does not close. For example, "(a(b)c)" moves depth through 1, 2, 1 and 0
    // and stops after the final ")".
    TToken LiteralString() {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\\') {
                ++at_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        // An escape on the last byte moves at_ one past the end; this clamps it back.
        at_ = std::min(at_, text_.size());
        return TToken::String;
    }

    std::string_view text_;
    size_t at_;
    size_t start_ = 0;
};

// Only unsigned digit runs count: "-1" and "1.0" are not integers here.
bool IsInteger(std::string_view token) {
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
        return IsDigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

// Only dictionary brackets change the depth; arrays and strings are just tokens. For "<</A 1>>x",
// depth goes to 1 and back to 0 at the ">>", whose end is at 8.
size_t DictionaryLength(std::string_view text) {
    if (text.substr(0, 2) != "<<") return std::string_view::npos;
    TTokens tokens(text);
    int64_t depth = 0;
    for (;;) {
        const TToken token = tokens.Next();
        if (token == TToken::End) return std::string_view::npos;
        if (token == TToken::DictOpen) ++depth;
        if (token == TToken::DictClose && --depth == 0) return tokens.Position();
    }
}

// Starts after "<<". expectKey alternates between key and value; a nested dictionary or array is
// skipped whole, as a value or even where a key belongs.
std::vector<TPDFRawKey> TopLevelKeys(std::string_view text) {
    std::vector<TPDFRawKey> keys;
    if (text.substr(0, 2) != "<<") return keys;
    TTokens tokens(text, 2);
    bool expectKey = true;
    for (;;) {
        const TToken token = tokens.Next();
        if (token == TToken::End || token == TToken::DictClose) return keys;
        if (token == TToken::DictOpen || token == TToken::ArrayOpen) {
            tokens.SkipNested();
            expectKey = true;
            continue;
        }
        if (expectKey) {
            // Anything but a name where a key belongs is skipped: the next name may be a key.
            if (token == TToken::Name) {
                // ValueStart is the offset just past the name, where that key's value begins.
                keys.push_back({std::string(tokens.Text().substr(1)), tokens.Position()});
                expectKey = false;
            }
            continue;
        }
        expectKey = true;
        // Looks ahead for "n g R". Otherwise it rewinds, so that in "/A 1 /B" the "/B" read while
        // looking ahead is read again as a key.
        if (token == TToken::Other && IsInteger(tokens.Text())) {
            // "n g R" is one value.
            const size_t after = tokens.Position();
            const bool generation = tokens.Next() == TToken::Other && IsInteger(tokens.Text());
            if (!(generation && tokens.Next() == TToken::Other && tokens.Text() == "R")) {
                tokens.Rewind(after);
            }
        }
    }
}

// numbers_, generations_ and locations_ grow together in CheckCandidate, so ObjectCount bounds all
// three.
int32_t TPDFRawAnalyser::ObjectNumber(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? numbers_[static_cast<size_t>(i)] : 0;
}

int32_t TPDFRawAnalyser::GenerationNumber(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? generations_[static_cast<size_t>(i)] : 0;
}

int64_t TPDFRawAnalyser::Location(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? locations_[static_cast<size_t>(i)] : 0;
}

// Needs locations_ ascending. This holds because a header's digits and white space cannot contain
// an earlier "obj". A position equal to a header's location gives that header; a position before
// the first gives -1.
int32_t TPDFRawAnalyser::HeaderBefore(int64_t position) const {
    const auto it = std::upper_bound(locations_.begin(), locations_.end(), position);
    return static_cast<int32_t>(it - locations_.begin()) - 1;
}

int64_t TPDFRawAnalyser::TrailerLocation(int32_t i) const {
    return i >= 0 && i < TrailerCount() ? trailers_[static_cast<size_t>(i)] : -1;
}

int64_t TPDFRawAnalyser::MarkLocation(int32_t i) const {
    return i >= 0 && i < MarkCount() ? markLocations_[static_cast<size_t>(i)] : -1;
}

// An out-of-range index yields ObjectStream, so callers check MarkCount first.
TPDFRawMark TPDFRawAnalyser::MarkKind(int32_t i) const {
    return i >= 0 && i < MarkCount() ? markKinds_[static_cast<size_t>(i)]
                                     : TPDFRawMark::ObjectStream;
}

// For example, with a trailer at 100 and the next at 300, it reads 193 bytes from 107. If
// DictionaryLength returns npos, substr keeps the whole rest, which is the unclosed dictionary as
// far as it goes.
std::string TPDFRawAnalyser::TrailerText(TPDFByteSource& source, int32_t i) const {
    const int64_t keyword = TrailerLocation(i);
    if (keyword < 0) return {};
    const int64_t start = keyword + static_cast<int64_t>(kTrailerWord.size());
    // size_ is the size of the source seen by the last Scan, so the source passed here must be
    // that one.
    const int64_t next = i + 1 < TrailerCount() ? trailers_[static_cast<size_t>(i) + 1] : size_;
    const int64_t count = std::min(next - start, kMaxTrailerBytes);
    if (count <= 0) return {};
    const std::string bytes = source.Read(start, count);
    const size_t open = bytes.find("<<");
    if (open == std::string::npos) return {};
    const std::string_view text = std::string_view(bytes).substr(open);
    return std::string(text.substr(0, DictionaryLength(text)));
}

void TPDFRawAnalyser::Clear() {
    numbers_.clear();
    generations_.clear();
    locations_.clear();
    trailers_.clear();
    markLocations_.clear();
    markKinds_.clear();
    trailer_.clear();
    size_ = 0;
}

void TPDFRawAnalyser::Scan(std::string_view bytes) {
    // Even a memory buffer goes through the windowed path, so both overloads give the same
    // findings.
    TPDFMemorySource source(bytes.data(), static_cast<int64_t>(bytes.size()));
    Scan(source);
}

void TPDFRawAnalyser::Scan(TPDFByteSource& source) {
    Clear();
    size_ = source.Size();
    // Each window repeats the look-behind of the one before, so a header across the border
    // is seen whole; candidates are checked only from where the previous window stopped.
    constexpr int64_t kWindow = int64_t{4} << 20;
    // 55 bytes: the look-behind plus a margin, so a header whose "o" lies just past the border is
    // read whole.
    constexpr int64_t kOverlap = static_cast<int64_t>(kLookBehind) + 8;
    int64_t wordsFrom = 0;
    for (int64_t checked = 0; checked < size_ && ObjectCount() < kMaxRawHeaders;) {
        const int64_t base = std::max<int64_t>(0, checked - kOverlap);
        // For example, with checked at 8 MiB - 2, base is 55 bytes earlier and the read asks for 4
        // MiB + 55 bytes.
        const std::string window = source.Read(base, kWindow + (checked - base));
        // A short or failed read ends the scan with the findings made so far.
        if (window.empty()) break;
        const int64_t end = base + static_cast<int64_t>(window.size());
        ScanWindow(window, static_cast<size_t>(checked - base), base);
        FindWords(window, static_cast<size_t>(std::max<int64_t>(wordsFrom - base, 0)), end >= size_,
                  base);
        // The last bytes are checked again with the next window, where "obj" and the words
        // can be read whole.
        wordsFrom = end - static_cast<int64_t>(kLongestWord);
        // An "o" in the last two bytes cannot show "bj" yet, so the next window rechecks from end
        // - 2. checked + 1 guarantees progress when a read returns under three bytes.
        checked = end >= size_ ? size_ : std::max(checked + 1, end - 2);
    }
    if (!trailers_.empty()) trailer_ = TrailerText(source, TrailerCount() - 1);
}

void TPDFRawAnalyser::ScanWindow(std::string_view bytes, size_t from, int64_t base) {
    const char* data = bytes.data();
    size_t position = from;
    while (position < bytes.size() && ObjectCount() < kMaxRawHeaders) {
        const void* hit = std::memchr(data + position, 'o', bytes.size() - position);
        if (hit == nullptr) break;
        const size_t candidate = static_cast<size_t>(static_cast<const char*>(hit) - data);
        CheckCandidate(bytes, candidate, base);
        position = candidate + 1;
    }
}

// The "o" at p starts "obj" preceded by white space, a generation, white space and an
// object number that is itself preceded by white space, all inside the look-behind window.
void TPDFRawAnalyser::CheckCandidate(std::string_view bytes, size_t p, int64_t base) {
    // Leaves this "o" to the next window, which starts checking two bytes before this one's end.
    if (p + 2 >= bytes.size()) return;  // the window cannot be read in full
    if (bytes[p + 1] != 'b' || bytes[p + 2] != 'j') return;
    size_t windowStart = p >= kLookBehind ? p - kLookBehind : 0;
    auto white = [&](size_t k) { return IsPdfWhiteSpace(static_cast<unsigned char>(bytes[k])); };
    auto digit = [&](size_t k) { return IsDigit(static_cast<unsigned char>(bytes[k])); };

    // Walks backwards through white space, the generation, white space and the number, stopping at
    // windowStart, 47 bytes before "obj". For example, in " 12 0 obj" the generation is "0", the
    // number is "12", and the leading space is required.
    if (p == windowStart || !white(p - 1)) return;
    size_t k = p - 1;
    while (k > windowStart && white(k)) --k;
    // Reaching windowStart counts as failure even if that byte is a digit.
    if (k == windowStart || !digit(k)) return;
    const size_t generationEnd = k + 1;
    while (k > windowStart && digit(k)) --k;
    // digit(k) here means the digit run hit windowStart, so a separator before it cannot be
    // confirmed.
    if (digit(k) || !white(k)) return;  // digits reached the window start, or no separator
    const size_t generationStart = k + 1;
    while (k > windowStart && white(k)) --k;
    if (k == windowStart || !digit(k)) return;
    const size_t numberEnd = k + 1;
    while (k > windowStart && digit(k)) --k;
    // Zeros that lead the object number may reach further back than the look-behind: the
    // number is still read whole, as other readers read it.
    while (k > 0 && k == windowStart && bytes[k] == '0') windowStart = --k;
    if (digit(k) || !white(k)) return;
    const size_t numberStart = k + 1;

    numbers_.push_back(DigitsValue(bytes.substr(numberStart, numberEnd - numberStart)));
    generations_.push_back(
        DigitsValue(bytes.substr(generationStart, generationEnd - generationStart)));
    // The location is absolute, the offset of the number's first digit.
    locations_.push_back(base + static_cast<int64_t>(numberStart));
}

// "trailer" keywords and marks that start at from or later; before the last window only
// those starting early enough to be read whole with the byte after them, the next window
// taking the rest.
void TPDFRawAnalyser::FindWords(std::string_view bytes, size_t from, bool atEnd, int64_t base) {
    // Away from the file's end, the last 9 bytes are left to the next window. A window under 9
    // bytes gives limit 0 and finds nothing.
    const size_t limit = atEnd ? bytes.size() : bytes.size() - std::min(bytes.size(), kLongestWord);
    for (size_t at = bytes.find(kTrailerWord, from); at < limit && TrailerCount() < kMaxRawHeaders;
         at = bytes.find(kTrailerWord, at + 1)) {
        trailers_.push_back(base + static_cast<int64_t>(at));
    }
    const char* data = bytes.data();
    for (size_t position = from; position < limit && MarkCount() < kMaxRawHeaders;) {
        const void* hit = std::memchr(data + position, '/', limit - position);
        if (hit == nullptr) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
        position = at + 1;
        for (const TMarkName& mark : kMarkNames) {
            const size_t after = at + mark.text.size();
            if (bytes.compare(at, mark.text.size(), mark.text) != 0) continue;
            const bool ends =
                after < bytes.size() ? EndsToken(static_cast<unsigned char>(bytes[after])) : atEnd;
            if (!ends) continue;
            markLocations_.push_back(base + static_cast<int64_t>(at));
            markKinds_.push_back(mark.kind);
        }
    }
}

}  // namespace tallowin
