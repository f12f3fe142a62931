// Reads objects of a PDF file in place, by their offsets, without building a document: the
// quick reader behind a quick open. Creation reads the header and walks the cross-reference
// chain, keeping classic tables and Flate cross-reference streams as positions and data that
// are read (or inflated) only as far as the entries asked for; afterwards objects are fetched
// on demand and the file is never read whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/objects/object.h"
#include "engine/objects/sorted_int64_list.h"
#include "engine/objects/structure.h"
#include "engine/quick/reference_array_scan.h"
#include "engine/quick/scanned_headers.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/object_stream.h"

namespace tallowin {

class TPDFWideFileStream;
class TPDFXRefReader;

class TSmartPDFReader {
  public:
    struct TEntry {
        // A slot whose number differs from its index is empty.
        int32_t number = -1;
        // 'n' in use, 'c' compressed, 'f' free, ' ' another stream entry type (null).
        char kind = 0;
        // Offset ('n'), object stream number ('c') or next free number ('f').
        int64_t second = 0;
        // Generation ('n', 'f') or index inside the object stream ('c').
        int32_t third = 0;
    };
    // (object stream number, stream) just before the stream's data is decoded.
    using ObjectStreamHook = std::function<void(int32_t streamNumber, TPDFStream* stream)>;

    static constexpr int32_t kCacheCapacity = 100;
    // The most indirect objects a file may have (ISO 32000-1, Annex C); higher numbers in a
    // damaged table are ignored instead of growing the table without bound.
    static constexpr int32_t kMaxObjectNumber = 8388607;
    // The most bytes one object's text may take; a damaged offset must not make a fetch
    // allocate the rest of a huge file.
    static constexpr int64_t kMaxObjectTextSize = int64_t{64} << 20;
    // How deep fetches may nest (a /Length reference inside a fetch, an object stream ...).
    static constexpr int32_t kMaxFetchDepth = 32;

    // Opens at once; read OpenFailure afterwards. The stream stays the caller's. With an end
    // (>= 0) the file is read as if it ended there (an earlier revision).
    explicit TSmartPDFReader(TPDFWideFileStream* stream, int64_t end = -1);
    ~TSmartPDFReader();
    TSmartPDFReader(const TSmartPDFReader&) = delete;
    TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

    // Cached access; none when the object cannot be found, read or parsed.
    TPDFObject* GetObject(int32_t n);
    // The page tree node n as GetObject reads it, except that a /Kids array made only of
    // references reads as empty: the node's own entries without a value per page. Kept apart
    // from GetObject's cache, which always holds whole objects.
    TPDFObject* GetNodeWithoutKids(int32_t n);
    // Uncached; parses into pool, or into the reader's own pool when pool is nullptr.
    TPDFObject* ParseObject(int32_t n, TPDFStructure* pool);
    // The object's bytes after its "obj" keyword (or from its object stream).
    std::string GetObjectText(int32_t n);
    // Locates the data of the stream whose indirect object text is given; start is 1-based.
    bool FindStreamData(const std::string& text, int64_t& start, int64_t& length);
    TPDFDictionary* TrailerDictionary(const std::string& key);
    TPDFIndRef* TrailerReference(const std::string& key);
    bool IsCompressed(int32_t n);
    // The entry that stands for n; with indexed tables it is looked up in the file.
    TEntry Entry(int32_t n);
    // The value itself, or the object a reference names (one level).
    TPDFObject* Resolve(TPDFObject* value);

    TPDFStructure& Pool() { return pool_; }
    // One more than the highest number the cross-reference data lists (decodes every
    // cross-reference stream whole).
    int32_t TableLength();
    // Whether the cross-reference data lists a number of at least n, i.e. n < TableLength(),
    // decoding cross-reference streams only as far as that takes.
    bool ListsNumber(int32_t n);
    // From now on every object is read as a rebuild of the table finds it: at the last header
    // of its number in the file, unless an object stream later in the file holds it (or no
    // header stands anywhere): then through its entry. For a chain that reads but leads to no
    // catalog or page tree, as the full loader then rebuilds. Objects read so far are dropped.
    void ReadAsRebuilt();
    bool ReadsAsRebuilt() const { return rebuilt_; }

