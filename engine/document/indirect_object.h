// One slot of a document's object table: an indirect object that is parsed, and decrypted
// when the document is encrypted, the first time something asks for its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tallowin {

class TPDFDictionary;
class TPDFDocument;
class TPDFObject;

// Where an unchanged value lies in the file, so that a save can copy it: from start to end
// (for a stream, to the end of its data). start < 0: not found without loading the value.
struct TSourceExtent {
    int64_t start = -1;
    int64_t end = -1;
    bool stream = false;
    bool Found() const { return start >= 0; }
};

class TPDFIndObj {
  public:
    TPDFIndObj(TPDFDocument* document, int32_t objectNumber, int32_t generation);

    // The value, loaded on first call and decrypted once when the document decrypts. Never
    // null after a call: an object that cannot be read is a null value.
    TPDFObject* FetchValue();
    // "N G obj\n" + the value's text (loaded, not decrypted) + "endobj\n".
    std::string ObjectText();
    // Parses the value from the document's bytes; a second call does nothing.
    void LoadValue();
    // For a slot not loaded: where its value lies in the file, found by measuring it rather
    // than building it. Not found when the value needs a load to be read or repaired
    // (damaged, moved by the end of the file, a stream whose /Length is not exact or direct).
    // With references, the object numbers the value refers to are appended there.
    TSourceExtent LocateInFile(std::vector<int32_t>* references = nullptr);
    // For a compressed slot not loaded: the value's bytes in its object stream, when they
    // parse. The slot stays unloaded.
    bool CompressedValueText(std::string& text, std::vector<int32_t>* references = nullptr);
    // Appends the object numbers the value refers to: measured where it lies when it is not
    // loaded (the slot stays so unless its value must be read to be understood), else
    // walked; for a damaged object, every reference among its bytes.
    void CollectReferences(std::vector<int32_t>& numbers);
    // Replaces the value (used by the writer's fall-back and by tests); marks the slot loaded.
    void SetValue(TPDFObject* value);

    // Wide members first and the flags together: a document holds one slot per object.
    TPDFDocument* const Document;
    TPDFObject* Value = nullptr;  // owned by the document's pool
    int64_t Offset = 0;
    int64_t Span = 0;
    // Where the value was read in the file (-1: not read from the file): it runs from
    // ValueStart to ValueEnd (for a stream, to the end of its dictionary). A save copies
    // those bytes for a value it did not change.
    int64_t ValueStart = -1;
    int64_t ValueEnd = -1;
    // The bytes between the header and "endobj" of a damaged object, when they were found.
    std::string RawBody;
    int32_t ObjectNumber;
    int32_t Generation;
    int32_t ObjectStream = 0;
    int32_t Index = 0;
    int32_t ParseMode = 2;
    bool Loaded = false;
    bool SecurityApplied = false;
    bool Compressed = false;
    // The value did not come out of the file as written there (no header in the search
    // window, or the parse failed); the writer then keeps the original bytes.
    bool Damaged = false;
    // A stream whose dictionary, as written in the file, gives its data's length exactly, so
    // the bytes from ValueStart to the end of the data can be copied as they are.
    bool SourceLengthExact = false;

  private:
    void ForgetSourcePosition();
    void LoadFromFile();
    void LoadFromText(const std::string& text);
    bool FindHeader(int64_t& valueStart);
    // The bytes of a value that did not parse, from valueStart to its "endobj" or to the next
    // object's header; regionEnd is where the next object of the table begins (-1: not
    // known). Empty when neither follows.
    std::string DamagedBody(int64_t valueStart, int64_t regionEnd) const;
    // Notes a header found elsewhere than the offset, or with another generation.
    void NoteHeaderFound(int64_t position, int32_t generation);
    TPDFObject* ParseFromFile(int64_t valueStart, int64_t& consumed, bool& failed);
    bool FindStreamData(int64_t dictionaryEnd, int64_t& dataStart);
    bool EndstreamFollows(int64_t dataEnd);
    bool ReadStreamBody(int64_t dictionaryEnd, TPDFDictionary* dictionary, int64_t& dataStart,
                        int64_t& dataLength, bool& lengthExact);
};

}  // namespace tallowin
