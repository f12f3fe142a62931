/*
 * Reads a whole file into a string through its stream buffer, and writes a string out in binary
 * mode, replacing the file's contents.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace tallowin::testing {

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tallowin::testing
