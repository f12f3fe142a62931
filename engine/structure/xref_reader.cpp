#include "engine/structure/xref_reader.h"

#include "engine/structure/damaged_dictionary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/filters/decode_limit.h"
#include "engine/filters/filter_chain.h"
#include "engine/filters/flate_decoder.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/byte_source.h"

namespace tallowin {

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// Bytes between "startxref" and the end marker that are looked at; a longer gap cannot end
// in a sensible number line.
constexpr int64_t kMaxStartXRefGap = 65536;
// Largest text read for one cross-reference stream dictionary.
constexpr int64_t kMaxStreamHeader = int64_t{32} << 20;
constexpr int64_t kForwardChunk = 65536;
// Stored bytes of cross-reference streams kept undecoded at once, and decoded bytes they
// hold at once beyond the stream in use.
constexpr int64_t kMaxKeptStreamBytes = int64_t{64} << 20;
constexpr std::size_t kMaxHeldStreamRows = std::size_t{64} << 20;

int64_t SaturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > kInt64Max - b) return kInt64Max;
    if (b < 0 && a < kInt64Min - b) return kInt64Min;
    return a + b;
}

int64_t Negate(int64_t v) {
    return v == kInt64Min ? kInt64Max : -v;
}

bool IsTableLineBreak(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// The 10-byte offset or 5-byte generation field of a table entry; -1 when not a number.
int64_t EntryField(const std::string& buffer, size_t at, size_t length) {
    if (at >= buffer.size()) return -1;
    int64_t value = 0;
    return ParseInt64(std::string_view(buffer).substr(at, length), value) ? value : -1;
}

// The value of a field made of digits only, -1 otherwise (then EntryField decides): the
// common form of table fields, read without building a view per field.
int64_t DigitsValue(const char* field, size_t length) {
    int64_t value = 0;
    size_t k = 0;
    if (length >= 8) {
        // Eight digits at once: each byte must be 0x30 to 0x39.
        uint64_t word = 0;
        std::memcpy(&word, field, 8);
        if ((word & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
            (((word & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0)
            return -1;
        for (; k < 8; ++k) value = value * 10 + (field[k] - '0');
    }
    for (; k < length; ++k) {
        const auto digit = static_cast<unsigned char>(field[k] - '0');
        if (digit > 9) return -1;
        value = value * 10 + digit;
    }
    return value;
}

bool IsEntryBlank(char c) {
    return c == ' ' || c == '\t';
}

// An entry out of the fixed layout (a field a digit short or long, a doubled or leading
// blank) read as its three fields, as qpdf and poppler read it; at stays put when no entry
// stands there. end: the bytes that are the file's.
bool ReadLooseEntry(const std::string& buffer, size_t end, size_t& at, int64_t& offset,
                    int64_t& generation, char& kind) {
    size_t i = at;
    while (i < end && (IsTableLineBreak(buffer[i]) || buffer[i] == '\t')) ++i;
    auto number = [&](size_t most, int64_t& value) {
        const size_t start = i;
        while (i < end && i - start < most && IsDigit(static_cast<unsigned char>(buffer[i]))) ++i;
        if (i == start || (i < end && IsDigit(static_cast<unsigned char>(buffer[i])))) return false;
        value = DigitsValue(buffer.data() + start, i - start);
        return true;
    };
    auto blanks = [&] {
        const size_t start = i;
        while (i < end && IsEntryBlank(buffer[i])) ++i;
        return i > start;
    };
    if (!number(11, offset) || !blanks() || !number(6, generation) || !blanks()) return false;
    if (i >= end || (buffer[i] != 'n' && buffer[i] != 'f')) return false;
    kind = buffer[i++];
    if (i < end && !IsTableLineBreak(buffer[i]) && buffer[i] != '\t') return false;
    at = i;
    return true;
}

// "%010d %05d [nf]" and a two-byte line end: the layout whose entries can be found by number.
bool IsStandardEntry(const std::string& entry) {
    if (entry.size() != 20) return false;
    for (size_t k = 0; k < 16; ++k) {
        if (k == 10) continue;
        if (!IsDigit(static_cast<unsigned char>(entry[k]))) return false;
    }
    return entry[10] == ' ' && entry[16] == ' ' && (entry[17] == 'n' || entry[17] == 'f') &&
           IsTableLineBreak(entry[18]) && IsTableLineBreak(entry[19]);
}

const TPDFNumeric* NumericEntry(const TPDFDictionary& dictionary, const char* key) {
    return PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
}

// The number on the last non-empty line of the text after "startxref".
int64_t LastLineValue(std::string gap, bool cutAtStart) {
    if (cutAtStart) {
        // The gap was cut to its tail; its first line may be partial, so it is dropped.
        const size_t sep = gap.find_first_of(std::string("\0\r\n", 3));
        if (sep == std::string::npos) return 0;
        gap.erase(0, sep);
    }
    std::string_view last;
    size_t start = 0;
    for (size_t i = 0; i <= gap.size(); ++i) {
        if (i == gap.size() || gap[i] == '\0' || gap[i] == '\r' || gap[i] == '\n') {
            if (i > start) last = std::string_view(gap).substr(start, i - start);
            start = i + 1;
        }
    }
    auto trim = [](std::string_view s) {
        while (!s.empty() && IsTrimmable(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && IsTrimmable(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    };
    last = trim(last);
    const size_t percent = last.find('%');
    if (percent != std::string_view::npos) last = trim(last.substr(0, percent));
    int64_t value = 0;
    return ParseInt64(last, value) ? value : 0;
}

// The stream dictionary text is complete when "stream" follows "<<" and a /Index array
// before it is closed.
bool StreamHeaderComplete(const std::string& text) {
    const size_t open = text.find("<<");
    if (open == std::string::npos) return false;
    const size_t keyword = text.find("stream", open);
    if (keyword == std::string::npos) return false;
    const size_t index = text.find("/Index");
    if (index == std::string::npos || index > keyword) return true;
    const size_t left = text.find('[', index);
    if (left == std::string::npos) return false;
    const size_t right = text.find(']', left);
    return right != std::string::npos && right < keyword;
}

// A stream entry's type as a kind: 0 free, 1 in use, 2 compressed, ' ' any other.
char EntryKind(uint64_t type) {
    return type == 0 ? 'f' : type == 1 ? 'n' : type == 2 ? 'c' : ' ';
}

uint64_t ReadBigEndian(const std::string& data, size_t& pos, int32_t width) {
    uint64_t value = 0;
    for (int32_t k = 0; k < width; ++k) {
        value = (value << 8) | static_cast<unsigned char>(data[pos++]);
    }
    return value;
}

}  // namespace

TPDFXRefReader::TPDFXRefReader(TPDFByteStream& stream)
    : source_(std::make_unique<TPDFStreamSource>(stream)) {
    budget_ = SaturatingAdd(source_->Size() > kInt64Max / 32 ? kInt64Max : source_->Size() * 16,
                            int64_t{64} << 20);
}

TPDFXRefReader::TPDFXRefReader(const char* data, int64_t length)
    : source_(std::make_unique<TPDFMemorySource>(data, length)) {
    budget_ = SaturatingAdd(source_->Size() > kInt64Max / 32 ? kInt64Max : source_->Size() * 16,
                            int64_t{64} << 20);
}

TPDFXRefReader::TPDFXRefReader(std::unique_ptr<TPDFByteSource> source)
    : source_(std::move(source)) {
    budget_ = SaturatingAdd(source_->Size() > kInt64Max / 32 ? kInt64Max : source_->Size() * 16,
                            int64_t{64} << 20);
}

TPDFXRefReader::~TPDFXRefReader() = default;

int64_t TPDFXRefReader::Size() const {
    return source_->Size();
}

std::string TPDFXRefReader::ReadPhysical(int64_t position, int64_t count) {
    const int64_t size = source_->Size();
    if (position < 0) position = 0;
    if (position >= size || count < 1) return {};
    count = std::min(count, size - position);
    if (count > budget_) {
        budget_ = 0;
        return {};
    }
    budget_ -= count;
    return source_->Read(position, count);
}

std::string TPDFXRefReader::ReadAt(int64_t position, int64_t count) {
    return ReadPhysical(SaturatingAdd(position, BaseOffset), count);
}

int64_t TPDFXRefReader::LogicalEnd() const {
    return source_->Size() - BaseOffset;
}

int64_t TPDFXRefReader::FindLastBefore(const std::string& keyword, int64_t end, int64_t window,
                                       int64_t step) {
    int64_t windowEnd = end;
    while (windowEnd > 0) {
        const int64_t start = std::max<int64_t>(0, windowEnd - window);
        const std::string bytes = ReadPhysical(start, windowEnd - start);
        const size_t at = bytes.rfind(keyword);
        if (at != std::string::npos) return start + static_cast<int64_t>(at);
        if (start == 0 || bytes.empty()) break;
        windowEnd -= step;
    }
    return -1;
}

int64_t TPDFXRefReader::FindStartXRef() {
    const int64_t size = source_->Size();
    if (size <= 0) return 0;
    const int64_t tailStart = std::max<int64_t>(0, size - 10);
    const std::string tail = ReadPhysical(tailStart, 10);
    int64_t endPosition = -1;
    const size_t marker = tail.find("%%E");
    if (marker != std::string::npos && tail.compare(marker, 5, "%%EOF") != 0) {
        // A cut or damaged end marker: the last "%%E" stands for it.
        endPosition = tailStart + static_cast<int64_t>(tail.rfind("%%E"));
        if (OnRepair) OnRepair("cut end marker %%EOF taken as the end of the file");
    } else {
        endPosition = FindLastBefore("%%EOF", size, 1024, 1020);
        if (endPosition < 0) return 0;
    }
    const int64_t keyword = FindLastBefore("startxref", endPosition, 1024, 1016);
    if (keyword < 0) return 0;
    const int64_t gapStart = keyword + 9;
    const int64_t gapLength = endPosition - gapStart;
    if (gapLength <= 0) return 0;
    const bool cut = gapLength > kMaxStartXRefGap;
    const int64_t readLength = cut ? kMaxStartXRefGap : gapLength;
    return LastLineValue(ReadPhysical(endPosition - readLength, readLength), cut);
}

bool TPDFXRefReader::ReadSection(int64_t offset) {
    const bool ok = ReadSectionAt(offset, 0);
    return ok && !revisited_;
}

bool TPDFXRefReader::ReadSectionAt(int64_t offset, int32_t depth) {
    if (depth > kMaxXRefChainDepth) return false;
    // A chain that comes back to an offset already read would loop: it fails here, without
    // announcing (and later withdrawing) an offset whose first read stands.
    if (!requestedOffsets_.insert(offset).second) {
        revisited_ = true;
        return false;
    }
    if (OnSection) OnSection(offset);
    const bool ok = ReadSectionBody(offset, depth);
    if (!ok && OnSection) OnSection(Negate(offset));
    return ok;
}

bool TPDFXRefReader::ReadSectionBody(int64_t offset, int32_t depth) {
    // Where a logical position really starts after the read clamps it at the file start.
    auto effective = [this](int64_t position) {
        return std::max<int64_t>(0, SaturatingAdd(position, BaseOffset)) - BaseOffset;
    };
    int64_t windowStart = offset < 10 ? 0 : offset - 10;
    std::string window = ReadAt(windowStart, 40);
    size_t tx = window.find("txref");
    size_t xref = window.find("xref");
    size_t obj = window.find(" obj");

    if (tx == std::string::npos && xref == std::string::npos && obj == std::string::npos) {
        // Filler (NUL and LF runs) before the section: look just past the run. Each try of
        // try*2048 bytes sees the same run unless the run fills it, so one read serves all.
        const std::string probe = ReadAt(offset, 10 * 2048);
        for (int64_t attempt = 1; attempt <= 10; ++attempt) {
            const size_t prefix = std::min<size_t>(probe.size(), attempt * 2048);
            size_t run = 0;
            while (run < prefix && (probe[run] == '\0' || probe[run] == '\n')) ++run;
            windowStart = SaturatingAdd(offset, static_cast<int64_t>(run) - 9);
            window = ReadAt(windowStart, 40);
            tx = window.find("txref");
            xref = window.find("xref");
            obj = window.find(" obj");
            if (tx != std::string::npos || xref != std::string::npos || obj != std::string::npos) {
                break;
            }
            if (run < prefix || prefix == probe.size()) break;  // later tries see the same
        }
    }
    // "xref" inside "startxref": the offset points at the end keyword, not at a table.
    if (tx != std::string::npos && xref == tx + 1) xref = std::string::npos;
    const int64_t base = effective(windowStart);
    if (xref == std::string::npos && obj != std::string::npos) {
        return ReadXRefStream(base + static_cast<int64_t>(obj) + 4, depth);
    }
    if (xref != std::string::npos && (obj == std::string::npos || obj > xref)) {
        const int64_t found = base + static_cast<int64_t>(xref);
        if (found != offset && OnRepair) {
            OnRepair("cross-reference table found at " + std::to_string(found) + " instead of " +
                     std::to_string(offset));
        }
        return ReadXRefTable(found + 4, depth);
    }
    return false;
}

void TPDFXRefReader::Report(int64_t objectNumber, int32_t third, char kind, int64_t second,
                            TOrigin origin) {
    if (objectNumber < 0 || objectNumber > kMaxXRefObjectNumber) return;
    const auto number = static_cast<int32_t>(objectNumber);
    if (IndexTables && !parts_.empty()) {
        parts_.back().reports.push_back({number, third, kind, second});
        parts_.back().highest = std::max(parts_.back().highest, number);
    }
    if (OnEntry) OnEntry(number, third, kind, second);
    if (!OnKeptEntry) return;
    const char kept = origin == TOrigin::Table && kind != 'f' ? 'n' : kind;
    if (Stands(number, kept, origin)) OnKeptEntry(number, third, kept, second);
}

bool TPDFXRefReader::Stands(int32_t objectNumber, char kind, TOrigin origin) {
    const bool fromTable = origin == TOrigin::Table;
    const auto n = static_cast<size_t>(objectNumber);
    if (n >= claimed_.size()) {
        // Grown geometrically; never past the highest number a report may carry.
        const size_t size = std::min(std::max(n + 1, 2 * claimed_.size()),
                                     static_cast<size_t>(kMaxXRefObjectNumber) + 1);
        claimed_.resize(size, false);
        yields_.resize(size, false);
    }
    if (claimed_[n]) {
        if (origin != TOrigin::HybridStream || !yields_[n]) return false;
        yields_[n] = false;
        return true;
    }
    claimed_[n] = true;
    if (fromTable && kind == 'f') {
        yields_[n] = true;
        yielding_.push_back(objectNumber);
    }
    return true;
}

void TPDFXRefReader::EndYield() {
    for (const int32_t n : yielding_) yields_[static_cast<size_t>(n)] = false;
    yielding_.clear();
}

bool TPDFXRefReader::ReadXRefTable(int64_t position, int32_t depth) {
    // Two offsets that lead to the same table close a cycle as well.
    if (!sectionStarts_.insert(position).second) {
        revisited_ = true;
        return false;
    }
    xrefStmPending_ = false;
    EndYield();
    ++TablesRead;
    if (IndexTables) BeginPart(TOrigin::Table, true);
    int64_t cursor = position;
    int64_t first = 0;
    int64_t count = 0;
    while (ReadSubsectionHeader(cursor, first, count)) {
        if (IndexTables && IndexSubsection(cursor, first, count)) continue;
        if (IndexTables) BeginPart(TOrigin::Table, false);
        ReadSubsectionEntries(cursor, first, count);
    }
    const int64_t keyword = FindForward("trailer", cursor);
    return ReadTrailer(keyword >= 0 ? keyword : LogicalEnd(), depth);
}

bool TPDFXRefReader::ReadSubsectionHeader(int64_t& cursor, int64_t& first, int64_t& count) {
    const std::string text = ReadAt(cursor, 30);
    if (text.empty() || text.substr(0, 3).find('%') != std::string::npos) return false;
    size_t i = 0;
    const size_t n = text.size();
    auto digit = [&](size_t k) { return IsDigit(static_cast<unsigned char>(text[k])); };
    while (i < n && !digit(i)) ++i;
    const size_t firstStart = i;
    while (i < n && digit(i)) ++i;
    const std::string_view firstText = std::string_view(text).substr(firstStart, i - firstStart);
    if (i < n) ++i;
    while (i < n && !digit(i)) ++i;
    const size_t countStart = i;
    while (i < n && digit(i)) ++i;
    const std::string_view countText = std::string_view(text).substr(countStart, i - countStart);
    while (i < n && !digit(i)) ++i;
    // "trailer" before the first entry: the table is over. (A "trailer" after a short
    // subsection of 19-byte entries still lies inside these 30 bytes and must not hide it.)
    const size_t keyword = text.find("trailer");
    if (keyword != std::string::npos && keyword < i) return false;
    if (!ParseInt64(firstText, first)) first = -1;
    if (!ParseInt64(countText, count)) count = 0;
    cursor = SaturatingAdd(cursor, static_cast<int64_t>(i));
    return first >= 0 && count >= 1;
}

void TPDFXRefReader::ReadSubsectionEntries(int64_t& cursor, int64_t first, int64_t count) {
    // A table cannot list more entries than the file has bytes left.
    count = std::min(count, LogicalEnd() - cursor + 1);
    if (count < 1) return;
    std::string buffer = ReadAt(cursor, count > kInt64Max / 20 ? kInt64Max : count * 20);
    size_t real = buffer.size();
    buffer += "trailer";  // end sentinel
    auto field = [&](size_t at, size_t length) {
        if (at + length <= buffer.size()) {
            const int64_t digits = DigitsValue(buffer.data() + at, length);
            if (digits >= 0) return digits;
        }
        return EntryField(buffer, at, length);
    };
    // A table that lists the head of the free list under number 1 is renumbered from 0.
    if (first == 1 && field(0, 10) == 0 && field(11, 5) == 65535) {
        first = 0;
        if (OnRepair)
            OnRepair("cross-reference table listing the free-list head as 1: renumbered from 0");
    }

    size_t i = 0;
    bool loose = false;
    for (int64_t k = 0; k < count; ++k) {
        if (i + 18 > real && cursor + static_cast<int64_t>(real) < LogicalEnd()) {
            // Entries longer than 20 bytes ran past the window: read on.
            const int64_t more = std::max<int64_t>((count - k) * 22, 64);
            const std::string extra = ReadAt(cursor + static_cast<int64_t>(real), more);
            if (!extra.empty()) {
                buffer.resize(real);
                buffer += extra;
                real = buffer.size();
                buffer += "trailer";
            }
        }
        if (i >= buffer.size() || buffer.compare(i, 7, "trailer") == 0) break;
        int64_t offset = field(i, 10);
        int64_t generation = field(i + 11, 5);
        char kind = i + 17 < buffer.size() ? buffer[i + 17] : '\0';
        const bool fixed = (kind == 'n' || kind == 'f') && offset >= 0 && generation >= 0 &&
                           IsEntryBlank(buffer[i + 10]) && IsEntryBlank(buffer[i + 16]);
        // A field longer than its column even when read field by field (a number thousands of
        // digits long): the entry cannot be read, and the next one starts after this one's
        // line end, not 20 bytes on.
        const auto digitAt = [&](size_t at) {
            return at < real && IsDigit(static_cast<unsigned char>(buffer[at]));
        };
        if (!fixed && ReadLooseEntry(buffer, real, i, offset, generation, kind)) {
            if (!loose && OnRepair)
                OnRepair("cross-reference entries out of the fixed layout read field by field");
            loose = true;
            Report(first + k, static_cast<int32_t>(std::min<int64_t>(generation, 65535)), kind,
                   offset, TOrigin::Table);
        } else if (!fixed && (digitAt(i + 10) || (digitAt(i + 16) && digitAt(i + 15)))) {
            ++RunOnEntries;
            while (i < real && buffer[i] != '\r' && buffer[i] != '\n') ++i;
            if (i >= real) {
                // The line goes on past what was read: the rest is read from its end.
                const int64_t from = SaturatingAdd(cursor, static_cast<int64_t>(real));
                const int64_t end = FindLineEnd(from);
                if (end < 0) break;
                cursor = end;
                const int64_t left = count - k - 1;
                buffer = ReadAt(cursor, left > kInt64Max / 20 ? kInt64Max : left * 20 + 2);
                real = buffer.size();
                buffer += "trailer";
                i = 0;
            }
        } else {
            if (offset >= 0 && generation >= 0 && i + 17 < buffer.size()) {
                Report(first + k, static_cast<int32_t>(generation), kind, offset, TOrigin::Table);
            }
            i += 18;
        }
        while (i < buffer.size() && IsTableLineBreak(buffer[i])) ++i;
    }
    cursor = SaturatingAdd(cursor, static_cast<int64_t>(std::min(i, real)));
}

int64_t TPDFXRefReader::FindLineEnd(int64_t from) {
    const int64_t end = LogicalEnd();
    for (int64_t position = std::max<int64_t>(from, -BaseOffset); position < end;) {
        const std::string chunk = ReadAt(position, kForwardChunk);
        if (chunk.empty()) return -1;
        const size_t at = chunk.find_first_of("\r\n");
        if (at != std::string::npos) return position + static_cast<int64_t>(at);
        position += static_cast<int64_t>(chunk.size());
    }
    return -1;
}

int64_t TPDFXRefReader::FindForward(const std::string& keyword, int64_t from) {
    const int64_t end = LogicalEnd();
    int64_t position = std::max<int64_t>(from, -BaseOffset);
    while (position < end) {
        const std::string chunk = ReadAt(position, kForwardChunk);
        if (chunk.size() < keyword.size()) return -1;
        const size_t at = chunk.find(keyword);
        if (at != std::string::npos) return position + static_cast<int64_t>(at);
        position += static_cast<int64_t>(chunk.size() - keyword.size() + 1);
    }
    return -1;
}

bool TPDFXRefReader::ReadTrailer(int64_t cursor, int32_t depth) {
    // Sections this trailer already led to: a later try with a larger window does not read
    // them again (the result would be the same), so that only a real cycle is a revisit.
    std::set<int64_t> followed;
    for (int64_t attempt = 1; attempt <= 5; ++attempt) {
        std::string text = ReadAt(cursor, attempt * 2048);
        const size_t keyword = text.find("trailer");
        if (keyword != std::string::npos) text.erase(0, keyword + 7);
        if (text.find("<<") == std::string::npos || text.find(">>") == std::string::npos) {
            continue;
        }
        TPDFStructure pool;
        bool keyByKey = false;
        const TPDFDictionary* trailer = ReadDamagedDictionary(pool, text, &keyByKey);
        if (trailer == nullptr) continue;
        if (keyByKey && OnRepair) OnRepair("damaged trailer read key by key");
        if (FollowTrailer(*trailer, depth, followed)) return true;
    }
    return false;
}

bool TPDFXRefReader::FollowTrailer(const TPDFDictionary& trailer, int32_t depth,
                                   std::set<int64_t>& followed) {
    if (OnTrailer) OnTrailer(trailer.ToText());
    if (const auto* stream = NumericEntry(trailer, "XRefStm")) {
        // A hybrid file's stream: its entries come after this table's; its result is
        // ignored so that a broken stream leaves the table usable.
        const int64_t offset = ClampToInt64(stream->Value());
        // Appending writers copy the trailer, /XRefStm included: a newer table may already
        // have read the stream an older table names. Its entries stand already, so it is not
        // read again, and naming it twice is no loop.
        if (hybridStreams_.count(offset) == 0 && followed.insert(offset).second) {
            hybridStreams_.insert(offset);
            xrefStmPending_ = true;
            ReadSectionAt(offset, depth + 1);
            xrefStmPending_ = false;
        }
    }
    EndYield();
    const auto* prevValue = NumericEntry(trailer, "Prev");
    if (prevValue == nullptr) return true;
    const int64_t prev = ClampToInt64(prevValue->Value());
    if (prev == LastPrev) return false;
    LastPrev = prev;
    if (prev <= 0) return true;
    if (!followed.insert(prev).second) return false;  // failed in an earlier try
    ++Revision;
    return ReadSectionAt(prev, depth + 1);
}

bool TPDFXRefReader::ReadXRefStream(int64_t position, int32_t depth) {
    const TOrigin origin =
        std::exchange(xrefStmPending_, false) ? TOrigin::HybridStream : TOrigin::Stream;
    if (!sectionStarts_.insert(position).second) {
        revisited_ = true;
        return false;
    }
    if (IndexTables) BeginPart(origin, false);
    std::string text;
    for (int64_t want = 20480;; want *= 2) {
        text = ReadAt(position, want);
        if (StreamHeaderComplete(text) || static_cast<int64_t>(text.size()) < want ||
            want >= kMaxStreamHeader) {
            break;
        }
    }

    // On the heap, so that a kept stream can take it along with its dictionary.
    auto pool = std::make_unique<TPDFStructure>();
    int64_t consumed = 0;
    auto* dictionary = PDFCast<TPDFDictionary>(pool->ParseAt(text, 1, consumed));
    if (dictionary == nullptr) return false;
    const auto* type = PDFCast<TPDFName>(dictionary->GetValue("Type", false));
    if (type == nullptr || type->Value() != "XRef") return false;
    const auto* sizeValue = NumericEntry(*dictionary, "Size");
    if (sizeValue == nullptr) return false;

    // Subsections as (first object number, count) pairs.
    auto number = [](const TPDFObject* value) {
        const auto* numeric = PDFCast<TPDFNumeric>(value);
        // Clamped well inside int64 so that first + index never overflows.
        return numeric == nullptr ? int64_t{0}
                                  : std::clamp<int64_t>(ClampToInt64(numeric->Value()),
                                                        -(int64_t{1} << 50), int64_t{1} << 50);
    };
    std::vector<std::pair<int64_t, int64_t>> subsections;
    if (const auto* index = PDFCast<TPDFArray>(dictionary->GetValue("Index", false))) {
        for (int32_t k = 0; k + 1 < index->Count(); k += 2) {
            subsections.emplace_back(number(index->Item(k)), number(index->Item(k + 1)));
        }
    } else {
        subsections.emplace_back(0, number(sizeValue));
    }
    const auto* prevValue = NumericEntry(*dictionary, "Prev");
    const int64_t prev = prevValue != nullptr ? ClampToInt64(prevValue->Value()) : 0;

    int32_t widths[3] = {0, 0, 0};
    const auto* w = PDFCast<TPDFArray>(dictionary->GetValue("W", false));
    const bool hasWidths = w != nullptr && w->Count() >= 3;
    if (hasWidths) {
        for (int32_t k = 0; k < 3; ++k) {
            const auto* numeric = PDFCast<TPDFNumeric>(w->Item(k));
            widths[k] = numeric != nullptr ? ClampToInt32(numeric->Value()) : 0;
            // A field wider than 64 bits cannot be read: the stream is rejected.
            if (widths[k] < 0 || widths[k] > 8) return false;
        }
    }

    // The data: after the "stream" keyword that follows the dictionary and one line end. It
    // decodes to no more rows than the subsections list (one predictor byte each at most).
    const size_t entryWidth = static_cast<size_t>(widths[0] + widths[1] + widths[2]);
    uint64_t listed = 0;
    for (const auto& subsection : subsections) {
        listed = std::min<uint64_t>(
            listed + static_cast<uint64_t>(std::max<int64_t>(subsection.second, 0)),
            kMaxDecodedStreamSize);
    }
    const size_t decodeLimit =
        static_cast<size_t>(std::min<uint64_t>(listed * (entryWidth + 1), kMaxDecodedStreamSize));
    std::string decoded;
    bool kept = false;
    const size_t keyword =
        consumed > 0 ? text.find("stream", static_cast<size_t>(consumed)) : std::string::npos;
    const auto* lengthValue = NumericEntry(*dictionary, "Length");
    if (entryWidth > 0 && keyword != std::string::npos && lengthValue != nullptr) {
        size_t p = keyword + 6;
        while (p < text.size() &&
               (text[p] == '\0' || text[p] == '\t' || text[p] == '\f' || text[p] == ' ')) {
            ++p;
        }
        bool lineEnd = true;
        if (text.compare(p, 2, "\r\n") == 0) {
            p += 2;
        } else if (p < text.size() && (text[p] == '\r' || text[p] == '\n')) {
            p += 1;
        } else {
            lineEnd = false;
        }
        if (lineEnd) {
            const int64_t length = ClampToInt64(lengthValue->Value());
            std::string raw = ReadAt(position + static_cast<int64_t>(p), length);
            TPDFStream* stream = pool->NewStream(dictionary, std::move(raw));
            kept = IndexTables && IndexStreams &&
                   KeepStream(pool, *stream, subsections, widths, decodeLimit);
            if (!kept) decoded = RunFilterChain(*stream, decodeLimit);
        }
    }

    // Entries stop at the end of the decoded data; zero-width entries carry nothing.
    if (entryWidth > 0 && !kept) {
        if (IndexTables && !parts_.empty())
            parts_.back().reports.reserve(std::min<size_t>(listed, decoded.size() / entryWidth));
        size_t pos = 0;
        bool dataEnded = false;
        for (const auto& [firstNumber, count] : subsections) {
            for (int64_t j = 0; j < count; ++j) {
                if (pos + entryWidth > decoded.size()) {
                    dataEnded = true;
                    break;
                }
                const uint64_t type = widths[0] == 0 ? 1 : ReadBigEndian(decoded, pos, widths[0]);
                uint64_t second = ReadBigEndian(decoded, pos, widths[1]);
                uint64_t third = ReadBigEndian(decoded, pos, widths[2]);
                const char kind = EntryKind(type);
                if (kind == ' ') second = third = 0;
                Report(firstNumber + j, static_cast<int32_t>(third), kind,
                       static_cast<int64_t>(second), origin);
            }
            if (dataEnded) break;
        }
    }

    EndYield();
    if (OnTrailer) OnTrailer(dictionary->ToText());
    if (prev > 0) {
        ++Revision;
        return ReadSectionAt(prev, depth + 1);
    }
    return true;
}

void TPDFXRefReader::BeginPart(TOrigin origin, bool startsTable) {
    TPart& part = parts_.emplace_back();
    part.origin = origin;
    part.startsTable = startsTable;
}

bool TPDFXRefReader::IndexSubsection(int64_t& cursor, int64_t first, int64_t count) {
    count = std::min(count, LogicalEnd() - cursor + 1);
    if (count < 1 || count > (LogicalEnd() - cursor) / 20) return false;
    // A few entries stand for all: the first two, one in the middle and the last.
    std::string head;
    for (const int64_t k : {int64_t{0}, std::min<int64_t>(1, count - 1), count / 2, count - 1}) {
        const std::string entry = ReadAt(cursor + 20 * k, 20);
        if (!IsStandardEntry(entry)) return false;
        if (k == 0) head = entry;
    }
    // A table that lists the head of the free list under number 1 is renumbered from 0.
    if (first == 1 && EntryField(head, 0, 10) == 0 && EntryField(head, 11, 5) == 65535) first = 0;
    BeginPart(TOrigin::Table, false);
    TPart& part = parts_.back();
    part.indexed = true;
    part.first = first;
    part.count = count;
    part.position = cursor;
    cursor = SaturatingAdd(cursor, 20 * count);
    const std::string after = ReadAt(cursor, 64);
    size_t skipped = 0;
    while (skipped < after.size() && IsTableLineBreak(after[skipped])) ++skipped;
    cursor = SaturatingAdd(cursor, static_cast<int64_t>(skipped));
    return true;
}

bool TPDFXRefReader::HasIndexedTables() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const TPart& p) { return p.indexed; });
}

bool TPDFXRefReader::KeepStream(std::unique_ptr<TPDFStructure>& pool, const TPDFStream& stream,
                                const std::vector<std::pair<int64_t, int64_t>>& subsections,
                                const int32_t (&widths)[3], std::size_t limit) {
    const auto size = static_cast<int64_t>(stream.RawData().size());
    if (parts_.empty() || keptRaw_ > kMaxKeptStreamBytes - size) return false;
    std::unique_ptr<TPDFFlateDecoder> decoder = OpenFlateDecoder(stream, limit);
    if (decoder == nullptr) return false;
    auto rows = std::make_unique<TStreamRows>();
    rows->subsections = subsections;
    std::copy(std::begin(widths), std::end(widths), rows->widths);
    rows->width = widths[0] + widths[1] + widths[2];
    rows->limit = limit;
    rows->stream = &stream;
    rows->pool = std::move(pool);
    rows->decoder = std::move(decoder);
    parts_.back().rows = std::move(rows);
    keptRaw_ += size;
    return true;
}

int64_t TPDFXRefReader::RowsHeld(TStreamRows& rows, int64_t wanted) {
    const auto width = static_cast<uint64_t>(rows.width);
    const uint64_t count = static_cast<uint64_t>(std::max<int64_t>(wanted, 0));
    const std::size_t want =
        count > rows.limit / width ? rows.limit : static_cast<std::size_t>(count * width);
    if (rows.decoded.size() < want) {
        if (rows.decoder == nullptr) rows.decoder = OpenFlateDecoder(*rows.stream, rows.limit);
        const std::size_t before = rows.decoded.capacity();
        if (rows.decoder != nullptr) rows.decoder->DecodeTo(rows.decoded, want);
        heldDecoded_ += rows.decoded.capacity() - before;
        if (heldDecoded_ > kMaxHeldStreamRows) {
            // Rows let go are decoded again, to the same bytes, when a lookup needs them.
            for (TPart& part : parts_) {
                if (part.rows == nullptr || part.rows.get() == &rows) continue;
                heldDecoded_ -= part.rows->decoded.capacity();
                std::string().swap(part.rows->decoded);
                part.rows->decoder.reset();
            }
        }
    }
    return static_cast<int64_t>(rows.decoded.size()) / rows.width;
}

bool TPDFXRefReader::ReadStreamEntry(TStreamRows& rows, int32_t objectNumber, TReport& report) {
    // Rows run on through the subsections in order; the first that lists the number counts.
    uint64_t base = 0;
    for (const auto& [first, count] : rows.subsections) {
        if (count <= 0) continue;
        if (objectNumber >= first && objectNumber - first < count) {
            const uint64_t row = base + static_cast<uint64_t>(objectNumber - first);
            if (row >= static_cast<uint64_t>(RowsHeld(rows, static_cast<int64_t>(row + 1))))
                return false;
            const std::string& data = rows.decoded;
            size_t pos = static_cast<size_t>(row) * static_cast<size_t>(rows.width);
            const uint64_t type =
                rows.widths[0] == 0 ? 1 : ReadBigEndian(data, pos, rows.widths[0]);
            uint64_t second = ReadBigEndian(data, pos, rows.widths[1]);
            uint64_t third = ReadBigEndian(data, pos, rows.widths[2]);
            const char kind = EntryKind(type);
            if (kind == ' ') second = third = 0;
            report = TReport{objectNumber, static_cast<int32_t>(third), kind,
                             static_cast<int64_t>(second)};
            return true;
        }
        base = std::min<uint64_t>(base + static_cast<uint64_t>(count), uint64_t{1} << 62);
    }
    return false;
}

bool TPDFXRefReader::ReadIndexedEntry(const TPart& part, int32_t objectNumber, TReport& report) {
    const int64_t k = objectNumber - part.first;
    if (k < 0 || k >= part.count) return false;
    const std::string entry = ReadAt(part.position + 20 * k, 20);
    const int64_t offset = EntryField(entry, 0, 10);
    const int64_t generation = EntryField(entry, 11, 5);
    if (offset < 0 || generation < 0 || entry.size() < 18) return false;
    report = TReport{objectNumber, static_cast<int32_t>(generation), entry[17], offset};
    return true;
}

bool TPDFXRefReader::Lookup(int32_t objectNumber, TLookedUp& entry) {
    if (objectNumber < 0 || objectNumber > kMaxXRefObjectNumber) return false;
    if (!partsSorted_) {
        for (TPart& part : parts_) {
            std::stable_sort(
                part.reports.begin(), part.reports.end(),
                [](const TReport& a, const TReport& b) { return a.number < b.number; });
        }
        partsSorted_ = true;
    }
    // The reports of this number replayed in reading order through the rules of Stands.
    bool claimed = false;
    bool yields = false;
    TReport kept;
    const TPart* previous = nullptr;
    for (TPart& part : parts_) {
        if (part.startsTable || (previous != nullptr && previous->origin != TOrigin::Table)) {
            yields = false;
        }
        previous = &part;
        if (claimed && !yields) break;
        auto take = [&](TReport report) {
            if (part.origin == TOrigin::Table && report.kind != 'f') report.kind = 'n';
            if (!claimed) {
                claimed = true;
                yields = part.origin == TOrigin::Table && report.kind == 'f';
                kept = report;
            } else if (part.origin == TOrigin::HybridStream && yields) {
                yields = false;
                kept = report;
            }
        };
        if (part.indexed || part.rows != nullptr) {
            TReport report;
            if (part.indexed ? ReadIndexedEntry(part, objectNumber, report)
                             : ReadStreamEntry(*part.rows, objectNumber, report))
                take(report);
            continue;
        }
        auto [from, to] = std::equal_range(
            part.reports.begin(), part.reports.end(), TReport{objectNumber, 0, 0, 0},
            [](const TReport& a, const TReport& b) { return a.number < b.number; });
        for (auto it = from; it != to; ++it) take(*it);
    }
    if (!claimed) return false;
    entry = TLookedUp{kept.third, kept.kind, kept.second};
    return true;
}

void TPDFXRefReader::CollectIndexedOffsets(int64_t maxOffset, std::vector<int64_t>& out) {
    constexpr int64_t kChunkEntries = 3276;
    int64_t listed = 0;
    for (const TPart& part : parts_) listed += part.indexed ? part.count : 0;
    // Every entry takes 20 bytes of the file: no more can be listed than the file holds.
    out.reserve(out.size() + static_cast<size_t>(std::min(listed, maxOffset / 20 + 1)));
    for (const TPart& part : parts_) {
        if (!part.indexed) continue;
        for (int64_t k0 = 0; k0 < part.count; k0 += kChunkEntries) {
            const int64_t m = std::min(kChunkEntries, part.count - k0);
            const std::string chunk = ReadAt(part.position + 20 * k0, 20 * m);
            for (int64_t j = 0; j < m && (j + 1) * 20 <= static_cast<int64_t>(chunk.size()); ++j) {
                if (part.first + k0 + j > kMaxXRefObjectNumber) continue;
                const auto at = static_cast<size_t>(20 * j);
                if (chunk[at + 17] != 'n') continue;
                int64_t offset = DigitsValue(chunk.data() + at, 10);
                if (offset < 0) offset = EntryField(chunk, at, 10);
                if (offset >= 0 && offset <= maxOffset &&
                    (DigitsValue(chunk.data() + at + 11, 5) >= 0 ||
                     EntryField(chunk, at + 11, 5) >= 0)) {
                    out.push_back(offset);
                }
            }
        }
    }
}

bool TPDFXRefReader::ListsNumberFrom(int32_t n) {
    for (TPart& part : parts_) {
        if (part.indexed) {
            if (std::min<int64_t>(part.first + part.count - 1, kMaxXRefObjectNumber) >= n)
                return true;
        } else if (part.rows == nullptr) {
            if (part.highest >= n) return true;
        } else {
            // The first row that lists a number from n on, over all subsections: rows are held
            // from the start, so it tells whether any such row is.
            uint64_t base = 0;
            uint64_t nearest = std::numeric_limits<uint64_t>::max();
            for (const auto& [first, count] : part.rows->subsections) {
                if (count <= 0) continue;
                const int64_t skip = std::max<int64_t>(0, int64_t{n} - first);
                if (skip < count && first + skip <= kMaxXRefObjectNumber)
                    nearest = std::min(nearest, base + static_cast<uint64_t>(skip));
                base = std::min<uint64_t>(base + static_cast<uint64_t>(count), uint64_t{1} << 62);
            }
            if (nearest != std::numeric_limits<uint64_t>::max() &&
                nearest <
                    static_cast<uint64_t>(RowsHeld(*part.rows, static_cast<int64_t>(nearest + 1))))
                return true;
        }
    }
    return false;
}

int32_t TPDFXRefReader::HighestListedNumber() {
    int64_t highest = -1;
    for (TPart& part : parts_) {
        if (part.indexed) {
            highest = std::max(highest, part.first + part.count - 1);
        } else if (part.rows == nullptr) {
            highest = std::max<int64_t>(highest, part.highest);
        } else {
            const auto held =
                static_cast<uint64_t>(RowsHeld(*part.rows, std::numeric_limits<int64_t>::max()));
            uint64_t base = 0;
            for (const auto& [first, count] : part.rows->subsections) {
                if (count <= 0) continue;
                if (base >= held) break;
                const auto present = static_cast<int64_t>(
                    std::min<uint64_t>(static_cast<uint64_t>(count), held - base));
                // Numbers past the limit are no entries; the highest below it is.
                if (first <= kMaxXRefObjectNumber && first + present - 1 >= 0)
                    highest = std::max<int64_t>(
                        highest, std::min<int64_t>(first + present - 1, kMaxXRefObjectNumber));
                base += static_cast<uint64_t>(count);
            }
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(highest, kMaxXRefObjectNumber));
}

void TPDFXRefReader::CollectStreamOffsets(int64_t maxOffset, std::vector<int64_t>& out) {
    for (TPart& part : parts_) {
        if (part.rows == nullptr) continue;
        TStreamRows& rows = *part.rows;
        const auto held =
            static_cast<uint64_t>(RowsHeld(rows, std::numeric_limits<int64_t>::max()));
        const auto width = static_cast<size_t>(rows.width);
        uint64_t base = 0;
        for (const auto& [first, count] : rows.subsections) {
            if (count <= 0) continue;
            if (base >= held) break;
            const uint64_t present = std::min<uint64_t>(static_cast<uint64_t>(count), held - base);
            const auto* row = reinterpret_cast<const unsigned char*>(rows.decoded.data()) +
                              static_cast<size_t>(base) * width;
            const auto field = [](const unsigned char* at, int32_t length) {
                uint64_t value = 0;
                for (int32_t k = 0; k < length; ++k) value = (value << 8) | at[k];
                return value;
            };
            for (uint64_t j = 0; j < present; ++j, row += width) {
                const int64_t number = first + static_cast<int64_t>(j);
                if (number < 0 || number > kMaxXRefObjectNumber) continue;
                // Most rows of a one-byte type column are rejected by that byte alone.
                if (rows.widths[0] == 1 ? row[0] != 1
                                        : rows.widths[0] != 0 && field(row, rows.widths[0]) != 1)
                    continue;
                const auto offset =
                    static_cast<int64_t>(field(row + rows.widths[0], rows.widths[1]));
                if (offset >= 0 && offset <= maxOffset) out.push_back(offset);
            }
            base += static_cast<uint64_t>(count);
        }
    }
}

TPDFXRefReader::TStreamRows::TStreamRows() = default;
TPDFXRefReader::TStreamRows::~TStreamRows() = default;

}  // namespace tallowin
