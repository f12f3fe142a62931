#include "engine/document/indirect_object.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/objects/value_measure.h"
#include "engine/objects/value_references.h"
#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

// How far a header may lie behind the position where its search starts.
constexpr size_t kMaxHeaderSkip = 256;
// The most a header's window grows for the zeros that may lead its object number: as much as
// the first read of a value may take, so that a bad offset into a long run of zeros costs no
// more than reading any object.
constexpr int64_t kMaxHeaderWindow = 64 * 1024;
// How far after a dictionary its "stream" keyword is looked for.
constexpr int64_t kMaxStreamKeywordDistance = 65536;
// The first read for a value, before it is known how long the value is, and the most a value
// (without its stream data) may take.
constexpr int64_t kFirstParseWindow = 512;
constexpr int64_t kMaxFirstParseWindow = 64 * 1024;
constexpr int64_t kMaxParseWindow = int64_t{64} << 20;
// The most bytes of a damaged object kept for writing back, and how far the next object's
// header is looked for when no "endobj" follows it.
constexpr int64_t kMaxRawBody = int64_t{64} << 20;
constexpr int64_t kMaxBodyWithoutEndobj = int64_t{1} << 20;

// Buffers for the small reads made for every object (its header, its value, the keywords
// after it), kept by the thread from one object to the next so that a pass over many
// objects does not allocate for each read. A buffer that grew past kKeptScratchBytes is given
// back after its read.
enum class TScratch { Header, Value, Keyword };
constexpr size_t kKeptScratchBytes = size_t{1} << 20;

std::string& Scratch(TScratch use) {
    thread_local std::string buffers[3];
    return buffers[static_cast<int>(use)];
}

void ReleaseLargeScratch(std::string& buffer) {
    if (buffer.capacity() > kKeptScratchBytes) std::string().swap(buffer);
}

// Where the first object header "N G obj" in text begins; npos without one.
size_t FirstHeaderIn(std::string_view text) {
    for (size_t at = text.find("obj"); at != std::string_view::npos;
         at = text.find("obj", at + 3)) {
        if (at >= 3 && text.compare(at - 3, 3, "end") == 0) continue;
        int32_t number = 0;
        const size_t header = HeaderStartBefore(text, at, number);
        if (header != std::string_view::npos) return header;
    }
    return std::string_view::npos;
}

bool IsNumberByte(unsigned char c) {
    return IsDigit(c) || c == '.';
}

// Where a header was read: its first digit, the generation it names, where the value begins.
struct THeaderAt {
    size_t numberStart = 0;
    int32_t generation = 0;
    size_t valueStart = 0;
};

// "N G obj" read forward from start: the object number is the first whole number after any
// other bytes, the generation follows white space, the keyword follows white space. False
// when the bytes there do not read as (number, generation, "obj"). A run of digits that goes
// on a number standing before it ("5 0 obj" inside "15 0 obj") is that other number's tail,
// not a header: taking it would give another object's value under this number.
bool ReadHeader(std::string_view bytes, size_t start, int32_t number, int32_t generation,
                bool anyGeneration, THeaderAt& found) {
    const size_t n = bytes.size();
    size_t p = start;
    // A number is read whole, however many zeros lead it ("0000000000000004" is 4, as other
    // readers read it): a run cut short would fail the header and lose the object.
    auto readRun = [&](int32_t expected, bool any, size_t& runStart, int32_t& value) {
        runStart = p;
        while (p < n && IsNumberByte(bytes[p])) ++p;
        return p > runStart && ParseDigitsInt32(bytes.substr(runStart, p - runStart), value) &&
               (any || value == expected);
    };
    const size_t skipLimit = p + kMaxHeaderSkip;
    while (p < n && p < skipLimit && !IsNumberByte(bytes[p])) ++p;
    if (p > 0) {
        const char before = bytes[p - 1];
        if (IsNumberByte(before) || before == '+' || before == '-') return false;
    }
    size_t generationStart = 0;
    int32_t numberFound = 0;
    if (!readRun(number, false, found.numberStart, numberFound)) return false;
    const size_t numberEnd = p;
    while (p < n && IsPdfWhiteSpace(bytes[p])) ++p;
    if (p == numberEnd) return false;
    if (!readRun(generation, anyGeneration, generationStart, found.generation)) return false;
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
    found.valueStart = p;
    return true;
}

