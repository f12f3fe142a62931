// How a file name travels in a JSON line. File names on Linux are bytes, JSON text is
// Unicode: a name that is UTF-8 is the string "file"; a name that is not is written as
// "file" with U+FFFD for the bytes that are not UTF-8 (for people and text tools) and
// "file_bytes", the name's bytes in lowercase hexadecimal (for reading the name back).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tallowin::facts {

void PutFileName(nlohmann::ordered_json& object, const std::string& nameBytes);

// The name a line gives: "file_bytes" when it has one, else "file". False with error set when
// the line names no file, or "file_bytes" is not a string of hexadecimal digit pairs.
bool FileNameOf(const nlohmann::ordered_json& object, std::string& nameBytes,
                std::string& error);

}  // namespace tallowin::facts
