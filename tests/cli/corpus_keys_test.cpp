// The corpus checks of the quick open, through tallowin-cli keys as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/quick_open_manifest.h"
#include "cli/cli_runner.h"

namespace tallowin {
namespace {

using namespace tallowin::testing;

TEST(KeysCommandCorpus, AnswersMatchThePeerReader) {
    const std::vector<TCorpusFile> corpus = LoadCorpus();
    // The skip is also written straight to standard error, so that it shows even where test output
    // is not read closely.
    if (corpus.empty()) {
        std::fprintf(stderr, "*** corpus not found at %s: corpus test SKIPPED ***\n",
                     CorpusDir().c_str());
        GTEST_SKIP() << "corpus not found at " << CorpusDir();
    }
    int opened = 0, refused = 0, exceptions = 0;
    for (const TCorpusFile& f : corpus) {
        SCOPED_TRACE(f.file);
        // The password travels through the environment, as a script would pass it.
        const TCliResult result = RunCli({"keys", f.path}, {"TALLOWIN_PASSWORD=" + f.openPassword});
        // RunCli maps a signal to 128 plus its number, so a status of 4 or more is taken as a
        // crash.
        ASSERT_LT(result.status, 4) << "crashed: " << result.err;
        // A file the peer reader could not open must be refused with 2 or 3 and an error starting
        // with its path, unless it is listed as an exception.
        if (!f.peerOpened) {
            if (IsException(f, TCorpusException::OpensDespitePeerError)) {
                ++exceptions;
                continue;
            }
            EXPECT_TRUE(result.status == 2 || result.status == 3) << result.status;
            EXPECT_NE(result.err.find(f.path + ": "), std::string::npos) << result.err;
            ++refused;
            continue;
        }
        if (IsException(f, TCorpusException::Open)) {
            ++exceptions;
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.err;
        ++opened;
        const std::vector<std::string> keys = KeyLines(result.out);
        // KeyLines returns nothing if any line is misnumbered, so this size check also checks that
        // the numbering runs 0 to 43.
        ASSERT_EQ(keys.size(), 44u);
        EXPECT_EQ(keys[0], f.path);
        if (f.peerCheckOk) {
            const TJson* info = f.entry.Member("info");
            for (const auto& [name, k] : InfoKeys()) {
                // Expected values are escaped the way the tool prints them; a file with no info
                // entry expects empty strings.
                EXPECT_EQ(keys[k], EscapedLine(info != nullptr ? info->String(name) : "")) << name;
            }
        }
        EXPECT_EQ(keys[8], f.entry.String("header"));
        if (!IsException(f, TCorpusException::PageCount)) {
            const TJson* count = f.entry.Member("root_count");
            // A root_count that is missing or not a number means 0 pages are expected.
            const int64_t expected =
                count != nullptr && count->kind == TJson::Kind::Number ? int64_t(count->number) : 0;
            EXPECT_EQ(keys[9], std::to_string(expected));
        }
        EXPECT_EQ(keys[20], f.encrypted ? "1" : "0");
        if (f.encrypted) {
            EXPECT_EQ(keys[30], ExpectedMethodCode(f));
            if (f.hasOwnerPassword) {
                // The owner password comes through standard input instead, and key 13 must then
                // report "Owner".
                const TCliResult owner =
                    RunCli({"keys", "--password-stdin", f.path}, {}, f.ownerPassword + "\n");
                ASSERT_EQ(owner.status, 0) << owner.err;
                EXPECT_EQ(KeyLines(owner.out).at(13), "Owner");
            }
        }
    }
    std::fprintf(stderr, "corpus via the tool: %d opened, %d refused, %d documented exceptions\n",
                 opened, refused, exceptions);
}

}  // namespace
}  // namespace tallowin
