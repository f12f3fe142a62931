// Parses arbitrary bytes as one PDF value and writes the result back: neither step may crash,
// hang or leak, and what was written must parse again to exactly the same value (numbers to
// the same double and the same decimal), which writes the same text again. Measuring the
// bytes must end where the parse ends, and find a dictionary's /Length as the parse does.
// A lenient parse of the same bytes ends too and keeps a sound value; the references a measure
// lists are the value's, and a scan of damaged bytes for references ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/value_measure.h"
#include "engine/objects/value_references.h"

namespace {

using namespace tallowin;

bool Same(const TPDFObject* a, const TPDFObject* b, int depth) {
    if (a == nullptr || b == nullptr || a->Kind() != b->Kind() || depth > 1000) return false;
    switch (a->Kind()) {
        case TPDFKind::Null:
            return true;
        case TPDFKind::Boolean:
            return PDFCast<TPDFBoolean>(a)->Value() == PDFCast<TPDFBoolean>(b)->Value();
        case TPDFKind::Numeric:
            return PDFCast<TPDFNumeric>(a)->Value() == PDFCast<TPDFNumeric>(b)->Value() &&
                   a->ToText() == b->ToText();
        case TPDFKind::String:
            return PDFCast<TPDFString>(a)->Value() == PDFCast<TPDFString>(b)->Value() &&
                   PDFCast<TPDFString>(a)->HexForm == PDFCast<TPDFString>(b)->HexForm;
        case TPDFKind::Name:
            return PDFCast<TPDFName>(a)->Value() == PDFCast<TPDFName>(b)->Value();
        case TPDFKind::IndRef: {
            const auto *x = PDFCast<TPDFIndRef>(a), *y = PDFCast<TPDFIndRef>(b);
            return x->RefObjectNumber == y->RefObjectNumber &&
                   x->RefGenerationNumber == y->RefGenerationNumber;
        }
        case TPDFKind::Array: {
            const auto *x = PDFCast<TPDFArray>(a), *y = PDFCast<TPDFArray>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i)
                if (!Same(x->Item(i), y->Item(i), depth + 1)) return false;
            return true;
        }
        case TPDFKind::Dictionary: {
            const auto *x = PDFCast<TPDFDictionary>(a), *y = PDFCast<TPDFDictionary>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i) {
                if (!Same(x->Entry(i).key, y->Entry(i).key, depth + 1) ||
                    !Same(x->Entry(i).value, y->Entry(i).value, depth + 1))
                    return false;
            }
            return true;
        }
        case TPDFKind::Stream:
            return false;  // the parser makes no streams
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    TPDFStructure pool;
    int64_t consumed = 0;
    TPDFObject* value = pool.ParseAt(text, 1, consumed);
    if (value == nullptr || consumed < 0 || static_cast<size_t>(consumed) > size) std::abort();
    // A failed parse is a null value with nothing consumed.
    if (consumed == 0 && value->Kind() != TPDFKind::Null) std::abort();
    std::vector<int32_t> measured;
    const TValueMeasure measure = MeasureValue(text, 0, &measured);
    if (static_cast<int64_t>(measure.consumed) != consumed) std::abort();
    // The references a measure lists hold every one of the value it measures (a key given
    // twice keeps its last value only).
    if (consumed > 0) {
        std::vector<int32_t> walked;
        CollectReferences(value, walked);
        std::sort(measured.begin(), measured.end());
        std::sort(walked.begin(), walked.end());
        if (!std::includes(measured.begin(), measured.end(), walked.begin(), walked.end()))
            std::abort();
    }
    std::vector<int32_t> scanned;
    ScanReferences(text, scanned);
    if (auto* dict = PDFCast<TPDFDictionary>(value); dict != nullptr && !measure.keysUncertain) {
        const auto* length = PDFCast<TPDFNumeric>(dict->GetValue("Length", false));
        if (measure.lengthIsNumber != (length != nullptr) ||
            (length != nullptr && measure.length != length->Value()))
            std::abort();
    }
    const std::string written = value->ToText();
    int64_t againConsumed = 0;
    TPDFObject* again = pool.ParseAt(written, 1, againConsumed);
    if (!Same(value, again, 0) || again->ToText() != written) std::abort();
    // The written text is that one value, up to a line end.
    if (written.find_first_not_of('\n', static_cast<size_t>(againConsumed)) != std::string::npos)
        std::abort();
    // A lenient parse ends, agrees with the strict one where that succeeds, and keeps a value
    // that, written, reads back strictly as itself.
    bool repaired = false;
    int64_t keptConsumed = 0;
    TPDFObject* kept = pool.ParseLenient(text, 1, keptConsumed, repaired);
    if (kept == nullptr || keptConsumed < 0 || static_cast<size_t>(keptConsumed) > size)
        std::abort();
    if (consumed > 0 && (keptConsumed != consumed || !Same(value, kept, 0))) std::abort();
    const std::string keptText = kept->ToText();
    int64_t keptAgainConsumed = 0;
    if (!Same(kept, pool.ParseAt(keptText, 1, keptAgainConsumed), 0)) std::abort();
    if (auto* dict = PDFCast<TPDFDictionary>(value)) {
        TPDFStructure other;
        other.NewDictionary()->Assign(dict);
        dict->Clear();
    }
    return 0;
}
