// Finds the /Kids array of a page tree node when it holds nothing but references, so that a
// node with a reference per page can be read for its own entries without its kids: in place
// in a text, or while the node's bytes are read in pieces, never holding the array whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tallowin {

// Follows the inside of an array, fed in pieces, as long as it holds only references written
// "number generation R" in plain digits (each parsing to exactly that reference).
class TReferenceArrayScan {
  public:
    // Takes the bytes after '[' (or after the previous piece). Returns how many were taken up
    // to and including the closing ']' once the array ends in them, else npos: the array goes
    // on in the next piece, or holds something else (Refused).
    size_t Feed(std::string_view bytes);
    bool Refused() const;

  private:
    uint8_t phase_ = 0;
    int digits_ = 0;
};

// The end of the array opening at text[open] when it holds nothing but such references; 0
// for any other content, which the parser then reads as it is.
size_t ReferenceArrayEnd(std::string_view text, size_t open);

// A node's bytes with the references of its first reference-only /Kids array left out: the
// array reads "[]". droppedAt is where the left-out bytes stood in the text (npos when none
// were), dropped how many there were.
struct TTextWithoutKids {
    std::string text;
    size_t droppedAt = std::string::npos;
    int64_t dropped = 0;
};

// Reads count bytes in pieces through read(position, buffer, size), which fills the buffer
// (zeros past the end of the file), leaving out the kids as above.
using TPieceRead = std::function<void(int64_t position, char* buffer, size_t size)>;
TTextWithoutKids ReadWithoutKids(const TPieceRead& read, int64_t count);

}  // namespace tallowin
