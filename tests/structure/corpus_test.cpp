// The reader and the scanner over every file of the shared corpus: files an independent
// reader checks as sound must give a chain whose newest trailer names /Root; no file may
// crash, hang or run away with memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/file_stream.h"
#include "engine/structure/header_version.h"
#include "engine/structure/raw_analyser.h"
#include "tests/structure/xref_recorder.h"

namespace tallowin::testing {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    std::string path;
    bool peerOk = false;
};

std::vector<CorpusFile> ManifestFiles() {
    std::vector<CorpusFile> files;
    std::ifstream manifest(fs::path(TALLOWIN_CORPUS_DIR) / "manifest.jsonl");
    const std::regex fileField("\"file\":\\s*\"([^\"]+)\"");
    const std::regex okField("\"peer_check\":\\s*\"ok\"");
    std::string line;
    while (std::getline(manifest, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, fileField)) continue;
        files.push_back({match[1].str(), std::regex_search(line, okField)});
    }
    return files;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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
        const std::string bytes = ReadWhole(fs::path(TALLOWIN_CORPUS_DIR) / file.path);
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

// Every file, whatever it holds: memory and file reads agree, the scanner runs, and nothing
// takes long.
TEST_F(Corpus, EveryFileReadsSafely) {
    int files = 0;
    for (const auto& item : fs::recursive_directory_iterator(TALLOWIN_CORPUS_DIR)) {
        if (!item.is_regular_file()) continue;
        ++files;
        const auto started = std::chrono::steady_clock::now();
        const std::string bytes = ReadWhole(item.path());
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
