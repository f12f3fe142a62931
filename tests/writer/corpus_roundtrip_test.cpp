// Every corpus file that loads is saved, and independent readers open the result with the
// same password: qpdf --check finds no errors and pikepdf sees the same page count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"
#include "engine/writer/document_writer.h"
#include "tests/writer/tool_runner.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;

void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The JSON string value of "key" in one manifest line (with \u escapes and surrogates).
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
                uint32_t cp =
                    static_cast<uint32_t>(std::stoul(line.substr(at + 1, 4), nullptr, 16));
                at += 4;
                if (cp >= 0xD800 && cp < 0xDC00 && line.compare(at + 1, 2, "\\u") == 0) {
                    const auto low =
                        static_cast<uint32_t>(std::stoul(line.substr(at + 3, 4), nullptr, 16));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    at += 6;
                }
                AppendUtf8(cp, out);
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
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + pattern.size());
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct Saved {
    std::string source;
    std::string path;
    std::string password;
    int expectedPages;
};

TEST(CorpusRoundTrip, EveryLoadedFileSavesAndReadsBackElsewhere) {
    const fs::path corpus = TALLOWIN_CORPUS_DIR;
    std::ifstream manifest(corpus / "manifest.jsonl");
    if (!manifest) GTEST_SKIP() << "corpus missing at " << corpus << ": round trip NOT tested";
    const bool haveQpdf = testtools::HaveQpdf();
    const std::string python = testtools::PikepdfPython();
    const std::string scratch = testtools::ScratchFolder("corpus-roundtrip");

    int files = 0, loaded = 0, saved = 0, qpdfClean = 0;
    std::map<std::string, int> notLoaded;  // reason -> count
    std::vector<Saved> outputs;
    std::string line;
    while (std::getline(manifest, line)) {
        const auto file = StringField(line, "file");
        if (!file) continue;
        ++files;
        std::string password = StringField(line, "user_password")
                                   .value_or(StringField(line, "owner_password").value_or(""));
        TPDFDocument document;
        const int32_t result =
            document.LoadFromBytes(ReadFile(corpus / *file), Utf8ToUnicode(password));
        if (result != kLoadOk) {
            const bool peerFails = line.find("\"peer_error\"") != std::string::npos;
            notLoaded[std::string(result == kLoadBadPassword ? "password/encryption"
                                                             : "not loadable") +
                      (peerFails ? ", peer fails too" : ", peer opens it")]++;
            if (!peerFails) std::cout << "  not loaded: " << *file << " (" << result << ")\n";
            continue;
        }
        ++loaded;
        const std::string out = scratch + "/" + std::to_string(files) + ".pdf";
        const bool ok = SaveDocumentToFile(document, PathFromUtf8(out));
        EXPECT_TRUE(ok) << *file;
        if (!ok) continue;
        ++saved;
        // Sources whose own check fails (broken stream data, loops in the page tree) keep
        // those faults: their data is written back, not invented.
        const bool sourceClean = line.find("\"peer_check\": \"errors\"") == std::string::npos &&
                                 line.find("\"peer_error\"") == std::string::npos;
        if (haveQpdf) {
            std::string report;
            if (testtools::QpdfCheckClean(out, password, &report)) {
                ++qpdfClean;
            } else if (sourceClean) {
                ADD_FAILURE() << "qpdf --check finds errors in the save of " << *file << ":\n"
                              << report.substr(0, 600);
            }
        }
        outputs.push_back({*file, out, password, IntField(line, "pages")});
    }

    int pikeSame = 0;
    if (!python.empty()) {
        const std::string list = scratch + "/list.txt";
        {
            std::ofstream out(list);
            for (const Saved& s : outputs) out << s.path << '\t' << s.password << '\n';
        }
        const std::string script =
            "import sys, pikepdf\n"
            "for line in open(sys.argv[1], encoding='utf-8'):\n"
            "    path, pw = line.rstrip('\\n').split('\\t', 1)\n"
            "    try:\n"
            "        with pikepdf.open(path, password=pw) as pdf: print(len(pdf.pages))\n"
            "    except Exception as e: print('ERROR', type(e).__name__)\n";
        const testtools::RunResult run = testtools::Run({python, "-c", script, list});
        std::istringstream answers(run.output);
        for (const Saved& s : outputs) {
            std::string answer;
            std::getline(answers, answer);
            if (answer == std::to_string(s.expectedPages)) {
                ++pikeSame;
            } else if (s.expectedPages >= 0) {
                ADD_FAILURE() << "pikepdf on the save of " << s.source << ": " << answer
                              << ", source has " << s.expectedPages << " pages";
            }
        }
    }
    std::cout << "corpus: " << files << " files, " << loaded << " load, " << saved << " saved, "
              << qpdfClean << " qpdf-clean, " << pikeSame << " same page count in pikepdf\n";
    for (const auto& [reason, count] : notLoaded) {
        std::cout << "  not loaded (" << reason << "): " << count << "\n";
    }
    EXPECT_EQ(saved, loaded);
}

}  // namespace
}  // namespace tallowin
