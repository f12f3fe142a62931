#include "engine/quick/smart_pdf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/objects/file_stream.h"
#include "engine/quick/reference_array_scan.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/damaged_dictionary.h"
#include "engine/structure/header_version.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/xref_reader.h"

namespace tallowin {

namespace {

constexpr int64_t kHeaderWindow = 1024;

bool IsBlankOrNul(char c) {
    return c == '\0' || c == '\t' || c == '\f' || c == ' ';
}

// Sorts offsets that mostly come as a few ascending runs (objects in number order, object
// streams after them) by merging the runs in linear time each.
void SortRuns(std::vector<int64_t>& values) {
    constexpr int kMaxRuns = 16;
    auto sorted = std::is_sorted_until(values.begin(), values.end());
    for (int run = 0; sorted != values.end() && run < kMaxRuns; ++run) {
        const auto next = std::is_sorted_until(sorted, values.end());
        std::inplace_merge(values.begin(), sorted, next);
        sorted = next;
    }
    if (sorted != values.end()) std::sort(values.begin(), values.end());
}

// Decrements the fetch depth when a fetch ends, however it ends.
class TFetchScope {
  public:
    TFetchScope(std::unordered_set<int32_t>& fetching, int32_t& depth, int32_t n)
        : fetching_(fetching), depth_(depth), n_(n) {
        ok_ = depth_ < TSmartPDFReader::kMaxFetchDepth && fetching_.insert(n_).second;
        if (ok_) ++depth_;
    }
    ~TFetchScope() {
        if (ok_) {
            fetching_.erase(n_);
            --depth_;
        }
    }
    TFetchScope(const TFetchScope&) = delete;
    TFetchScope& operator=(const TFetchScope&) = delete;
    bool Ok() const { return ok_; }

