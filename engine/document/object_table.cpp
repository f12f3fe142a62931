// The document's object table: cross-reference reports become entries, entries become slots
// sorted by file position, and an index by object number serves lookups.
#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/damaged_dictionary.h"
#include "engine/structure/xref_reader.h"

namespace tallowin {

namespace {

// A file names at most this many objects per byte it holds (plus a floor for tiny files):
// even object streams, the densest form, need a few bytes per object after compression.
// Hostile cross-reference streams that claim millions of entries stop here.
constexpr int64_t kEntriesPerFileByte = 64;
constexpr int64_t kEntryFloor = 100000;

}  // namespace

bool TPDFDocument::ReadCrossReference() {
    const int64_t maxEntries = kEntryFloor + kEntriesPerFileByte * FileSize;
    int64_t entriesDropped = 0;
    TPDFXRefReader reader(std::make_unique<TPDFBorrowedSource>(Source()));
    reader.OnRepair = [this](const std::string& sentence) { Repairs.Note(sentence); };
    reader.OnEntry = [&](int32_t number, int32_t, char, int64_t) {
        if (number > HighestNumber) HighestNumber = number;
    };
    // The section whose entries are being reported, and its free entries that stand: they
    // count for a rebuild once the section's trailer shows that it was read whole.
    int64_t section = 0;
    std::vector<std::pair<int32_t, int64_t>> freeing;
    // A free entry that stands leaves its number without an object: it reads as null.
    reader.OnKeptEntry = [&](int32_t number, int32_t third, char kind, int64_t second) {
        if (kind == 'f' && number > 0) freeing.emplace_back(number, section);
        if (kind != 'n' && kind != 'c') return;
        // A hybrid file's stream takes a number its table freed.
        chainFreed_.erase(number);
        if (static_cast<int64_t>(Entries.size()) >= maxEntries) {
            ++entriesDropped;
            return;
        }
        TPDFXRefEntry entry;
        entry.ObjectNumber = number;
        if (kind == 'n') {
            entry.Generation = third;
            entry.Offset = second;
        } else {
            entry.Compressed = true;
            entry.ObjectStream =
                static_cast<int32_t>(std::clamp<int64_t>(second, INT32_MIN, INT32_MAX));
            entry.Index = third;
        }
        Entries.push_back(entry);
    };
    reader.OnTrailer = [&](const std::string& text) {
        for (const auto& [number, offset] : freeing) chainFreed_.emplace(number, offset);
        freeing.clear();
        if (Trailer != nullptr) return;
        TPDFDictionary* dictionary = ReadDamagedDictionary(Objects, text);
        if (dictionary == nullptr) return;
        for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) {
            dictionary->RemoveKey(key);
        }
        Trailer = dictionary;
    };
    reader.OnSection = [&](int64_t offset) {
        if (offset >= 0) {
            section = offset;
            if (reader.Revision > oldestRevision_) {
                oldestRevision_ = reader.Revision;
                oldestRevisionStart_ = offset;
            } else if (reader.Revision == oldestRevision_) {
                oldestRevisionStart_ = std::min(oldestRevisionStart_, offset);
            }
            SectionStarts.push_back(offset);
        } else {
            for (int64_t& start : SectionStarts) {
                if (start == -offset) start = 0;
            }
        }
    };
    startXRef_ = reader.FindStartXRef();
    bool ok = reader.ReadSection(startXRef_);
    Entries.shrink_to_fit();
    // An entry that runs past its columns leaves the table unreadable by width, as other
    // readers find it: the objects are taken from the file instead.
    if (reader.RunOnEntries > 0) {
        Repairs.Note(std::to_string(reader.RunOnEntries) +
                     " cross-reference entries run past their columns");
        ok = false;
    }
    if (entriesDropped > 0) {
        Repairs.Note(std::to_string(entriesDropped) +
                     " cross-reference entries beyond what the file can hold ignored");
    }
    return ok;
}

