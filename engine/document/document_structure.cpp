// The document's use of the file-structure readers beyond the cross-reference chain:
// objects inside object streams, and the object table rebuilt by scanning a damaged file.
#include <algorithm>

#include "engine/document/document.h"
#include "engine/document/table_rebuild.h"
#include "engine/objects/object.h"
#include "engine/structure/damaged_dictionary.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/raw_analyser.h"

namespace tallowin {

namespace {

// Bytes of trailer dictionaries a rebuild reads at most.
constexpr int64_t kTrailerTextBudget = int64_t{1} << 20;

int64_t HeaderKey(int32_t number, int32_t generation) {
    return (static_cast<int64_t>(number) << 20) | (static_cast<int64_t>(generation) & 0xFFFFF);
}

}  // namespace

std::string TPDFDocument::CompressedObjectText(const TPDFIndObj& slot) {
    TPDFIndObj* holder = FindObject(slot.ObjectStream);
    auto* stream =
        holder == nullptr || holder == &slot ? nullptr : PDFCast<TPDFStream>(holder->FetchValue());
    if (stream == nullptr || !IsObjectStream(stream)) {
        Repairs.Note(ObjectName(slot.ObjectNumber, slot.Generation) + ": its object stream " +
                     std::to_string(slot.ObjectStream) + " is missing, read as null");
        return NullObjectText(slot.ObjectNumber, slot.Generation);
    }
    if (!objectStreams_) objectStreams_ = std::make_unique<TPDFObjectStreamCache>();
    // Marks the stream as serving its objects, so that a save keeps it loaded.
    stream->Attached = objectStreams_->Get(slot.ObjectStream, stream);
    std::string bytes;
    if (!objectStreams_->ObjectBytes(slot.ObjectStream, stream, slot.ObjectNumber, slot.Index,
                                     bytes)) {
        Repairs.Note(ObjectName(slot.ObjectNumber, slot.Generation) +
                     ": not found in object stream " + std::to_string(slot.ObjectStream) +
                     ", read as null");
        return NullObjectText(slot.ObjectNumber, slot.Generation);
    }
    return std::to_string(slot.ObjectNumber) + " " + std::to_string(slot.Generation) + " obj\r" +
           bytes;
}

void TPDFDocument::ReleaseObjectStream(int32_t number) {
    if (objectStreams_) objectStreams_->Release(number);
}

void TPDFDocument::ReconstructTable(const std::string& why) {
    reconstructed_ = true;
    Repairs.Note("cross-reference table rebuilt from the objects in the file (" + why + ")");
    TPDFRawAnalyser scan;
    scan.Scan(Source());
    headersScanned_ = true;
    scannedHeaders_.clear();
    Entries.clear();
    Entries.reserve(static_cast<size_t>(scan.ObjectCount()));
    for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
        TPDFXRefEntry entry;
        entry.ObjectNumber = scan.ObjectNumber(i);
        entry.Generation = scan.GenerationNumber(i);
        entry.Offset = scan.Location(i);
        if (entry.ObjectNumber < 0 || entry.Generation < 0) continue;
        // The last header in the file wins, as incremental updates come last.
        scannedHeaders_[HeaderKey(entry.ObjectNumber, entry.Generation)] = entry.Offset;
        Entries.push_back(entry);
    }
    KeepLatestEntries(Entries);
    // A chain that frees its own catalog is no witness of what was freed.
    const auto* root =
        Trailer == nullptr ? nullptr : PDFCast<TPDFIndRef>(Trailer->GetValue("Root", false));
    if (root != nullptr && chainFreed_.count(root->RefObjectNumber) != 0) chainFreed_.clear();
    LeaveOutFreed(0);
    SectionStarts.clear();
    BuildObjectTable();

    // Marks name the objects worth parsing now: those the table kept for their number.
    auto findings = std::make_shared<TPDFRebuildFindings>();
    std::vector<std::pair<int64_t, TPDFDictionary*>> sources;
    for (int32_t i = 0; i < scan.MarkCount(); ++i) {
        const int32_t header = scan.HeaderBefore(scan.MarkLocation(i));
        TPDFIndObj* slot = header < 0 ? nullptr : FindObject(scan.ObjectNumber(header));
        if (slot == nullptr || slot->Compressed || slot->Offset != scan.Location(header)) continue;
        std::vector<int32_t>* list = nullptr;
        switch (scan.MarkKind(i)) {
            case TPDFRawMark::ObjectStream:
                list = &findings->ObjectStreams;
                break;
            case TPDFRawMark::Catalog:
                list = &findings->Catalogs;
                break;
            case TPDFRawMark::CrossReferenceStream:
                if (auto* stream = PDFCast<TPDFStream>(slot->FetchValue())) {
                    TPDFDictionary* dictionary = stream->Dictionary();
                    const bool listed = !sources.empty() && sources.back().second == dictionary;
                    if (dictionary != nullptr && dictionary->TypeName() == "XRef" && !listed) {
                        sources.emplace_back(slot->Offset, dictionary);
                    }
                }
                break;
        }
        if (list != nullptr && (list->empty() || list->back() != slot->ObjectNumber)) {
            list->push_back(slot->ObjectNumber);
        }
    }
    // Newest first, as far as a budget of text: incremental updates come in the hundreds,
    // a hostile file's trailers in the hundreds of thousands.
    int64_t trailerBytes = 0;
    for (int32_t i = scan.TrailerCount(); i-- > 0 && trailerBytes < kTrailerTextBudget;) {
        const std::string text = scan.TrailerText(Source(), i);
        trailerBytes += static_cast<int64_t>(text.size());
        if (TPDFDictionary* dictionary = ReadDamagedDictionary(Objects, text)) {
            sources.emplace_back(scan.TrailerLocation(i), dictionary);
        }
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& source : sources) findings->Trailers.push_back(source.second);
    if (Trailer != nullptr) findings->Trailers.push_back(Trailer);

    Trailer = RebuiltTrailer(*this, findings->Trailers, nullptr, {});
    rebuild_ = std::move(findings);
}

void TPDFDocument::LeaveOutFreed(size_t from) {
    if (chainFreed_.empty() || from >= Entries.size()) return;
    // An update that frees an object comes after it: a header found after the section that
    // frees its number is a later use of the number, which stays.
    const auto freed = [this](const TPDFXRefEntry& entry) {
        const auto it = chainFreed_.find(entry.ObjectNumber);
        return it != chainFreed_.end() && entry.Offset < it->second;
    };
    const auto kept =
        std::remove_if(Entries.begin() + static_cast<std::ptrdiff_t>(from), Entries.end(), freed);
    const auto count = static_cast<size_t>(Entries.end() - kept);
    if (count == 0) return;
    Entries.erase(kept, Entries.end());
    Repairs.Note(std::to_string(count) + (count == 1 ? " object" : " objects") +
                 " that a later update freed left out of the rebuilt table");
}

int64_t TPDFDocument::ScannedLocation(int32_t objectNumber, int32_t generation) {
    if (!headersScanned_) {
        headersScanned_ = true;
        TPDFRawAnalyser scan;
        scan.Scan(Source());
        for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
            // The last header in the file wins, as incremental updates come last.
            scannedHeaders_[HeaderKey(scan.ObjectNumber(i), scan.GenerationNumber(i))] =
                scan.Location(i);
        }
    }
    auto it = scannedHeaders_.find(HeaderKey(objectNumber, generation));
    return it == scannedHeaders_.end() ? -1 : it->second;
}

}  // namespace tallowin
