// The reader and the scanner over every file of the shared corpus: files an independent
// reader checks as sound must give a chain whose newest trailer names /Root; no file may
// crash, hang or run away with memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/file_stream.h"
#include "engine/structure/header_version.h"
#include "engine/structure/raw_analyser.h"
#include "structure/xref_recorder.h"
#include "support/corpus_manifest.h"
#include "support/file_bytes.h"

namespace tallowin::testing {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    std::string path;
    bool peerOk = false;
};

std::vector<CorpusFile> ManifestFiles() {
    std::vector<CorpusFile> files;
    for (const testing::TCorpusFile& f : testing::LoadCorpus()) {
        if (f.entry.Has("file")) files.push_back({f.file, f.peerCheckOk});
    }
    return files;
}

bool TrailerNamesRoot(const std::string& text) {
    TPDFStructure pool;
    const auto* dictionary = PDFCast<TPDFDictionary>(pool.ParseText(text));
    return dictionary != nullptr && dictionary->GetValue("Root", false) != nullptr;
}

class Corpus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TALLOWIN_CORPUS_DIR) / "manifest.jsonl")) {
            GTEST_SKIP() << "corpus missing at " << TALLOWIN_CORPUS_DIR << ": NOT TESTED";
        }
    }
};

TEST_F(Corpus, SoundFilesGiveAChainWithRoot) {
    int sound = 0;
    for (const CorpusFile& file : ManifestFiles()) {
        if (!file.peerOk) continue;
        ++sound;
        const std::string bytes = ReadFileBytes(fs::path(TALLOWIN_CORPUS_DIR) / file.path);
        XRefRecorder recorder;
        recorder.Read(bytes);
        if (!recorder.ok) {
            // Offsets counted from a header that does not open the file: the owners' retry.
            const TPDFHeaderVersion header =
                ReadHeaderVersion(std::string_view(bytes).substr(0, 1024));
            if (header.Offset > 0) {
                recorder = XRefRecorder();
                recorder.Read(bytes, header.Offset);
            }
        }
        EXPECT_GT(recorder.start, 0) << file.path;
        EXPECT_TRUE(recorder.ok) << file.path;
        EXPECT_FALSE(recorder.kept.empty()) << file.path;
        ASSERT_FALSE(recorder.trailers.empty()) << file.path;
        EXPECT_TRUE(TrailerNamesRoot(recorder.trailers.front())) << file.path;
    }
    EXPECT_GT(sound, 0);
}

// What an independent reader's table says: number -> (compressed, offset or stream, index).
struct PeerEntry {
    bool compressed = false;
    int64_t second = 0;
    int32_t third = 0;
};

bool PeerTable(const fs::path& path, std::map<int32_t, PeerEntry>& table) {
    const std::string command = "qpdf --show-xref '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[512];
    const std::regex plain("^(\\d+)/\\d+: uncompressed; offset = (\\d+)");
    const std::regex packed("^(\\d+)/\\d+: compressed; stream = (\\d+), index = (\\d+)");
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::cmatch m;
        if (std::regex_search(line, m, plain)) {
            table[std::stoi(m[1].str())] = {false, std::stoll(m[2].str()), 0};
        } else if (std::regex_search(line, m, packed)) {
            table[std::stoi(m[1].str())] = {true, std::stoll(m[2].str()), std::stoi(m[3].str())};
        }
    }
    return pclose(pipe) == 0;
}

// For sound files the entries that stand match the independent reader's table: the same
// entry for every object it lists, and none in use that it does not list. The exceptions are files
// whose table breaks the fixed entry layout in a way the reader does not repair (the peer rebuilds
// those from the objects).
TEST_F(Corpus, SoundFilesMatchThePeerTable) {
    if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf missing";
    const std::set<std::string> known = {
        "qpdf/bad-xref.pdf",  // words after the type letter of each entry
    };
    int compared = 0;
    std::set<std::string> differing;
    for (const CorpusFile& file : ManifestFiles()) {
        if (!file.peerOk) continue;
        const fs::path path = fs::path(TALLOWIN_CORPUS_DIR) / file.path;
        std::map<int32_t, PeerEntry> peer;
        if (!PeerTable(path, peer)) continue;
        XRefRecorder recorder;
        recorder.Read(ReadFileBytes(path));
        ++compared;
        // An object the peer does not list (freed by a newer section) is not in use here.
        for (const auto& [number, report] : recorder.kept) {
            if (number > 0 && (report.kind == 'n' || report.kind == 'c') && !peer.count(number)) {
                differing.insert(file.path);
                if (!known.count(file.path)) ADD_FAILURE() << file.path << " object " << number;
                break;
            }
        }
        for (const auto& [number, entry] : peer) {
            const auto it = recorder.kept.find(number);
            if (it == recorder.kept.end() || (it->second.kind == 'c') != entry.compressed ||
                it->second.second != entry.second ||
                (entry.compressed && it->second.third != entry.third)) {
                differing.insert(file.path);
                if (!known.count(file.path)) ADD_FAILURE() << file.path << " object " << number;
                break;
            }
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(differing, known);
}

// Every file, whatever it holds: memory and file reads agree, the scanner runs, and nothing
// takes long.
TEST_F(Corpus, EveryFileReadsSafely) {
    int files = 0;
    for (const auto& item : fs::recursive_directory_iterator(TALLOWIN_CORPUS_DIR)) {
        if (!item.is_regular_file()) continue;
        ++files;
        const auto started = std::chrono::steady_clock::now();
        const std::string bytes = ReadFileBytes(item.path());
        XRefRecorder inMemory;
        inMemory.Read(bytes);

        XRefRecorder fromFile;
        {
            TPDFWideFileStream stream(PathFromUtf8(item.path().string()), kFileModeReadShareRead);
            TPDFXRefReader reader(stream);
            fromFile.Attach(reader);
            fromFile.start = reader.FindStartXRef();
            fromFile.ok = reader.ReadSection(fromFile.start);
        }
        EXPECT_EQ(inMemory.ok, fromFile.ok) << item.path();
        EXPECT_EQ(inMemory.entries.size(), fromFile.entries.size()) << item.path();
        EXPECT_EQ(inMemory.trailers, fromFile.trailers) << item.path();

        TPDFRawAnalyser scan;
        scan.Scan(bytes);
        EXPECT_GE(scan.ObjectCount(), 0);

        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 10.0) << item.path() << " took " << seconds << " s";
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tallowin::testing
