#include "engine/document/table_rebuild.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/raw_analyser.h"
#include "engine/structure/xref_reader.h"

namespace tallowin {

namespace {

// Keys of trailers and cross-reference stream dictionaries that describe the damaged layout
// (or the stream itself); /Prev would send readers of the saved file into it.
bool IsLayoutKey(const std::string& key) {
    static const char* const kKeys[] = {"Prev",  "XRefStm", "Type",         "W",
                                        "Index", "Length",  "Filter",       "DecodeParms",
                                        "F",     "FFilter", "FDecodeParms", "DL"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; });
}

bool IsUsable(TPDFDocument& document, TPDFObject* value) {
    const auto* reference = PDFCast<TPDFIndRef>(value);
    return reference == nullptr || document.FindObject(reference->RefObjectNumber) != nullptr;
}

// The integers at the start of the data, at most count of them. When the data may stop
// short of the table's end (incomplete), a number that reaches its end may be cut and is
// not taken.
std::vector<int64_t> LeadingIntegers(std::string_view data, int64_t count, bool incomplete) {
    std::vector<int64_t> values;
    size_t at = 0;
    while (static_cast<int64_t>(values.size()) < count) {
        while (at < data.size() && IsPdfWhiteSpace(static_cast<unsigned char>(data[at]))) ++at;
        const size_t start = at;
        while (at < data.size() && IsDigit(static_cast<unsigned char>(data[at]))) ++at;
        if (at == start) break;
        if (at < data.size() ? !IsPdfWhiteSpace(static_cast<unsigned char>(data[at]))
                             : incomplete) {
            break;
        }
        int64_t value = 0;
        if (!ParseInt64(data.substr(start, at - start), value)) break;
        values.push_back(value);
    }
    return values;
}

}  // namespace

void KeepLatestEntries(std::vector<TPDFXRefEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TPDFXRefEntry& a, const TPDFXRefEntry& b) {
                         if (a.ObjectNumber != b.ObjectNumber) {
                             return a.ObjectNumber < b.ObjectNumber;
                         }
                         return a.Offset > b.Offset;
                     });
    const auto last = std::unique(entries.begin(), entries.end(),
                                  [](const TPDFXRefEntry& a, const TPDFXRefEntry& b) {
                                      return a.ObjectNumber == b.ObjectNumber;
                                  });
    entries.erase(last, entries.end());
}

TPDFDictionary* RebuiltTrailer(TPDFDocument& document, const std::vector<TPDFDictionary*>& sources,
                               const TPDFDictionary* keptFrom,
                               const std::vector<std::string>& kept) {
    TPDFDictionary* trailer = document.Objects.NewDictionary();
    std::unordered_set<std::string> chosen(kept.begin(), kept.end());  // fixed from then on
    for (const std::string& key : kept) {
        TPDFObject* value = keptFrom == nullptr ? nullptr : keptFrom->GetValue(key, false);
        if (value != nullptr) trailer->SetValue(key, value);
    }
    // A trailer's /Encrypt describes its own revision: the file is encrypted when the trailer
    // whose catalog is taken says so, not when some other trailer in the file (an older
    // revision's, one inside an embedded file's data) does.
    const TPDFDictionary* catalogSource = nullptr;
    for (const TPDFDictionary* source : sources) {
        TPDFObject* root = source->GetValue("Root", false);
        if (root != nullptr && IsUsable(document, root)) {
            catalogSource = source;
            break;
        }
    }
    bool otherEncrypt = false;
    for (TPDFDictionary* source : sources) {
        for (int32_t i = 0; i < source->Count(); ++i) {
            const TPDFDictionary::Pair pair = source->Entry(i);
            if (pair.key == nullptr || pair.value == nullptr) continue;
            const std::string& key = pair.key->Value();
            if (IsLayoutKey(key) || chosen.count(key) != 0) continue;
            if (key == "Encrypt" && catalogSource != nullptr && source != catalogSource) {
                otherEncrypt = true;
                continue;
            }
            const bool usable = IsUsable(document, pair.value);
            // An /Encrypt naming no object encrypts nothing; carried into the trailer, it
            // would make the saved file read as encrypted.
            if (key == "Encrypt" && !usable) continue;
            if (usable || trailer->GetValue(key, false) == nullptr)
                trailer->SetValue(key, pair.value);
            if (usable) chosen.insert(key);
        }
    }
    if (otherEncrypt && trailer->GetValue("Encrypt", false) == nullptr) {
        document.Repairs.Note(
            "an /Encrypt named by another trailer than the catalog's ignored: the file read as "
            "not encrypted");
    }
    return trailer;
}

