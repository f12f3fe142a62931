// Every corpus file that loads is saved, and independent readers open the result with the
// same password: qpdf --check finds no errors and pikepdf sees the same page count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"
#include "engine/writer/document_writer.h"
#include "support/corpus_manifest.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;

namespace fs = std::filesystem;

// The manifest's page count, 0 when it is not a number and -1 when absent.
int PageCount(const testing::TJson& entry) {
    // Member gives null when the manifest has no "pages" key, so -1 means "no count known": a
    // pikepdf mismatch on such a file is never reported. A non-number gives 0, and pikepdf's
    // answer is then still compared against 0.
    const testing::TJson* pages = entry.Member("pages");
    if (pages == nullptr) return -1;
    return pages->kind == testing::TJson::Kind::Number ? static_cast<int>(pages->number) : 0;
}

// One saved output, kept until the pikepdf pass: the corpus name for messages, the written path,
// the open password handed to pikepdf, and the manifest's page count.
struct Saved {
    std::string source;
    std::string path;
    std::string password;
    int expectedPages;
};

TEST(CorpusRoundTrip, EveryLoadedFileSavesAndReadsBackElsewhere) {
    const fs::path corpus = TALLOWIN_CORPUS_DIR;
    if (!fs::exists(corpus / "manifest.jsonl"))
        GTEST_SKIP() << "corpus missing at " << corpus << ": round trip NOT tested";
    const bool haveQpdf = testing::HaveQpdf();
    const std::string python = testing::PikepdfPython();
    const testing::ScratchFolder scratchFolder;
    const std::string scratch = scratchFolder.Path().string();

    // files counts only manifest entries with a "file" key, and it also names each output, so the
    // third such entry is saved as 3.pdf and no two saves share a path.
    int files = 0, loaded = 0, saved = 0, qpdfClean = 0;
    std::map<std::string, int> notLoaded;  // reason -> count
    std::vector<Saved> outputs;
    for (const testing::TCorpusFile& entry : testing::LoadCorpus()) {
        if (!entry.entry.Has("file")) continue;
        ++files;
        const std::string& password = entry.openPassword;
        TPDFDocument document;
        const int32_t result =
            document.LoadFromBytes(ReadFileBytes(corpus / entry.file), Utf8ToUnicode(password));
        if (result != kLoadOk) {
            const bool peerFails = !entry.peerOpened;
            // Failures are grouped by kind and by whether the manifest says a peer opened the
            // file, e.g. "not loadable, peer opens it". Only files a peer opens are listed by
            // name, since the failure is then this engine's alone.
            notLoaded[std::string(result == kLoadBadPassword ? "password/encryption"
                                                             : "not loadable") +
                      (peerFails ? ", peer fails too" : ", peer opens it")]++;
            if (!peerFails) std::cout << "  not loaded: " << entry.file << " (" << result << ")\n";
            continue;
        }
        ++loaded;
        const std::string out = scratch + "/" + std::to_string(files) + ".pdf";
        const bool ok = SaveDocumentToFile(document, PathFromUtf8(out));
        EXPECT_TRUE(ok) << entry.file;
        if (!ok) continue;
        ++saved;
        // Sources whose own check fails (broken stream data, loops in the page tree) keep
        // those faults: their data is written back, not invented.
        const bool sourceClean = entry.entry.String("peer_check") != "errors" && entry.peerOpened;
        if (haveQpdf) {
            std::string report;
            if (testing::QpdfCheckClean(out, password, &report)) {
                ++qpdfClean;
            } else if (sourceClean) {
                ADD_FAILURE() << "qpdf --check finds errors in the save of " << entry.file << ":\n"
                              << report.substr(0, 600);
            }
        }
        // Every successful save is queued for pikepdf, including those qpdf flagged.
        outputs.push_back({entry.file, out, password, PageCount(entry.entry)});
    }

    int pikeSame = 0;
    if (!python.empty()) {
        const std::string list = scratch + "/list.txt";
        {
            std::ofstream out(list);
            // One tab-separated line per output. The script splits at the first tab only, so a
            // password holding a tab stays whole.
            for (const Saved& s : outputs) out << s.path << '\t' << s.password << '\n';
        }
        // The script prints exactly one line per list line, a page count or "ERROR" with the
        // exception name, so answers pair with outputs by order.
        const std::string script =
            "import sys, pikepdf\n"
            "for line in open(sys.argv[1], encoding='utf-8'):\n"
            "    path, pw = line.rstrip('\\n').split('\\t', 1)\n"
            "    try:\n"
            "        with pikepdf.open(path, password=pw) as pdf: print(len(pdf.pages))\n"
            "    except Exception as e: print('ERROR', type(e).__name__)\n";
        const testing::RunResult run = testing::Run({python, "-c", script, list});
        std::istringstream answers(run.output);
        for (const Saved& s : outputs) {
            std::string answer;
            // Once the output runs out, answer stays empty, matches no count, and is reported for
            // any output with a known page count.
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
    // Each loaded file must save; the qpdf and pikepdf checks only add per-file failures.
    EXPECT_EQ(saved, loaded);
}

}  // namespace
}  // namespace tallowin
