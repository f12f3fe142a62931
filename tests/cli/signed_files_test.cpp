// set and strip on signed files: every signature stays valid as pdfsig judges it unless the
// user chose to break them, certifications of every level and strips that would break
// signatures are refused with exit 4, and --incremental appends to any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/file_bytes.h"
#include "support/signing.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;
using testing::RunCli;
using testing::ScratchFolder;
using testing::TestSigner;

// Exit statuses of the tool: saved, and a save that failed or was refused.
constexpr int kExitOk = 0;
// set and strip exit with this status when a save fails or is refused, as the certification and
// strip cases check.
constexpr int kExitSave = 4;

// Objects 1 to 4 with no table; object 4 is the information dictionary, and its old title is the
// text later checks search the raw bytes for.
const char* const kPlain =
    "%PDF-1.4\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
    "4 0 obj\n<< /Title (Secret old title) /Author (Old author) >>\nendobj\n";

// The fixture with its table, offsets counted here.
std::string PlainFile() {
    std::string file = kPlain;
    // The table starts with the free entry for object 0, so /Size below is 5 for objects 0 through
    // 4.
    std::string table = "xref\n0 5\n0000000000 65535 f \n";
    for (int number = 1; number <= 4; ++number) {
        // Each offset is where "N 0 obj" first appears; object 1, for example, follows the 9 bytes
        // of "%PDF-1.4\n" and gets offset 9.
        std::string offset = std::to_string(file.find(std::to_string(number) + " 0 obj"));
        // Offsets are padded to ten digits, so object 1's entry reads "0000000009 00000 n \n", the
        // 20 bytes each table entry takes.
        table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
    }
    // The table follows the objects directly, so file.size() is the offset of the "xref" keyword
    // that startxref must give.
    return file + table + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
           std::to_string(file.size()) + "\n%%EOF\n";
}

// Every test starts from plain.pdf and a copy carrying one approval signature; SetUp stops the
// test if the signer can't run or the signed copy doesn't verify, since every later check relies
// on that one valid signature.
class SignedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(signer_.Ready());
        plain_ = folder_.Write("plain.pdf", PlainFile());
        ASSERT_TRUE(signer_.Sign(plain_, folder_ / "signed.pdf", "Approval"));
        ASSERT_EQ(signer_.Verify(folder_ / "signed.pdf").valid, 1);
    }
    // Copies a file of the folder, signed.pdf by default, under a new name, so each case edits its
    // own copy and signed.pdf stays as SetUp made it.
    std::string Copy(const std::string& name, const std::string& from = "signed.pdf") {
        return folder_.Write(name, ReadFileBytes(folder_ / from)).string();
    }

    TestSigner signer_;
    ScratchFolder folder_;
    std::filesystem::path plain_;
};

TEST_F(SignedFiles, SetAppendsAndTheSignatureStaysValid) {
    const std::string file = Copy("set.pdf");
    const std::string before = ReadFileBytes(file);
    const auto result = RunCli({"set", "--title", "New title", "--author", "New author", file});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const std::string after = ReadFileBytes(file);
    // The old bytes must be a prefix of the new file: set appended an update instead of rewriting,
    // which leaves the signed bytes as they were.
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_EQ(signer_.Verify(file).valid, 1);
    const auto info = RunCli({"info", "--json", file});
    EXPECT_NE(info.out.find("\"title\":\"New title\""), std::string::npos) << info.out;
    // An approval signature counts as one signature with no certification level, so certified is
    // null.
    EXPECT_NE(info.out.find("\"signatures\":1,\"certified\":null"), std::string::npos) << info.out;
    const auto text = RunCli({"info", file});
    // The text form is checked with its column spacing as printed, unlike the collapsed
    // comparisons in the other tests.
    EXPECT_NE(text.out.find("Signed:                           1 signature"), std::string::npos)
        << text.out;
}

