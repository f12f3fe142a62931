// A PDF document loaded for editing and saving: the file stays open and is read where needed.
//
// Where the operations are defined:
//   document.cpp             creation, reset, object table lookup, catalog, /ID, NewDocument
//   document_load.cpp        LoadFromStream / LoadFromBytes, ParseDocument, linearization
//   object_table.cpp         ReadObjectTable, BuildObjectTable, RebuildIndex
//   repair_log.cpp           TPDFRepairLog: the repairs made while reading
//   document_security.cpp    decryption on access
//   indirect_object.cpp      TPDFIndObj: LoadValue, FetchValue, ObjectText, stream bodies
//   display_settings.cpp     ReadPageLayout, ReadPageMode, ViewerPreference
//   page_tree.cpp            TPDFPageTree (page_tree.h)
//   document_information.cpp GetInfo, GetInfoText, SetInfoText, GetMetadataText,
//                            SetMetadataText: /Info entries kept in step with the XMP packet
//   xmp_metadata.cpp         TPDFLibraryXMP (xmp_metadata.h): the packet, edited in place
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/document/indirect_object.h"
#include "engine/document/repair_log.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/security/security_handler.h"

struct stat;

namespace tallowin {

class TPDFByteSource;
class TPDFByteStream;
class TPDFLibraryXMP;
class TPDFObjectStreamCache;
class TPDFPageTree;
struct TPDFRebuildFindings;

// One kept report of the cross-reference reader or of the reconstruction scan.
struct TPDFXRefEntry {
    int64_t Offset = 0;
    int32_t ObjectNumber = 0;
    int32_t Generation = 0;
    int32_t ObjectStream = 0;
    int32_t Index = 0;
    bool InUse = true;
    bool Compressed = false;
};

// Frees the metadata object where its class is complete (document.cpp), so that this header
// needs only its name.
struct TPDFXMPDeleter {
    void operator()(TPDFLibraryXMP* xmp) const;
};

// Results of LoadFromStream.
constexpr int32_t kLoadOk = 0;
constexpr int32_t kLoadBadPassword = 1;
constexpr int32_t kLoadNotPdf = 2;

class TPDFDocument : public TPDFStreamDataLoader {
  public:
    TPDFDocument();
    ~TPDFDocument() override;
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // 0 loaded, 1 encrypted and the password was accepted neither as user nor as owner
    // password (or the encryption is not supported), 2 not a loadable PDF (damaged beyond
    // repair, or too large for the memory). Only a fault of the engine throws.
    int32_t LoadFromStream(TPDFByteStream& stream, const std::u16string& password);
    // The same over bytes already in memory (tests, fuzzing, callers holding the file).
    int32_t LoadFromBytes(std::string bytes, const std::u16string& password);
    // The file at the path, kept open and read where needed until the document is reset; a
    // file that cannot be opened loads as not a PDF.
    int32_t LoadFromPath(const std::u16string& path, const std::u16string& password);
    // Over any source the document then shares.
    int32_t LoadFromSource(std::shared_ptr<TPDFByteSource> source, const std::u16string& password);
    // The loaded file still has the size and modification time it had at loading (always
    // true for a document loaded from memory or made new).
    bool SourceUnchanged() const;
    // The document was loaded from the file the UTF-8 path names now.
    bool SourceIsFileAt(const std::string& path) const;
    // The document was loaded from the file status (from stat) describes, as it was then: the
    // same file, size and modification time (false for a document not loaded from a file).
    bool SourceOpenedAs(const struct stat& status) const;
    // Reads a stream's stored bytes from the file, deciphered when the document decrypts.
    std::string LoadStreamData(const TPDFStream& stream) override;
    bool NewDocument();
    void Reset();

    // Object table.
    TPDFIndObj* FindObject(int32_t objectNumber) const;
    TPDFObject* ResolveObject(TPDFIndRef* reference, int32_t objectNumber, int32_t generation);
    void RegisterObject(void* caller, TPDFObject* value, uint32_t& objectNumber,
                        uint32_t& generation);
    TPDFIndObj* AppendObject(TPDFObject* value, bool reindex);
    TPDFIndRef* AddIndirect(TPDFObject* value);
    void RebuildIndex();
    // Follows references (and references to references) to a value; nullptr for a missing
    // object or a cycle.
    TPDFObject* Resolve(TPDFObject* value);

    TPDFDictionary* GetCatalog();
    TPDFDictionary* GetPagesRoot();
    TPDFArray* EnsureID();
    void SetVersion(const std::string& text) { Version = text; }
    bool IsDecrypting() const;

    // Page tree access for the engine interface.
    TPDFPageTree* PageTree() const { return pageTree_.get(); }
    int32_t PageCount() const;
    // 1-based number of the page a reference leads to, 0 when none (the tree's hook).
    int32_t PageNumberOfReference(TPDFIndRef* reference);

    // Catalog display settings.
    int32_t ReadPageLayout();
    int32_t ReadPageMode();
    TPDFObject* ViewerPreference(const std::string& key);
    // The viewer preference option 1..16 as the engine interface reports it; 0 otherwise.
    int32_t ViewerPreferenceOption(int32_t option);

