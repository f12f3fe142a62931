// Object streams (/Type /ObjStm): the format rules and the cache shared by the quick reader
// and the document loader.
//
// Layout of the decoded data: the first /First bytes hold 2 x /N integers, pairs of object
// number and offset (counted from /First); object i runs from /First + its offset up to
// /First + the offset of object i+1, the last one to the end of the data. /Extends is not
// read: an object is looked up in the stream its own cross-reference entry names, at the
// index the entry gives, or where the offset table lists its number when that index names
// another object.
//
// A stream is decoded only as far as the objects taken from it reach (an object ends where
// its text parses whole, at most kMaxObjectStreamObjectSize bytes after its start), so that
// a small stream that inflates to a huge padding costs what its objects need.
//
// Objects inside an object stream are never decrypted on their own: decrypt the object
// stream's data before handing it here, and treat the objects taken from it as decrypted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallowin {

class TPDFFlateDecoder;
class TPDFObject;
class TPDFStream;
class TPDFStructure;

// The most bytes one object inside an object stream may take.
inline constexpr std::size_t kMaxObjectStreamObjectSize = std::size_t{64} << 20;
// Decoded bytes the object streams of one reader keep at most (beyond the one in use).
inline constexpr std::size_t kObjectStreamCacheBudget = std::size_t{64} << 20;

// The stream's /Type is ObjStm.
bool IsObjectStream(const TPDFObject* value);

// "<n> <g> obj\rnull\rendobj": the text the document loader parses for an object that
// cannot be found in its object stream, so that it reads as null.
std::string NullObjectText(int32_t objectNumber, int32_t generation);

// One object stream with its offset table parsed once.
class TPDFObjectStream {
  public:
    // Over data already decoded; first and count: /First and /N.
    TPDFObjectStream(std::string decodedData, int32_t first, int32_t count);
    ~TPDFObjectStream();
    TPDFObjectStream(const TPDFObjectStream&) = delete;
    TPDFObjectStream& operator=(const TPDFObjectStream&) = delete;

    // Over a stream of /Type /ObjStm, read through its filter chain when objects are taken
    // (the stream must outlive this object and keep its data). Reads /N and /First (not a
    // number reads as 0). nullptr when the value is not a stream of /Type /ObjStm.
    static std::unique_ptr<TPDFObjectStream> FromStream(const TPDFStream* stream);

    // The bytes of the object (at index, or where the table lists its number); false (and
    // bytes untouched) when /First or /N is not positive, the table is unreadable or too
    // short, or it does not list objectNumber.
    bool ObjectBytes(int32_t objectNumber, int32_t index, std::string& bytes);

    // The document loader's text: "<n> <g> obj\r" followed by the object's bytes, or
    // NullObjectText when the object cannot be found.
    std::string ObjectText(int32_t objectNumber, int32_t generation, int32_t index);

    // Parses the object into the pool: the value (not marked indirect), or nullptr when the
    // object cannot be found.
    TPDFObject* ParseObject(TPDFStructure& pool, int32_t objectNumber, int32_t index);

    int32_t First() const { return first_; }
    int32_t Count() const { return count_; }
    // Bytes held for the decoded data and the offset table.
    std::size_t HeldBytes() const;
    // Frees the decoded data and the table of a stream-backed object; they are decoded again
    // when the next object is taken.
    void Release();

    struct Member {
        bool numeric = false;
        double value = 0;
    };

  private:
    // Decodes until at least `want` bytes are held or the data ends.
    void DecodeTo(std::size_t want);
    void ReadTable();
    bool Locate(int32_t objectNumber, int32_t index, std::size_t& start, std::size_t& stop);

    const TPDFStream* stream_ = nullptr;
    std::string decoded_;
    // A plain Flate stream reads on from where the last decode stopped; other chains are
    // decoded again from the start, to a doubled size.
    std::unique_ptr<TPDFFlateDecoder> decoder_;
    bool decoderOpened_ = false;
    // The decoded data is whole (not a prefix).
    bool complete_ = true;
    int32_t first_ = 0;
    int32_t count_ = 0;
    bool tableRead_ = false;
    bool hasTable_ = false;
    std::vector<Member> table_;
};

// The object streams one reader uses, keyed by object stream number and stream object.
// The decoded bytes they hold stay within a budget: past it, the least recently used
// streams are released first.
class TPDFObjectStreamCache {
  public:
    explicit TPDFObjectStreamCache(std::size_t budget = kObjectStreamCacheBudget);
    ~TPDFObjectStreamCache();
    TPDFObjectStreamCache(const TPDFObjectStreamCache&) = delete;
    TPDFObjectStreamCache& operator=(const TPDFObjectStreamCache&) = delete;

    // The object stream's cache, created on first use (a stream other than the one cached
    // for that number replaces it); nullptr when the stream is not /Type /ObjStm.
    TPDFObjectStream* Get(int32_t streamNumber, const TPDFStream* stream);
    // The object's bytes from the object stream, as TPDFObjectStream::ObjectBytes; false
    // as well when the stream is not /Type /ObjStm.
    bool ObjectBytes(int32_t streamNumber, const TPDFStream* stream, int32_t objectNumber,
                     int32_t index, std::string& bytes);
    // Decoded bytes held by all the streams.
    std::size_t HeldBytes() const { return held_; }
    // Drops what one stream holds decoded; it decodes again when asked for.
    void Release(int32_t streamNumber);
    void Clear();

  private:
    struct Entry {
        int32_t number = 0;
        const TPDFStream* stream = nullptr;
        std::unique_ptr<TPDFObjectStream> objects;
        uint64_t lastUse = 0;
    };
    Entry* Find(int32_t streamNumber, const TPDFStream* stream);
    void Trim(const Entry& inUse);

    std::size_t budget_;
    uint64_t clock_ = 0;
    std::size_t held_ = 0;
    std::vector<Entry> entries_;
    std::unordered_map<int32_t, std::size_t> positions_;  // stream number -> entry
};

}  // namespace tallowin
