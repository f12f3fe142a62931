/*
 * Applies a method's byte cipher in place to each string and stream reachable from one object
 * value. TWalker goes depth first through dictionary values, array items, stream data and then
 * stream dictionaries. A visited-object set and a depth limit bound the walk. Each replacement can
 * be logged in a TPDFCryptUndo, which Restore replays newest first and Commit discards.
 * IsExemptStream decides which streams are skipped, looking at /Type and the stream's own Crypt
 * filter before the document-wide flags.
 */
#include "engine/security/object_crypt.h"

#include <optional>
#include <unordered_set>

#include "engine/objects/object.h"
#include "engine/security/crypto.h"

namespace tallowin {

namespace {

constexpr int kMaxDepth = 512;

class TWalker {
  public:
    TWalker(const TPDFObjectCipher& cipher, const std::string& key, bool encrypt,
            TPDFCryptUndo* undo)
        : cipher_(cipher), key_(key), encrypt_(encrypt), undo_(undo) {}

    void Walk(TPDFObject* value, int depth) {
        // The seen set stops cycles and keeps a shared object from being ciphered twice, which
        // would cancel RC4 or wrap AES twice.
        if (value == nullptr || depth > kMaxDepth || !seen_.insert(value).second) return;
        switch (value->Kind()) {
            case TPDFKind::Dictionary: {
                auto* dict = static_cast<TPDFDictionary*>(value);
                // Dictionary keys are names, not strings, so only the values are walked.
                for (int32_t i = 0; i < dict->Count(); ++i) Walk(dict->Entry(i).value, depth + 1);
                break;
            }
            case TPDFKind::Array: {
                auto* array = static_cast<TPDFArray*>(value);
                for (int32_t i = 0; i < array->Count(); ++i) Walk(array->Item(i), depth + 1);
                break;
            }
            case TPDFKind::String:
                Crypt(static_cast<TPDFString*>(value));
                break;
            case TPDFKind::Stream: {
                auto* stream = static_cast<TPDFStream*>(value);
                // An exempt stream's dictionary is not walked either, so strings inside it stay as
                // stored.
                if (IsExemptStream(stream, cipher_)) break;
                Crypt(stream);
                Walk(stream->Dictionary(), depth + 1);
                break;
            }
            default:
                break;
        }
    }

  private:
    std::string Apply(const std::string& bytes) const {
        return encrypt_ ? EncryptBytes(cipher_, key_, bytes) : DecryptBytes(cipher_, key_, bytes);
    }

    void Crypt(TPDFString* string) {
        if (!cipher_.EncryptStrings) return;
        if (undo_ != nullptr) undo_->RecordString(string);
        // Changed is read before SetValue and put back after it, so the mark ends as it was.
        const bool changed = string->Changed;
        string->SetValue(Apply(string->Value()));
        string->SetChanged(changed);
    }

    void Crypt(TPDFStream* stream) {
        // Data still in the file is deciphered by whoever reads it from there.
        if (stream->DataPending()) return;
        // The bytes are recorded before the change so that Restore can put the stored data back.
        if (undo_ != nullptr) undo_->RecordStream(stream);
        std::string& data = stream->MutableRawData();
        const size_t before = data.size();
        data = Apply(data);
        // RC4 keeps the size, so /Length only needs attention after an AES change.
        if (data.size() == before || stream->Dictionary() == nullptr) return;
        auto* length = PDFCast<TPDFNumeric>(stream->Dictionary()->GetValue("Length", false));
        // Only a /Length that is a number equal to the old data size is updated; any other /Length
        // is left alone.
        if (length == nullptr || length->Value() != static_cast<double>(before)) return;
        if (undo_ != nullptr) undo_->RecordLength(length);
        const bool changed = length->Changed;
        length->SetValue(static_cast<double>(data.size()));
        length->SetChanged(changed);
    }

    // Held by reference; the walker lives only for one DecryptObjectTree or EncryptObjectTree
    // call.
    const TPDFObjectCipher& cipher_;
    const std::string& key_;
    const bool encrypt_;
    TPDFCryptUndo* undo_;
    std::unordered_set<const TPDFObject*> seen_;
};

}  // namespace

// Records not committed are restored here, including during stack unwinding, so an interrupted
// walk leaves the values as they were.
TPDFCryptUndo::~TPDFCryptUndo() {
    Restore();
}

void TPDFCryptUndo::Commit() {
    records_.clear();
}

void TPDFCryptUndo::Restore() {
    // Newest first: a value recorded twice by two walks on one undo ends with its oldest bytes.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
        switch (it->kind) {
            case Kind::String: {
                auto* string = static_cast<TPDFString*>(it->value);
                string->SetValue(std::move(it->bytes));
                string->SetChanged(it->changed);
                break;
            }
            case Kind::Stream:
                static_cast<TPDFStream*>(it->value)->MutableRawData() = std::move(it->bytes);
                break;
            case Kind::Length: {
                auto* number = static_cast<TPDFNumeric*>(it->value);
                number->SetValue(it->number);
                number->SetChanged(it->changed);
                break;
            }
        }
    }
    records_.clear();
}

