// Reads one line of JSON as 'info --json' writes it: an object whose string members are kept
// (UTF-8) and whose other members (numbers, booleans, null, nested objects and arrays) are
// checked and skipped. The input is the user's and may be anything.
#pragma once

#include <map>
#include <string>

namespace tallowin::cli {

// The object's string members by name (a repeated name keeps its last value). False with
// error set when the text is not one JSON object.
bool ReadJsonStringMembers(const std::string& text, std::map<std::string, std::string>& members,
                           std::string& error);

}  // namespace tallowin::cli
