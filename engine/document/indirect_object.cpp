#include "engine/document/indirect_object.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

// Nested loads (a stream's /Length naming another object, an object stream holding the
// object ...) deeper than this read as missing instead of exhausting the stack.
constexpr int32_t kMaxLoadDepth = 64;
// How far a header may lie behind the position where its search starts.
constexpr size_t kMaxHeaderSkip = 256;
// How far after a dictionary its "stream" keyword is looked for.
constexpr size_t kMaxStreamKeywordDistance = 65536;

bool IsNumberByte(unsigned char c) {
    return IsDigit(c) || c == '.';
}

// "N G obj" read forward from start: the numbers are the first runs of digits (and dots)
// after any other bytes, the keyword follows white space. valueStart is where the value
// begins. False when the bytes there do not read as (number, generation, "obj").
bool ReadHeader(std::string_view bytes, size_t start, int32_t number, int32_t generation,
                size_t& valueStart) {
    const size_t n = bytes.size();
    size_t p = start;
    auto readRun = [&](int32_t expected) {
        const size_t skipLimit = p + kMaxHeaderSkip;
        while (p < n && p < skipLimit && !IsNumberByte(bytes[p])) ++p;
        const size_t runStart = p;
        while (p < n && IsNumberByte(bytes[p]) && p - runStart < 12) ++p;
        int32_t value = 0;
        return p > runStart && ParseDigitsInt32(bytes.substr(runStart, p - runStart), value) &&
               value == expected;
    };
    if (!readRun(number)) return false;
    if (!readRun(generation)) return false;
    while (p < n && IsPdfWhiteSpace(bytes[p])) ++p;
    if (bytes.substr(p, 3) != "obj") return false;
    const size_t after = p + 3;
    if (after < n && !IsPdfWhiteSpace(bytes[after])) {
        const char c = bytes[after];
        const bool delimiter = c == '(' || c == '[' || c == '/' ||
                               (c == '<' && after + 1 < n && bytes[after + 1] == '<');
        if (!delimiter) return false;
    }
    p = after;
    while (p < n && IsPdfWhiteSpace(bytes[p])) ++p;
    valueStart = p;
    return true;
}

size_t FindIn(std::string_view bytes, std::string_view what, size_t from, size_t end) {
    if (from >= end) return std::string_view::npos;
    const size_t at = bytes.substr(0, end).find(what, from);
    return at;
}

// The end of stream data that runs up to "endstream" at end: blanks and one line end
// before the keyword are not data.
size_t DataEnd(std::string_view bytes, size_t start, size_t end) {
    size_t last = end;
    while (last > start && (bytes[last - 1] == 0 || bytes[last - 1] == 9 || bytes[last - 1] == 12 ||
                            bytes[last - 1] == 32)) {
        --last;
    }
    if (last > start && bytes[last - 1] == '\n') {
        --last;
        if (last > start && bytes[last - 1] == '\r') --last;
    } else if (last > start && bytes[last - 1] == '\r') {
        --last;
    }
    return last;
}

}  // namespace

TPDFIndObj::TPDFIndObj(TPDFDocument* document, int32_t objectNumber, int32_t generation)
    : Document(document), ObjectNumber(objectNumber), Generation(generation) {}

TPDFObject* TPDFIndObj::FetchValue() {
    if (!Loaded) {
        if (Document->LoadDepth >= kMaxLoadDepth) return nullptr;
        ++Document->LoadDepth;
        try {
            LoadValue();
        } catch (...) {
            --Document->LoadDepth;
            throw;
        }
        --Document->LoadDepth;
    }
    if (Value != nullptr && !SecurityApplied && Document->IsDecrypting()) {
        Document->DecryptSlot(*this);
    }
    return Value;
}

void TPDFIndObj::SetValue(TPDFObject* value) {
    Loaded = true;
    Damaged = false;
    RawBody.clear();
    Value = value;
    if (Value != nullptr) {
        Value->MarkIndirect(static_cast<uint32_t>(ObjectNumber), static_cast<uint32_t>(Generation));
    }
}