std::vector<std::pair<int32_t, int32_t>> ObjectStreamMembers(const TPDFStream& stream,
                                                             int64_t maxDecoded, int64_t& decoded) {
    std::vector<std::pair<int32_t, int32_t>> members;
    if (!IsObjectStream(&stream)) return members;
    const TPDFDictionary& dictionary = *stream.Dictionary();
    const auto* first = PDFCast<TPDFNumeric>(dictionary.GetValue("First", true));
    const auto* count = PDFCast<TPDFNumeric>(dictionary.GetValue("N", true));
    if (first == nullptr || count == nullptr || first->AsInteger() <= 0 ||
        count->AsInteger() <= 0) {
        return members;
    }
    const int64_t limit = std::min<int64_t>(first->AsInteger(), maxDecoded);
    if (limit <= 0) return members;
    const std::string table = RunFilterChain(stream, static_cast<size_t>(limit));
    decoded += static_cast<int64_t>(table.size());
    const bool incomplete = static_cast<int64_t>(table.size()) < first->AsInteger();
    const std::vector<int64_t> values =
        LeadingIntegers(table, int64_t{2} * count->AsInteger(), incomplete);
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        if (values[i] < 1 || values[i] > kMaxXRefObjectNumber) continue;
        members.emplace_back(static_cast<int32_t>(values[i]), static_cast<int32_t>(i / 2));
    }
    return members;
}

}  // namespace tallowin

namespace tallowin {

namespace {

// The entries a rebuilt table may hold, as the chain reader allows (a few per file byte).
constexpr int64_t kEntriesPerFileByte = 64;
constexpr int64_t kEntryFloor = 100000;
// Decoded bytes of offset tables read for the whole rebuild.
constexpr int64_t kDecodedPerFileByte = 16;
constexpr int64_t kDecodedFloor = int64_t{16} << 20;

}  // namespace

void TPDFDocument::CompleteRebuild() {
    if (!rebuild_) return;
    const std::shared_ptr<TPDFRebuildFindings> findings = std::move(rebuild_);
    // Entries change below, and slots are made from them.
    MakeAllSlots();

    // Objects inside the object streams found, each at its stream's offset.
    const int64_t maxEntries = kEntryFloor + kEntriesPerFileByte * SourceSize();
    const int64_t maxDecoded = kDecodedFloor + kDecodedPerFileByte * SourceSize();
    int64_t decoded = 0;
    const size_t plainCount = Entries.size();
    for (int32_t number : findings->ObjectStreams) {
        TPDFIndObj* holder = FindObject(number);
        auto* stream = holder == nullptr ? nullptr : PDFCast<TPDFStream>(holder->FetchValue());
        if (stream == nullptr) continue;
        for (const auto& [member, index] :
             ObjectStreamMembers(*stream, maxDecoded - decoded, decoded)) {
            // A stream cannot hold itself.
            if (member == number || static_cast<int64_t>(Entries.size()) >= maxEntries) continue;
            TPDFXRefEntry entry;
            entry.ObjectNumber = member;
            entry.Offset = holder->Offset;
            entry.Compressed = true;
            entry.ObjectStream = number;
            entry.Index = index;
            Entries.push_back(entry);
        }
    }
    LeaveOutFreed(plainCount);
    if (Entries.size() > plainCount) {
        KeepLatestEntries(Entries);
        // slots_ already made stay (some are loaded, and decrypted); those an object-stream
        // member replaces go.
        std::vector<int32_t> replaced;
        for (const TPDFXRefEntry& entry : Entries) {
            if (entry.Compressed) replaced.push_back(entry.ObjectNumber);
        }
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                   [&replaced](const std::unique_ptr<TPDFIndObj>& slot) {
                                       return std::binary_search(replaced.begin(), replaced.end(),
                                                                 slot->ObjectNumber);
                                   }),
                    slots_.end());
        for (const TPDFXRefEntry& entry : Entries) {
            if (!entry.Compressed) continue;
            auto slot = std::make_unique<TPDFIndObj>(this, entry.ObjectNumber, 0);
            slot->Compressed = true;
            slot->ObjectStream = entry.ObjectStream;
            slot->Index = entry.Index;
            slot->ParseMode = ParseMode;
            slots_.push_back(std::move(slot));
        }
        RebuildIndex();
    }

    // The encryption keys were settled with the password; the others are chosen again now
    // that objects inside object streams count.
    Trailer = RebuiltTrailer(*this, findings->Trailers, Trailer, {"Encrypt", "ID"});
    if (PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false))) != nullptr) return;
    // No trailer names a catalog: the object of /Type /Catalog latest in the file is the
    // best guess.
    std::vector<std::pair<int64_t, int32_t>> candidates;  // (offset, number)
    for (int32_t number : findings->Catalogs) {
        if (const TPDFIndObj* slot = FindObject(number))
            candidates.emplace_back(slot->Offset, number);
    }
    for (const TPDFXRefEntry& entry : Entries) {
        if (entry.Compressed) candidates.emplace_back(entry.Offset, entry.ObjectNumber);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& candidate : candidates) {
        TPDFIndObj* slot = FindObject(candidate.second);
        auto* dictionary = slot == nullptr ? nullptr : PDFCast<TPDFDictionary>(slot->FetchValue());
        if (dictionary != nullptr && dictionary->TypeName() == "Catalog") {
            Trailer->SetValue("Root", Objects.NewReference(slot->ObjectNumber, slot->Generation));
            Repairs.Note("no trailer names a catalog: " +
                         ObjectName(slot->ObjectNumber, slot->Generation) + " taken");
            return;
        }
    }
}

}  // namespace tallowin
