/*
 * Skips the reference-only /Kids array of a page tree node with a small state machine that can
 * stop at any byte and resume on the next piece. Feed keeps its phase and digit count in the
 * object between calls. ReferenceArrayEnd runs one scan over a whole text. ReadWithoutKids reads a
 * node in 64 KiB pieces, finds /Kids in the kept text and drops the array's content as the scan
 * passes it. It falls back to the full bytes when the array never closes.
 */
#include "engine/quick/reference_array_scan.h"

#include <algorithm>

#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

// Where the scan stands: before a reference (or ']'), in its number, in the blanks after it,
// in its generation, in the blanks after that, right after its 'R'; or done.
enum TPhase : uint8_t {
    kBeforeReference,
    kNumber,
    kAfterNumber,
    kGeneration,
    kAfterGeneration,
    kAfterR,
    kArrayEnded,
    kRefused,
};
// A number or generation of more than nine digits is refused, and nine digits always fit in int32.
constexpr int kMaxDigits = 9;
constexpr size_t kNotYet = std::string_view::npos;

// How many bytes a node is read in at a time.
constexpr size_t kPiece = size_t{64} << 10;

}  // namespace

// A page tree root of a large file holds a reference per page: the scan runs in tight loops
// over digits and blanks, and keeps its phase only to go on in the next piece.
size_t TReferenceArrayScan::Feed(std::string_view bytes) {
    const char* b = bytes.data();
    const size_t n = bytes.size();
    size_t p = 0;
    int digits = digits_;
    const auto blank = [b](size_t at) {
        return IsPdfWhiteSpace(static_cast<unsigned char>(b[at]));
    };
    // Saves the phase and digit count before returning, so the next Feed resumes at the same byte
    // in the same state.
    const auto stop = [&](uint8_t phase, size_t result) {
        phase_ = phase;
        digits_ = digits;
        return result;
    };
    for (;;) {
        switch (phase_) {
            case kBeforeReference:
                while (p < n && blank(p)) ++p;
                if (p >= n) return stop(kBeforeReference, kNotYet);
                if (b[p] == ']') return stop(kArrayEnded, p + 1);
                // The common form "N 0 R" and one blank, whole in this piece, in one step.
                {
                    size_t q = p;
                    while (q < n && q - p < kMaxDigits && IsDigit(static_cast<unsigned char>(b[q])))
                        ++q;
                    // q + 4 < n keeps " 0 R" and the blank after it inside this piece: "12 0 R "
                    // leaves p past the blank. Anything else, including a reference split across
                    // pieces, takes the step-by-step path.
                    if (q > p && q + 4 < n && b[q] == ' ' && b[q + 1] == '0' && b[q + 2] == ' ' &&
                        b[q + 3] == 'R' && blank(q + 4)) {
                        p = q + 5;
                        // This breaks the switch, not the loop, and the phase stays
                        // kBeforeReference.
                        break;
                    }
                }
                digits = 0;
                phase_ = kNumber;
                [[fallthrough]];
            case kNumber:
            case kGeneration: {
                const uint8_t phase = phase_;
                while (p < n && IsDigit(static_cast<unsigned char>(b[p]))) {
                    // digits carries over between pieces, so a number split as "12" and "345"
                    // counts five.
                    if (++digits > kMaxDigits) return stop(kRefused, kNotYet);
                    ++p;
                }
                if (p >= n) return stop(phase, kNotYet);
                // A digit run must end at a blank, so "12R", "12]" and "12 R" (no generation
                // digits) are refused.
                if (digits == 0 || !blank(p)) return stop(kRefused, kNotYet);
                phase_ = phase == kNumber ? kAfterNumber : kAfterGeneration;
                break;
            }
            case kAfterNumber:
                while (p < n && blank(p)) ++p;
                if (p >= n) return stop(kAfterNumber, kNotYet);
                digits = 0;
                phase_ = kGeneration;
                break;
            case kAfterGeneration:
                while (p < n && blank(p)) ++p;
                if (p >= n) return stop(kAfterGeneration, kNotYet);
                if (b[p] != 'R') return stop(kRefused, kNotYet);
                ++p;
                phase_ = kAfterR;
                [[fallthrough]];
            case kAfterR:
                if (p >= n) return stop(kAfterR, kNotYet);
                if (b[p] == ']') return stop(kArrayEnded, p + 1);
                if (!blank(p)) return stop(kRefused, kNotYet);
                ++p;
                phase_ = kBeforeReference;
                break;
            default:
                return stop(phase_, kNotYet);
        }
    }
}

