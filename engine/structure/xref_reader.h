// The cross-reference reader: finds the last cross-reference section from the end of a file
// and walks the whole chain (classic tables with their trailers, cross-reference streams,
// the /XRefStm stream of a hybrid file, older sections through /Prev).
//
// The reader keeps no table. It reports through its hooks, newest section first; OnKeptEntry
// applies the precedence rules of the chain so that both owners keep the same entry for a
// number (see there).
//
// Use: create over a stream or a buffer, set the hooks (and BaseOffset for a retry that
// counts offsets from "%PDF-"), call FindStartXRef, call ReadSection with its result, free.
// One reader serves one chain read. Damaged data makes no operation throw; running out of
// memory does.
//
// Tolerated: offsets up to 10 bytes past or 26 bytes before their keyword, runs of NUL/LF
// filler before a section, 19- to 21-byte (and longer) table entries, a table numbered from 1
// that starts with the free-list head, a cut "%%EO" end marker, hybrid files, /Prev chains,
// stream sections with /Index, /W and predictors. Entries reported before a section fails
// stay reported; the owner decides what a failed read means (rebuild, or no table). The
// owners' own fix-ups (tables numbered one too high, bytes before "%PDF-") stay with them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tallowin {

class TPDFByteStream;
class TPDFByteSource;
class TPDFDictionary;
class TPDFFlateDecoder;
class TPDFStream;
class TPDFStructure;

// The highest object number reported (the limit of ISO 32000's implementation notes).
// Entries above it, or below 0, are read past but not reported, so that owners indexing
// a table by object number never grow it without bound.
inline constexpr int32_t kMaxXRefObjectNumber = 8388607;

// Nested /Prev and /XRefStm sections followed before the chain counts as failed.
inline constexpr int32_t kMaxXRefChainDepth = 1000;

class TPDFXRefReader {
  public:
    // kind: 'n' in use (second = byte offset, third = generation); 'f' free (second = next
    // free object, third = generation); 'c' compressed (second = object stream number,
    // third = index in it); ' ' another stream entry type (both 0). A damaged classic table
    // passes whatever byte stands in its type column.
    using EntryHook =
        std::function<void(int32_t objectNumber, int32_t third, char kind, int64_t second)>;
    // A trailer dictionary, or a whole cross-reference stream dictionary, as PDF text.
    using TrailerHook = std::function<void(const std::string& text)>;
    // The offset given to a section read when it begins; the negated offset when it fails.
    // An offset the chain comes back to is neither announced nor withdrawn again, so the
    // announcement of its first read stands.
    using SectionHook = std::function<void(int64_t offset)>;
    // A departure from the file as written (a section found away from its offset, a cut end
    // marker ...) as a short English sentence.
    using RepairHook = std::function<void(const std::string& sentence)>;

    // Over a stream (not owned; read in windows, never whole). Nothing is read yet.
    explicit TPDFXRefReader(TPDFByteStream& stream);
    // Over a buffer the caller keeps alive while the reader lives.
    TPDFXRefReader(const char* data, int64_t length);
    // Over any source (a document's file, kept open).
    explicit TPDFXRefReader(std::unique_ptr<TPDFByteSource> source);
    ~TPDFXRefReader();
    TPDFXRefReader(const TPDFXRefReader&) = delete;
    TPDFXRefReader& operator=(const TPDFXRefReader&) = delete;

    int64_t Size() const;

    // The value after the last "startxref", or 0 when none can be found.
    int64_t FindStartXRef();

    // True when the section at offset and every section reached from it were read; the hooks
    // fire during the call. A chain that comes back to a section already read (through /Prev
    // or /XRefStm, however long the cycle) fails as a whole.
    bool ReadSection(int64_t offset);

    // Added to every position before reading.
    int64_t BaseOffset = 0;
    EntryHook OnEntry;
    TrailerHook OnTrailer;
    SectionHook OnSection;
    RepairHook OnRepair;
    // Only the report that stands for its object number. The first report of a number wins,
    // so incremental updates override older sections and a hybrid file's table overrides its
    // /XRefStm stream; a free entry ('f', or ' ' for another stream entry type, which reads as
    // null) hides every older entry of its number. Within one hybrid section the table's free
    // entries yield to the same section's /XRefStm entries (the table frees what only the
    // stream can describe). Kinds come normalised: a table entry whose type byte is not 'f'
    // (a damaged or shifted column) is reported as 'n', as readers take such entries.
    EntryHook OnKeptEntry;
    // The last /Prev followed from a classic trailer (-1 before any).
    int64_t LastPrev = -1;
    // The revision being read: 0 for the file's last, one more for each /Prev followed (a
    // hybrid file's /XRefStm stream belongs to the revision of its table).
    int32_t Revision = 0;

    // Section-index mode: a classic subsection whose sampled entries are all 20 bytes long is
    // kept as a position instead of being read, and Lookup finds its entries later, one read
    // each. Every other entry is still reported; OnKeptEntry is only right without indexed
    // parts, so owners that index use Lookup instead.
    bool IndexTables = false;
    // With IndexTables, a cross-reference stream whose data is one Flate filter (with a PNG
    // predictor or none) is kept undecoded as well: Lookup inflates it only up to the row it
    // needs, and later lookups read on from there. Its entries are not reported.
    bool IndexStreams = false;
    // Classic table sections read so far (indexed or not).
    int32_t TablesRead = 0;
    // Table entries whose offset or generation ran past its column (a number thousands of
    // digits long): the entries after one are not where their width puts them, and the table
    // cannot be trusted.
    int32_t RunOnEntries = 0;
    struct TLookedUp {
        int32_t third = 0;
        char kind = 0;
        int64_t second = 0;
    };
    // Some classic subsection was indexed.
    bool HasIndexedTables() const;
    // The entry that stands for the number after the chain read, by OnKeptEntry's rules.
    bool Lookup(int32_t objectNumber, TLookedUp& entry);
    // Whether some section lists a number of at least n (an indexed table by its subsection
    // ranges, any other section by the entries its data holds); decodes kept streams only as
    // far as that takes.
    bool ListsNumberFrom(int32_t n);
    // The largest such number (-1 without any); decodes every kept stream whole.
    int32_t HighestListedNumber();
    // The offsets of the indexed table entries marked 'n', up to maxOffset, in no order.
    void CollectIndexedOffsets(int64_t maxOffset, std::vector<int64_t>& out);
    // The same for the in-use entries of the kept streams, decoding them whole.
    void CollectStreamOffsets(int64_t maxOffset, std::vector<int64_t>& out);

