// The facts of one file as one JSON object: what 'info --json' writes a line of and what the
// Python module's info() returns. Both faces take the members from here, so they agree.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "facts/file_facts.h"

namespace tallowin::facts {

// Members keep the order they are added in.
using TJson = nlohmann::ordered_json;

// fileName: the file as the user named it (bytes; see file_name_json.h for how a name that is
// not UTF-8 is written).
TJson InfoJson(const std::string& fileName, const TFileFacts& facts);

// The object on one line, without the line end. Text that is not valid UTF-8 is written with
// U+FFFD, so the line always is; a number that is not finite is written as null.
std::string JsonLine(const TJson& object);

}  // namespace tallowin::facts
