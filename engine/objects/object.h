// PDF values. Every value is created by, registered in and owned by one pool
// (TPDFStructure); containers hold plain non-owning pointers, so a value may sit in
// several containers at once and freeing a value never frees what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallowin {

class TPDFStructure;
class TPDFName;
class TPDFStream;
class TPDFDictionary;

enum class TPDFKind { Null, Boolean, Numeric, String, Name, Array, Dictionary, Stream, IndRef };

class TPDFObject {
public:
    explicit TPDFObject(TPDFStructure* owner) : Owner(owner) {}
    virtual ~TPDFObject() = default;
    TPDFObject(const TPDFObject&) = delete;
    TPDFObject& operator=(const TPDFObject&) = delete;

    virtual TPDFKind Kind() const = 0;
    virtual bool IsChanged() const { return Changed; }
    virtual std::string ToText() const = 0;
    // Offers this value to its pool for freeing (containers first offer what they hold).
    virtual void Release();
    virtual void ShiftObjectNumbers(int32_t /*delta*/) {}
    // True when this value holds v directly (one level).
    virtual bool HoldsObject(const TPDFObject* /*v*/) const { return false; }

    void MarkIndirect(uint32_t objectNumber, uint32_t generationNumber) {
        IsIndirect = true;
        ObjectNumber = objectNumber;
        GenerationNumber = generationNumber;
    }
    void SetChanged(bool changed) { Changed = changed; }

    TPDFStructure* const Owner;
    bool IsIndirect = false;
    uint32_t ObjectNumber = 0;
    uint32_t GenerationNumber = 0;
    bool Changed = false;

private:
    friend class TPDFStructure;
    // How many pooled containers hold this value directly (kept by the pool).
    uint32_t heldCount_ = 0;
    // Position in the pool's creation-ordered table.
    uint32_t poolSlot_ = 0;
};

// Checked downcast: the value as T when it is of T's kind, else nullptr.
template <class T>
T* PDFCast(TPDFObject* value) {
    return value != nullptr && value->Kind() == T::StaticKind ? static_cast<T*>(value) : nullptr;
}
template <class T>
const T* PDFCast(const TPDFObject* value) {
    return value != nullptr && value->Kind() == T::StaticKind ? static_cast<const T*>(value)
                                                              : nullptr;
}

class TPDFNull : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Null;
    using TPDFObject::TPDFObject;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
};

class TPDFBoolean : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Boolean;
    using TPDFObject::TPDFObject;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    bool Value() const { return value_; }
    void SetValue(bool value) { value_ = value; }

private:
    bool value_ = false;
};

class TPDFNumeric : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Numeric;
    using TPDFObject::TPDFObject;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    double Value() const { return value_; }
    // A computed value: written in the shortest plain decimal that reads back as it.
    void SetValue(double value) {
        value_ = value;
        sourceText_.reset();
        Changed = true;
    }
    // A value read from a file, with its token kept when the value alone would write it
    // differently: more digits than a double holds, or a real with an integral value.
    void SetParsed(double value, std::string_view sourceText);
    // The token kept by SetParsed, or nullptr.
    const std::string* SourceText() const { return sourceText_.get(); }
    // Rounded half to even into 64 bits, low 32 bits returned; 0 when not representable.
    int32_t AsInteger() const;

private:
    double value_ = 0;
    // Rarely set, so that most numbers cost one pointer more than their double.
    std::unique_ptr<const std::string> sourceText_;
};

class TPDFString : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::String;
    using TPDFObject::TPDFObject;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    const std::string& Value() const { return value_; }
    void SetValue(std::string value) {
        value_ = std::move(value);
        Changed = true;
    }
    bool HexForm = false;
    std::u16string AsUnicode() const;

private:
    std::string value_;
};

class TPDFName : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Name;
    explicit TPDFName(TPDFStructure* owner) : TPDFObject(owner) {}
    ~TPDFName() override;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    const std::string& Value() const { return value_; }
    void SetValue(std::string value);
    bool Shared = false;

private:
    friend class TPDFStructure;
    std::string value_;
    // Creation order in the pool (0 until registered); FindName prefers the oldest.
    uint64_t poolSeq_ = 0;
    // Position in the pool's heap of names with the same bytes.
    size_t heapPos_ = 0;
};

class TPDFArray : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Array;
    using TPDFObject::TPDFObject;
    ~TPDFArray() override;
    TPDFKind Kind() const override { return StaticKind; }
    bool IsChanged() const override;
    std::string ToText() const override;
    void Release() override;
    void ShiftObjectNumbers(int32_t delta) override;
    bool HoldsObject(const TPDFObject* v) const override;

    void Add(TPDFObject* value);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TPDFObject* Item(int32_t i) const;
    void Replace(int32_t i, TPDFObject* value);
    void ReserveSlots(int32_t n);