    // 0 opened; 1 no recognised header; 2 no usable cross-reference data.
    uint8_t OpenFailure = 0;
    std::string HeaderVersion;
    int32_t HeaderOffset = -1;
    bool UseHeaderOffset = false;
    int64_t FileSize = 0;
    std::vector<TPDFDictionary*> Trailers;
    TPDFDictionary* MainTrailer = nullptr;
    bool IsEncrypted = false;
    ObjectStreamHook OnObjectStream;

  private:
    int64_t StartOffset = 0;
    // -1 until TableLength needs it.
    int32_t HighestNumber = -1;
    TPDFSortedInt64List OffsetList;

    void Open();
    // One read of the chain at StartOffset into index_; true when every section was read.
    bool ReadChain(int64_t baseOffset);
    void FixTableNumberedOneTooHigh();
    TEntry IndexedEntry(int32_t n);
    // The first known in-use offset above offset, or FileSize without one.
    int64_t NextOffsetAbove(int64_t offset);
    // The text of object n at offset, bounded by its next neighbours' offsets, when nothing
    // in it looks like the start of another object; empty when unsure.
    TTextWithoutKids NeighbourBoundedText(int32_t n, int64_t offset, bool withoutKids);
    // GetObjectText, optionally with a reference-only /Kids array read as empty.
    std::string ObjectText(int32_t n, bool withoutKids);
    // The text after the header a scan of the file finds for the object; empty without one.
    std::string ScannedObjectText(int32_t n, int32_t generation, bool withoutKids);
    // With ReadAsRebuilt: whether the entry stands over the last header the scan found for n
    // (a compressed entry whose object stream's header comes later).
    bool EntryOutranksScan(int32_t n, const TEntry& entry);
    unsigned char ReadByteBefore(int64_t offset);
    // count bytes at the position (HeaderOffset added when UseHeaderOffset); the result has
    // count bytes, zeros where the file ended.
    std::string ReadBytes(int64_t position, int64_t count);
    void ReadInto(int64_t position, char* buffer, size_t count);
    // ReadBytes, or with withoutKids the same bytes read in pieces, without the references of
    // a reference-only /Kids array.
    TTextWithoutKids ReadObjectBytes(int64_t position, int64_t count, bool withoutKids);
    // The bytes of compressed object n at index inside object stream streamNumber.
    std::string CompressedObjectText(int32_t streamNumber, int32_t n, int32_t index);
    // The object stream's stream, passed to OnObjectStream when first fetched.
    TPDFStream* ObjectStream(int32_t streamNumber);

    // Every read of the file goes through here, so that the small reads of tables, trailers
    // and dictionaries near each other share a few block reads.
    TPDFStreamSource source_;
    // The chain read, which finds the entries when they are asked for.
    std::unique_ptr<TPDFXRefReader> index_;
    bool shiftedByOne_ = false;
    bool rebuilt_ = false;
    // The in-use offsets of the indexed sections, gathered and sorted on the first object read.
    std::vector<int64_t> indexedOffsets_;
    bool indexedOffsetsRead_ = false;
    TPDFStructure pool_;
    // Object headers found by scanning the file, for entries that lead elsewhere.
    TScannedHeaders headers_;
    // Oldest first.
    std::vector<std::pair<int32_t, TPDFObject*>> objectCache_;
    // The last node read by GetNodeWithoutKids.
    std::pair<int32_t, TPDFObject*> nodeWithoutKids_{-1, nullptr};
    // Object streams fetched (their data as OnObjectStream left it), and what they decode to.
    std::vector<std::pair<int32_t, TPDFStream*>> objectStreams_;
    TPDFObjectStreamCache decodedStreams_;
    // Objects being fetched right now: a reference back to one of them (a stream whose
    // /Length names itself, an object stream inside itself) gives none instead of looping.
    std::unordered_set<int32_t> fetching_;
    int32_t fetchDepth_ = 0;
};

}  // namespace tallowin
