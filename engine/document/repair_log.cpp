/*
 * Keeps a bounded log of repair sentences: Note drops any sentence already seen, keeps the first
 * kMaxKept and only counts later ones, and Sentences returns the kept ones plus one summary line
 * for the counted; Clear resets all three members.
 */
#include "engine/document/repair_log.h"

#include <functional>

namespace tallowin {

void TPDFRepairLog::Note(const std::string& sentence) {
    // Repeats are told apart by hash alone, so sentences past the limit are also recognised
    // without being stored.
    if (!seen_.insert(std::hash<std::string>{}(sentence)).second) return;
    if (kept_.size() < kMaxKept) {
        kept_.push_back(sentence);
    } else {
        ++more_;
    }
}

std::vector<std::string> TPDFRepairLog::Sentences() const {
    std::vector<std::string> sentences = kept_;
    if (more_ > 0) {
        // With more_ at 1 this adds "and 1 more repair"; with 3, "and 3 more repairs".
        sentences.push_back("and " + std::to_string(more_) +
                            (more_ == 1 ? " more repair" : " more repairs"));
    }
    return sentences;
}

void TPDFRepairLog::Clear() {
    kept_.clear();
    seen_.clear();
    more_ = 0;
}

std::string ObjectName(int32_t number, int32_t generation) {
    return "object " + std::to_string(number) + " " + std::to_string(generation);
}

}  // namespace tallowin