std::string TPDFIndObj::ObjectText() {
    if (!Loaded) LoadValue();
    std::string text = std::to_string(ObjectNumber) + " " + std::to_string(Generation) + " obj\n";
    text += Value != nullptr ? Value->ToText() : std::string("null");
    if (text.back() != '\n') text += '\n';
    text += "endobj\n";
    return text;
}

void TPDFIndObj::LoadValue() {
    if (Loaded) return;
    Loaded = true;
    Value = nullptr;
    Damaged = false;
    RawBody.clear();
    if (Compressed) {
        // Objects of an object stream are plain once the object stream is.
        SecurityApplied = true;
        LoadFromText(Document->CompressedObjectText(*this));
    } else if (Offset <= 0) {
        LoadFromText(std::string());
    } else {
        LoadFromFile();
    }
    if (Value == nullptr) {
        Value = Document->Objects.NewNull();
        Damaged = true;
    }
    Value->MarkIndirect(static_cast<uint32_t>(ObjectNumber), static_cast<uint32_t>(Generation));
}

void TPDFIndObj::LoadFromText(const std::string& text) {
    size_t valueStart = 0;
    if (text.empty() || !ReadHeader(text, 0, ObjectNumber, Generation, valueStart)) return;
    int64_t consumed = 0;
    TPDFObject* value =
        Document->Objects.ParseAt(text, static_cast<int64_t>(valueStart) + 1, consumed);
    Span = consumed;
    Value = value;
}

void TPDFIndObj::LoadFromFile() {
    const std::string& bytes = Document->FileBytes;
    const int64_t size = static_cast<int64_t>(bytes.size());
    size_t valueStart = 0;
    bool found = Offset < size && ReadHeader(bytes, static_cast<size_t>(Offset - 1), ObjectNumber,
                                             Generation, valueStart);
    // Offsets a few bytes off are common (a line end counted twice, a table written before
    // a last edit); the header is looked for around the stated offset.
    for (int64_t delta = -7; !found && delta <= 4 && Offset + delta < size; ++delta) {
        const int64_t start = std::max<int64_t>(0, Offset + delta);
        found = ReadHeader(bytes, static_cast<size_t>(start), ObjectNumber, Generation, valueStart);
    }
    if (!found) {
        // An offset far off: the object may still be in the file under its header.
        const int64_t location = Document->ScannedLocation(ObjectNumber, Generation);
        if (location >= 0) {
            found = ReadHeader(bytes, static_cast<size_t>(location), ObjectNumber, Generation,
                               valueStart);
        }
    }
    if (!found) return;

    int64_t consumed = 0;
    TPDFObject* value =
        Document->Objects.ParseAt(bytes, static_cast<int64_t>(valueStart) + 1, consumed);
    Span = consumed;
    const bool failed = consumed <= 0 || (PDFCast<TPDFNull>(value) != nullptr &&
                                          bytes.compare(valueStart, 4, "null") != 0);
    if (failed) {
        // Keep the bytes up to "endobj" so that saving does not lose what could not be read.
        const size_t end = Document->NextEndobj(valueStart);
        if (end != std::string::npos && end > valueStart) {
            RawBody = bytes.substr(valueStart, end - valueStart);
            Damaged = true;
        }
        Value = value;
        return;
    }
    auto* dictionary = PDFCast<TPDFDictionary>(value);
    if (dictionary == nullptr) {
        Value = value;
        return;
    }
    int64_t dataStart = 0;
    int64_t dataLength = 0;
    if (!ReadStreamBody(static_cast<size_t>(valueStart) + static_cast<size_t>(consumed), dictionary,
                        dataStart, dataLength)) {
        Value = value;
        return;
    }
    TPDFStream* stream = Document->Objects.NewStream(
        dictionary, bytes.substr(static_cast<size_t>(dataStart), static_cast<size_t>(dataLength)));
    TPDFNumeric* length = Document->Objects.NewNumber(static_cast<double>(dataLength));
    dictionary->SetValue("Length", length);
    length->SetChanged(false);
    dictionary->SetChanged(false);
    stream->SetChanged(false);
    Value = stream;
}

