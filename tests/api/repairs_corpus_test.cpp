// GetRepairs over the shared corpus: files the independent reader checks clean need no repair
// once loaded and their first page read; files it finds damaged name what was repaired.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/api/pdf_library.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"
#include "support/corpus_manifest.h"

namespace tallowin {
namespace {

using namespace tallowin::testing;

// Loads the file with its open password and reads what `info` reads of the full document.
std::vector<std::u16string> RepairsOf(const TCorpusFile& file, bool& loaded) {
    TPDFLibrary library;
    loaded = library.LoadFromFile(PathFromUtf8(file.path), Utf8ToUnicode(file.openPassword)) == 1;
    if (!loaded) return {};
    library.PageWidth();
    library.GetPageMode();
    for (int32_t key = 1; key <= 8; ++key) library.GetInformation(key);
    return library.GetRepairs();
}

TEST(RepairsCorpus, CleanFilesNeedNoneAndDamagedOnesNameTheirRepair) {
    const std::vector<TCorpusFile> corpus = LoadCorpus();
    if (corpus.empty()) {
        std::fprintf(stderr, "*** corpus not found at %s: corpus test SKIPPED ***\n",
                     CorpusDir().c_str());
        GTEST_SKIP() << "corpus not found at " << CorpusDir();
    }
    // Damaged files (the peer's check warns about their structure) and how each repair begins;
    // the damage is plain in the files' bytes.
    const std::map<std::string, std::string> damaged = {
        {"qpdf/bad2.pdf", "cross-reference table rebuilt from the objects in the file"},
        {"qpdf/bad5.pdf", "cross-reference table rebuilt from the objects in the file (the page"},
        {"qpdf/bad3.pdf", "cross-reference table found at 544 instead of 542"},
        {"qpdf/bad22.pdf", "object 4 0: stream length missing"},
        {"qpdf/bad24.pdf", "object 4 0: stream length corrected from 44 to"},
        {"qpdf/bad25.pdf", "object 4 0: not found in the file"},
        {"qpdf/bad34.pdf", "object 3 0: found at 246, not at the offset 135"},
        {"qpdf/obj0.pdf", "1 cross-reference entries with an impossible object number"},
        {"qpdf/invalid-id-xref.pdf", "encrypted file without /ID"},
    };
    // The peer's check passes these. bad-xref lists objects 3 to 6 after blank lines and its
    // first entries carry words after the type: the table is rebuilt. leading-junk has bytes
    // before its header and counts its offsets from the header, where ISO 32000 counts from
    // the start of the file: the table is found 14 bytes after the offset given.
    const std::set<std::string> silentlyDamaged = {"qpdf/bad-xref.pdf", "qpdf/leading-junk.pdf"};
    int clean = 0;
    size_t damagedSeen = 0;
    for (const TCorpusFile& file : corpus) {
        SCOPED_TRACE(file.file);
        const auto expected = damaged.find(file.file);
        const bool checkedClean = file.peerCheckOk && silentlyDamaged.count(file.file) == 0;
        if (!checkedClean && expected == damaged.end()) continue;
        bool loaded = false;
        const std::vector<std::u16string> repairs = RepairsOf(file, loaded);
        if (!loaded) continue;
        if (checkedClean) {
            ++clean;
            EXPECT_TRUE(repairs.empty()) << UnicodeToUtf8(repairs.front());
            continue;
        }
        ++damagedSeen;
        EXPECT_FALSE(file.peerCheckOk);
        ASSERT_FALSE(repairs.empty());
        bool found = false;
        for (const std::u16string& repair : repairs)
            found |= UnicodeToUtf8(repair).rfind(expected->second, 0) == 0;
        EXPECT_TRUE(found) << UnicodeToUtf8(repairs.front());
    }
    EXPECT_EQ(damagedSeen, damaged.size());
    EXPECT_GT(clean, 400);
}

}  // namespace
}  // namespace tallowin
