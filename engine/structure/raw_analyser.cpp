#include "engine/structure/raw_analyser.h"

#include <cstring>

#include "engine/structure/byte_scan.h"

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
    const char* data = bytes.data();
    size_t position = 0;
    while (position < bytes.size() && ObjectCount() < kMaxRawHeaders) {
        const void* hit = std::memchr(data + position, 'o', bytes.size() - position);
        if (hit == nullptr) break;
        const size_t candidate = static_cast<size_t>(static_cast<const char*>(hit) - data);
        CheckCandidate(bytes, candidate);
        position = candidate + 1;
    }
    FindTrailer(bytes);
}

// The "o" at p starts "obj" preceded by white space, a generation, white space and an
// object number that is itself preceded by white space, all inside the look-behind window.
void TPDFRawAnalyser::CheckCandidate(std::string_view bytes, size_t p) {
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
    locations_.push_back(static_cast<int64_t>(numberStart));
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
