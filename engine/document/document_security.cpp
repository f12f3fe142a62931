// Decryption of a document's objects on first access.
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/object.h"
#include "engine/security/encryption_settings.h"

namespace tallowin {

namespace {

// Caps how deep CollectUndecryptable descends into nested values. Values below this depth are not
// collected, so they are decrypted along with the rest of the object.
constexpr int kMaxDepth = 512;

// Stored bytes that cannot be AES data (not whole blocks after a 16-byte vector). Careless
// producers leave some strings unencrypted; decrypting them would empty them.
bool CannotBeAESData(const std::string& bytes) {
    // Worked examples: 48 bytes is a 16-byte vector plus two blocks, so it may be AES data. 20
    // bytes is under 32, and 40 bytes is not a multiple of 16, so neither can be AES data. An
    // empty value is never rescued.
    return !bytes.empty() && (bytes.size() < 32 || bytes.size() % 16 != 0);
}

// A value together with its stored bytes, copied before the object is decrypted so that those
// bytes can be put back afterwards.
struct TRescued {
    TPDFObject* value;
    std::string bytes;
};

// Walks an object's value tree depth first and collects every string, and every loaded stream's
// data, that cannot be AES data. The seen set stops shared or cyclic values from being visited
// twice.
void CollectUndecryptable(TPDFObject* value, int depth, std::unordered_set<TPDFObject*>& seen,
                          std::vector<TRescued>& rescued) {
    if (value == nullptr || depth > kMaxDepth || !seen.insert(value).second) return;
    switch (value->Kind()) {
        case TPDFKind::String: {
            auto* string = static_cast<TPDFString*>(value);
            if (CannotBeAESData(string->Value())) rescued.push_back({value, string->Value()});
            break;
        }
        case TPDFKind::Stream: {
            auto* stream = static_cast<TPDFStream*>(value);
            // Data still pending is not in memory yet. LoadStreamData reads it later and applies
            // the same length test there.
            if (!stream->DataPending() && CannotBeAESData(stream->RawData())) {
                rescued.push_back({value, stream->RawData()});
            }
            CollectUndecryptable(stream->Dictionary(), depth + 1, seen, rescued);
            break;
        }
        case TPDFKind::Array: {
            auto* array = static_cast<TPDFArray*>(value);
            for (int32_t i = 0; i < array->Count(); ++i) {
                CollectUndecryptable(array->Item(i), depth + 1, seen, rescued);
            }
            break;
        }
        case TPDFKind::Dictionary: {
            auto* dictionary = static_cast<TPDFDictionary*>(value);
            for (int32_t i = 0; i < dictionary->Count(); ++i) {
                CollectUndecryptable(dictionary->Entry(i).value, depth + 1, seen, rescued);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

// Reads a stream's bytes from the source and deciphers them only when the slot's decryption walk
// has already run. Otherwise the bytes go back as stored.
std::string TPDFDocument::LoadStreamData(const TPDFStream& stream) {
    std::string bytes = ReadSource(stream.SourceOffset(), stream.SourceLength());
    if (!security_.IsDecrypting() || !stream.IsIndirect) return bytes;
    // Only a stream whose object already had its decryption walk, which left the data in the
    // file; a walk still to come deciphers the bytes read now itself.
    TPDFIndObj* slot = FindObject(static_cast<int32_t>(stream.ObjectNumber));
    // A missing slot, a slot holding another value, an object stream member, or a walk not yet
    // done all leave the bytes as read.
    if (slot == nullptr || slot->Value != &stream || !slot->SecurityApplied || slot->Compressed) {
        return bytes;
    }
    if (security_.IsExemptStream(&stream)) return bytes;
    const std::string key = security_.ComputeObjectKey(slot->ObjectNumber, slot->Generation);
    if (key.empty()) return bytes;
    // The same rule DecryptSlot keeps: bytes that cannot be AES data are returned unchanged
    // instead of being emptied by a failed decryption.
    if (IsAESMethod(security_.EncryptionMethod()) && CannotBeAESData(bytes)) return bytes;
    return security_.DecryptBytes(key, bytes);
}

// SecurityApplied is set before any early return. That way, LoadStreamData treats the slot as
// walked even when there was nothing to decrypt. For AES, the undecryptable values are collected
// first, the whole tree is decrypted, and then those values get their original bytes back.
void TPDFDocument::DecryptSlot(TPDFIndObj& slot) {
    slot.SecurityApplied = true;
    if (slot.Value == nullptr || !security_.IsDecrypting()) return;
    const std::string key = security_.ComputeObjectKey(slot.ObjectNumber, slot.Generation);
    if (key.empty()) return;
    std::vector<TRescued> rescued;
    if (IsAESMethod(security_.EncryptionMethod())) {
        std::unordered_set<TPDFObject*> seen;
        CollectUndecryptable(slot.Value, 0, seen, rescued);
    }
    security_.DecryptObject(key, slot.Value);
    for (TRescued& item : rescued) {
        if (auto* string = PDFCast<TPDFString>(item.value)) {
            // Restoring the bytes keeps the string's earlier Changed flag, so the restore does not
            // count as an edit.
            const bool changed = string->Changed;
            string->SetValue(std::move(item.bytes));
            string->SetChanged(changed);
        } else if (auto* stream = PDFCast<TPDFStream>(item.value)) {
            stream->MutableRawData() = std::move(item.bytes);
        }
    }
}

}  // namespace tallowin
