// A JSON object written on one line, members in the order they are added. Strings are taken
// as UTF-8; bytes that are not valid UTF-8 are written as U+FFFD, so the output always is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin::cli {

// The text as a JSON string literal, quotes included.
std::string JsonQuoted(const std::string& utf8);

class TJsonObjectWriter {
  public:
    void String(const std::string& name, const std::string& utf8);
    void Integer(const std::string& name, int64_t value);
    // The shortest text that reads back as the same double; null when it is not finite.
    void Real(const std::string& name, double value);
    void Boolean(const std::string& name, bool value);
    void Null(const std::string& name);
    void Object(const std::string& name, const TJsonObjectWriter& member);
    // An array of strings ([] when empty).
    void StringArray(const std::string& name, const std::vector<std::string>& utf8);
    // "{...}"
    std::string Text() const { return "{" + members_ + "}"; }

  private:
    void Name(const std::string& name);
    std::string members_;
};

}  // namespace tallowin::cli
