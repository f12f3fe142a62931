// Whole-file reads for tests that compare what was written.
#pragma once

#include <filesystem>
#include <string>

namespace tallowin::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace tallowin::testing
