// The shared corpus's manifest (one JSON object per line, written by an independent reader),
// read with a small JSON reader. Every corpus test reads the manifest through this.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tallowin::testing {

struct TJson {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<TJson> items;
    std::map<std::string, TJson> members;

    const TJson* Member(const std::string& key) const;
    // The member's text when it is a string, else fallback.
    std::string String(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& key) const { return Member(key) != nullptr; }
};

class TJsonReader {
  public:
    explicit TJsonReader(const std::string& text) : s_(text) {}
    // False when the text is not one JSON value.
    bool Read(TJson& value);

  private:
    void Blank();
    bool Take(char c);
    uint32_t Hex4();
    std::string StringBody();
    TJson Value(int depth);

    const std::string& s_;
    size_t i_ = 0;
    bool ok_ = true;
};

struct TCorpusFile {
    TJson entry;
    std::string file;  // below the corpus folder
    std::string path;  // absolute
    bool peerOpened = false;
    bool peerCheckOk = false;
    bool encrypted = false;
    std::string openPassword;  // the user password, else the owner password, else empty
    bool hasOwnerPassword = false;
    std::string ownerPassword;
};

std::string CorpusDir();
// Every line of the manifest that parses; empty when the manifest is missing (the caller
// skips loudly).
std::vector<TCorpusFile> LoadCorpus();

}  // namespace tallowin::testing