// A stream's stated /Length as a repair names it.
std::string StatedLength(const TPDFObject* value) {
    const auto* number = PDFCast<TPDFNumeric>(value);
    if (number == nullptr) return "nothing";
    // As "%.15g" writes it in the C locale: the window runs in the user's locale, whose
    // decimal comma printf would take.
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, number->Value(), std::chars_format::general, 15);
    return written.ec == std::errc() ? std::string(text, written.ptr) : "nothing";
}

bool IsBlank(char c) {
    return c == 0 || c == 9 || c == 12 || c == 32;
}

// Reads the file from valueStart in a window that grows until the value ends inside it, so
// an object costs about its own size to read. parse(window, last) reads the value from the
// window and says whether that is final: the value ends inside the window, or the window
// cannot grow (last).
template <class Parse>
void ParseGrowing(const TPDFDocument& document, int64_t valueStart, int64_t span, Parse&& parse) {
    const int64_t size = document.SourceSize();
    int64_t want = std::clamp<int64_t>(span + 64, kFirstParseWindow, kMaxFirstParseWindow);
    std::string& window = Scratch(TScratch::Value);
    for (;;) {
        document.ReadSourceInto(valueStart, want, window);
        const bool last =
            valueStart + static_cast<int64_t>(window.size()) >= size || want >= kMaxParseWindow;
        if (parse(static_cast<const std::string&>(window), last)) break;
        want *= 4;
    }
    ReleaseLargeScratch(window);
}

// A parse of the window failed: nothing read, or a null that is not the keyword null (what
// a value that cannot be read gives).
bool ParseFailed(size_t consumed, bool isNull, const std::string& window) {
    return consumed == 0 || (isNull && window.compare(0, 4, "null") != 0);
}

}  // namespace

TPDFIndObj::TPDFIndObj(TPDFDocument* document, int32_t objectNumber, int32_t generation)
    : Document(document), ObjectNumber(objectNumber), Generation(generation) {}