  private:
    std::string ReadPhysical(int64_t position, int64_t count);
    std::string ReadAt(int64_t position, int64_t count);
    int64_t LogicalEnd() const;
    int64_t FindLastBefore(const std::string& keyword, int64_t end, int64_t window, int64_t step);

    bool ReadSectionAt(int64_t offset, int32_t depth);
    bool ReadSectionBody(int64_t offset, int32_t depth);
    bool ReadXRefTable(int64_t position, int32_t depth);
    bool ReadSubsectionHeader(int64_t& cursor, int64_t& first, int64_t& count);
    void ReadSubsectionEntries(int64_t& cursor, int64_t first, int64_t count);
    int64_t FindForward(const std::string& keyword, int64_t from);
    // The first CR or LF from a position on; -1 when none follows.
    int64_t FindLineEnd(int64_t from);
    bool ReadTrailer(int64_t cursor, int32_t depth);
    bool FollowTrailer(const TPDFDictionary& trailer, int32_t depth, std::set<int64_t>& followed);
    bool ReadXRefStream(int64_t position, int32_t depth);

    enum class TOrigin { Table, Stream, HybridStream };
    void Report(int64_t objectNumber, int32_t third, char kind, int64_t second, TOrigin origin);
    bool Stands(int32_t objectNumber, char kind, TOrigin origin);

    // The table just read no longer yields its free entries.
    void EndYield();

    struct TReport {
        int32_t number = 0;
        int32_t third = 0;
        char kind = 0;
        int64_t second = 0;
    };
    // A kept cross-reference stream: its subsections, entry layout and data, decoded as far
    // as lookups needed.
    struct TStreamRows {
        std::vector<std::pair<int64_t, int64_t>> subsections;
        int32_t widths[3] = {0, 0, 0};
        int64_t width = 0;
        std::size_t limit = 0;
        // The stream (in its own pool) whose stored bytes the decoder reads.
        std::unique_ptr<TPDFStructure> pool;
        const TPDFStream* stream = nullptr;
        std::unique_ptr<TPDFFlateDecoder> decoder;
        std::string decoded;
        TStreamRows();
        ~TStreamRows();
    };
    // What one subsection of a table, or one stream, lists, in reading order.
    struct TPart {
        TOrigin origin = TOrigin::Table;
        // The first subsection of a table: a free entry of an earlier table yields no more.
        bool startsTable = false;
        // An indexed subsection: its entries are 20 bytes each from position on.
        bool indexed = false;
        int64_t first = 0;
        int64_t count = 0;
        int64_t position = 0;
        // The entries reported, sorted by number (stable) before the first lookup.
        std::vector<TReport> reports;
        // The largest number reported (-1 before any).
        int32_t highest = -1;
        // Set for a kept stream.
        std::unique_ptr<TStreamRows> rows;
    };
    bool IndexSubsection(int64_t& cursor, int64_t first, int64_t count);
    bool ReadIndexedEntry(const TPart& part, int32_t objectNumber, TReport& report);
    void BeginPart(TOrigin origin, bool startsTable);
    // Keeps the stream of the part just begun undecoded; false when its filters need the
    // whole read.
    bool KeepStream(std::unique_ptr<TPDFStructure>& pool, const TPDFStream& stream,
                    const std::vector<std::pair<int64_t, int64_t>>& subsections,
                    const int32_t (&widths)[3], std::size_t limit);
    // Decodes a kept stream until it holds `wanted` rows or its data ends; the rows held.
    int64_t RowsHeld(TStreamRows& rows, int64_t wanted);
    bool ReadStreamEntry(TStreamRows& rows, int32_t objectNumber, TReport& report);

    std::vector<TPart> parts_;
    bool partsSorted_ = false;
    // Stored bytes of the kept streams; past a bound, streams are decoded whole as they come.
    int64_t keptRaw_ = 0;
    // Decoded bytes the kept streams hold; past a bound, all but the one in use let theirs go.
    std::size_t heldDecoded_ = 0;

    std::unique_ptr<TPDFByteSource> source_;
    // Bytes the reader may still read: hostile chains of sections that all scan far ahead
    // stop here instead of taking quadratic time.
    int64_t budget_ = 0;
    std::set<int64_t> requestedOffsets_;
    // Offsets some trailer named as its /XRefStm stream.
    std::set<int64_t> hybridStreams_;
    std::set<int64_t> sectionStarts_;
    bool revisited_ = false;
    // Numbers some kept report stands for, and those held by a free entry of the newest table
    // that its /XRefStm stream may still take (listed in yielding_).
    std::vector<bool> claimed_;
    std::vector<bool> yields_;
    std::vector<int32_t> yielding_;
    // The next stream section read is the /XRefStm of the table just read.
    bool xrefStmPending_ = false;
};

}  // namespace tallowin