bool TPDFDocument::ReadObjectTable() {
    Entries.clear();
    SectionStarts.clear();
    chainFreed_.clear();
    oldestRevision_ = 0;
    oldestRevisionStart_ = INT64_MAX;
    Trailer = nullptr;
    HighestNumber = 0;
    bool ok = ReadCrossReference();
    sourceSize_ = 0;
    if (Trailer != nullptr) {
        if (const auto* size = PDFCast<TPDFNumeric>(Trailer->GetValue("Size", false))) {
            sourceSize_ = static_cast<int64_t>(std::clamp(size->Value(), 0.0, 1e12));
        }
    }

    // A table numbered one too high: its first entry says 2 where the file holds "1 0 obj".
    if (!Entries.empty() && Entries[0].ObjectNumber == 2 && Trailer != nullptr) {
        const auto* size = PDFCast<TPDFNumeric>(Trailer->GetValue("Size", false));
        const int64_t offset = Entries[0].Offset;
        if (size != nullptr && size->Value() == static_cast<double>(Entries.size()) + 1 &&
            offset >= 0 && ReadSource(offset, 7) == "1 0 obj") {
            for (TPDFXRefEntry& entry : Entries) --entry.ObjectNumber;
            Repairs.Note("cross-reference table numbered one too high: renumbered from 1");
        }
    }
    BuildObjectTable();

    std::string why = ok ? "" : "the cross-reference data cannot be read";
    // A chain that reads but lists wrongly (every offset 0, no catalog) is of no use either:
    // the objects are in the file, the table is wrong.
    bool listsWrongly = false;
    const auto zeroOffsets = std::count_if(Entries.begin(), Entries.end(),
                                           [](const TPDFXRefEntry& e) { return e.Offset == 0; });
    if (ok && zeroOffsets > 5 && zeroOffsets == static_cast<int64_t>(Entries.size())) {
        listsWrongly = true;
        why = "every offset in the table is 0";
    }
    if (ok && !listsWrongly && Trailer != nullptr) {
        const auto* root = PDFCast<TPDFIndRef>(Trailer->GetValue("Root", false));
        if (root != nullptr && FindObject(root->RefObjectNumber) == nullptr) {
            listsWrongly = true;
            why = "the table does not list the catalog";
        }
    }
    if (!ok || listsWrongly) {
        // Such a table is no witness of what its updates freed either.
        if (listsWrongly) chainFreed_.clear();
        ReconstructTable(why);
        ok = !slots_.empty() || Trailer->Count() > 0;
    }
    if (Trailer == nullptr) Trailer = Objects.NewDictionary();
    return ok;
}

void TPDFDocument::BuildObjectTable() {
    struct TKey {
        int64_t offset;
        int32_t number;  // -1 for a section start
        size_t entry;
    };
    std::vector<TKey> keys;
    keys.reserve(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        const TPDFXRefEntry& entry = Entries[i];
        if (!entry.InUse) continue;
        keys.push_back({std::max<int64_t>(entry.Offset, 0), entry.ObjectNumber, i});
    }
    // File order; objects at one offset (all compressed ones sit at 0) by number. The
    // compressed ones come first; each group is usually in order already, as tables list it.
    const auto before = [](const TKey& a, const TKey& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.number < b.number;
    };
    const auto compressed = [](const TKey& k) { return k.offset == 0; };
    if (!std::is_partitioned(keys.begin(), keys.end(), compressed))
        std::stable_partition(keys.begin(), keys.end(), compressed);
    const auto positive = std::partition_point(keys.begin(), keys.end(), compressed);
    for (const auto& [from, to] :
         {std::pair(keys.begin(), positive), std::pair(positive, keys.end())}) {
        if (!std::is_sorted(from, to, before)) std::stable_sort(from, to, before);
    }
    // Section starts bound the objects before them too. Merged in rather than sorted with the
    // entries: a table that follows its objects would make entries in order look unsorted.
    if (!SectionStarts.empty()) {
        std::vector<TKey> starts;
        starts.reserve(SectionStarts.size());
        for (int64_t start : SectionStarts) starts.push_back({std::max<int64_t>(start, 0), -1, 0});
        std::stable_sort(starts.begin(), starts.end(), before);
        std::vector<TKey> merged;
        merged.reserve(keys.size() + starts.size());
        std::merge(starts.begin(), starts.end(), keys.begin(), keys.end(),
                   std::back_inserter(merged), before);
        keys.swap(merged);
    }

    // The next greater offset after each key bounds the object there.
    const int64_t fileLength = SourceSize();
    std::vector<int64_t> nextOffset(keys.size(), fileLength);
    for (size_t k = keys.size(); k-- > 1;) {
        nextOffset[k - 1] = keys[k].offset > keys[k - 1].offset ? keys[k].offset : nextOffset[k];
    }

    slots_.clear();
    pending_.clear();
    // Room for the few objects a load adds (page contents, /Info), without a copy of the table.
    constexpr size_t kAddedRoom = 16;
    slots_.reserve(Entries.size() + kAddedRoom);
    pending_.reserve(Entries.size() + kAddedRoom);
    int64_t impossible = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].number < 0) continue;
        const TPDFXRefEntry& entry = Entries[keys[k].entry];
        if (entry.Generation < 0 || entry.ObjectNumber < 1 ||
            entry.ObjectNumber > kMaxXRefObjectNumber) {
            ++impossible;
            continue;
        }
        const int64_t next = nextOffset[k];
        pending_.push_back(
            {keys[k].entry, std::max<int64_t>(0, next - keys[k].offset), entry.ObjectNumber});
        slots_.emplace_back();
    }
    if (impossible > 0) {
        Repairs.Note(std::to_string(impossible) +
                     " cross-reference entries with an impossible object number or generation "
                     "ignored");
    }
    RebuildIndex();
}