    // Document information and XMP metadata (document_information.cpp).
    TPDFDictionary* GetInfo();
    // The /Info dictionary that edits change: an /Info that is an object of the file (which
    // something else may share: a page tree node, a form field) is given a copy of its own
    // on the first edit, and the original is detached.
    TPDFDictionary* EditableInfo();
    std::u16string GetInfoText(const std::string& key);
    void SetInfoText(const std::string& key, const std::u16string& text);
    std::string GetMetadataText();
    void SetMetadataText(const std::string& bytes);
    // Removes every information entry and the catalog's /Metadata stream, and drops from the
    // table every slot the trailer no longer reaches, so that the writer lists those numbers
    // as free and no removed value is written (document_strip.cpp).
    void StripMetadata();

    // Objects an edit stopped referring to (the old value of an information entry, the
    // /Info dictionary an edit copied): a save writes one only when something else still
    // refers to it, so that an edit changes no object another one shares and leaves no old
    // value behind.
    const std::vector<int32_t>& DetachedObjects() const { return detached_; }
    void DetachObject(int32_t objectNumber);

    // What an update appended to the file must hold (document_changes.cpp): the slots edited
    // or added since loading finished. Loading changes a few objects by rule (page 1's
    // marked-content stream, an emptied linearization dictionary, a stream length corrected);
    // those count only where an edit changed them further, so that an appended update
    // carries the user's edits and nothing of the loader's.
    std::vector<TPDFIndObj*> EditedSlots();
    // The value after the file's last "startxref" (0 when none).
    int64_t LastCrossReferenceOffset() const { return startXRef_; }
    // The /Size the file's last trailer gives (0 when none): objects added later must not
    // make an update claim fewer.
    int64_t SourceTrailerSize() const { return sourceSize_; }
    // The highest number an object of the table has (0 when none).
    int32_t HighestObjectNumber() const { return index_.empty() ? 0 : index_.back().first; }
    // The objects that updates appended to the file define: those standing after the start
    // of its oldest cross-reference section, or in an object stream that does; at most limit,
    // in file order. None when the chain read shows one revision.
    std::vector<int32_t> ObjectsOfLaterRevisions(size_t limit) const;
    // Cross-reference sections the chain read (an update adds one; none after a rebuild).
    size_t SectionCount() const { return SectionStarts.size(); }
    // Where those sections start: an object there is a cross-reference stream, whose
    // dictionary is a trailer of the file as it was.
    const std::vector<int64_t>& SectionOffsets() const { return SectionStarts; }
    // The whole file as loaded, bytes before the header included.
    TPDFByteSource& WholeFile() const { return file_ ? *file_ : *source_; }

    // Security (document_security.cpp). EncryptionState: 0 none, 1 supported, 2 other.
    int32_t EncryptionState() const { return security_.EncryptionState(); }
    const TPDFSecurityHandler& Security() const { return security_; }
    // Decrypts a loaded value of the slot in place when the document decrypts; strings and
    // streams whose stored bytes cannot be AES data keep those bytes (written unencrypted
    // by a careless producer) instead of becoming empty.
    void DecryptSlot(TPDFIndObj& slot);

    // Text of a compressed object ("N G obj\r" + bytes, or the null text).
    std::string CompressedObjectText(const TPDFIndObj& slot);
    // Drops the decoded bytes of an object stream whose objects were all read; they are
    // decoded again if asked for.
    void ReleaseObjectStream(int32_t number);

    // The loaded file's bytes, read where they are needed: positions count from the header
    // (bytes before it are not seen). Reads past the end come back short.
    int64_t SourceSize() const;
    std::string ReadSource(int64_t position, int64_t count) const;
    // The same into out, reusing its memory.
    void ReadSourceInto(int64_t position, int64_t count, std::string& out) const;
    TPDFByteSource& Source() const { return *source_; }
    // The object table's slots, in table order; objects added later come last. Slots are
    // made when first looked up: this makes every one.
    const std::vector<std::unique_ptr<TPDFIndObj>>& Slots() const {
        MakeAllSlots();
        return slots_;
    }
    // How many slots the table has, made or not.
    size_t SlotCount() const { return slots_.size(); }
    // A pass over every object (the writer's) that need not keep the slots it makes: the
    // slot at a position, made if need be; whether it was made before; what the table says
    // of it without making it; and giving back a slot the pass made and did not load.
    TPDFIndObj* SlotAt(size_t position) const;
    bool SlotMade(size_t position) const { return slots_[position] != nullptr; }
    struct TSlotFacts {
        int32_t number = 0;
        bool compressed = false;
        int32_t objectStream = 0;
    };
    TSlotFacts SlotFactsAt(size_t position) const;
    void ForgetUnloadedSlot(size_t position);

