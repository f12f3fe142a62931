// Whole-file reads and writes for tests.
#pragma once

#include <filesystem>
#include <string>

namespace tallowin::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Replaces the file with the bytes.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tallowin::testing