bool TReferenceArrayScan::Refused() const {
    return phase_ == kRefused;
}

size_t ReferenceArrayEnd(std::string_view text, size_t open) {
    if (open >= text.size()) return 0;
    TReferenceArrayScan scan;
    // Everything after '[' is one piece here, so an array cut off by the end of the text gives
    // npos and then 0, just as a refused one does.
    const size_t taken = scan.Feed(text.substr(open + 1));
    return taken == std::string_view::npos ? 0 : open + 1 + taken;
}

TTextWithoutKids ReadWithoutKids(const TPieceRead& read, int64_t count) {
    TTextWithoutKids result;
    std::string& text = result.text;
    // One buffer of at most a piece is reused for every read. A count of zero or less gives an
    // empty buffer and no reads.
    std::string piece(static_cast<size_t>(std::clamp<int64_t>(count, 0, kPiece)), '\0');
    TReferenceArrayScan scan;
    bool skipping = false;
    bool done = false;
    size_t searchFrom = 0;
    for (int64_t position = 0; position < count;) {
        const size_t size = static_cast<size_t>(std::min<int64_t>(count - position, kPiece));
        read(position, piece.data(), size);
        position += static_cast<int64_t>(size);
        std::string_view bytes(piece.data(), size);
        if (skipping) {
            const size_t taken = scan.Feed(bytes);
            if (taken == std::string_view::npos) {
                if (scan.Refused()) break;
                result.dropped += static_cast<int64_t>(size);
                continue;
            }
            // The closing bracket stays.
            result.dropped += static_cast<int64_t>(taken - 1);
            bytes.remove_prefix(taken - 1);
            skipping = false;
            done = true;
        }
        text.append(bytes);
        while (!done && !skipping) {
            const size_t key = text.find("/Kids", searchFrom);
            if (key == std::string::npos) {
                // The last four bytes are searched again, so a "/Kids" split across two pieces is
                // still found.
                searchFrom = text.size() >= 4 ? text.size() - 4 : 0;
                break;
            }
            size_t open = key + 5;
            while (open < text.size() && IsPdfWhiteSpace(static_cast<unsigned char>(text[open])))
                ++open;
            // The next piece tells whether an array follows.
            if (open >= text.size()) {
                searchFrom = key;
                break;
            }
            searchFrom = key + 5;
            if (text[open] != '[') continue;
            TReferenceArrayScan inText;
            const size_t taken = inText.Feed(std::string_view(text).substr(open + 1));
            // A /Kids array with other content stays in the text, and the search moves on to a
            // later /Kids.
            if (inText.Refused()) continue;
            result.droppedAt = open + 1;
            if (taken != std::string_view::npos) {
                result.dropped = static_cast<int64_t>(taken - 1);
                text.erase(open + 1, taken - 1);
                done = true;
            } else {
                result.dropped = static_cast<int64_t>(text.size() - (open + 1));
                text.resize(open + 1);
                // The partial scan is carried into the piece loop, which drops bytes until the
                // array closes.
                scan = inText;
                skipping = true;
            }
        }
    }
    // A refusal while skipping breaks out with skipping still true, so it reaches the fallback
    // just as an unclosed array does.
    if (!skipping) return result;
    // The array never closed, or held something else after all: the bytes as they stand.
    result = TTextWithoutKids();
    result.text.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    // All count bytes are read again, straight into the result, one piece at a time.
    for (int64_t position = 0; position < count; position += static_cast<int64_t>(kPiece)) {
        read(position, result.text.data() + position,
             static_cast<size_t>(std::min<int64_t>(count - position, kPiece)));
    }
    return result;
}

}  // namespace tallowin
