#include "engine/writer/document_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/value_references.h"
#include "engine/structure/byte_source.h"
#include "engine/writer/atomic_file.h"
#include "engine/writer/locked_commit.h"
#include "engine/writer/read_back.h"
#include "engine/writer/signal_hold.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

namespace {

// The digit pairs 00 to 99: a table line takes its digits two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The value's last `width` decimal digits (width even) into to[0..width).
void PutDigitPairs(char* to, uint64_t value, int width) {
    for (int i = width - 2; i >= 0; i -= 2, value /= 100) {
        std::memcpy(to + i, &kDigitPairs[static_cast<size_t>(2 * (value % 100))], 2);
    }
}

}  // namespace

void FormatTableLine(char (&line)[20], int64_t offset, int32_t generation, char kind) {
    PutDigitPairs(line, static_cast<uint64_t>(offset), 10);
    line[10] = ' ';
    const auto g = static_cast<uint32_t>(generation);
    line[11] = static_cast<char>('0' + g / 10000 % 10);
    PutDigitPairs(line + 12, g % 10000, 4);
    line[16] = ' ';
    line[17] = kind;
    line[18] = ' ';
    line[19] = '\n';
}

namespace {

// The table gives every offset in ten digits; a file that would need more cannot be
// described by it and is not written at all.
constexpr int64_t kMaxTableOffset = 9999999999LL;
constexpr size_t kChunkBytes = 1 << 18;
constexpr int64_t kCopyBytes = 1 << 20;
// Runs at least this long are copied by the kernel; shorter ones cost less through the buffer.
constexpr int64_t kKernelCopyBytes = 64 * 1024;
constexpr int kMaxFreeDepth = 512;

// Sequential output with its own position count, so that offsets never depend on Seek.
class TOutput {
  public:
    TOutput(TPDFByteStream& target, int64_t start) : target_(target), position_(start) {}

