// Small PDF files built in code for the quick reader's tests: objects with real offsets and a
// classic cross-reference table, with hooks to damage exactly one thing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tallowin::testing {

struct TPdfFixture {
    std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Bytes before the header; offsets in the table still count from the header.
    std::string junkPrefix;
    // Object number -> the text between "N 0 obj\n" and "\nendobj\n".
    std::map<int32_t, std::string> objects;
    // Entries of the trailer dictionary besides /Size.
    std::string trailer = "/Root 1 0 R";
    // Changes the offset written for an object (damage); identity by default.
    std::function<int64_t(int32_t number, int64_t offset)> writtenOffset;
    // Replaces the whole table (from "xref" to before "trailer") when set.
    std::function<std::string(const std::map<int32_t, int64_t>& offsets)> customTable;

    // Offsets of the objects after Build (counted from the header).
    std::map<int32_t, int64_t> offsets;

    std::string Build() {
        std::string body = header;
        offsets.clear();
        for (const auto& [number, text] : objects) {
            offsets[number] = static_cast<int64_t>(body.size());
            body += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
        }
        const int64_t xrefOffset = static_cast<int64_t>(body.size());
        const int32_t size = objects.empty() ? 1 : objects.rbegin()->first + 1;
        if (customTable) {
            body += customTable(offsets);
        } else {
            body += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
            for (int32_t n = 1; n < size; ++n) {
                auto it = offsets.find(n);
                if (it == offsets.end()) {
                    body += "0000000000 00000 f \n";
                    continue;
                }
                const int64_t offset = writtenOffset ? writtenOffset(n, it->second) : it->second;
                body += Entry(offset, 0, 'n');
            }
        }
        body += "trailer\n<< /Size " + std::to_string(size) + " " + trailer + " >>\nstartxref\n" +
                std::to_string(xrefOffset) + "\n%%EOF\n";
        return junkPrefix + body;
    }

    static std::string Entry(int64_t offset, int32_t generation, char kind) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(offset),
                      generation, kind);
        return line;
    }
};

// A file in the test's temporary folder, removed when the object goes.
class TTempFile {
  public:
    explicit TTempFile(const std::string& bytes, const std::string& suffix = ".pdf") {
        char pattern[] = "/tmp/tallowin-test-XXXXXX";
        const int fd = mkstemp(pattern);
        base_ = pattern;
        if (fd >= 0) close(fd);
        path_ = base_ + suffix;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TTempFile() {
        std::remove(path_.c_str());
        std::remove(base_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return path_; }
    std::u16string WidePath() const { return std::u16string(path_.begin(), path_.end()); }

  private:
    std::string base_;
    std::string path_;
};

}  // namespace tallowin::testing