  private:
    std::unordered_set<int32_t>& fetching_;
    int32_t& depth_;
    int32_t n_;
    bool ok_ = false;
};

}  // namespace

TSmartPDFReader::TSmartPDFReader(TPDFWideFileStream* stream, int64_t end)
    : source_(*stream, end) {
    pool_.OnResolve = [this](TPDFIndRef*, int32_t objectNumber, int32_t) {
        return GetObject(objectNumber);
    };
    Open();
}

TSmartPDFReader::~TSmartPDFReader() = default;

void TSmartPDFReader::Open() {
    FileSize = source_.Size();
    const TPDFHeaderVersion header = ReadHeaderVersion(source_.Read(0, kHeaderWindow));
    if (!header.Recognised) {
        OpenFailure = 1;
        return;
    }
    HeaderVersion = header.Version;
    HeaderOffset = header.Offset;

    bool chainRead = false;
    {
        TPDFXRefReader finder(std::make_unique<TPDFBorrowedSource>(source_));
        StartOffset = finder.FindStartXRef();
    }
    if (StartOffset > 0) {
        chainRead = ReadChain(0);
        if (!index_->ListsNumberFrom(1) && HeaderOffset > 0) {
            // Offsets counted from "%PDF-" rather than from the start of the file. The in-use
            // offsets the first read found still bound objects.
            index_->CollectStreamOffsets(FileSize, indexedOffsets_);
            for (const int64_t offset : indexedOffsets_) OffsetList.Add(offset);
            indexedOffsets_.clear();
            chainRead = ReadChain(HeaderOffset);
            if (index_->ListsNumberFrom(1)) UseHeaderOffset = true;
        }
    }
    FixTableNumberedOneTooHigh();
    OffsetList.Sort();
    if (chainRead && !Trailers.empty()) {
        MainTrailer = Trailers[0];
    } else {
        OpenFailure = 2;
    }
    IsEncrypted = MainTrailer != nullptr && MainTrailer->IndexOf("Encrypt") >= 0;
}

bool TSmartPDFReader::ReadChain(int64_t baseOffset) {
    // Classic tables and cross-reference streams are indexed, so that their entries are read
    // (or inflated) only as far as the objects asked for.
    index_ = std::make_unique<TPDFXRefReader>(std::make_unique<TPDFBorrowedSource>(source_));
    TPDFXRefReader& reader = *index_;
    reader.IndexTables = true;
    reader.IndexStreams = true;
    reader.BaseOffset = baseOffset;
    reader.OnEntry = [this](int32_t number, int32_t, char kind, int64_t second) {
        // Every in-use offset bounds the object before it, hidden or not.
        if (number >= 0 && number <= kMaxObjectNumber && kind == 'n' && second <= FileSize) {
            OffsetList.Add(second);
        }
    };
    reader.OnTrailer = [this](const std::string& text) {
        if (TPDFDictionary* trailer = ReadDamagedDictionary(pool_, text)) {
            Trailers.push_back(trailer);
        }
    };
    FileSize = source_.Size();
    HighestNumber = -1;
    return reader.ReadSection(StartOffset);
}

int32_t TSmartPDFReader::TableLength() {
    if (index_ == nullptr) return 0;
    if (HighestNumber < 0) HighestNumber = std::max(0, index_->HighestListedNumber());
    return HighestNumber + 1;
}

bool TSmartPDFReader::ListsNumber(int32_t n) {
    if (index_ == nullptr) return n < 0;
    if (n <= 0) return true;
    if (HighestNumber >= 0) return n <= HighestNumber;
    return index_->ListsNumberFrom(n);
}

void TSmartPDFReader::FixTableNumberedOneTooHigh() {
    if (index_ == nullptr || !ListsNumber(2)) return;
    const TEntry one = IndexedEntry(1);
    if (one.second != 0 || one.third != 65535) return;
    shiftedByOne_ = ReadBytes(IndexedEntry(2).second, 7) == "1 0 obj";
}

void TSmartPDFReader::ReadInto(int64_t position, char* buffer, size_t count) {
    if (UseHeaderOffset) position += HeaderOffset;
    const std::string bytes = source_.Read(position, static_cast<int64_t>(count));
    const size_t got = std::min(bytes.size(), count);
    std::memcpy(buffer, bytes.data(), got);
    // Short reads leave zeros: the text keeps its length even when the file ends earlier.
    std::fill(buffer + got, buffer + count, '\0');
}

std::string TSmartPDFReader::ReadBytes(int64_t position, int64_t count) {
    if (position < 0 || count <= 0) return {};
    count = std::min(count, kMaxObjectTextSize);
    if (UseHeaderOffset) position += HeaderOffset;
    // Taken as read, without a copy: a large object's text is read once.
    std::string bytes = source_.Read(position, count);
    // Short reads leave zeros: the text keeps its length even when the file ends earlier.
    bytes.resize(static_cast<size_t>(count), '\0');
    return bytes;
}

TTextWithoutKids TSmartPDFReader::ReadObjectBytes(int64_t position, int64_t count,
                                                  bool withoutKids) {
    if (!withoutKids || position < 0 || count <= 0) {
        TTextWithoutKids whole;
        whole.text = ReadBytes(position, count);
        return whole;
    }
    return ReadWithoutKids([this, position](int64_t at, char* buffer,
                                            size_t size) { ReadInto(position + at, buffer, size); },
                           std::min(count, kMaxObjectTextSize));
}

TSmartPDFReader::TEntry TSmartPDFReader::IndexedEntry(int32_t n) {
    TPDFXRefReader::TLookedUp found;
    if (n <= 0 || n > kMaxObjectNumber || !index_->Lookup(n, found)) return {};
    if (found.second > FileSize) return TEntry{n, 'n', 0, 0};
    return TEntry{n, found.kind, found.second, found.third};
}

TSmartPDFReader::TEntry TSmartPDFReader::Entry(int32_t n) {
    // A number no section lists finds no entry either.
    if (n < 1 || index_ == nullptr) return {};
    if (!shiftedByOne_) return IndexedEntry(n);
    if (n >= TableLength()) return {};
    if (n + 1 >= TableLength()) return IndexedEntry(n);
    TEntry entry = IndexedEntry(n + 1);
    if (entry.number == n + 1) entry.number = n;
    return entry;
}

int64_t TSmartPDFReader::NextOffsetAbove(int64_t offset) {
    int64_t next = OffsetList.NextAbove(offset);
    if (next <= offset) next = FileSize + 1;
    if (index_ != nullptr) {
        if (!indexedOffsetsRead_) {
            index_->CollectIndexedOffsets(FileSize, indexedOffsets_);
            index_->CollectStreamOffsets(FileSize, indexedOffsets_);
            // Sorted once, so that every later fetch finds its bound by a binary search.
            SortRuns(indexedOffsets_);
            indexedOffsetsRead_ = true;
        }
        const auto above = std::upper_bound(indexedOffsets_.begin(), indexedOffsets_.end(), offset);
        if (above != indexedOffsets_.end() && *above < next) next = *above;
    }
    return next;
}

TTextWithoutKids TSmartPDFReader::NeighbourBoundedText(int32_t n, int64_t offset,
                                                       bool withoutKids) {
    // How many following numbers are asked for their offsets, and the longest text read this
    // way: beyond either, the sorted list of every offset gives the bound.
    constexpr int32_t kNeighbours = 8;
    constexpr int64_t kMaxSpan = int64_t{1} << 20;
    if (indexedOffsetsRead_ || index_ == nullptr) return {};
    int64_t bound = OffsetList.NextAbove(offset);
    if (bound <= offset) bound = FileSize + 1;
    for (int32_t k = n + 1; k <= n + kNeighbours && k <= kMaxObjectNumber; ++k) {
        const TEntry next = Entry(k);
        if (next.number == k && next.kind == 'n' && next.second > offset && next.second < bound)
            bound = next.second;
    }
    if (bound - offset < 2 || bound - offset > kMaxSpan) return {};
    TTextWithoutKids read = ReadObjectBytes(offset, bound - offset, withoutKids);
    std::string& text = read.text;
    // Most tables list objects in the order they stand in the file, so the nearest neighbour
    // is the nearest offset of all. Where another object's header stands in between and the
    // table lists that object there, its offset is the nearest one; any other "obj" leaves it
    // unsure, and then every entry is read. An entry pointing into the middle of this object,
    // where no header stands, is a broken entry and does not cut the object short.
    const size_t own = text.find("obj");
    if (own == std::string::npos) return {};
    for (size_t at = text.find("obj", own + 3); at != std::string::npos;
         at = text.find("obj", at + 3)) {
        if (text.compare(at - 3, 3, "end") == 0) continue;
        int32_t number = 0;
        const size_t header = HeaderStartBefore(text, at, number);
        if (header == std::string::npos) return {};
        const TEntry listed = Entry(number);
        const int64_t inFile =
            offset + static_cast<int64_t>(header) + (header >= read.droppedAt ? read.dropped : 0);
        if (listed.number != number || listed.kind != 'n' || listed.second != inFile) return {};
        text.resize(header);
        break;
    }
    return read;
}

bool TSmartPDFReader::IsCompressed(int32_t n) {
    return Entry(n).kind == 'c';
}

std::string TSmartPDFReader::GetObjectText(int32_t n) {
    return ObjectText(n, false);
}

void TSmartPDFReader::ReadAsRebuilt() {
    rebuilt_ = true;
    objectCache_.clear();
    nodeWithoutKids_ = {-1, nullptr};
    objectStreams_.clear();
}

bool TSmartPDFReader::EntryOutranksScan(int32_t n, const TEntry& entry) {
    headers_.Scan(source_);
    int64_t start = 0;
    int64_t end = 0;
    if (!headers_.Find(n, entry.third, start, end)) return true;
    if (entry.number != n || entry.kind != 'c') return false;
    int64_t streamStart = 0;
    return entry.second >= 0 && entry.second <= kMaxObjectNumber &&
           headers_.Find(static_cast<int32_t>(entry.second), 0, streamStart, end) &&
           streamStart > start;
}

std::string TSmartPDFReader::ObjectText(int32_t n, bool withoutKids) {
    const TEntry entry = Entry(n);
    if (rebuilt_ && !EntryOutranksScan(n, entry)) {
        return ScannedObjectText(n, entry.number == n ? entry.third : 0, withoutKids);
    }
    // A free entry, or another stream entry type, reads as null.
    if (entry.number != n || entry.kind == 'f' || entry.kind == ' ') return {};
    if (entry.kind == 'c') {
        if (entry.second < 0 || entry.second > kMaxObjectNumber) return {};
        return CompressedObjectText(static_cast<int32_t>(entry.second), n, entry.third);
    }
    const int64_t offset = entry.second;
    if (offset < 0) return {};
    std::string text = NeighbourBoundedText(n, offset, withoutKids).text;
    if (text.empty()) {
        int64_t end = NextOffsetAbove(offset) - 1;
        if (end <= offset) end = FileSize;
        text = ReadObjectBytes(offset, end - offset + 1, withoutKids).text;
    }

    size_t found = text.find("obj");
    bool afterEndobj = false;
    // The read began inside the previous object: skip up to the end of its "endobj".
    if (found != std::string::npos && found >= 3 && text.compare(found - 3, 6, "endobj") == 0) {
        text.erase(0, found + 3);
        found = text.find("obj");
        afterEndobj = true;
    }
    // The entry leads to another object's header, or to none: the object is where a scan of
    // the file finds its header, or missing. A header whose number goes on digits before the
    // offset ("5 0 obj" inside "15 0 obj") is the other object's.
    int32_t named = 0;
    const size_t header =
        found == std::string::npos ? found : HeaderStartBefore(text, found, named);
    const bool cutNumber =
        header == 0 && !afterEndobj && offset > 0 && IsDigit(ReadByteBefore(offset));
    if (header == std::string::npos || named != n || cutNumber) {
        return ScannedObjectText(n, entry.third, withoutKids);
    }
    text.erase(0, found + 3);
    return text;
}

unsigned char TSmartPDFReader::ReadByteBefore(int64_t offset) {
    char byte = 0;
    ReadInto(offset - 1, &byte, 1);
    return static_cast<unsigned char>(byte);
}

std::string TSmartPDFReader::ScannedObjectText(int32_t n, int32_t generation, bool withoutKids) {
    headers_.Scan(source_);
    int64_t start = 0;
    int64_t end = 0;
    if (!headers_.Find(n, generation, start, end)) return {};
    // The scan counts from the start of the file, reads from the header on.
    if (UseHeaderOffset) {
        start -= HeaderOffset;
        end -= HeaderOffset;
    }
    std::string text = ReadObjectBytes(start, end - start, withoutKids).text;
    const size_t found = text.find("obj");
    if (found == std::string::npos) return {};
    text.erase(0, found + 3);
    return text;
}

bool TSmartPDFReader::FindStreamData(const std::string& text, int64_t& start, int64_t& length) {
    start = 0;
    length = 0;
    if (text.find("stream") == std::string::npos) return false;
    const int64_t size = static_cast<int64_t>(text.size());
    int64_t p = 0;
    bool haveLength = false;
    double rawLength = 0;
    {
        TPDFStructure scratch;
        int64_t consumed = 0;
        auto* dictionary = PDFCast<TPDFDictionary>(scratch.ParseAt(text, 1, consumed));
        p = consumed;
        if (size - p < 13 || dictionary == nullptr) return false;
        const auto found = text.find("stream", static_cast<size_t>(p));
        if (found == std::string::npos) return false;
        p = static_cast<int64_t>(found) + 6;
        while (p < size && IsBlankOrNul(text[static_cast<size_t>(p)])) ++p;
        if (p < size && text[static_cast<size_t>(p)] == '\r') {
            ++p;
            if (p < size && text[static_cast<size_t>(p)] == '\n') ++p;
        } else if (p < size && text[static_cast<size_t>(p)] == '\n') {
            ++p;
        } else {
            return false;
        }
        TPDFObject* value = dictionary->GetValue("Length", false);
        if (auto* ref = PDFCast<TPDFIndRef>(value)) value = GetObject(ref->RefObjectNumber);
        if (const auto* number = PDFCast<TPDFNumeric>(value)) {
            haveLength = true;
            rawLength = std::round(number->Value());
        }
    }
    if (!haveLength) return false;
    // A negative or absurd /Length is repaired by the search for "endstream" below.
    const int64_t declared = std::isfinite(rawLength)
                                 ? static_cast<int64_t>(std::clamp(rawLength, 0.0, double(size)))
                                 : 0;
    int64_t e = p + declared;
    int64_t dataLength = declared;
    const auto endstreamAt = [&](int64_t at) {
        return at >= 0 && at + 9 <= size &&
               text.compare(static_cast<size_t>(at), 9, "endstream") == 0;
    };
    if (e >= size) {
        // /Length runs past the text: the data ends at the last "endstream" near its end.
        int64_t keyword = -1;
        for (int64_t at = size - 2; at >= size - 21 && at >= 0; --at) {
            if (endstreamAt(at)) {
                keyword = at;
                break;
            }
        }
        e = keyword >= 0 ? keyword : size - 22;
        if (e < p) e = p;
        // Cut the data at the keyword instead of letting it run over "endstream" and beyond.
        int64_t dataEnd = e;
        if (dataEnd > p && text[static_cast<size_t>(dataEnd - 1)] == '\n') --dataEnd;
        if (dataEnd > p && text[static_cast<size_t>(dataEnd - 1)] == '\r') --dataEnd;
        dataLength = dataEnd - p;
    }
    if (e < size && IsBlankOrNul(text[static_cast<size_t>(e)])) ++e;
    if (e < size && e > 0 && text[static_cast<size_t>(e)] == 'n') --e;
    if (e < size && text[static_cast<size_t>(e)] == '\r') ++e;
    if (e < size && text[static_cast<size_t>(e)] == '\n') ++e;

    const auto next = text.find("endstream", static_cast<size_t>(std::min(e, size)));
    if (next != std::string::npos) {
        dataLength += static_cast<int64_t>(next) - e;
    } else {
        bool before = false;
        for (int64_t at = e - 1; at >= e - 21 && !before; --at) before = endstreamAt(at);
        if (!before) return false;
    }
    start = p + 1;
    length = dataLength;
    return true;
}

TPDFObject* TSmartPDFReader::ParseObject(int32_t n, TPDFStructure* pool) {
    TFetchScope scope(fetching_, fetchDepth_, n);
    if (!scope.Ok()) return nullptr;
    std::string text = GetObjectText(n);
    if (text.empty()) return nullptr;
    TPDFStructure& target = pool != nullptr ? *pool : pool_;
    TPDFObject* value = target.ParseText(text);
    auto* dictionary = PDFCast<TPDFDictionary>(value);
    if (dictionary == nullptr) return value;
    int64_t start = 0;
    int64_t length = 0;
    if (!FindStreamData(text, start, length)) return value;
    const size_t from = static_cast<size_t>(start - 1);
    const size_t count = std::min(static_cast<size_t>(std::max<int64_t>(length, 0)),
                                  text.size() - std::min(from, text.size()));
    // The data is cut out of the text in place: no second copy of a large stream.
    if (from >= text.size()) return target.NewStream(dictionary, std::string());
    text.erase(0, from);
    text.resize(count);
    return target.NewStream(dictionary, std::move(text));
}

TPDFObject* TSmartPDFReader::GetNodeWithoutKids(int32_t n) {
    if (nodeWithoutKids_.first == n) return nodeWithoutKids_.second;
    for (const auto& [number, object] : objectCache_) {
        if (number == n && object != nullptr) return object;
    }
    TPDFObject* value = nullptr;
    bool whole = false;
    {
        TFetchScope scope(fetching_, fetchDepth_, n);
        if (!scope.Ok()) return nullptr;
        // Read in pieces that leave the references out, where the node's kids are only those.
        std::string text = ObjectText(n, true);
        // Comments could swallow what follows a shortened line, and stream objects are
        // read whole: both take the ordinary way.
        whole = text.find('%') != std::string::npos || text.find("stream") != std::string::npos;
        if (whole) text.clear();
        for (size_t key = text.find("/Kids"); key != std::string::npos;
             key = text.find("/Kids", key + 5)) {
            size_t open = key + 5;
            while (open < text.size() && IsPdfWhiteSpace(static_cast<unsigned char>(text[open])))
                ++open;
            if (open >= text.size() || text[open] != '[') continue;
            if (const size_t end = ReferenceArrayEnd(text, open)) {
                text.replace(open, end - open, "[]");
                break;
            }
        }
        if (!text.empty()) value = pool_.ParseText(text);
    }
    if (whole) return GetObject(n);
    nodeWithoutKids_ = {n, value};
    return value;
}

TPDFObject* TSmartPDFReader::GetObject(int32_t n) {
    for (const auto& [number, object] : objectCache_) {
        if (number == n && object != nullptr) return object;
    }
    TPDFObject* value = ParseObject(n, nullptr);
    if (objectCache_.size() >= static_cast<size_t>(kCacheCapacity)) {
        objectCache_.erase(objectCache_.begin());
    }
    objectCache_.emplace_back(n, value);
    return value;
}

TPDFObject* TSmartPDFReader::Resolve(TPDFObject* value) {
    if (auto* ref = PDFCast<TPDFIndRef>(value)) return GetObject(ref->RefObjectNumber);
    return value;
}

TPDFDictionary* TSmartPDFReader::TrailerDictionary(const std::string& key) {
    TPDFObject* value =
        MainTrailer != nullptr ? Resolve(MainTrailer->GetValue(key, false)) : nullptr;
    for (size_t i = 0; value == nullptr && i < Trailers.size(); ++i) {
        value = Resolve(Trailers[i]->GetValue(key, false));
    }
    return PDFCast<TPDFDictionary>(value);
}

TPDFIndRef* TSmartPDFReader::TrailerReference(const std::string& key) {
    TPDFObject* value = MainTrailer != nullptr ? MainTrailer->GetValue(key, false) : nullptr;
    for (size_t i = 0; value == nullptr && i < Trailers.size(); ++i) {
        value = Trailers[i]->GetValue(key, false);
    }
    return PDFCast<TPDFIndRef>(value);
}

TPDFStream* TSmartPDFReader::ObjectStream(int32_t streamNumber) {
    for (const auto& [number, stream] : objectStreams_) {
        if (number == streamNumber) return stream;
    }
    auto* stream = PDFCast<TPDFStream>(GetObject(streamNumber));
    if (stream == nullptr) return nullptr;
    objectStreams_.emplace_back(streamNumber, stream);
    if (OnObjectStream) OnObjectStream(streamNumber, stream);
    return stream;
}

std::string TSmartPDFReader::CompressedObjectText(int32_t streamNumber, int32_t n, int32_t index) {
    const TPDFStream* stream = ObjectStream(streamNumber);
    std::string bytes;
    if (stream == nullptr || !decodedStreams_.ObjectBytes(streamNumber, stream, n, index, bytes)) {
        return {};
    }
    return bytes;
}

}  // namespace tallowin