// Where the data of a stream object lies in the file: after "stream" and its line end, for
// /Length bytes when "endstream" follows them, else up to "endstream".
bool TPDFIndObj::ReadStreamBody(size_t dictionaryEnd, TPDFDictionary* dictionary,
                                int64_t& dataStart, int64_t& dataLength) {
    const std::string_view bytes = Document->FileBytes;
    const size_t n = bytes.size();
    if (dictionaryEnd > n || n - dictionaryEnd < 13) return false;
    const size_t windowEnd = std::min(n, dictionaryEnd + kMaxStreamKeywordDistance);
    const size_t keyword = FindIn(bytes, "stream", dictionaryEnd, windowEnd);
    const size_t endobj = FindIn(bytes, "endobj", dictionaryEnd, windowEnd);
    if (keyword == std::string_view::npos ||
        (endobj != std::string_view::npos && endobj < keyword)) {
        return false;
    }
    size_t p = keyword + 6;
    while (p < n && (bytes[p] == 0 || bytes[p] == 9 || bytes[p] == 12 || bytes[p] == 32)) ++p;
    if (p < n && bytes[p] == '\r') {
        ++p;
        if (p < n && bytes[p] == '\n') ++p;
    } else if (p < n && bytes[p] == '\n') {
        ++p;
    } else {
        return false;
    }
    const size_t start = p;
    dataStart = static_cast<int64_t>(start);

    // The stated length: direct, or through a reference to another object.
    bool measure = false;
    int64_t length = -1;
    TPDFObject* lengthValue = dictionary->GetValue("Length", false);
    if (auto* reference = PDFCast<TPDFIndRef>(lengthValue)) {
        TPDFIndObj* slot = Document->FindObject(reference->RefObjectNumber);
        lengthValue = slot != nullptr ? Document->Resolve(reference) : nullptr;
    }
    if (const auto* number = PDFCast<TPDFNumeric>(lengthValue)) {
        const double value = std::nearbyint(number->Value());
        if (value >= 0 && value <= static_cast<double>(n - start)) {
            length = static_cast<int64_t>(value);
        }
    } else {
        // Missing, or naming an object that is missing or no number: the data is what lies
        // before "endstream" rather than nothing.
        measure = true;
    }
    if (measure) {
        // The line end before "endstream" belongs to the keyword, not to the data.
        const size_t end = Document->NextEndstream(start);
        if (end == std::string::npos) return false;
        dataLength = static_cast<int64_t>(DataEnd(bytes, start, end) - start);
        TPDFNumeric* stored = Document->Objects.NewNumber(static_cast<double>(dataLength));
        dictionary->SetValue("Length", stored);
        return true;
    }
    if (length >= 0) {
        size_t q = start + static_cast<size_t>(length);
        if (q < n && bytes[q] == '\n') ++q;
        if (q < n && bytes[q] == '\r') ++q;
        if (q < n && bytes[q] == '\n') ++q;
        for (int i = 0; i < 50 && q < n &&
                        (bytes[q] == 0 || bytes[q] == 9 || bytes[q] == 12 || bytes[q] == 32);
             ++i) {
            ++q;
        }
        if (bytes.substr(q, 9) == "endstream") {
            dataLength = length;
            return true;
        }
    }
    // A wrong /Length: the data runs up to "endstream", without the line end before it.
    const size_t end = Document->NextEndstream(start);
    const size_t stop = Document->NextEndobj(start);
    if (end == std::string::npos || (stop != std::string::npos && stop < end)) {
        dataLength = 0;
        return true;
    }
    dataLength = static_cast<int64_t>(DataEnd(bytes, start, end) - start);
    return true;
}

}  // namespace tallowin
