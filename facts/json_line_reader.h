// Reading JSON lines such as 'info --json' writes them, from the user: the input may be
// anything. A line is refused (with the reason) when it is longer than kMaxJsonLineBytes, is
// not one JSON object, nests deeper than kMaxJsonDepth, names a member twice in one object or
// holds text that is not valid UTF-8.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "facts/info_json.h"

namespace tallowin::facts {

inline constexpr size_t kMaxJsonLineBytes = size_t{1} << 20;
inline constexpr int kMaxJsonDepth = 64;

bool ReadJsonObjectLine(const std::string& line, TJson& object, std::string& error);

// The lines of a stream, one at a time, each at most kMaxJsonLineBytes long: of a longer line
// only that much is kept (tooLong says so) and the rest is read past, so no line costs more.
class TJsonLineSource {
  public:
    explicit TJsonLineSource(std::istream& in) : in_(in) {}
    // False at the end of the stream. number counts lines from 1.
    bool Next(std::string& line, size_t& number, bool& tooLong);
    bool Failed() const { return in_.bad(); }

  private:
    std::istream& in_;
    size_t number_ = 0;
};

}  // namespace tallowin::facts