TPDFIndObj* TPDFDocument::SlotAt(size_t position) const {
    std::unique_ptr<TPDFIndObj>& slot = slots_[position];
    if (slot != nullptr) return slot.get();
    const TPendingSlot& pending = pending_[position];
    const TPDFXRefEntry& entry = Entries[pending.entry];
    // The slot belongs to this document, which the lookup does not otherwise change.
    slot = std::make_unique<TPDFIndObj>(const_cast<TPDFDocument*>(this), entry.ObjectNumber,
                                        entry.Generation);
    slot->Offset = entry.Compressed ? 0 : entry.Offset;
    slot->Span = pending.span;
    slot->Compressed = entry.Compressed;
    slot->ObjectStream = entry.ObjectStream;
    slot->Index = entry.Index;
    slot->ParseMode = ParseMode;
    return slot.get();
}

int32_t TPDFDocument::SlotNumber(size_t position) const {
    const TPDFIndObj* slot = slots_[position].get();
    return slot != nullptr ? slot->ObjectNumber : pending_[position].number;
}

std::vector<int32_t> TPDFDocument::ObjectsOfLaterRevisions(size_t limit) const {
    std::vector<int32_t> numbers;
    // A rebuilt table keeps the revisions the chain showed before it broke: the objects the
    // scan found after the oldest section reached are still the updates' objects.
    if (oldestRevision_ == 0) return numbers;
    struct TPlace {
        int32_t number;
        int64_t offset;
        bool compressed;
        int32_t objectStream;
    };
    const auto placeAt = [this](size_t position) {
        if (const TPDFIndObj* slot = slots_[position].get()) {
            return TPlace{slot->ObjectNumber, slot->Offset, slot->Compressed, slot->ObjectStream};
        }
        const TPDFXRefEntry& entry = Entries[pending_[position].entry];
        return TPlace{entry.ObjectNumber, entry.Compressed ? 0 : entry.Offset, entry.Compressed,
                      entry.ObjectStream};
    };
    // Objects added since loading have no place in the file and stand before every section.
    std::unordered_set<int32_t> later;  // numbers of the objects found so far
    for (size_t position = 0; position < slots_.size(); ++position) {
        const TPlace place = placeAt(position);
        if (!place.compressed && place.offset > oldestRevisionStart_) {
            later.insert(place.number);
            if (numbers.size() < limit) numbers.push_back(place.number);
        }
    }
    for (size_t position = 0; position < slots_.size() && numbers.size() < limit; ++position) {
        const TPlace place = placeAt(position);
        if (place.compressed && later.count(place.objectStream) != 0)
            numbers.push_back(place.number);
    }
    return numbers;
}

TPDFDocument::TSlotFacts TPDFDocument::SlotFactsAt(size_t position) const {
    TSlotFacts facts;
    if (const TPDFIndObj* slot = slots_[position].get()) {
        facts.number = slot->ObjectNumber;
        facts.compressed = slot->Compressed;
        facts.objectStream = slot->ObjectStream;
        return facts;
    }
    const TPDFXRefEntry& entry = Entries[pending_[position].entry];
    facts.number = entry.ObjectNumber;
    facts.compressed = entry.Compressed;
    facts.objectStream = entry.ObjectStream;
    return facts;
}

void TPDFDocument::ForgetUnloadedSlot(size_t position) {
    // Only a slot that can be made again from its entry, with nothing read into it.
    if (pending_.empty() || position >= slots_.size()) return;
    const TPDFIndObj* slot = slots_[position].get();
    if (slot != nullptr && !slot->Loaded && slot->Value == nullptr) slots_[position].reset();
}

void TPDFDocument::MakeAllSlots() const {
    if (pending_.empty()) return;
    for (size_t i = 0; i < slots_.size(); ++i) SlotAt(i);
    std::vector<TPendingSlot>().swap(pending_);
}

}  // namespace tallowin
