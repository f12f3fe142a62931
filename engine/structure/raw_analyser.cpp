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

int32_t DigitsValue(std::string_view digits) {
    int32_t value = 0;
    return ParseDigitsInt32(digits, value) ? value : -1;
}

}  // namespace

int32_t TPDFRawAnalyser::ObjectNumber(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? numbers_[static_cast<size_t>(i)] : 0;
}

int32_t TPDFRawAnalyser::GenerationNumber(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? generations_[static_cast<size_t>(i)] : 0;
}

int64_t TPDFRawAnalyser::Location(int32_t i) const {
    return i >= 0 && i < ObjectCount() ? locations_[static_cast<size_t>(i)] : 0;
}

void TPDFRawAnalyser::Scan(std::string_view bytes) {
    numbers_.clear();
    generations_.clear();
    locations_.clear();
    trailer_.clear();
    ScanWindow(bytes, 0, 0);
    FindTrailer(bytes);
}

void TPDFRawAnalyser::Scan(TPDFByteSource& source) {
    numbers_.clear();
    generations_.clear();
    locations_.clear();
    trailer_.clear();
    // Each window repeats the look-behind of the one before, so a header across the border
    // is seen whole; candidates are checked only from where the previous window stopped.
    constexpr int64_t kWindow = int64_t{4} << 20;
    constexpr int64_t kOverlap = static_cast<int64_t>(kLookBehind) + 8;
    const int64_t size = source.Size();
    int64_t lastTrailer = -1;
    for (int64_t checked = 0; checked < size && ObjectCount() < kMaxRawHeaders;) {
        const int64_t base = std::max<int64_t>(0, checked - kOverlap);
        const std::string window = source.Read(base, kWindow + (checked - base));
        if (window.empty()) break;
        ScanWindow(window, static_cast<size_t>(checked - base), base);
        const size_t keyword = std::string_view(window).rfind("trailer");
        if (keyword != std::string_view::npos) lastTrailer = base + static_cast<int64_t>(keyword);
        // The last bytes are checked again with the next window, where "obj" can be read whole.
        const int64_t end = base + static_cast<int64_t>(window.size());
        checked = end >= size ? size : std::max(checked + 1, end - 2);
    }
    if (lastTrailer >= 0) FindTrailer(source.Read(lastTrailer, 4096));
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
    if (p + 2 >= bytes.size()) return;  // the window cannot be read in full
    if (bytes[p + 1] != 'b' || bytes[p + 2] != 'j') return;
    const size_t windowStart = p >= kLookBehind ? p - kLookBehind : 0;
    auto white = [&](size_t k) { return IsPdfWhiteSpace(static_cast<unsigned char>(bytes[k])); };
    auto digit = [&](size_t k) { return IsDigit(static_cast<unsigned char>(bytes[k])); };

    if (p == windowStart || !white(p - 1)) return;
    size_t k = p - 1;
    while (k > windowStart && white(k)) --k;
    if (k == windowStart || !digit(k)) return;
    const size_t generationEnd = k + 1;
    while (k > windowStart && digit(k)) --k;
    if (digit(k) || !white(k)) return;  // digits reached the window start, or no separator
    const size_t generationStart = k + 1;
    while (k > windowStart && white(k)) --k;
    if (k == windowStart || !digit(k)) return;
    const size_t numberEnd = k + 1;
    while (k > windowStart && digit(k)) --k;
    if (digit(k) || !white(k)) return;
    const size_t numberStart = k + 1;

    numbers_.push_back(DigitsValue(bytes.substr(numberStart, numberEnd - numberStart)));
    generations_.push_back(
        DigitsValue(bytes.substr(generationStart, generationEnd - generationStart)));
    locations_.push_back(base + static_cast<int64_t>(numberStart));
}

void TPDFRawAnalyser::FindTrailer(std::string_view bytes) {
    const size_t keyword = bytes.rfind("trailer");
    if (keyword == std::string_view::npos) return;
    const size_t open = bytes.find("<<", keyword + 1);
    if (open == std::string_view::npos) return;
    const std::string_view text = bytes.substr(open, 2048);
    const size_t close = text.find(">>");
    if (close == std::string_view::npos) return;
    trailer_ = std::string(text.substr(0, close + 2));
}

}  // namespace tallowin