TEST_F(SignedFiles, StripChoosesBetweenSignaturesAndOldValues) {
    // A plain strip is refused with exit 4, its message names the signature, and the file stays as
    // it was.
    const std::string refused = Copy("refused.pdf");
    const std::string before = ReadFileBytes(refused);
    const auto plain = RunCli({"strip", refused});
    EXPECT_EQ(plain.status, kExitSave);
    EXPECT_NE(plain.err.find("signature"), std::string::npos) << plain.err;
    EXPECT_EQ(ReadFileBytes(refused), before);

    const std::string appended = Copy("appended.pdf");
    const auto incremental = RunCli({"strip", "--incremental", appended});
    EXPECT_EQ(incremental.status, kExitOk) << incremental.err;
    // With --incremental the strip is appended: the signature stays valid, and the tool warns that
    // the old values stay readable. The byte search finds the old title in the file while info
    // reads an empty title.
    EXPECT_NE(incremental.err.find("old values stay readable"), std::string::npos);
    EXPECT_EQ(signer_.Verify(appended).valid, 1);
    EXPECT_NE(ReadFileBytes(appended).find("Secret old title"), std::string::npos);
    const auto stripped = RunCli({"info", "--json", appended});
    EXPECT_NE(stripped.out.find("\"title\":\"\""), std::string::npos) << stripped.out;

    const std::string broken = Copy("broken.pdf");
    // --break-signatures rewrites the file: the old title is gone from the bytes and the signature
    // no longer verifies.
    const auto rewrite = RunCli({"strip", "--break-signatures", broken});
    EXPECT_EQ(rewrite.status, kExitOk) << rewrite.err;
    EXPECT_NE(rewrite.err.find("no longer valid"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(broken).find("Secret old title"), std::string::npos);
    EXPECT_EQ(signer_.Verify(broken).valid, 0);
}

// No certification level allows a change of the document information (level 2 allows
// filling in forms and signing, level 3 also annotations), nor does a signed field whose
// /Lock names a level: set and strip --incremental refuse each unless --force.
TEST_F(SignedFiles, EveryCertificationLevelRefusesUnlessForced) {
    // Each level is certified once directly and once through a signed field's /Lock; reason is the
    // part of the error that must name the level.
    const struct {
        int level;
        bool byLock;
        const char* reason;
    } cases[] = {
        {1, false, "its signer allowed no changes"},
        {2, false, "certified at level 2, which allows filling in forms and signing but no "
                   "change of the document information"},
        {3, false, "certified at level 3, which allows filling in forms, signing and "
                   "annotations"},
        {1, true, "its signer allowed no changes"},
        {2, true, "certified at level 2"},
        {3, true, "certified at level 3"},
    };
    for (const auto& c : cases) {
        // Level 2 by /Lock, for example, gives certified2-lock.pdf, so all six files sit side by
        // side.
        const std::string name =
            "certified" + std::to_string(c.level) + (c.byLock ? "-lock" : "") + ".pdf";
        SCOPED_TRACE(name);
        const auto certified = folder_ / name;
        // Each case certifies the unsigned plain.pdf, so the file holds only the certification
        // signature.
        ASSERT_TRUE(signer_.Certify(plain_, certified, c.level, c.byLock));
        ASSERT_EQ(signer_.Verify(certified).valid, 1);
        const auto info = RunCli({"info", "--json", certified.string()});
        EXPECT_NE(info.out.find("\"certified\":" + std::to_string(c.level)), std::string::npos)
            << info.out;
        const std::string before = ReadFileBytes(certified);
        // Both commands must be refused with exit 4 and the level's reason, and neither may touch
        // the file.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"set", "--title", "Changed"},
              std::vector<std::string>{"strip", "--incremental"}}) {
            std::vector<std::string> args = command;
            args.push_back(certified.string());
            const auto refused = RunCli(args);
            EXPECT_EQ(refused.status, kExitSave) << command[0];
            EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
            EXPECT_EQ(ReadFileBytes(certified), before);
        }
        // --force lets set through with a warning that validators will report the change; the
        // refused runs above left the file as it was certified.
        const auto forced = RunCli({"set", "--force", "--title", "Changed", certified.string()});
        EXPECT_EQ(forced.status, kExitOk) << forced.err;
        EXPECT_NE(forced.err.find("validators will report"), std::string::npos) << forced.err;
        const auto stripped = RunCli({"strip", "--incremental", "--force", certified.string()});
        EXPECT_EQ(stripped.status, kExitOk) << stripped.err;
        // The signature itself still verifies after both forced updates; only the permission its
        // level gave was overridden.
        EXPECT_EQ(signer_.Verify(certified).valid, 1);
    }
}

// Unsigned files take an appended update on request; the earlier values stay in the file.
TEST_F(SignedFiles, IncrementalOnUnsignedFiles) {
    // This file has no signature, so the appended update comes only from --incremental.
    const std::string file = folder_.Write("unsigned.pdf", PlainFile()).string();
    const auto result = RunCli({"set", "--incremental", "--title", "Appended", file});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const std::string after = ReadFileBytes(file);
    // The whole original file must remain as the prefix, and the old title with it.
    EXPECT_EQ(after.compare(0, PlainFile().size(), PlainFile()), 0);
    EXPECT_NE(after.find("Secret old title"), std::string::npos);
    std::string check;
    // qpdf's check must pass after the first appended update, and again after strip appends a
    // second one.
    EXPECT_TRUE(testing::QpdfCheckClean(file, "", &check)) << check;
    const auto strip = RunCli({"strip", "--incremental", file});
    EXPECT_EQ(strip.status, kExitOk) << strip.err;
    EXPECT_TRUE(testing::QpdfCheckClean(file, "", &check)) << check;
}

}  // namespace
}  // namespace tallowin