TPDFObject* TPDFIndObj::FetchValue() {
    if (!Loaded) {
        if (!Document->BeginNestedLoad()) return nullptr;
        // The depth counts back down however LoadValue ends.
        struct TDepth {
            TPDFDocument* document;
            ~TDepth() { document->EndNestedLoad(); }
        } depth{Document};
        LoadValue();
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
    ForgetSourcePosition();
    Value = value;
    if (Value != nullptr) {
        Value->MarkIndirect(static_cast<uint32_t>(ObjectNumber), static_cast<uint32_t>(Generation));
    }
}

void TPDFIndObj::ForgetSourcePosition() {
    ValueStart = -1;
    ValueEnd = -1;
    SourceLengthExact = false;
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
    ForgetSourcePosition();
    if (Compressed) {
        // Objects of an object stream are plain once the object stream is.
        SecurityApplied = true;
        LoadFromText(Document->CompressedObjectText(*this));
    } else if (Offset <= 0) {
        Document->Repairs.Note(ObjectName(ObjectNumber, Generation) +
                               ": the table gives no position, read as null");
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
    THeaderAt header;
    if (text.empty() || !ReadHeader(text, 0, ObjectNumber, Generation, false, header)) return;
    int64_t consumed = 0;
    const auto start = static_cast<int64_t>(header.valueStart) + 1;
    TPDFObject* value = Document->Objects.ParseAt(text, start, consumed);
    Span = consumed;
    Value = value;
    if (!ParseFailed(static_cast<size_t>(consumed), PDFCast<TPDFNull>(value) != nullptr,
                     text.substr(header.valueStart, 4))) {
        return;
    }
    // A damaged object of an object stream keeps what parses of it, as other readers keep
    // it, rather than reading as null and taking the keys that refer to it along. A save
    // writes that value: its bytes, written as an object of the file, would read otherwise.
    bool repaired = false;
    value = Document->Objects.ParseLenient(text, start, consumed, repaired);
    if (consumed == 0) return;
    Value = value;
    Span = consumed;
    Document->Repairs.Note(ObjectName(ObjectNumber, Generation) +
                           ": damaged in its object stream, read as far as it parses");
}

// The header is looked for around the stated offset, as offsets a few bytes off are common
// (a line end counted twice, a table written before a last edit), then where a scan of the
// file found it. A header with the right number but another generation is taken last: other
// readers take its object too, rather than nothing.
bool TPDFIndObj::FindHeader(int64_t& valueStart) {
    const int64_t size = Document->SourceSize();
    constexpr int64_t kBefore = 8;
    constexpr int64_t kWindow = kBefore + 4 + static_cast<int64_t>(kMaxHeaderSkip) + 64;
    auto search = [&](int64_t around, bool aroundOffset) {
        const int64_t base = std::max<int64_t>(0, around - kBefore);
        std::string& window = Scratch(TScratch::Header);
        // An object number led by more zeros than the window holds is read whole: the window
        // grows while a run of zeros that starts where a header may start reaches its end.
        for (int64_t length = kWindow;; length *= 4) {
            Document->ReadSourceInto(base, length, window);
            const size_t lastOther = window.find_last_not_of('0');
            const bool zerosFromAHeader =
                lastOther == std::string::npos ||
                lastOther < static_cast<size_t>(kBefore) + kMaxHeaderSkip;
            if (static_cast<int64_t>(window.size()) < length || !zerosFromAHeader ||
                length >= kMaxHeaderWindow) {
                break;
            }
        }
        // At the offset: one byte before it first, then from 7 before to 4 after.
        std::array<int64_t, 13> starts{};
        size_t count = 1;
        starts[0] = aroundOffset ? around - 1 : around;
        for (int64_t delta = -7; aroundOffset && delta <= 4; ++delta)
            starts[count++] = around + delta;
        for (const bool anyGeneration : {false, true}) {
            THeaderAt found;
            for (size_t k = 0; k < count; ++k) {
                int64_t start = starts[k];
                start = std::max<int64_t>(0, start);
                if (start >= size || start < base) continue;
                if (ReadHeader(window, static_cast<size_t>(start - base), ObjectNumber, Generation,
                               anyGeneration, found)) {
                    valueStart = base + static_cast<int64_t>(found.valueStart);
                    NoteHeaderFound(base + static_cast<int64_t>(found.numberStart),
                                    found.generation);
                    return true;
                }
            }
        }
        return false;
    };
    if (Offset < size && search(Offset, true)) return true;
    // An offset far off: the object may still be in the file under its header.
    const int64_t location = Document->ScannedLocation(ObjectNumber, Generation);
    return location >= 0 && search(location, false);
}

void TPDFIndObj::NoteHeaderFound(int64_t position, int32_t generation) {
    if (position == Offset && generation == Generation) return;
    const std::string name = ObjectName(ObjectNumber, Generation);
    if (position != Offset) {
        Document->Repairs.Note(name + ": found at " + std::to_string(position) +
                               ", not at the offset " + std::to_string(Offset) +
                               " the table gives");
    }
    if (generation != Generation) {
        Document->Repairs.Note(name + ": the file has it as generation " +
                               std::to_string(generation));
    }
}

TPDFObject* TPDFIndObj::ParseFromFile(int64_t valueStart, int64_t& consumed, bool& failed) {
    TPDFObject* value = nullptr;
    ParseGrowing(*Document, valueStart, Span, [&](const std::string& window, bool last) {
        consumed = 0;
        value = Document->Objects.ParseAt(window, 1, consumed);
        failed = ParseFailed(static_cast<size_t>(std::max<int64_t>(consumed, 0)),
                             PDFCast<TPDFNull>(value) != nullptr, window);
        // A value that stops at the window's end may go on beyond it.
        const bool cut = failed || consumed >= static_cast<int64_t>(window.size());
        if (!cut || last) return true;
        if (value != nullptr) value->Release();
        return false;
    });
    return value;
}

TSourceExtent TPDFIndObj::LocateInFile(std::vector<int32_t>* references) {
    TSourceExtent extent;
    if (Loaded || Compressed || Offset <= 0) return extent;
    int64_t valueStart = 0;
    if (!FindHeader(valueStart)) return extent;
    TValueMeasure measure;
    bool failed = false;
    const size_t listed = references != nullptr ? references->size() : 0;
    ParseGrowing(*Document, valueStart, Span, [&](const std::string& window, bool last) {
        // A window that grows measures again: only the last measure's references count.
        if (references != nullptr) references->resize(listed);
        measure = MeasureValue(window, 0, references);
        failed = ParseFailed(measure.consumed, measure.isNull, window);
        return last || !(failed || measure.consumed >= window.size());
    });
    if (failed) return extent;
    const int64_t valueEnd = valueStart + static_cast<int64_t>(measure.consumed);
    // Cut by the end of the file: written from its parsed form (see LoadFromFile).
    if (valueEnd >= Document->SourceSize()) return extent;
    Span = static_cast<int64_t>(measure.consumed);
    int64_t dataStart = 0;
    if (!measure.isDictionary || !FindStreamData(valueEnd, dataStart)) {
        extent.start = valueStart;
        extent.end = valueEnd;
        return extent;
    }
    // A stream copies as it stands only when its one /Length is a number that ends the data
    // right before "endstream"; anything else the load repairs.
    if (measure.keysUncertain || measure.lengthCount != 1 || !measure.lengthIsNumber) {
        return extent;
    }
    const double length = std::nearbyint(measure.length);
    if (!(length >= 0 && length <= static_cast<double>(Document->SourceSize() - dataStart))) {
        return extent;
    }
    const int64_t dataEnd = dataStart + static_cast<int64_t>(length);
    if (!EndstreamFollows(dataEnd)) return extent;
    extent.start = valueStart;
    extent.end = dataEnd;
    extent.stream = true;
    return extent;
}

bool TPDFIndObj::CompressedValueText(std::string& text, std::vector<int32_t>* references) {
    if (Loaded || !Compressed) return false;
    const std::string object = Document->CompressedObjectText(*this);
    THeaderAt header;
    if (object.empty() || !ReadHeader(object, 0, ObjectNumber, Generation, false, header)) {
        return false;
    }
    const TValueMeasure measure = MeasureValue(object, header.valueStart, references);
    // A value that runs to the end of its bytes may be cut there (an unclosed dictionary
    // reads as closed): written from its parsed form instead, like one cut by the file's end.
    if (measure.consumed == 0 || header.valueStart + measure.consumed >= object.size()) {
        return false;
    }
    Span = static_cast<int64_t>(measure.consumed);
    text.assign(object, header.valueStart, measure.consumed);
    return true;
}

void TPDFIndObj::CollectReferences(std::vector<int32_t>& numbers) {
    // A value measured whole where the file holds it lists every reference, also when its
    // stream's length needs a repair before a copy.
    auto measureSource = [&]() {
        int64_t valueStart = 0;
        if (!FindHeader(valueStart)) return true;
        const size_t listed = numbers.size();
        bool failed = false;
        ParseGrowing(*Document, valueStart, Span, [&](const std::string& window, bool last) {
            numbers.resize(listed);
            const TValueMeasure measure = MeasureValue(window, 0, &numbers);
            failed = ParseFailed(measure.consumed, measure.isNull, window);
            return last || !(failed || measure.consumed >= window.size());
        });
        if (failed) numbers.resize(listed);
        return !failed;
    };
    if (!Loaded) {
        std::string text;
        if (Compressed) {
            if (CompressedValueText(text, &numbers)) return;
        } else if (Offset > 0) {
            if (measureSource()) return;
        }
        LoadValue();
    } else if (!Compressed && Offset > 0 && RawBody.empty()) {
        // A loaded stream holds its length as a number, yet an unchanged one is copied as the
        // file wrote it, where /Length may name another object: that object stays referred to.
        auto* stream = PDFCast<TPDFStream>(Value);
        if (stream != nullptr && !stream->IsChanged() && !stream->Dictionary()->IsChanged() &&
            PDFCast<TPDFNumeric>(stream->Dictionary()->GetValue("Length", false)) != nullptr) {
            const size_t listed = numbers.size();
            if (measureSource()) {
                tallowin::CollectReferences(Value, numbers);
                return;
            }
            numbers.resize(listed);
        }
    }
    if (!RawBody.empty()) {
        ScanReferences(RawBody, numbers);
    } else {
        tallowin::CollectReferences(Value, numbers);
    }
}

std::string TPDFIndObj::DamagedBody(int64_t valueStart, int64_t regionEnd) const {
    // A value that does not parse may hold "endobj" itself (inside a broken string, say): the
    // last "endobj" before the next object's header, within the object's part of the file,
    // keeps every byte of it.
    if (regionEnd > valueStart) {
        const std::string region =
            Document->ReadSource(valueStart, std::min(regionEnd - valueStart, kMaxRawBody));
        const size_t limit = std::min(FirstHeaderIn(region), region.size());
        const size_t end = limit >= 6 ? region.rfind("endobj", limit - 6) : std::string::npos;
        if (end != std::string::npos && end > 0) return region.substr(0, end);
    }
    // Without one there, the first "endobj" ends it, unless another object's header comes
    // first: its bytes belong to that object, which is written on its own.
    const int64_t end = Document->FindForward("endobj", valueStart, valueStart + kMaxRawBody);
    const int64_t searched =
        end > valueStart ? end
                         : std::min(Document->SourceSize(), valueStart + kMaxBodyWithoutEndobj);
    std::string body = Document->ReadSource(valueStart, searched - valueStart);
    const size_t header = FirstHeaderIn(body);
    if (header != std::string::npos) {
        body.resize(header);
    } else if (end <= valueStart) {
        body.clear();
    }
    return body;
}

void TPDFIndObj::LoadFromFile() {
    int64_t valueStart = 0;
    if (!FindHeader(valueStart)) {
        Document->Repairs.Note(ObjectName(ObjectNumber, Generation) +
                               ": not found in the file, read as null");
        return;
    }

    // Where the next object listed in the table begins: this object's bytes end before it
    // (unknown for a header found away from the offset).
    const bool atOffset = valueStart >= Offset - 8 && valueStart < Offset + Span;
    const int64_t regionEnd = Span > 0 && atOffset ? Offset + Span : -1;
    int64_t consumed = 0;
    bool failed = false;
    TPDFObject* value = ParseFromFile(valueStart, consumed, failed);
    Span = consumed;
    if (failed) {
        // Keep the bytes up to "endobj" so that saving does not lose what could not be read.
        RawBody = DamagedBody(valueStart, regionEnd);
        Damaged = !RawBody.empty();
        Document->Repairs.Note(ObjectName(ObjectNumber, Generation) +
                               (Damaged ? ": value cannot be read, its bytes kept as they are"
                                        : ": value cannot be read, read as null"));
        Value = value;
        return;
    }
    ValueStart = valueStart;
    ValueEnd = valueStart + consumed;
    auto* dictionary = PDFCast<TPDFDictionary>(value);
    if (dictionary == nullptr || ValueEnd >= Document->SourceSize()) {
        // A value the end of the file cut may lack its closing brackets: copied with
        // "endobj" after it, it would read differently, so it is written from its parsed form.
        if (ValueEnd >= Document->SourceSize()) ValueStart = -1;
        Value = value;
        return;
    }
    int64_t dataStart = 0;
    int64_t dataLength = 0;
    bool lengthExact = false;
    if (!ReadStreamBody(ValueEnd, dictionary, dataStart, dataLength, lengthExact)) {
        Value = value;
        return;
    }
    TPDFStream* stream = Document->Objects.NewStream(dictionary, std::string());
    stream->SetSourceData(Document, dataStart, dataLength);
    SourceLengthExact = lengthExact;
    TPDFNumeric* length = Document->Objects.NewNumber(static_cast<double>(dataLength));
    const bool dictionaryChanged = dictionary->Changed;
    dictionary->SetValue("Length", length);
    length->SetChanged(false);
    dictionary->SetChanged(dictionaryChanged);
    stream->SetChanged(false);
    Value = stream;
}

// Where the data of a stream object lies in the file: after "stream" and its line end, for
// /Length bytes when "endstream" follows them, else up to "endstream".
bool TPDFIndObj::ReadStreamBody(int64_t dictionaryEnd, TPDFDictionary* dictionary,
                                int64_t& dataStart, int64_t& dataLength, bool& lengthExact) {
    lengthExact = false;
    const int64_t n = Document->SourceSize();
    if (!FindStreamData(dictionaryEnd, dataStart)) return false;
    const int64_t start = dataStart;

    // Where the data ends when its length is not known: at the first "endstream", or at
    // "endobj" when the object ends first. What lies before the keyword is data, line end
    // included, as other readers recover it; -1 when neither keyword follows.
    auto recoveredEnd = [&]() -> int64_t {
        const int64_t endstream = Document->FindForward("endstream", start);
        const int64_t endobj =
            Document->FindForward("endobj", start, endstream < 0 ? INT64_MAX : endstream);
        return endobj >= 0 ? endobj : endstream;
    };

    // The stated length: direct, or through a reference to another object.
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
        const int64_t end = recoveredEnd();
        if (end < 0) return false;
        dataLength = end - start;
        dictionary->SetValue("Length",
                             Document->Objects.NewNumber(static_cast<double>(dataLength)));
        Document->Repairs.Note(ObjectName(ObjectNumber, Generation) + ": stream length missing, " +
                               std::to_string(dataLength) + " bytes up to endstream taken");
        return true;
    }
    if (length >= 0 && EndstreamFollows(start + length)) {
        dataLength = length;
        lengthExact = true;
        return true;
    }
    // A wrong /Length: the data runs up to the keyword that follows it. With no keyword at
    // all, the stated length is the best guess left.
    const std::string name = ObjectName(ObjectNumber, Generation);
    const int64_t end = recoveredEnd();
    if (end < 0) {
        dataLength = length >= 0 ? length : 0;
        Document->Repairs.Note(name + ": stream without endstream, " + std::to_string(dataLength) +
                               " bytes taken");
        return true;
    }
    dataLength = end - start;
    Document->Repairs.Note(name + ": stream length corrected from " + StatedLength(lengthValue) +
                           " to " + std::to_string(dataLength));
    return true;
}

// Where the data of a stream whose dictionary ends at dictionaryEnd starts: after the
// "stream" keyword that follows (before any "endobj") and one line end. False when no stream
// follows the dictionary.
bool TPDFIndObj::FindStreamData(int64_t dictionaryEnd, int64_t& dataStart) {
    const int64_t n = Document->SourceSize();
    if (dictionaryEnd > n || n - dictionaryEnd < 13) return false;
    // Most objects that hold no stream end their dictionary with "endobj" right after it:
    // then no "stream" keyword can come before an "endobj", and the search need not look
    // for one into the objects that follow.
    std::string& next = Scratch(TScratch::Keyword);
    Document->ReadSourceInto(dictionaryEnd, 64, next);
    size_t first = 0;
    while (first < next.size() && IsPdfWhiteSpace(static_cast<unsigned char>(next[first])))
        ++first;
    if (next.compare(first, 6, "endobj") == 0) return false;
    const int64_t windowEnd = std::min(n, dictionaryEnd + kMaxStreamKeywordDistance);
    const int64_t keyword = Document->FindForward("stream", dictionaryEnd, windowEnd);
    if (keyword < 0) return false;
    const int64_t endobj = Document->FindForward("endobj", dictionaryEnd, keyword);
    if (endobj >= 0) return false;
    std::string& after = Scratch(TScratch::Keyword);
    Document->ReadSourceInto(keyword + 6, 64, after);
    size_t p = 0;
    while (p < after.size() && IsBlank(after[p])) ++p;
    if (p < after.size() && after[p] == '\r') {
        ++p;
        if (p < after.size() && after[p] == '\n') ++p;
    } else if (p < after.size() && after[p] == '\n') {
        ++p;
    }
    // Without a line end the data starts right after the keyword (and its blanks), as
    // other readers take it.
    dataStart = keyword + 6 + static_cast<int64_t>(p);
    return true;
}

// "endstream" follows the data ending at dataEnd, after at most one line end and some blanks:
// the stated length is exact.
bool TPDFIndObj::EndstreamFollows(int64_t dataEnd) {
    const int64_t n = Document->SourceSize();
    std::string& tail = Scratch(TScratch::Keyword);
    Document->ReadSourceInto(dataEnd, 64, tail);
    size_t q = 0;
    if (q < tail.size() && tail[q] == '\n') ++q;
    if (q < tail.size() && tail[q] == '\r') ++q;
    if (q < tail.size() && tail[q] == '\n') ++q;
    for (int i = 0; i < 50 && q < tail.size() && IsBlank(tail[q]); ++i) ++q;
    if (tail.size() < q + 9 && dataEnd + 64 < n) {
        const std::string more = Document->ReadSource(dataEnd + 64, 9);
        return std::string(tail).append(more).compare(q, 9, "endstream") == 0;
    }
    return tail.compare(q, 9, "endstream") == 0;
}

}  // namespace tallowin