    void Put(const char* bytes, size_t count) {
        if (!ok_ || count == 0) return;
        if (chunk_.size() + count > kChunkBytes) {
            Flush();
            if (count >= kChunkBytes) {
                Send(bytes, count);
                position_ += static_cast<int64_t>(count);
                return;
            }
        }
        chunk_.append(bytes, count);
        position_ += static_cast<int64_t>(count);
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    // count bytes of an open file, copied by the kernel where the target can take them so.
    bool PutFromFile(int handle, int64_t offset, int64_t count) {
        auto* file = dynamic_cast<TPDFAtomicFile*>(&target_);
        if (file == nullptr || !ok_) return false;
        Flush();
        if (!ok_) return true;
        if (file->CopyFrom(handle, offset, count) != count) ok_ = false;
        position_ += count;
        return true;
    }
    void Flush() {
        if (!chunk_.empty()) Send(chunk_.data(), chunk_.size());
        chunk_.clear();
    }
    int64_t Position() const { return position_; }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    // A buffer for source bytes on their way to the output, reused for every object.
    std::string& Piece() { return piece_; }

  private:
    void Send(const char* bytes, size_t count) {
        if (!ok_) return;
        const auto n = static_cast<int64_t>(count);
        if (target_.Write(bytes, n) != n) ok_ = false;
    }

    TPDFByteStream& target_;
    int64_t position_;
    bool ok_ = true;
    std::string chunk_;
    std::string piece_;
};

struct TWritten {
    int32_t number;
    int32_t generation;
    int64_t offset;
};

// Offsets are checked against kMaxTableOffset, generations clamped.
void PutTableLine(TOutput& out, int64_t offset, int32_t generation, char kind) {
    char line[20];
    FormatTableLine(line, offset, generation, kind);
    out.Put(line, sizeof line);
}


// Bytes of the source file from position up to end: large runs straight from file to file,
// the rest in bounded pieces through the output's buffer.
void PutSource(TOutput& out, TPDFDocument& document, int64_t position, int64_t end) {
    int handle = -1;
    int64_t fileOffset = 0;
    if (end - position >= kKernelCopyBytes &&
        document.Source().Locate(position, handle, fileOffset) &&
        out.PutFromFile(handle, fileOffset, end - position)) {
        return;
    }
    std::string& piece = out.Piece();
    while (position < end && out.Ok()) {
        document.ReadSourceInto(position, std::min(end - position, kCopyBytes), piece);
        if (piece.empty()) {
            // The file is shorter than when it was loaded.
            out.Fail();
            return;
        }
        out.Put(piece);
        position += static_cast<int64_t>(piece.size());
    }
}

// The stream data as it will be written: its stored bytes still in the file are copied from
// there (in an encrypted file they are already encrypted under the object's unchanged key);
// bytes in memory are encrypted here when the document is encrypted.
struct TStreamData {
    bool fromSource = false;
    std::string bytes;
    int64_t size() const { return fromSource ? sourceLength : static_cast<int64_t>(bytes.size()); }
    int64_t sourceOffset = 0;
    int64_t sourceLength = 0;
};

TStreamData StreamDataOf(TPDFDocument& document, const TPDFIndObj& slot, TPDFStream& stream) {
    TStreamData data;
    if (stream.HasSourceData()) {
        data.fromSource = true;
        data.sourceOffset = stream.SourceOffset();
        data.sourceLength = stream.SourceLength();
        return data;
    }
    data.bytes = stream.RawData();
    if (document.IsDecrypting() && !document.Security().IsExemptStream(&stream)) {
        const std::string key =
            document.Security().ComputeObjectKey(slot.ObjectNumber, slot.Generation);
        if (!key.empty()) data.bytes = document.Security().EncryptBytes(key, data.bytes);
    }
    return data;
}

// /Length must say how many bytes are written, also after the data was encrypted (AES adds
// a vector and padding) or replaced.
void SetExactLength(TPDFStream& stream, int64_t size) {
    TPDFDictionary* dictionary = stream.Dictionary();
    const auto value = static_cast<double>(size);
    auto* length = PDFCast<TPDFNumeric>(dictionary->GetValue("Length", false));
    if (length != nullptr) {
        if (length->Value() != value) length->SetValue(value);
    } else {
        dictionary->SetValue("Length", stream.Owner->NewNumber(value));
    }
}

// A value the save serialises: under the object's key when the document is encrypted, put
// back to its plain bytes afterwards, so the document in memory does not change.
void PutSerialized(TOutput& out, TPDFDocument& document, TPDFIndObj& slot, TPDFObject* value) {
    const bool encrypting = document.IsDecrypting();
    const std::string key =
        encrypting ? document.Security().ComputeObjectKey(slot.ObjectNumber, slot.Generation)
                   : std::string();
    auto* stream = PDFCast<TPDFStream>(value);
    TPDFObject* walked = stream != nullptr ? stream->Dictionary() : value;
    TPDFCryptUndo undo;
    if (!key.empty() && !(stream != nullptr && document.Security().IsExemptStream(stream))) {
        document.Security().EncryptObject(key, walked, &undo);
    }
    if (stream == nullptr) {
        const std::string text = value != nullptr ? value->ToText() : std::string("null");
        out.Put(text);
        if (text.empty() || text.back() != '\n') out.Put("\n", 1);
        return;
    }
    const TStreamData data = StreamDataOf(document, slot, *stream);
    SetExactLength(*stream, data.size());
    out.Put(stream->Dictionary()->ToText());
    out.Put("stream\n", 7);
    if (data.fromSource) {
        PutSource(out, document, data.sourceOffset, data.sourceOffset + data.sourceLength);
    } else {
        out.Put(data.bytes);
    }
    out.Put("\nendstream\n", 11);
}

// The value as the file holds it: nothing in it or under it changed since it was read, and
// a stream's dictionary states its data's length as found.
bool CopiesAsWritten(const TPDFIndObj& slot) {
    if (slot.ValueStart < 0 || slot.Value == nullptr) return false;
    if (slot.Value->IsChanged()) return false;
    if (auto* stream = PDFCast<TPDFStream>(slot.Value)) {
        return slot.SourceLengthExact && stream->HasSourceData() &&
               !stream->Dictionary()->IsChanged();
    }
    return true;
}

// An object nothing loaded is copied without building its value: from the file where it
// lies there, or (in a file without encryption, whose strings stay as they are) as the bytes
// its object stream holds. False when only loading it tells how to write it.
bool PutUnloaded(TOutput& out, TPDFDocument& document, TPDFIndObj& slot,
                 std::vector<int32_t>* references) {
    if (slot.Loaded) return false;
    if (slot.Compressed) {
        std::string text;
        if (document.EncryptionState() != kEncryptionNone ||
            !slot.CompressedValueText(text, references)) {
            return false;
        }
        out.Put(text);
        out.Put("\n", 1);
        return true;
    }
    const TSourceExtent extent = slot.LocateInFile(references);
    if (!extent.Found()) return false;
    PutSource(out, document, extent.start, extent.end);
    if (extent.stream) {
        out.Put("\nendstream\n", 11);
    } else {
        out.Put("\n", 1);
    }
    return true;
}

// Writes the object; with references, the object numbers what was written refers to are
// appended there.
// "N G obj" and a line end, formatted in place: one for every object written.
void PutObjectHeader(TOutput& out, int32_t number, int32_t generation) {
    char header[32];
    char* end = std::to_chars(header, header + 11, number).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 11, generation).ptr;
    std::memcpy(end, " obj\n", 5);
    out.Put(header, static_cast<size_t>(end + 5 - header));
}

void PutObject(TOutput& out, TPDFDocument& document, TPDFIndObj& slot, int32_t generation,
               std::vector<int32_t>* references) {
    PutObjectHeader(out, slot.ObjectNumber, generation);
    const size_t listed = references != nullptr ? references->size() : 0;
    if (PutUnloaded(out, document, slot, references)) {
        out.Put("endobj\n", 7);
        return;
    }
    if (references != nullptr) references->resize(listed);
    // Loaded, not yet decrypted: a copy needs only where the value lies.
    slot.LoadValue();
    if (slot.Damaged && !slot.RawBody.empty() && !slot.Value->IsChanged()) {
        // Bytes that did not parse are kept as they were rather than lost, with "endobj"
        // right after them as in the source: a line end put between would end a token there
        // ("7endobj" is no number) and the value would read otherwise.
        out.Put(slot.RawBody);
        if (references != nullptr) ScanReferences(slot.RawBody, *references);
        out.Put("endobj\n", 7);
        return;
    }
    if (references != nullptr) CollectReferences(slot.Value, *references);
    if (CopiesAsWritten(slot)) {
        if (auto* stream = PDFCast<TPDFStream>(slot.Value)) {
            PutSource(out, document, slot.ValueStart,
                      stream->SourceOffset() + stream->SourceLength());
            out.Put("\nendstream\n", 11);
        } else {
            PutSource(out, document, slot.ValueStart, slot.ValueEnd);
            out.Put("\n", 1);
        }
    } else {
        PutSerialized(out, document, slot, slot.FetchValue());
    }
    out.Put("endobj\n", 7);
}

// Frees a value and, depth first, what of it nothing else holds; true when the value itself
// was freed (the pool keeps what another container holds, and shared names).
bool FreeTree(TPDFStructure& pool, TPDFObject* value, int depth) {
    // A value reached twice is gone the second time; the pool knows freed addresses.
    if (!pool.Contains(value)) return false;
    std::vector<TPDFObject*> children;
    if (auto* stream = PDFCast<TPDFStream>(value)) {
        children.push_back(stream->Dictionary());
    } else if (auto* dictionary = PDFCast<TPDFDictionary>(value)) {
        for (int32_t i = 0; i < dictionary->Count(); ++i) {
            const TPDFDictionary::Pair entry = dictionary->Entry(i);
            children.push_back(entry.key);
            children.push_back(entry.value);
        }
    } else if (auto* array = PDFCast<TPDFArray>(value)) {
        for (int32_t i = 0; i < array->Count(); ++i) children.push_back(array->Item(i));
    }
    pool.ReleaseObject(value);
    if (pool.Contains(value)) return false;
    if (depth < kMaxFreeDepth) {
        for (TPDFObject* child : children) FreeTree(pool, child, depth + 1);
    }
    return true;
}

// A value the save itself loaded goes back to the unloaded state once written, so a save
// holds one object at a time rather than every object of the file. Nobody can hold it (it
// was not loaded before the save); the next access parses, and decrypts, it again.
void Unload(TPDFDocument& document, TPDFIndObj& slot, bool securityApplied) {
    if (slot.Value == nullptr) return;
    // An object stream's cache serves the slots of its objects.
    if (auto* stream = PDFCast<TPDFStream>(slot.Value); stream != nullptr && stream->Attached) {
        return;
    }
    if (!FreeTree(document.Objects, slot.Value, 0)) return;
    slot.Value = nullptr;
    slot.Loaded = false;
    slot.SecurityApplied = securityApplied;
}

// The detached objects of a save: held back from the pass over the table, and written after
// it only when something written refers to them.
class TDetached {
  public:
    explicit TDetached(const TPDFDocument& document) {
        for (const int32_t number : document.DetachedObjects()) waiting_.insert(number);
        if (waiting_.empty()) return;
        sections_ = document.SectionOffsets();
        std::sort(sections_.begin(), sections_.end());
    }
    // Whether the slot at the position is held back.
    bool Defers(int32_t number, size_t position) {
        if (waiting_.count(number) == 0) return false;
        held_.push_back({number, position});
        return true;
    }
    // Where PutObject lists references: nowhere when nothing is detached.
    std::vector<int32_t>* Sink() {
        if (waiting_.empty()) return nullptr;
        listed_.clear();
        return &listed_;
    }
    // Takes in the references PutObject listed for the slot. A cross-reference stream of the
    // source is copied as any object, but its /Info and /Root were the old file's trailer,
    // not what the saved file refers to: an /Info an edit replaced is not kept for it.
    void Note(const TPDFIndObj& slot) {
        const bool oldTrailer =
            !slot.Compressed && std::binary_search(sections_.begin(), sections_.end(), slot.Offset);
        if (!oldTrailer) Note();
        listed_.clear();
    }
    void Note() {
        for (const int32_t number : listed_) {
            if (waiting_.count(number) != 0) referred_.insert(number);
        }
        listed_.clear();
    }
    void NoteValue(const TPDFObject* value) {
        if (waiting_.empty()) return;
        CollectReferences(value, listed_);
        Note();
    }
    // The position of a held-back slot something written refers to (it is then written,
    // and its own references count); SIZE_MAX when none is left.
    size_t NextReferred() {
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (referred_.count(it->first) == 0) continue;
            const size_t position = it->second;
            held_.erase(it);
            return position;
        }
        return SIZE_MAX;
    }

