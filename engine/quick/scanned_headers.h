// Where the object headers of a file stand, found by scanning it once: the place to read an
// object that its cross-reference entry does not lead to.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace tallowin {

class TPDFByteSource;

class TScannedHeaders {
  public:
    // Scans the whole source; later calls do nothing.
    void Scan(TPDFByteSource& source);
    bool Scanned() const { return scanned_; }
    // The header of the number (with the generation when one has it, else with any): where
    // it starts and where the next header found begins (the end of the file after the last).
    // The last such header in the file wins, as incremental updates come last.
    bool Find(int32_t number, int32_t generation, int64_t& start, int64_t& end) const;

  private:
    struct TPlace {
        int64_t start;
        int64_t end;
        int32_t generation;
    };
    bool scanned_ = false;
    std::unordered_map<int64_t, TPlace> exact_;   // (number, generation) -> last header
    std::unordered_map<int32_t, TPlace> latest_;  // number -> last header of any generation
};

}  // namespace tallowin