void TPDFCryptUndo::RecordString(TPDFString* value) {
    records_.push_back({Kind::String, value, value->Value(), 0, value->Changed});
}

void TPDFCryptUndo::RecordStream(TPDFStream* value) {
    // Streams have no Changed mark in the record; Restore only puts their raw data back.
    records_.push_back({Kind::Stream, value, value->RawData(), 0, false});
}

void TPDFCryptUndo::RecordLength(TPDFNumeric* value) {
    records_.push_back({Kind::Length, value, std::string(), value->Value(), value->Changed});
}

namespace {

bool IsName(const TPDFObject* value, const char* text) {
    const auto* name = PDFCast<TPDFName>(value);
    return name != nullptr && name->Value() == text;
}

// The crypt filter a stream names itself as the first of its filters: none, or whether it
// is a filter other than Identity (the default of /Name).
std::optional<bool> OwnCryptFilterEncrypts(const TPDFDictionary& dict) {
    const TPDFObject* filter = dict.GetValue("Filter", true);
    const TPDFObject* parameters = dict.GetValue("DecodeParms", true);
    // With a filter array, only the first filter counts, paired with the first /DecodeParms entry.
    if (const auto* filters = PDFCast<TPDFArray>(filter)) {
        filter = filters->Count() > 0 ? filters->Item(0) : nullptr;
        const auto* list = PDFCast<TPDFArray>(parameters);
        parameters = list != nullptr && list->Count() > 0 ? list->Item(0) : nullptr;
    }
    // No leading Crypt filter: the document-wide flags decide.
    if (!IsName(filter, "Crypt")) return std::nullopt;
    const auto* own = PDFCast<TPDFDictionary>(parameters);
    const auto* name = PDFCast<TPDFName>(own != nullptr ? own->GetValue("Name", true) : nullptr);
    // A missing /Name, or one that is not a name, counts as Identity, so the stream is exempt.
    return name != nullptr && name->Value() != "Identity";
}

}  // namespace

bool IsExemptStream(const TPDFStream* stream, const TPDFObjectCipher& cipher) {
    const TPDFDictionary* dict = stream->Dictionary();
    // A stream without a dictionary follows the document's stream flag.
    if (dict == nullptr) return !cipher.EncryptStreams;
    const TPDFObject* type = dict->GetValue("Type", false);
    // /XRef streams are always exempt; /Metadata streams only when metadata is left plain.
    if (IsName(type, "XRef") || (!cipher.EncryptMetadata && IsName(type, "Metadata"))) return true;
    if (const std::optional<bool> encrypts = OwnCryptFilterEncrypts(*dict)) return !*encrypts;
    return IsName(type, "EmbeddedFile") ? !cipher.EncryptEmbeddedFiles : !cipher.EncryptStreams;
}

std::string DecryptBytes(const TPDFObjectCipher& cipher, const std::string& key,
                         const std::string& bytes) {
    // An empty key or method None returns the bytes unchanged.
    if (key.empty() || cipher.Method == TPDFEncryptionMethod::None) return bytes;
    // RC4 is symmetric, so the same call serves both directions.
    return IsAESMethod(cipher.Method) ? AESDecryptString(key, bytes) : RC4Crypt(key, bytes);
}

std::string EncryptBytes(const TPDFObjectCipher& cipher, const std::string& key,
                         const std::string& bytes) {
    if (key.empty() || cipher.Method == TPDFEncryptionMethod::None) return bytes;
    return IsAESMethod(cipher.Method) ? AESEncryptString(key, bytes) : RC4Crypt(key, bytes);
}

void DecryptObjectTree(const TPDFObjectCipher& cipher, const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo) {
    // Returns before any walk, so the undo record is left untouched.
    if (key.empty() || cipher.Method == TPDFEncryptionMethod::None) return;
    TWalker(cipher, key, false, undo).Walk(value, 0);
}

void EncryptObjectTree(const TPDFObjectCipher& cipher, const std::string& key, TPDFObject* value,
                       TPDFCryptUndo* undo) {
    if (key.empty() || cipher.Method == TPDFEncryptionMethod::None) return;
    TWalker(cipher, key, true, undo).Walk(value, 0);
}

}  // namespace tallowin
