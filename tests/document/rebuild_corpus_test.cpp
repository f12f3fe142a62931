// Damaged corpus files that an independent reader repairs: the loader opens them with the
// pages that reader counts, and a save of the document opens with them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/writer/document_writer.h"
#include "support/corpus_manifest.h"
#include "support/file_bytes.h"

namespace tallowin {
namespace {

using testing::TCorpusFile;

TEST(RebuiltCorpus, DamagedFilesOpenWithThePeersPageCount) {
    // Their object streams, trailers or page trees are damaged; none needs a lenient parse.
    const std::vector<std::string> names = {
        "qpdf/bad40.pdf",     "qpdf/object-stream-self-ref.pdf", "qpdf/issue-119.pdf",
        "qpdf/issue-120.pdf", "pypdf/unreadablemetadata.pdf",    "qpdf/bad-direct-root.pdf"};
    const std::vector<TCorpusFile> corpus = testing::LoadCorpus();
    if (corpus.empty()) GTEST_SKIP() << "corpus manifest not found";
    int checked = 0;
    for (const TCorpusFile& file : corpus) {
        if (std::find(names.begin(), names.end(), file.file) == names.end()) continue;
        ++checked;
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(testing::ReadFileBytes(file.path), u""), kLoadOk)
            << file.file;
        // The peer's count rests on its own reading of the damaged page tree there.
        const testing::TJson* pages = file.entry.Member("pages");
        if (file.file != "qpdf/bad-direct-root.pdf" && pages != nullptr) {
            EXPECT_EQ(document.PageCount(), static_cast<int32_t>(pages->number)) << file.file;
        }
        TPDFMemoryStream output;
        ASSERT_TRUE(WriteDocument(document, output)) << file.file;
        TPDFDocument again;
        ASSERT_EQ(again.LoadFromBytes(output.TakeBytes(), u""), kLoadOk) << file.file;
        EXPECT_EQ(again.PageCount(), document.PageCount()) << file.file;
    }
    EXPECT_EQ(checked, static_cast<int>(names.size()));
}

}  // namespace
}  // namespace tallowin
