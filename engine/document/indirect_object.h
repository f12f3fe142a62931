// One slot of a document's object table: an indirect object that is parsed, and decrypted
// when the document is encrypted, the first time something asks for its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tallowin {

class TPDFDictionary;
class TPDFDocument;
class TPDFObject;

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
    // Replaces the value (used by the writer's fall-back and by tests); marks the slot loaded.
    void SetValue(TPDFObject* value);

    TPDFDocument* const Document;
    int32_t ObjectNumber;
    int32_t Generation;
    bool Loaded = false;
    TPDFObject* Value = nullptr;  // owned by the document's pool
    int64_t Offset = 0;
    int64_t Span = 0;
    bool SecurityApplied = false;
    bool Compressed = false;
    int32_t ObjectStream = 0;
    int32_t Index = 0;
    int32_t ParseMode = 2;
    // The value did not come out of the file as written there (no header in the search
    // window, or the parse failed); the writer then keeps the original bytes.
    bool Damaged = false;
    // The bytes between the header and "endobj" of a damaged object, when they were found.
    std::string RawBody;

  private:
    void LoadFromFile();
    void LoadFromText(const std::string& text);
    bool ReadStreamBody(size_t dictionaryEnd, TPDFDictionary* dictionary, int64_t& dataStart,
                        int64_t& dataLength);
};

}  // namespace tallowin