  private:
    std::unordered_set<int32_t> waiting_;
    std::unordered_set<int32_t> referred_;
    std::vector<std::pair<int32_t, size_t>> held_;  // (number, slot position)
    std::vector<int32_t> listed_;
    std::vector<int64_t> sections_;  // sorted
};

void PutTable(TOutput& out, std::vector<TWritten>& written, int32_t highest) {
    // Keep the last object written for each number: its entry points there.
    const auto byNumber = [](const TWritten& a, const TWritten& b) { return a.number < b.number; };
    // Usually written in number order already.
    if (!std::is_sorted(written.begin(), written.end(), byNumber))
        std::stable_sort(written.begin(), written.end(), byNumber);
    std::vector<TWritten> unique;
    unique.reserve(written.size());
    for (const TWritten& entry : written) {
        if (!unique.empty() && unique.back().number == entry.number) {
            unique.back() = entry;
        } else {
            unique.push_back(entry);
        }
    }
    const int64_t count = static_cast<int64_t>(highest) + 1;
    out.Put("xref\n", 5);
    // One subsection for every number up to the highest, unless the numbers are so sparse
    // (a hostile or broken source) that the table would dwarf the objects.
    if (count <= 8 * static_cast<int64_t>(unique.size()) + 100000) {
        out.Put("0 " + std::to_string(count) + "\n");
        size_t next = 0;
        for (int64_t number = 0; number < count && out.Ok(); ++number) {
            if (number == 0) {
                PutTableLine(out, 0, 65535, 'f');
            } else if (next < unique.size() && unique[next].number == number) {
                PutTableLine(out, unique[next].offset, unique[next].generation, 'n');
                ++next;
            } else {
                PutTableLine(out, 0, 0, 'f');
            }
        }
        return;
    }
    out.Put("0 1\n");
    PutTableLine(out, 0, 65535, 'f');
    size_t i = unique.empty() || unique[0].number != 0 ? 0 : 1;
    while (i < unique.size()) {
        size_t end = i + 1;
        while (end < unique.size() && unique[end].number == unique[end - 1].number + 1) ++end;
        out.Put(std::to_string(unique[i].number) + " " + std::to_string(end - i) + "\n");
        for (size_t k = i; k < end; ++k) {
            PutTableLine(out, unique[k].offset, unique[k].generation, 'n');
        }
        i = end;
    }
}

}  // namespace

