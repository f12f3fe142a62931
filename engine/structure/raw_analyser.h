// The scanner that rebuilds a damaged file's object table: it finds every object header
// ("<number> <generation> obj" after white space) and the last trailer dictionary. It only
// finds; the document loader turns the findings into its object table and trailer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowin {

class TPDFByteSource;

// Headers recorded at most (16 bytes each): a hostile file made of nothing but headers
// cannot make the findings many times larger than the file itself.
inline constexpr int32_t kMaxRawHeaders = 1 << 24;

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
    // The last trailer dictionary, from its "<<" to the first ">>" after it (within 2048
    // bytes); empty when there is none.
    const std::string& Trailer() const { return trailer_; }

  private:
    void ScanWindow(std::string_view bytes, size_t from, int64_t base);
    void CheckCandidate(std::string_view bytes, size_t position, int64_t base);
    void FindTrailer(std::string_view bytes);

    std::vector<int32_t> numbers_;
    std::vector<int32_t> generations_;
    std::vector<int64_t> locations_;
    std::string trailer_;
};

}  // namespace tallowin
