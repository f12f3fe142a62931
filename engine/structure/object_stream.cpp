#include "engine/structure/object_stream.h"

#include <algorithm>
#include <string_view>

#include "engine/filters/decode_limit.h"
#include "engine/filters/filter_chain.h"
#include "engine/filters/flate_decoder.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

// The first prefix decoded for a stream, and the first look at an object's text.
constexpr std::size_t kFirstWindow = 65536;
// The longest object range decoded at once.
constexpr std::size_t kDirectDecode = std::size_t{4} << 20;

int32_t NumberEntry(const TPDFDictionary& dictionary, const char* key) {
    const auto* numeric = PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
    return numeric != nullptr ? ClampToInt32(numeric->Value()) : 0;
}

bool IsTableSeparator(char c) {
    return IsTrimmable(static_cast<unsigned char>(c)) || c == '\0';
}

// A table of plain digit runs between separators, the form writers use, read without the
// parser (which reads such text as the same numbers); false for anything else.
template <class TMember>
bool ReadPlainTable(std::string_view text, std::vector<TMember>& members) {
    constexpr std::size_t kMaxDigits = 15;
    std::size_t p = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (p < n && IsTableSeparator(text[p])) ++p;
        if (p == n) return true;
        const std::size_t start = p;
        int64_t value = 0;
        while (p < n && IsDigit(static_cast<unsigned char>(text[p])) && p - start < kMaxDigits) {
            value = value * 10 + (text[p] - '0');
            ++p;
        }
        if (p == start || (p < n && !IsTableSeparator(text[p]))) {
            members.clear();
            return false;
        }
        members.push_back(TMember{true, static_cast<double>(value)});
    }
}

// Where the array or dictionary at text[p] ends, found by following brackets, strings and
// comments as the parser reads them, without building values; 0 when it does not end inside
// the text. A container the parser reads whole ends at the same byte; one it rejects is
// rejected again when its bytes are parsed.
std::size_t ContainerEnd(const std::string& text, std::size_t p) {
    const std::size_t n = text.size();
    std::size_t depth = 0;
    while (p < n) {
        const char c = text[p];
        if (c == '%') {
            while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
        } else if (c == '[') {
            ++depth;
            ++p;
        } else if (c == '<' && p + 1 < n && text[p + 1] == '<' && n - p >= 4) {
            ++depth;
            p += 2;
        } else if (c == '<') {
            const std::size_t close = text.find('>', p + 1);
            if (close == std::string::npos) return 0;
            p = close + 1;
        } else if (c == ']' || (c == '>' && p + 1 < n && text[p + 1] == '>')) {
            p += c == ']' ? 1 : 2;
            if (--depth == 0) return p;
        } else if (c == '(') {
            std::size_t nesting = 1;
            std::size_t i = p + 1;
            for (; i < n; ++i) {
                const char d = text[i];
                if (d == '\\') {
                    if (i + 2 < n &&
                        (text[i + 1] == '(' || text[i + 1] == ')' || text[i + 1] == '\\'))
                        ++i;
                } else if (d == '(') {
                    ++nesting;
                } else if (d == ')' && --nesting == 0) {
                    break;
                }
            }
            if (i >= n) return 0;
            p = i + 1;
        } else {
            ++p;
        }
    }
    return 0;
}

// The length of the one value the text starts with, when it ends before the text does;
// 0 otherwise.
std::size_t WholeValueLength(const std::string& text, std::size_t from) {
    std::size_t p = from;
    while (p < text.size() &&
           (IsPdfWhiteSpace(static_cast<unsigned char>(text[p])) || text[p] == '%')) {
        if (text[p] == '%') {
            while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
        } else {
            ++p;
        }
    }
    // Containers, the large values, are measured without being built.
    if ((p + 1 < text.size() && text[p] == '[') ||
        (p + 4 <= text.size() && text[p] == '<' && text[p + 1] == '<')) {
        const std::size_t end = ContainerEnd(text, p);
        return end > 0 && end < text.size() ? end - from : 0;
    }
    TPDFStructure scratch;
    int64_t consumed = 0;
    scratch.ParseAt(text, static_cast<int64_t>(from) + 1, consumed);
    const auto length = static_cast<std::size_t>(std::max<int64_t>(consumed, 0));
    return from + length < text.size() ? length : 0;
}

}  // namespace