bool WriteDocument(TPDFDocument& document, TPDFByteStream& target) {
    if (!document.SourceUnchanged()) return false;
    int64_t start = target.Position();
    if (start < 0) start = 0;
    TOutput out(target, start);
    out.Put("%PDF-" + document.Version + "\n%\xE2\xE3\xCF\xD3\n");

    // Slots are looked at one at a time: those this pass makes and does not load are given
    // back after writing, so a save holds one object at a time rather than the table.
    // Each object stream's decoded bytes are dropped once all its objects are written.
    int32_t highest = 0;
    std::unordered_map<int32_t, int64_t> membersLeft;  // object stream -> objects to write
    const size_t count = document.SlotCount();
    for (size_t i = 0; i < count; ++i) {
        const TPDFDocument::TSlotFacts facts = document.SlotFactsAt(i);
        highest = std::max(highest, facts.number);
        if (facts.compressed) ++membersLeft[facts.objectStream];
    }

    // Slots loaded before the save (edited, or held by callers and caches) stay loaded.
    std::vector<bool> loadedBefore(count, false);
    for (size_t i = 0; i < count; ++i) {
        loadedBefore[i] = document.SlotMade(i) && document.SlotAt(i)->Loaded;
    }

    std::vector<TWritten> written;
    written.reserve(count);
    // Detached objects wait until the end: each is written when another object written, or
    // the trailer, refers to it (the references of what is written are listed only then).
    TDetached detached(document);
    auto put = [&](size_t i, TPDFIndObj& slot) {
        const int32_t generation = std::clamp(slot.Generation, 0, 65535);
        const int64_t offset = out.Position();
        if (offset > kMaxTableOffset) {
            out.Fail();
            return;
        }
        const bool securityApplied = slot.SecurityApplied;
        PutObject(out, document, slot, generation, detached.Sink());
        detached.Note(slot);
        if (i < loadedBefore.size() && !loadedBefore[i]) Unload(document, slot, securityApplied);
        written.push_back({slot.ObjectNumber, generation, offset});
    };
    // Objects may be appended while writing (never by the writer itself, but a repair
    // during a load of a compressed object could); walk by position.
    for (size_t i = 0; i < document.SlotCount() && out.Ok(); ++i) {
        const bool madeBefore = document.SlotMade(i);
        TPDFIndObj& slot = *document.SlotAt(i);
        if (slot.ObjectNumber <= 0) continue;
        if (membersLeft.count(slot.ObjectNumber) != 0 && !slot.Compressed) continue;
        if (detached.Defers(slot.ObjectNumber, i)) continue;
        put(i, slot);
        if (slot.Compressed) {
            const auto left = membersLeft.find(slot.ObjectStream);
            if (left != membersLeft.end() && --left->second == 0) {
                document.ReleaseObjectStream(slot.ObjectStream);
            }
        }
        // Last: the slot may be gone after this.
        if (!madeBefore) document.ForgetUnloadedSlot(i);
    }
    if (document.Trailer != nullptr) detached.NoteValue(document.Trailer);
    for (size_t i = detached.NextReferred(); i < document.SlotCount() && out.Ok();
         i = detached.NextReferred()) {
        put(i, *document.SlotAt(i));
    }
    if (!out.Ok()) return false;

    const int64_t xrefPosition = out.Position();
    if (xrefPosition > kMaxTableOffset) return false;
    PutTable(out, written, highest);

    TPDFDictionary* trailer = document.Trailer;
    if (trailer == nullptr) return false;
    // What was copied must still be what was loaded.
    if (!document.SourceUnchanged()) return false;
    trailer->RemoveKey("XRefStm");
    // The table's length, whatever the source claimed.
    trailer->SetValue("Size", document.Objects.NewNumber(static_cast<double>(highest) + 1));
    out.Put("trailer\n");
    out.Put(trailer->ToText());
    out.Put("startxref\n" + std::to_string(xrefPosition) + "\n%%EOF\n");
    out.Flush();
    if (!out.Ok()) return false;
    document.FileSize = out.Position() - start;
    return true;
}

