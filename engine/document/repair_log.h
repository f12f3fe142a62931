// The repairs a document made while reading its file: each departure from the file as written
// (a rebuilt cross-reference table, an object found elsewhere than the table said, a stream
// length corrected ...) as one short English sentence, in the order they were made.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace tallowin {

class TPDFRepairLog {
  public:
    // Sentences kept; those after them are only counted.
    static constexpr size_t kMaxKept = 100;

    // A sentence already noted is not noted again.
    void Note(const std::string& sentence);
    // The kept sentences, then "and N more repairs" when some were only counted.
    std::vector<std::string> Sentences() const;
    bool Empty() const { return kept_.empty(); }
    void Clear();

  private:
    std::vector<std::string> kept_;
    // Hashes of every sentence noted, so that counted ones are not counted twice; one per
    // repair, and repairs are bounded by the objects the file holds.
    std::unordered_set<size_t> seen_;
    int64_t more_ = 0;
};

// "object 12 0"
std::string ObjectName(int32_t number, int32_t generation);

}  // namespace tallowin