bool IsObjectStream(const TPDFObject* value) {
    const auto* stream = PDFCast<TPDFStream>(value);
    if (stream == nullptr || stream->Dictionary() == nullptr) return false;
    const TPDFDictionary& dictionary = *stream->Dictionary();
    const auto* type = PDFCast<TPDFName>(dictionary.GetValue("Type", false));
    if (type != nullptr && type->Value() == "ObjStm") return true;
    // A damaged /Type on a stream laid out as one: the entries naming it are believed.
    return PDFCast<TPDFNumeric>(dictionary.GetValue("N", false)) != nullptr &&
           PDFCast<TPDFNumeric>(dictionary.GetValue("First", false)) != nullptr;
}

std::string NullObjectText(int32_t objectNumber, int32_t generation) {
    return std::to_string(objectNumber) + " " + std::to_string(generation) + " obj\rnull\rendobj";
}

TPDFObjectStream::TPDFObjectStream(std::string decodedData, int32_t first, int32_t count)
    : decoded_(std::move(decodedData)), first_(first), count_(count) {}

TPDFObjectStream::~TPDFObjectStream() = default;

std::unique_ptr<TPDFObjectStream> TPDFObjectStream::FromStream(const TPDFStream* stream) {
    if (!IsObjectStream(stream)) return nullptr;
    const TPDFDictionary& dictionary = *stream->Dictionary();
    auto objects = std::make_unique<TPDFObjectStream>(
        std::string(), NumberEntry(dictionary, "First"), NumberEntry(dictionary, "N"));
    objects->stream_ = stream;
    objects->complete_ = false;
    return objects;
}

void TPDFObjectStream::DecodeTo(std::size_t want) {
    if (complete_ || decoded_.size() >= want) return;
    // Members lie no further than object text can inflate to: an offset past that (a Flate
    // bomb under a table that points far) stops the decode there.
    const std::size_t cap = StructureDecodeLimit(stream_->RawData().size());
    // Doubling keeps the repeated decodes linear in the bytes finally held.
    const std::size_t limit = std::min(std::max({want, 2 * decoded_.size(), kFirstWindow}), cap);
    if (!decoderOpened_) {
        decoderOpened_ = true;
        decoder_ = OpenFlateDecoder(*stream_, cap);
        // Rows end reads past the size asked for; such streams keep the whole decode.
        if (decoder_ != nullptr && decoder_->UndoesRows()) decoder_.reset();
    }
    if (decoder_ != nullptr) {
        // The same prefix as a decode capped at limit, with nothing decoded twice.
        decoder_->DecodeTo(decoded_, limit);
        complete_ = decoded_.size() < limit || limit >= cap;
        return;
    }
    bool reachedLimit = false;
    decoded_ = RunFilterChain(*stream_, limit, reachedLimit);
    complete_ = !reachedLimit || limit >= cap;
}

