#include "tests/security/manifest.h"

#include <fstream>

namespace tallowin::test {

namespace {

void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The JSON string value of "key": ..., or nullopt when absent or not a string.
std::optional<std::string> StringField(const std::string& line, const std::string& key) {
    const std::string pattern = "\"" + key + "\": \"";
    size_t at = line.find(pattern);
    if (at == std::string::npos) return std::nullopt;
    at += pattern.size();
    std::string out;
    while (at < line.size() && line[at] != '"') {
        if (line[at] == '\\' && at + 1 < line.size()) {
            const char e = line[++at];
            if (e == 'u' && at + 4 < line.size()) {
                AppendUtf8(static_cast<uint32_t>(std::stoul(line.substr(at + 1, 4), nullptr, 16)),
                           out);
                at += 4;
            } else {
                out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
            }
        } else {
            out.push_back(line[at]);
        }
        ++at;
    }
    return out;
}

int IntField(const std::string& line, const std::string& key) {
    const std::string pattern = "\"" + key + "\": ";
    const size_t at = line.find(pattern);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + pattern.size());
}

}  // namespace

std::string CorpusDir() {
    return TALLOWIN_CORPUS_DIR;
}

std::vector<EncryptedEntry> EncryptedCorpusEntries() {
    std::vector<EncryptedEntry> entries;
    std::ifstream in(CorpusDir() + "/manifest.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"encrypted\": true") == std::string::npos) continue;
        EncryptedEntry entry;
        entry.file = StringField(line, "file").value_or("");
        entry.userPassword = StringField(line, "user_password");
        entry.ownerPassword = StringField(line, "owner_password");
        entry.revision = IntField(line, "R");
        const size_t info = line.find("\"info\": {");
        if (info != std::string::npos) {
            const std::string part = line.substr(info, line.find('}', info) - info);
            for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
                                    "CreationDate", "ModDate"})
                if (auto value = StringField(part, key)) entry.info.emplace_back(key, *value);
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace tallowin::test
