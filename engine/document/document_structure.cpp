// The document's use of the file-structure readers beyond the cross-reference chain:
// objects inside object streams, and the object table rebuilt by scanning a damaged file.
#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/raw_analyser.h"

namespace tallowin {

namespace {

int64_t HeaderKey(int32_t number, int32_t generation) {
    return (static_cast<int64_t>(number) << 20) | (static_cast<int64_t>(generation) & 0xFFFFF);
}

void RemoveChainKeys(TPDFDictionary* dictionary) {
    for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) {
        dictionary->RemoveKey(key);
    }
}

}  // namespace

std::string TPDFDocument::CompressedObjectText(const TPDFIndObj& slot) {
    TPDFIndObj* holder = FindObject(slot.ObjectStream);
    if (holder == nullptr || holder == &slot) {
        return NullObjectText(slot.ObjectNumber, slot.Generation);
    }
    auto* stream = PDFCast<TPDFStream>(holder->FetchValue());
    if (stream == nullptr || !IsObjectStream(stream)) {
        return NullObjectText(slot.ObjectNumber, slot.Generation);
    }
    if (!objectStreams_) objectStreams_ = std::make_unique<TPDFObjectStreamCache>();
    // Marks the stream as serving its objects, so that a save keeps it loaded.
    stream->Attached = objectStreams_->Get(slot.ObjectStream, stream);
    std::string bytes;
    if (!objectStreams_->ObjectBytes(slot.ObjectStream, stream, slot.ObjectNumber, slot.Index,
                                     bytes)) {
        return NullObjectText(slot.ObjectNumber, slot.Generation);
    }
    return std::to_string(slot.ObjectNumber) + " " + std::to_string(slot.Generation) + " obj\r" +
           bytes;
}

void TPDFDocument::ReconstructTable() {
    reconstructed_ = true;
    TPDFRawAnalyser scan;
    scan.Scan(Source());
    Entries.clear();
    Entries.reserve(static_cast<size_t>(scan.ObjectCount()));
    for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
        TPDFXRefEntry entry;
        entry.ObjectNumber = scan.ObjectNumber(i);
        entry.Generation = scan.GenerationNumber(i);
        entry.Offset = scan.Location(i);
        if (entry.ObjectNumber < 0 || entry.Generation < 0) continue;
        Entries.push_back(entry);
    }
    if (!scan.Trailer().empty()) {
        if (auto* dictionary = PDFCast<TPDFDictionary>(Objects.ParseText(scan.Trailer()))) {
            // The chain keys described the damaged layout; /Prev would send readers of the
            // saved file into it.
            RemoveChainKeys(dictionary);
            Trailer = dictionary;
        }
    }
    BuildObjectTable();

    // Files whose cross-reference data was a stream have no "trailer": their catalog is
    // named by the last cross-reference stream, or found by its /Type.
    if (Trailer != nullptr && Trailer->GetValue("Root", false) != nullptr) return;
    TPDFDictionary* streamTrailer = nullptr;
    TPDFIndObj* catalog = nullptr;
    for (const auto& slot : Slots) {
        TPDFObject* value = slot->FetchValue();
        if (auto* stream = PDFCast<TPDFStream>(value)) {
            TPDFDictionary* dictionary = stream->Dictionary();
            if (dictionary != nullptr && dictionary->TypeName() == "XRef" &&
                dictionary->GetValue("Root", false) != nullptr) {
                streamTrailer = dictionary;
            }
        } else if (auto* dictionary = PDFCast<TPDFDictionary>(value)) {
            if (dictionary->TypeName() == "Catalog") catalog = slot.get();
        }
    }
    if (Trailer == nullptr) Trailer = Objects.NewDictionary();
    if (streamTrailer != nullptr) {
        for (const char* key : {"Root", "Info", "ID", "Encrypt"}) {
            if (TPDFObject* value = streamTrailer->GetValue(key, false)) {
                if (Trailer->GetValue(key, false) == nullptr) Trailer->SetValue(key, value);
            }
        }
    } else if (catalog != nullptr) {
        Trailer->SetValue("Root", Objects.NewReference(catalog->ObjectNumber, catalog->Generation));
    } else if (Trailer->Count() == 0) {
        Trailer = nullptr;
    }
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