void TPDFObjectStream::ReadTable() {
    if (tableRead_) return;
    tableRead_ = true;
    table_.clear();
    hasTable_ = false;
    if (first_ <= 0 || count_ <= 0) return;
    const auto tableLength = static_cast<std::size_t>(first_);
    const std::size_t wanted = 2 * static_cast<std::size_t>(count_);
    for (;;) {
        DecodeTo(std::min(tableLength, std::max(decoded_.size(), kFirstWindow)));
        std::size_t length = std::min(decoded_.size(), tableLength);
        const bool whole = length == tableLength || complete_;
        if (!whole) {
            // A prefix may cut the last number: only what ends at a separator is read.
            while (length > 0 && !IsTableSeparator(decoded_[length - 1])) --length;
        }
        std::vector<Member> members;
        if (!ReadPlainTable(std::string_view(decoded_).substr(0, length), members)) {
            TPDFStructure scratch;
            const auto* array =
                PDFCast<TPDFArray>(scratch.ParseText("[ " + decoded_.substr(0, length) + " ]"));
            if (array == nullptr) return;
            members.reserve(static_cast<std::size_t>(array->Count()));
            for (int32_t i = 0; i < array->Count(); ++i) {
                const auto* numeric = PDFCast<TPDFNumeric>(array->Item(i));
                members.push_back(numeric != nullptr ? Member{true, numeric->Value()} : Member{});
            }
        }
        if (whole || members.size() >= wanted) {
            table_ = std::move(members);
            hasTable_ = true;
            return;
        }
        DecodeTo(2 * decoded_.size());
    }
}

bool TPDFObjectStream::Locate(int32_t objectNumber, int32_t index, std::size_t& start,
                              std::size_t& stop) {
    ReadTable();
    if (!hasTable_ || first_ <= 0 || count_ <= 0) return false;
    const auto pairs = static_cast<std::size_t>(count_);
    if (table_.size() < 2 * pairs) return false;
    auto names = [&](std::size_t i) {
        return table_[2 * i].numeric && table_[2 * i].value == objectNumber;
    };
    std::size_t i = pairs;
    if (index >= 0 && index < count_ && names(static_cast<std::size_t>(index))) {
        i = static_cast<std::size_t>(index);
    } else {
        // The entry's index is wrong: the table says where the object is.
        for (std::size_t k = 0; k < pairs && i == pairs; ++k) {
            if (names(k)) i = k;
        }
        if (i == pairs) return false;
    }
    const Member& offset = table_[2 * i + 1];
    if (!offset.numeric) return false;
    // Positions are clamped to what any decode may give before adding, so that hostile
    // offsets cannot overflow; the last object (or one whose end is no number) runs on.
    const auto cap = static_cast<int64_t>(kMaxDecodedStreamSize);
    auto position = [&](double value) {
        return static_cast<std::size_t>(std::clamp<int64_t>(
            first_ + std::clamp<int64_t>(ClampToInt64(value), -cap, cap), 0, cap));
    };
    start = position(offset.value);
    stop = static_cast<std::size_t>(cap);
    if (i + 1 < pairs && table_[2 * i + 3].numeric) stop = position(table_[2 * i + 3].value);
    stop = std::max(stop, start);
    return true;
}

bool TPDFObjectStream::ObjectBytes(int32_t objectNumber, int32_t index, std::string& bytes) {
    std::size_t start = 0;
    std::size_t stop = 0;
    if (!Locate(objectNumber, index, start, stop)) return false;
    stop = std::min(stop, start + kMaxObjectStreamObjectSize);
    // An object the offset table bounds closely is decoded in one go; only a range that may
    // run far (the last object, a damaged offset) is decoded in growing windows.
    std::size_t want = stop - start <= kDirectDecode ? stop : start + kFirstWindow;
    for (;;) {
        DecodeTo(want);
        const std::size_t held = decoded_.size();
        if (held >= stop || complete_) {
            const std::size_t from = std::min(start, held);
            bytes = decoded_.substr(from, std::min(stop, held) - from);
            return true;
        }
        // The object's range runs past the bytes decoded: they serve when the object ends
        // inside them.
        if (held > start) {
            if (const std::size_t length = WholeValueLength(decoded_, start)) {
                bytes = decoded_.substr(start, length);
                return true;
            }
        }
        want = std::min(stop, std::max(want, held) * 2);
    }
}

std::string TPDFObjectStream::ObjectText(int32_t objectNumber, int32_t generation, int32_t index) {
    std::string bytes;
    if (!ObjectBytes(objectNumber, index, bytes)) return NullObjectText(objectNumber, generation);
    return std::to_string(objectNumber) + " " + std::to_string(generation) + " obj\r" + bytes;
}

