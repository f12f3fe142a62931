// The scanner that rebuilds a damaged file's object table: it finds every object header
// ("<number> <generation> obj" after white space), every "trailer" keyword and the names that
// mark object streams, cross-reference streams and catalogs. It only finds; the document
// loader turns the findings into its object table and trailer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowin {

class TPDFByteSource;

// Headers recorded at most (16 bytes each), and as many trailers and marks: a hostile file
// made of nothing but headers cannot make the findings many times larger than the file itself.
inline constexpr int32_t kMaxRawHeaders = 1 << 24;

// Bytes a trailer dictionary may span; a longer one is cut there.
inline constexpr int64_t kMaxTrailerBytes = 64 * 1024;

// Names that tell what an object is without parsing it: "/ObjStm", "/XRef", "/Catalog",
// each followed by a delimiter, white space or the end of the file.
enum class TPDFRawMark : uint8_t { ObjectStream, CrossReferenceStream, Catalog };

class TPDFRawAnalyser {
  public:
    // Scans the whole buffer, replacing earlier findings. Linear in the size: candidates
    // are checked as they are met, never collected first.
    void Scan(std::string_view bytes);
    // The same over a source read in windows, so a large file is never held whole.
    void Scan(TPDFByteSource& source);
    void Scan(const char* data, int64_t size) {
        Scan(data == nullptr || size <= 0 ? std::string_view()
                                          : std::string_view(data, static_cast<size_t>(size)));
    }

    // Headers in file order; every occurrence is kept, duplicates included. Each read
    // gives 0 for an index outside 0 .. ObjectCount() - 1.
    int32_t ObjectCount() const { return static_cast<int32_t>(locations_.size()); }
    // -1 when the digits do not fit in 32 bits.
    int32_t ObjectNumber(int32_t i) const;
    int32_t GenerationNumber(int32_t i) const;
    // Offset of the first digit of the object number.
    int64_t Location(int32_t i) const;
    // Index of the last header at or before the position, or -1.
    int32_t HeaderBefore(int64_t position) const;

    // "trailer" keywords in file order (offset of the "t"); -1 outside the range.
    int32_t TrailerCount() const { return static_cast<int32_t>(trailers_.size()); }
    int64_t TrailerLocation(int32_t i) const;
    // The dictionary after trailer i: from the first "<<" after the keyword to its matching
    // ">>", read from the source the scan read. It never reaches the next trailer keyword nor
    // spans more than kMaxTrailerBytes, so reading every trailer reads the file at most once;
    // a dictionary that does not close there is returned as far as it goes. Empty when no
    // "<<" follows the keyword within that range.
    std::string TrailerText(TPDFByteSource& source, int32_t i) const;
    // The text of the last trailer, as TrailerText gives it; empty when there is none.
    const std::string& Trailer() const { return trailer_; }

    // Marks in file order, at the offset of their "/".
    int32_t MarkCount() const { return static_cast<int32_t>(markLocations_.size()); }
    int64_t MarkLocation(int32_t i) const;
    TPDFRawMark MarkKind(int32_t i) const;

  private:
    void Clear();
    void ScanWindow(std::string_view bytes, size_t from, int64_t base);
    void CheckCandidate(std::string_view bytes, size_t position, int64_t base);
    void FindWords(std::string_view bytes, size_t from, bool atEnd, int64_t base);

    std::vector<int32_t> numbers_;
    std::vector<int32_t> generations_;
    std::vector<int64_t> locations_;
    std::vector<int64_t> trailers_;
    std::vector<int64_t> markLocations_;
    std::vector<TPDFRawMark> markKinds_;
    int64_t size_ = 0;
    std::string trailer_;
};

// The length of the dictionary that text starts with ("<<" at 0) up to and including its
// matching ">>"; strings, hexadecimal strings and comments are stepped over whole. npos when
// the text does not start with "<<" or ends before the dictionary closes.
size_t DictionaryLength(std::string_view text);

// The keys of the dictionary text starts with that sit at its own level (not inside a nested
// dictionary or array), with the offset just past each key's name. Keys whose value cannot
// be read are still listed, so a caller can take the values of a damaged dictionary one by one.
struct TPDFRawKey {
    std::string Name;  // without the "/"; #xx escapes are kept as written
    size_t ValueStart = 0;
};
std::vector<TPDFRawKey> TopLevelKeys(std::string_view text);

}  // namespace tallowin
