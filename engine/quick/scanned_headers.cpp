/*
 * Records where each object header stands by running the raw analyser over the source once, then
 * answers lookups from those records. Scan builds two maps that share the same places, one keyed
 * by number and generation and one by number alone. Find tries the exact pair first and falls back
 * to the number.
 */
#include "engine/quick/scanned_headers.h"

#include "engine/structure/byte_source.h"
#include "engine/structure/raw_analyser.h"

namespace tallowin {

namespace {

int64_t Key(int32_t number, int32_t generation) {
    // Number 5, generation 1 gives (5 << 20) | 1 = 5242881; only the generation's low 20 bits
    // count.
    return (static_cast<int64_t>(number) << 20) | (static_cast<int64_t>(generation) & 0xFFFFF);
}

}  // namespace

void TScannedHeaders::Scan(TPDFByteSource& source) {
    if (scanned_) return;
    scanned_ = true;
    TPDFRawAnalyser scan;
    scan.Scan(source);
    const int64_t size = source.Size();
    for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
        const int32_t number = scan.ObjectNumber(i);
        if (number < 0) continue;
        // The next header found bounds this one, which assumes the analyser lists headers in file
        // order.
        const int64_t end = i + 1 < scan.ObjectCount() ? scan.Location(i + 1) : size;
        const TPlace place{scan.Location(i), end, scan.GenerationNumber(i)};
        // Assignment rather than insert, so a later header with the same key replaces an earlier
        // one.
        exact_[Key(number, place.generation)] = place;
        latest_[number] = place;
    }
}

bool TScannedHeaders::Find(int32_t number, int32_t generation, int64_t& start,
                           int64_t& end) const {
    auto exact = exact_.find(Key(number, generation));
    const TPlace* place = exact != exact_.end() ? &exact->second : nullptr;
    if (place == nullptr) {
        auto any = latest_.find(number);
        if (any == latest_.end()) return false;
        place = &any->second;
    }
    start = place->start;
    end = place->end;
    return true;
}

}  // namespace tallowin