bool WriteObject(TPDFDocument& document, TPDFIndObj& slot, TPDFByteStream& target) {
    TOutput out(target, std::max<int64_t>(target.Position(), 0));
    PutObject(out, document, slot, std::clamp(slot.Generation, 0, 65535), nullptr);
    out.Flush();
    return out.Ok();
}

namespace {

// Why WriteDocument gave up, when the file took every byte it was given.
TSaveError WriteFailure(TPDFDocument& document, TPDFAtomicFile& file) {
    if (file.Error().Failed()) return file.Error();
    TSaveError error;
    if (!document.SourceUnchanged()) {
        error.reason = TSaveFailure::ChangedWhileSaving;
    } else if (file.Position() > kMaxTableOffset) {
        error.reason = TSaveFailure::TooLarge;
    } else {
        error.reason = TSaveFailure::NotWritten;
    }
    return error;
}

}  // namespace

bool SaveDocumentToFile(TPDFDocument& document, const std::u16string& path, TSaveError& error,
                        bool refuseReadOnly, const TLockWatch* watch) {
    error = {};
    // Outermost: the temporary files are gone and the target is whole before a held signal
    // ends the process.
    const TSignalHold hold;
    const std::string target = PathToUtf8(path);
    if (!document.SourceUnchanged()) {
        error.reason = TSaveFailure::ChangedSinceRead;
        return false;
    }
    const bool overSource = document.SourceIsFileAt(target);
    TPDFAtomicFile file(target, refuseReadOnly);
    if (!file.IsOpen()) {
        error = file.Error();
        return false;
    }
    if (!WriteDocument(document, file)) {
        error = WriteFailure(document, file);
        return false;
    }
    TTargetLock lock;
    if (!CommitUnderLock(document, file, lock, watch, error)) return false;
    // The file the document reads from now holds the new bytes at new places: read it
    // anew, as a document that was just opened.
    return !(overSource && file.ReplacedInPlace()) ||
           ReadBackSaved(document, path, file.WrittenState(), error);
}

bool SaveDocumentToFile(TPDFDocument& document, const std::u16string& path) {
    TSaveError error;
    return SaveDocumentToFile(document, path, error);
}

}  // namespace tallowin
