// Object streams (/Type /ObjStm): the format rules shared by the quick reader and the
// document loader, and the loader's per-stream cache.
//
// Layout of the decoded data: the first /First bytes hold 2 x /N integers, pairs of object
// number and offset (counted from /First); object i runs from /First + its offset up to
// /First + the offset of object i+1, the last one to the end of the data. /Extends is not
// read: an object is looked up in the stream its own cross-reference entry names.
//
// Objects inside an object stream are never decrypted on their own: decrypt the object
// stream's data before handing it here, and treat the objects taken from it as decrypted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallowin {

class TPDFObject;
class TPDFStream;
class TPDFStructure;

// The stream's /Type is ObjStm.
bool IsObjectStream(const TPDFObject* value);

// "<n> <g> obj\rnull\rendobj": the text the document loader parses for an object that
// cannot be found in its object stream, so that it reads as null.
std::string NullObjectText(int32_t objectNumber, int32_t generation);

// One object stream with its offset table parsed once.
class TPDFObjectStream {
  public:
    // decodedData: the stream's data after decryption and decoding; first and count: /First
    // and /N. The offset table is parsed here.
    TPDFObjectStream(std::string decodedData, int32_t first, int32_t count);

    // Reads /N and /First (not a number reads as 0) and decodes the stream's current data
    // through its filter chain. nullptr when the value is not a stream of /Type /ObjStm.
    static std::unique_ptr<TPDFObjectStream> FromStream(const TPDFStream* stream);

    // The bytes of the object at index when the offset table names objectNumber there;
    // false (and bytes untouched) when /First or /N is not positive, the index is out of
    // range, the table is unreadable or too short, or it names another object.
    bool ObjectBytes(int32_t objectNumber, int32_t index, std::string& bytes) const;

    // The document loader's text: "<n> <g> obj\r" followed by the object's bytes, or
    // NullObjectText when the object cannot be found.
    std::string ObjectText(int32_t objectNumber, int32_t generation, int32_t index) const;

    // Parses the object into the pool: the value (not marked indirect), or nullptr when the
    // object cannot be found.
    TPDFObject* ParseObject(TPDFStructure& pool, int32_t objectNumber, int32_t index) const;

    const std::string& DecodedData() const { return decoded_; }
    int32_t First() const { return first_; }
    int32_t Count() const { return count_; }
    // The offset table parsed as an array (it may still be too short for Count()).
    bool HasOffsetTable() const { return hasTable_; }

    struct Member {
        bool numeric = false;
        double value = 0;
    };

  private:
    std::string decoded_;
    int32_t first_ = 0;
    int32_t count_ = 0;
    bool hasTable_ = false;
    std::vector<Member> table_;
};

// One-shot lookup for a reader that keeps only the decoded data: the object's bytes, or
// an empty text when it cannot be found (same rules as TPDFObjectStream::ObjectBytes).
std::string ObjectStreamBytes(const std::string& decodedData, int32_t first, int32_t count,
                              int32_t objectNumber, int32_t index);

// The same for a stream whose data the caller has already replaced by its decoded bytes (the
// quick reader's cache): checks /Type /ObjStm and reads /N and /First (not a number reads
// as 0) from its dictionary.
std::string ObjectStreamBytes(const TPDFStream* decodedStream, int32_t objectNumber, int32_t index);

}  // namespace tallowin