    // Fields (plain, as the writer and the page tree use them).
    int64_t FileSize = 0;
    std::string Version = "1.4";
    TPDFStructure Objects;
    TPDFDictionary* Trailer = nullptr;
    std::u16string Password;
    std::u16string FileName;
    int32_t ParseMode = 2;
    // Loaded to be read, never edited or saved: pages are read as they stand (page_tree.h).
    bool ForReading = false;
    double LengthUnitFactor = 1.0;
    std::unique_ptr<TPDFLibraryXMP, TPDFXMPDeleter> XMP;
    // What reading the file repaired so far (objects are read when first needed, so their
    // repairs join when they are); emptied by Reset.
    TPDFRepairLog Repairs;

    // Forward search in the file: the first position >= from (and below limit) where what
    // starts, or -1.
    int64_t FindForward(std::string_view what, int64_t from, int64_t limit = INT64_MAX);
    // Location of the last "N G obj" header for a number found by scanning the file, or -1.
    int64_t ScannedLocation(int32_t objectNumber, int32_t generation);
    // Nested value loads (a /Length reference inside a stream being loaded, an object stream
    // holding the object ...): Begin is false when one more would be too deep; every true
    // Begin is matched by an End.
    bool BeginNestedLoad();
    void EndNestedLoad() { --loadDepth_; }

  private:
    // The cross-reference data as read, consumed by BuildObjectTable.
    std::vector<TPDFXRefEntry> Entries;
    std::vector<int64_t> SectionStarts;
    int32_t HighestNumber = 0;
    int32_t loadDepth_ = 0;
    // A slot not made yet: its entry, its number and the bytes up to the next object.
    struct TPendingSlot {
        size_t entry;
        int64_t span;
        int32_t number;
    };
    // A file of many objects is mostly looked at in a few: a slot is made on its first
    // lookup. While any is still to be made, slots_ holds nullptr for it and pending_ is
    // aligned with slots_; once all are made pending_ is empty. Entries do not change while
    // slots are pending. Made from const lookups, as the table is the same either way.
    mutable std::vector<std::unique_ptr<TPDFIndObj>> slots_;
    mutable std::vector<TPendingSlot> pending_;
    int32_t SlotNumber(size_t position) const;
    // The position in slots_ of the slot FindObject gives; -1 when there is none.
    int64_t PositionOf(int32_t objectNumber) const;
    // For every slot position, the object numbers its value refers to (StripMetadata).
    void ReferencesBySlot(std::vector<size_t>& rowStart, std::vector<int32_t>& numbers) const;
    void MakeAllSlots() const;

    // rebuildLostPages: a page tree that is not where the table says makes a rebuild.
    int32_t ParseDocument(const std::u16string& password, bool rebuildLostPages);
    bool ReadObjectTable();
    bool ReadCrossReference();
    // Rebuilds the table by scanning the file; why names the fault that made it necessary.
    void ReconstructTable(const std::string& why);
    // A rebuild keeps what the chain's updates freed free: drops the entries from `from` on
    // whose number a section the chain read whole frees, and names how many it dropped.
    void LeaveOutFreed(size_t from);
    // The second step of a rebuild, once the password is known (table_rebuild.cpp).
    void CompleteRebuild();
    void BuildObjectTable();
    void EmptyLinearization();
    bool Authenticate(const std::u16string& password);
    void CreatePageTree(TPDFDictionary* root);
    void InstallHooks();
    void TakeLoadBaseline();

    std::shared_ptr<TPDFByteSource> source_;
    // The whole file as loaded (source_ may skip bytes before the header).
    std::shared_ptr<TPDFByteSource> file_;
    std::vector<std::pair<int32_t, int32_t>> index_;  // (object number, slot position)
    std::unordered_set<int32_t> numbersSeen_;
    std::unique_ptr<TPDFPageTree> pageTree_;
    TPDFSecurityHandler security_{TPDFCryptVariant::Document};
    std::unique_ptr<TPDFObjectStreamCache> objectStreams_;
    std::unordered_map<int64_t, int64_t> scannedHeaders_;  // (number << 20 | gen) -> location
    bool headersScanned_ = false;
    bool reconstructed_ = false;
    int64_t startXRef_ = 0;
    // The revisions the chain holds, less one, and where the oldest one's sections start.
    int32_t oldestRevision_ = 0;
    int64_t oldestRevisionStart_ = INT64_MAX;
    int64_t sourceSize_ = 0;
    // Taken when loading finished: the highest object number then, and the text of each value
    // loading itself had changed.
    int32_t baselineHighest_ = 0;
    std::unordered_map<const TPDFIndObj*, std::string> baselineChanged_;
    std::shared_ptr<TPDFRebuildFindings> rebuild_;  // between the two steps of a rebuild
    // Numbers whose newest entry in the chain is free, each with the offset of the section
    // that frees it; only sections read up to their trailer count. Kept while loading.
    std::unordered_map<int32_t, int64_t> chainFreed_;
    // The highest number a reference resolved so far named without an object there.
    int32_t danglingHighest_ = 0;
    std::vector<int32_t> detached_;
    // The /Info dictionary made by this document (new, or the copy EditableInfo made).
    int32_t ownInfo_ = 0;
};

}  // namespace tallowin
