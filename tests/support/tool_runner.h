// Runs the peer tools (qpdf, pikepdf through python3) that check what the engine writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tallowin::testing {

struct RunResult {
    int status = -1;  // exit status, -1 when the program could not run
    std::string output;
};

// Runs the program with the arguments (no shell), stdout and stderr captured together.
RunResult Run(const std::vector<std::string>& args);

bool HaveQpdf();
// The python3 that has pikepdf, or empty.
std::string PikepdfPython();

// qpdf's copy of `source` encrypted with the passwords: `bits` 40, 128 (RC4, or AES with `aes`)
// or 256. True when qpdf wrote it (warnings allowed).
bool EncryptWithQpdf(const std::filesystem::path& source, const std::filesystem::path& target,
                     const std::string& user, const std::string& owner, int bits, bool aes = false);

// qpdf --check with the password: true when qpdf finds no errors (warnings allowed).
bool QpdfCheckClean(const std::string& path, const std::string& password, std::string* output);

}  // namespace tallowin::testing