TPDFObject* TPDFObjectStream::ParseObject(TPDFStructure& pool, int32_t objectNumber,
                                          int32_t index) {
    std::string bytes;
    if (!ObjectBytes(objectNumber, index, bytes)) return nullptr;
    return pool.ParseText(bytes);
}

std::size_t TPDFObjectStream::HeldBytes() const {
    // A released string keeps its small inline capacity, which is held by nobody: a stream
    // holds nothing then, so that the cache's count goes back to zero with it.
    return (decoded_.empty() ? 0 : decoded_.capacity()) + table_.capacity() * sizeof(Member);
}

void TPDFObjectStream::Release() {
    if (stream_ == nullptr) return;
    std::string().swap(decoded_);
    std::vector<Member>().swap(table_);
    decoder_.reset();
    decoderOpened_ = false;
    complete_ = false;
    tableRead_ = false;
    hasTable_ = false;
}

TPDFObjectStreamCache::TPDFObjectStreamCache(std::size_t budget) : budget_(budget) {}

TPDFObjectStreamCache::~TPDFObjectStreamCache() = default;

TPDFObjectStreamCache::Entry* TPDFObjectStreamCache::Find(int32_t streamNumber,
                                                          const TPDFStream* stream) {
    if (const auto at = positions_.find(streamNumber); at != positions_.end()) {
        Entry& entry = entries_[at->second];
        if (entry.stream == stream) return &entry;
        // Another stream under that number replaces the one cached.
        held_ -= entry.objects->HeldBytes();
        const std::size_t position = at->second;
        positions_.erase(at);
        if (position + 1 != entries_.size()) {
            entries_[position] = std::move(entries_.back());
            positions_[entries_[position].number] = position;
        }
        entries_.pop_back();
    }
    std::unique_ptr<TPDFObjectStream> objects = TPDFObjectStream::FromStream(stream);
    if (!objects) return nullptr;
    positions_[streamNumber] = entries_.size();
    entries_.push_back(Entry{streamNumber, stream, std::move(objects), 0});
    return &entries_.back();
}

TPDFObjectStream* TPDFObjectStreamCache::Get(int32_t streamNumber, const TPDFStream* stream) {
    Entry* entry = Find(streamNumber, stream);
    return entry != nullptr ? entry->objects.get() : nullptr;
}

bool TPDFObjectStreamCache::ObjectBytes(int32_t streamNumber, const TPDFStream* stream,
                                        int32_t objectNumber, int32_t index, std::string& bytes) {
    Entry* it = Find(streamNumber, stream);
    if (it == nullptr) return false;
    it->lastUse = ++clock_;
    held_ -= it->objects->HeldBytes();
    const bool found = it->objects->ObjectBytes(objectNumber, index, bytes);
    held_ += it->objects->HeldBytes();
    Trim(*it);
    return found;
}

void TPDFObjectStreamCache::Release(int32_t streamNumber) {
    const auto at = positions_.find(streamNumber);
    if (at == positions_.end()) return;
    Entry& entry = entries_[at->second];
    held_ -= entry.objects->HeldBytes();
    entry.objects->Release();
}

void TPDFObjectStreamCache::Clear() {
    entries_.clear();
    positions_.clear();
    held_ = 0;
}

void TPDFObjectStreamCache::Trim(const Entry& inUse) {
    while (held_ > budget_) {
        Entry* oldest = nullptr;
        for (Entry& entry : entries_) {
            if (&entry == &inUse || entry.objects->HeldBytes() == 0) continue;
            if (oldest == nullptr || entry.lastUse < oldest->lastUse) oldest = &entry;
        }
        if (oldest == nullptr) return;
        held_ -= oldest->objects->HeldBytes();
        oldest->objects->Release();
    }
}

}  // namespace tallowin
