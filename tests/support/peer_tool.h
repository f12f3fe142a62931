// Runs the peer tool qpdf to make encrypted or object-stream copies of fixtures, so that the
// quick reader is checked against files written by an independent program.
#pragma once

#include <cstdlib>
#include <string>

#include "support/file_bytes.h"
#include "support/tool_runner.h"

namespace tallowin::testing {

// qpdf <arguments> in out; the output file's bytes, or empty on failure.
inline std::string RunQpdf(const std::string& arguments, const std::string& in,
                           const std::string& out) {
    const std::string command = "qpdf " + arguments + " '" + in + "' '" + out + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // qpdf exits 3 for warnings; the file is still written.
    if (status != 0 && WEXITSTATUS(status) != 3) return {};
    return ReadFileBytes(out);
}

}  // namespace tallowin::testing
