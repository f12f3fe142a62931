// Small PDF files written by the tests themselves, and the peer tools that encrypt and check
// them. Every file lives in a temporary folder that is removed with the fixture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_bytes.h"

namespace tallowin::app::testing {

using ::tallowin::testing::ReadFileBytes;

struct TPdfSpec {
    std::string version = "1.7";
    // /Info entries with their PDF values, e.g. {"Title", "(A title)"}.
    std::vector<std::pair<std::string, std::string>> info;
    std::string catalogExtra;  // e.g. "/PageMode /UseOutlines"
    bool withPageTree = true;
    int pageCount = 1;
    std::string mediaBox = "[0 0 595.276 841.89]";
    bool badStartXref = false;  // the cross-reference chain cannot be followed
    std::string count;          // the root's /Count as written; empty: the page count
    std::string trailerExtra;   // e.g. "/Encrypt << ... >>"
};

inline std::string BuildPdf(const TPdfSpec& spec) {
    std::vector<std::string> bodies;
    std::string catalog = "<< /Type /Catalog";
    if (spec.withPageTree) catalog += " /Pages 2 0 R";
    catalog += " " + spec.catalogExtra + " >>";
    bodies.push_back(catalog);
    std::string kids;
    for (int i = 0; i < spec.pageCount; ++i) kids += std::to_string(4 + i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                     (spec.count.empty() ? std::to_string(spec.pageCount) : spec.count) + " >>");
    std::string info = "<<";
    for (const auto& [key, value] : spec.info) info += " /" + key + " " + value;
    bodies.push_back(info + " >>");
    for (int i = 0; i < spec.pageCount; ++i)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + spec.mediaBox + " >>");

    std::string out = "%PDF-" + spec.version + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R /Info 3 0 R " +
           spec.trailerExtra + " >>\nstartxref\n" +
           std::to_string(spec.badStartXref ? xref + 100000 : xref) + "\n%%EOF\n";
    return out;
}

class TTempFolder {
  public:
    TTempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tallowin-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TTempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; returns its exit status and standard output.
inline std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Encrypts with qpdf: `bits` 40, 128 (RC4 unless aes) or 256.
inline void Encrypt(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::string& user, const std::string& owner, int bits, bool aes = false) {
    std::string command = "qpdf --allow-weak-crypto --encrypt " + Quote(user) + " " + Quote(owner) +
                          " " + std::to_string(bits);
    if (bits == 128) command += aes ? " --use-aes=y" : " --use-aes=n";
    command += " -- " + Quote(in.string()) + " " + Quote(out.string());
    const auto [status, output] = RunCommand(command);
    ASSERT_EQ(status, 0) << command << "\n" << output;
}

}  // namespace tallowin::app::testing