private:
    std::vector<TPDFObject*> items_;
};

class TPDFDictionary : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Dictionary;
    using TPDFObject::TPDFObject;
    ~TPDFDictionary() override;
    TPDFKind Kind() const override { return StaticKind; }
    bool IsChanged() const override;
    std::string ToText() const override;
    void Release() override;
    void ShiftObjectNumbers(int32_t delta) override;
    bool HoldsObject(const TPDFObject* v) const override;

    struct Pair {
        TPDFName* key = nullptr;
        TPDFObject* value = nullptr;
    };

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // (nullptr, nullptr) out of range.
    Pair Entry(int32_t i) const;
    int32_t IndexOf(const std::string& key) const;
    // Returns the previous position of the key, or -1 when it was new.
    int32_t AddPair(TPDFName* key, TPDFObject* value);
    void SetValue(const std::string& key, TPDFObject* value);
    TPDFObject* GetValue(const std::string& key, bool resolve) const;
    int32_t GetInteger(const std::string& key, int32_t defaultValue) const;
    std::string TypeName() const;
    void RemoveKey(const std::string& key);
    void DeleteKey(const std::string& key);
    void Clear();
    void Assign(TPDFDictionary* source);

private:
    void ForgetEntries();
    void DropIndex() { index_.reset(); }

    std::vector<Pair> entries_;
    // Key bytes -> first position, built for large dictionaries so that parsing stays linear;
    // rebuilt when any name of the pool changed its bytes since it was made.
    mutable std::unique_ptr<std::unordered_map<std::string, int32_t>> index_;
    mutable uint64_t indexNameEpoch_ = 0;
};

// Reads the stored bytes of a stream whose data is still in the file, when first needed.
class TPDFStreamDataLoader {
public:
    virtual ~TPDFStreamDataLoader() = default;
    virtual std::string LoadStreamData(const TPDFStream& stream) = 0;
};

class TPDFStream : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::Stream;
    // The stream takes the given dictionary, or creates an empty one in the same pool.
    TPDFStream(TPDFStructure* owner, TPDFDictionary* dictionary);
    ~TPDFStream() override;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    void Release() override;
    void ShiftObjectNumbers(int32_t delta) override;
    bool HoldsObject(const TPDFObject* v) const override;

    TPDFDictionary* Dictionary() const { return dictionary_; }
    void SetDictionary(TPDFDictionary* dictionary);
    // The stored bytes; data still in the file is read (and decrypted) on this first access.
    const std::string& RawData() const;
    // Replaces the bytes in place without touching /Length or Changed (decryption).
    std::string& MutableRawData();

    // Data that stays in the file until something reads it: length bytes at offset, read
    // through the loader (which outlives the stream).
    void SetSourceData(TPDFStreamDataLoader* loader, int64_t offset, int64_t length);
    // The stored bytes are still those of the file at SourceOffset (read or not), so a save
    // may copy them from there.
    bool HasSourceData() const { return sourceLength_ >= 0; }
    int64_t SourceOffset() const { return sourceOffset_; }
    int64_t SourceLength() const { return sourceLength_; }
    // The data has not been read from the file yet.
    bool DataPending() const { return loader_ != nullptr; }
    void SetRawData(std::string bytes);
    // Stores bytes as the stream's data, unfiltered: /Filter goes. Decoding a stream is the
    // filter layer's (RunFilterChain, DecodeStreamText).
    void SetStreamData(const std::string& bytes);

    // The object-stream cache attached by the document loader; not owned.
    void* Attached = nullptr;

private:
    void LoadPending() const;

    TPDFDictionary* dictionary_ = nullptr;
    mutable std::string rawData_;
    mutable TPDFStreamDataLoader* loader_ = nullptr;
    int64_t sourceOffset_ = 0;
    int64_t sourceLength_ = -1;
};

class TPDFIndRef : public TPDFObject {
public:
    static constexpr TPDFKind StaticKind = TPDFKind::IndRef;
    using TPDFObject::TPDFObject;
    TPDFKind Kind() const override { return StaticKind; }
    std::string ToText() const override;
    void ShiftObjectNumbers(int32_t delta) override { RefObjectNumber += delta; }
    // The value the pool's OnResolve hook returns, or nullptr when unset.
    TPDFObject* Resolve();

    // The referenced numbers (the base class's numbers describe this value itself).
    int32_t RefObjectNumber = 0;
    int32_t RefGenerationNumber = 0;
};

}  // namespace tallowin
