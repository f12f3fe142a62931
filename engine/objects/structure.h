// The object pool: creates, registers and frees every PDF value of one owner (a document,
// the quick reader, or a short-lived parse).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/object.h"

namespace tallowin {

class TPDFStructure {
public:
    // (reference, object number, generation number) -> the referenced value or nullptr.
    using ResolveHook = std::function<TPDFObject*(TPDFIndRef*, int32_t, int32_t)>;
    // (caller, value) -> object and generation number of the indirect object holding value.
    using LocateHook =
        std::function<void(void* caller, TPDFObject* value, uint32_t& objectNumber,
                           uint32_t& generationNumber)>;

    TPDFStructure();
    ~TPDFStructure();
    TPDFStructure(const TPDFStructure&) = delete;
    TPDFStructure& operator=(const TPDFStructure&) = delete;

    void Clear();
    // Takes ownership of a new value and registers it.
    TPDFObject* StoreObject(std::unique_ptr<TPDFObject> value);
    void ReserveSlots(int32_t n);
    // Frees the value unless it is a shared name or another pooled value holds it.
    void ReleaseObject(TPDFObject* value);

    TPDFNull* NewNull();
    TPDFBoolean* NewBoolean(bool value);
    TPDFNumeric* NewNumber(double value);
    TPDFName* NewName(const std::string& bytes);
    TPDFString* NewString(const std::string& bytes, bool hexForm);
    TPDFDictionary* NewDictionary();
    TPDFArray* NewArray();
    TPDFArray* NewArray(const std::vector<TPDFObject*>& values);
    TPDFArray* NewArray(const std::vector<int32_t>& values);
    TPDFArray* NewArray(const std::vector<double>& values);
    TPDFIndRef* NewReference(int32_t objectNumber, int32_t generationNumber);
    // A stream with a new empty dictionary whose data is set by SetStreamData.
    TPDFStream* NewStream(const std::string& bytes);
    // A stream that takes the dictionary and stores the bytes as they are (no /Length); bytes
    // passed as a temporary are moved in, not copied.
    TPDFStream* NewStream(TPDFDictionary* dictionary, std::string rawBytes);

    // The oldest live name whose bytes equal the given bytes, or nullptr.
    TPDFName* FindName(const std::string& bytes) const;
    // The shared name to use as a dictionary key.
    TPDFName* KeyName(const std::string& text);
    // Whether key names of this text are shared (never freed when a key is deleted).
    static bool IsSharedKeyText(const std::string& text);

    // Parse one value into this pool; never fails (no value gives a new TPDFNull). A byte or
    // token that is no value inside an array or dictionary makes the whole parse give a null
    // value with 0 consumed: the object is damaged, never read shorter than it is.
    TPDFObject* ParseText(const std::string& text);
    // start is 1-based; consumed is the end position minus start, 0 exactly when the parse
    // failed (a "null" that is there consumes at least its 4 bytes).
    TPDFObject* ParseAt(const std::string& text, int64_t start, int64_t& consumed);
    // ParseAt keeping what parses of a damaged value, as other readers recover it: a token
    // that is no value reads as a string of its bytes, a stray delimiter is passed over, a
    // dictionary entry whose key is no name or that has no value is left out. repaired says
    // whether any of that happened.
    TPDFObject* ParseLenient(const std::string& text, int64_t start, int64_t& consumed,
                             bool& repaired);

    ResolveHook OnResolve;
    LocateHook OnLocate;

    // Number of live values (for tests and diagnostics).
    int64_t LiveCount() const;
    // Whether the value is still registered in this pool.
    bool Contains(const TPDFObject* value) const;

    // Bookkeeping called by containers so that ReleaseObject needs no pool scan.
    void NoteHeld(TPDFObject* value);
    void NoteUnheld(TPDFObject* value);
    void NoteNameValue(TPDFName* name, const std::string& oldBytes, const std::string& newBytes);
    // Counts name byte changes, so that key indexes of dictionaries know when to rebuild.
    uint64_t NameEpoch() const;
    // Guards a container's Release walk against cycles, repeats and runaway depth: false
    // when the value is already being released in this walk or the walk is too deep.
    bool EnterRelease(const TPDFObject* value);
    void LeaveRelease(const TPDFObject* value);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallowin
