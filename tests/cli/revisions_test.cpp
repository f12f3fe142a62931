// revisions, info/keys --revision and revert on files updated by independent writers
// (exiftool, pdfsig, qpdf) and by set --incremental, and on damaged chains.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/file_bytes.h"
#include "support/signing.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using nlohmann::json;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::ScratchFolder;
using testing::TestSigner;

// Exit statuses these tests expect from the tool: success, a refused command line (as for --to 0),
// and a refused save or revert, which leaves the file as it was.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitSave = 4;

// Zero-pads an offset to the ten digits every classic table row uses, so each row stays 20 bytes;
// for example 9 becomes 0000000009.
std::string Offset10(size_t offset) {
    const std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits;
}

// A one-page file with a classic table; its title is "Original".
std::string PlainFile() {
    // Object numbers are the index plus one, so the catalog is 1 and the information dictionary
    // named by /Info is 4.
    const char* const objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Title (Original) /Producer (Hand) >>",
    };
    std::string file = "%PDF-1.4\n";
    // The subsection 0 5 covers object 0, the head of the free list, and objects 1 to 4 appended
    // by the loop.
    std::string table = "xref\n0 5\n0000000000 65535 f \n";
    for (int i = 0; i < 4; ++i) {
        // The offset is taken before the object is appended, so the row points at its N 0 obj
        // line.
        table += Offset10(file.size()) + " 00000 n \n";
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table follows the last object, and startxref must give its offset exactly; the first
    // revision ends after the %%EOF line.
    const size_t start = file.size();
    return file + table + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
           std::to_string(start) + "\n%%EOF\n";
}

// The same file as a hybrid: the table lists objects 1 to 3, the /XRefStm stream object 4.
std::string HybridFile() {
    std::string file = "%PDF-1.5\n";
    std::vector<size_t> at;
    const char* const objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Title (Original) /Producer (Hand) >>",
    };
    // at keeps each object's offset for the stream rows and the classic table below.
    for (int i = 0; i < 4; ++i) {
        at.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Rows of type 1: offset (4 bytes), generation (1 byte); object 4 and the stream itself.
    const size_t stream = file.size();
    std::string rows;
    // Each row is 6 bytes to match /W [1 4 1]: type 1, the offset big-endian over 4 bytes, then
    // generation 0, so two rows give /Length 12. For an offset of 300 the four bytes are 0, 0, 1
    // and 44.
    for (const size_t offset : {at[3], stream}) {
        rows += '\x01';
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((offset >> shift) & 0xff);
        rows += '\0';
    }
    // /Index [4 2] makes the two rows objects 4 and 5, and /Size 6 counts objects 0 to 5.
    file += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 1] /Index [4 2] /Length 12 >>\nstream\n" +
            rows + "\nendstream\nendobj\n";
    const size_t table = file.size();
    // The classic table lists objects 0 to 3 only, so object 4 can be found only through the
    // stream that /XRefStm names.
    file += "xref\n0 4\n0000000000 65535 f \n";
    for (int i = 0; i < 3; ++i) file += Offset10(at[static_cast<size_t>(i)]) + " 00000 n \n";
    // startxref points at the classic table, not at the stream.
    return file + "trailer\n<< /Size 6 /Root 1 0 R /Info 4 0 R /XRefStm " + std::to_string(stream) +
           " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
}

// An update by hand: a new information dictionary (object number) and a table whose trailer
// names prev (itself when prev is negative).
std::string AppendUpdate(const std::string& base, int number, int64_t prev,
                         const std::string& title) {
    std::string file = base;
    // object and table record where the new object and its table start, for the table row and for
    // startxref.
    const size_t object = file.size();
    file += std::to_string(number) + " 0 obj\n<< /Title (" + title + ") >>\nendobj\n";
    const size_t table = file.size();
    // A negative prev points the trailer at this update's own table, making a chain that loops on
    // itself.
    if (prev < 0) prev = static_cast<int64_t>(table);
    // Two subsections: the free head 0, and one row for the new object at its offset.
    file += "xref\n0 1\n0000000000 65535 f \n" + std::to_string(number) + " 1\n" +
            Offset10(object) + " 00000 n \n";
    // /Size is one past the new object's number, and /Info names the new dictionary so the newest
    // revision shows the new title.
    file += "trailer\n<< /Size " + std::to_string(number + 1) + " /Root 1 0 R /Info " +
            std::to_string(number) + " 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
    return file;
}

int64_t StartXRef(const std::string& file) {
    // The last startxref in the file gives the newest table's offset; adding 9 skips the keyword,
    // and stoll skips the newline before the number.
    const size_t keyword = file.rfind("startxref");
    return std::stoll(file.substr(keyword + 9));
}

// Runs revisions --json with the extra options before the file and expects exit 0; parsing without
// exceptions turns bad output into a discarded value, so a failure prints the output instead of
// throwing.
json Revisions(const std::string& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"revisions", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file);
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const json parsed = json::parse(result.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << result.out;
    return parsed;
}

// Reads the title as seen at one revision through info --revision; an empty password adds no
// option, and output that is not an object or has no title gives an empty string.
std::string TitleAt(const std::string& file, int revision, const std::string& password = "") {
    std::vector<std::string> args = {"info", "--json", "--revision", std::to_string(revision)};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    args.push_back(file);
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const json parsed = json::parse(result.out, nullptr, false);
    return parsed.is_object() ? parsed.value("title", "") : "";
}

// True when any change line of the revision starts with words; rfind from position 0 is a prefix
// test.
bool HasChange(const json& revision, const std::string& words) {
    for (const auto& change : revision["changes"]) {
        if (change.get<std::string>().rfind(words, 0) == 0) return true;
    }
    return false;
}

// The check passes only when qpdf --check exits 0; the password is passed when one is given.
bool QpdfClean(const std::string& file, const std::string& password = "") {
    std::vector<std::string> args = {"qpdf", "--check"};
    if (!password.empty()) args.push_back("--password=" + password);
    args.push_back(file);
    return testing::Run(args).status == 0;
}

class RevisionsTest : public ::testing::Test {
  protected:
    // Files are written into the fixture's scratch folder, and the full path is returned for the
    // command lines.
    std::string Write(const std::string& name, const std::string& bytes) {
        return folder_.Write(name, bytes).string();
    }
    std::string Copy(const std::string& name, const std::string& from) {
        return Write(name, ReadFileBytes(from));
    }
    // Holds every file a test writes.
    ScratchFolder folder_;
};

// The original file as one writer leaves it, and how it was made.
struct BaseCase {
    // Names the scratch files and the trace of each case.
    const char* name;
    std::vector<std::string> qpdfArgs;  // empty: the classic file as written here
    // Picks HybridFile over PlainFile as the starting bytes.
    bool hybrid;
    // The cross-reference kind the first revision must report.
    const char* xref;
    // Non-empty only for the encrypted case: then set --incremental, not exiftool, makes the
    // update, and every read passes the password.
    const char* password;
};

// Each kind of original, updated by exiftool (or, encrypted, by set --incremental), reads
// back at each revision and reverts to the original's bytes.
TEST_F(RevisionsTest, UpdatesOfEveryKindOfFileListReadAndRevert) {
    // qpdf rewrites the classic file for three cases; the AES-256 one takes user and owner
    // passwords, and -- ends qpdf's encryption options.
    const BaseCase cases[] = {
        {"classic", {}, false, "table", ""},
        {"hybrid", {}, true, "hybrid", ""},
        {"stream", {"--object-streams=generate"}, false, "stream", ""},
        {"linearized", {"--linearize"}, false, "table", ""},
        {"aes256", {"--encrypt", "user", "owner", "256", "--"}, false, "table", "user"},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = Write(std::string(c.name) + "-base.pdf",
                                 c.hybrid ? HybridFile() : PlainFile());
        // qpdf writes a new file, and that file becomes the original whose bytes the revert must
        // restore.
        if (!c.qpdfArgs.empty()) {
            std::vector<std::string> args = {"qpdf"};
            args.insert(args.end(), c.qpdfArgs.begin(), c.qpdfArgs.end());
            const std::string made = (folder_ / (std::string(c.name) + "-qpdf.pdf")).string();
            args.insert(args.end(), {base, made});
            ASSERT_EQ(testing::Run(args).status, 0);
            base = made;
        }
        // Kept to check where revision 1 ends and what revert leaves.
        const std::string original = ReadFileBytes(base);
        const std::string file = Copy(std::string(c.name) + ".pdf", base);
        std::string password = c.password;
        if (password.empty()) {
            ASSERT_EQ(testing::Run({"exiftool", "-q", "-overwrite_original", "-Title=Edited", file}).status,
                      0);
        } else {
            const auto set = RunCli({"set", "--incremental", "--password", password, "--title",
                                     "Edited", file});
            ASSERT_EQ(set.status, kExitOk) << set.err;
        }
        std::vector<std::string> extra;
        if (!password.empty()) extra = {"--password", password};
        const json listed = Revisions(file, extra);
        // Exactly two revisions: the original and the one appended update.
        ASSERT_EQ(listed["revisions"].size(), 2u) << listed.dump();
        const json& first = listed["revisions"][0];
        const json& second = listed["revisions"][1];
        EXPECT_EQ(first["xref"], c.xref);
        // Revision 1 ends where the original ended, so the update only added bytes after it;
        // revision 2 ends at the end of the file.
        EXPECT_EQ(first["end"].get<int64_t>(), static_cast<int64_t>(original.size()));
        EXPECT_EQ(second["end"].get<int64_t>(), static_cast<int64_t>(ReadFileBytes(file).size()));
        EXPECT_TRUE(HasChange(second, "information: ")) << second.dump();
        EXPECT_TRUE(listed["damage"].empty()) << listed.dump();
        // Each revision reads back its own title: the original's, then the edited one.
        EXPECT_EQ(TitleAt(file, 1, password), "Original");
        EXPECT_EQ(TitleAt(file, 2, password), "Edited");

        // revert with no --to drops the last revision, which here must leave the original bytes
        // exactly.
        std::vector<std::string> revert = {"revert"};
        revert.insert(revert.end(), extra.begin(), extra.end());
        revert.push_back(file);
        const auto reverted = RunCli(revert);
        EXPECT_EQ(reverted.status, kExitOk) << reverted.err;
        EXPECT_TRUE(ReadFileBytes(file) == original);
        EXPECT_TRUE(QpdfClean(file, password));
    }
}

// exiftool's own way back and revert give the same bytes; keys reads earlier revisions too.
// (exiftool folds its later edits into its one update, so the third revision is ours.)
TEST_F(RevisionsTest, RevertMatchesExiftoolsOwnUndo) {
    const std::string file = Write("exif.pdf", PlainFile());
    // exiftool's update becomes revision 2.
    ASSERT_EQ(testing::Run({"exiftool", "-q", "-overwrite_original", "-Title=One", file}).status,
              0);
    // The copy is taken before our update, so exiftool's undo of its own update gives the bytes
    // that reverting to revision 1 must match.
    const std::string undone = Copy("undone.pdf", file);
    ASSERT_EQ(
        testing::Run({"exiftool", "-q", "-overwrite_original", "-PDF-update:all=", undone}).status,
        0);
    // Our appended update is revision 3.
    ASSERT_EQ(RunCli({"set", "--incremental", "--author", "Two", file}).status, kExitOk);
    const json listed = Revisions(file);
    ASSERT_EQ(listed["revisions"].size(), 3u) << listed.dump();
    // exiftool's revision is listed with an XMP change.
    EXPECT_TRUE(HasChange(listed["revisions"][1], "XMP")) << listed.dump();

    // keys reads the entries as they stand at revision 2, one number, tab and value per line, so
    // the title set there reads One.
    const auto keys = RunCli({"keys", "--revision", "2", file});
    EXPECT_EQ(keys.status, kExitOk) << keys.err;
    EXPECT_NE(keys.out.find("\n3\tOne\n"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("\n2\t\n"), std::string::npos) << keys.out;

    const std::string copy = (folder_ / "copy.pdf").string();
    // With -o the reverted bytes go to another file, and the source keeps its three revisions.
    const auto out = RunCli({"revert", "--to", "1", "-o", copy, file});
    EXPECT_EQ(out.status, kExitOk) << out.err;
    EXPECT_TRUE(ReadFileBytes(copy) == ReadFileBytes(undone));
    EXPECT_EQ(Revisions(file)["revisions"].size(), 3u);

    // Reverting in place gives the same bytes as exiftool's undo.
    EXPECT_EQ(RunCli({"revert", "--to", "1", file}).status, kExitOk);
    EXPECT_TRUE(ReadFileBytes(file) == ReadFileBytes(undone));
}

// A signed file edited by exiftool: the signature covers the first two of three revisions;
// reverting to the signed revision makes it cover the whole file again, and reverting past
// it is refused unless forced.
TEST_F(RevisionsTest, SignedRevisionIsNamedAndRevertedTo) {
    TestSigner signer;
    // The test stops here when no signer can be set up.
    ASSERT_TRUE(signer.Ready());
    const std::string plain = Write("plain.pdf", PlainFile());
    const std::string signedFile = (folder_ / "signed.pdf").string();
    // Signing appends a revision, so after exiftool's edit the file has three.
    ASSERT_TRUE(signer.Sign(plain, signedFile, "Approval"));
    const std::string signedBytes = ReadFileBytes(signedFile);
    const std::string file = Copy("edited.pdf", signedFile);
    ASSERT_EQ(testing::Run({"exiftool", "-q", "-overwrite_original", "-Title=After signing", file}).status,
              0);

    const json listed = Revisions(file);
    ASSERT_EQ(listed["revisions"].size(), 3u) << listed.dump();
    // Revision 2 is the one the signature was made in: it names the field, the signing of that
    // field and the page annotation it added, and it ends where the signed file ended.
    const json& signedRevision = listed["revisions"][1];
    EXPECT_EQ(signedRevision["signatures"], json::array({"Approval"})) << listed.dump();
    EXPECT_TRUE(HasChange(signedRevision, "signature field Approval signed")) << listed.dump();
    EXPECT_TRUE(HasChange(signedRevision, "page 1 annotations")) << listed.dump();
    EXPECT_EQ(signedRevision["end"].get<int64_t>(), static_cast<int64_t>(signedBytes.size()));
    // The exiftool revision carries no signature.
    EXPECT_TRUE(listed["revisions"][2]["signatures"].empty());
    const auto text = RunCli({"revisions", file});
    // The text output names the signature on its own line.
    EXPECT_NE(text.out.find("  Signatures:     Approval\n"), std::string::npos) << text.out;

    // Reverting to revision 1 would drop the signed revision: without --force it fails with the
    // save status, names the signature and leaves the copy as it was; with --force it gives back
    // the unsigned file.
    const std::string past = Copy("past.pdf", file);
    const auto refused = RunCli({"revert", "--to", "1", past});
    EXPECT_EQ(refused.status, kExitSave);
    EXPECT_NE(refused.err.find("Approval"), std::string::npos) << refused.err;
    EXPECT_TRUE(ReadFileBytes(past) == ReadFileBytes(file));
    EXPECT_EQ(RunCli({"revert", "--to", "1", "--force", past}).status, kExitOk);
    EXPECT_TRUE(ReadFileBytes(past) == ReadFileBytes(plain));

    // One revision back drops only exiftool's edit, so the file is the signed bytes again and the
    // signature covers the whole document.
    const auto reverted = RunCli({"revert", file});
    EXPECT_EQ(reverted.status, kExitOk) << reverted.err;
    EXPECT_TRUE(ReadFileBytes(file) == signedBytes);
    const auto verdict = signer.Verify(file);
    EXPECT_EQ(verdict.valid, 1) << verdict.output;
    EXPECT_NE(verdict.output.find("Total document signed"), std::string::npos) << verdict.output;
}

// set --incremental appends a revision each time; revert takes them back one by one.
TEST_F(RevisionsTest, IncrementalSetsRevertOneByOne) {
    const std::string file = Write("set.pdf", PlainFile());
    const std::string original = ReadFileBytes(file);
    // Each set --incremental appends one revision; the bytes after the first are kept to check the
    // first revert.
    ASSERT_EQ(RunCli({"set", "--incremental", "--title", "First", file}).status, kExitOk);
    const std::string afterFirst = ReadFileBytes(file);
    ASSERT_EQ(RunCli({"set", "--incremental", "--author", "Second", file}).status, kExitOk);
    const json listed = Revisions(file);
    ASSERT_EQ(listed["revisions"].size(), 3u);
    // The newest revision shows the information change, and the one before it records a
    // modification date.
    EXPECT_TRUE(HasChange(listed["revisions"][2], "information: ")) << listed.dump();
    EXPECT_FALSE(listed["revisions"][1]["mod_date"].is_null()) << listed.dump();
    // Each revert drops one revision: first back to the state after the first set, then to the
    // original.
    EXPECT_EQ(RunCli({"revert", file}).status, kExitOk);
    EXPECT_TRUE(ReadFileBytes(file) == afterFirst);
    EXPECT_EQ(RunCli({"revert", file}).status, kExitOk);
    EXPECT_TRUE(ReadFileBytes(file) == original);
    // With one revision left, revert is refused with the save status and says why.
    const auto once = RunCli({"revert", file});
    EXPECT_EQ(once.status, kExitSave);
    EXPECT_NE(once.err.find("has one revision"), std::string::npos) << once.err;
}

// Damaged chains list what reads and name the damage; revert refuses them and wrong numbers.
TEST_F(RevisionsTest, BadInputsAreListedAndRefused) {
    const std::string plain = PlainFile();
    // sound is the plain file plus one good update whose /Prev is the first table; cut adds a
    // second good update on top of it.
    const int64_t firstTable = StartXRef(plain);
    const std::string sound = AppendUpdate(plain, 5, firstTable, "Update");
    const int64_t secondTable = StartXRef(sound);
    const std::string cut = AppendUpdate(sound, 6, secondTable, "Cut");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> revertArgs;
        size_t listed;  // revisions listed
        bool damaged;
        int revertStatus;
        std::string reverted;  // the bytes a revert leaves
    };
    // A /Prev that loops, points past the end or lands inside another table counts as damage, and
    // revert refuses. For the last: xref and its newline take 5 bytes, 0 5 and its newline 4, the
    // free row 20, so firstTable + 30 is one byte into the second row. A truncated tail after
    // sound is listed as a third revision without damage, and revert drops it to give sound; cut
    // less its last 4 bytes loses part of %%EOF. --to 0 and --to 3 on the two revisions of sound
    // are usage errors.
    const Case cases[] = {
        {"prev loops", AppendUpdate(sound, 6, -1, "Loop"), {}, 1, true, kExitSave, ""},
        {"prev outside the file", AppendUpdate(plain, 5, 999999, "Outside"), {}, 1, true,
         kExitSave, ""},
        {"prev into another section", AppendUpdate(sound, 6, firstTable + 30, "Into"), {}, 1,
         true, kExitSave, ""},
        {"truncated last update", sound + "6 0 obj\n<< /Title (Cut", {}, 3, false, kExitOk,
         sound},
        {"update cut before its end marker", cut.substr(0, cut.size() - 4), {}, 3, false,
         kExitOk, sound},
        {"one revision", plain, {}, 1, false, kExitSave, ""},
        {"to 0", sound, {"--to", "0"}, 2, false, kExitUsage, ""},
        {"to beyond the last", sound, {"--to", "3"}, 2, false, kExitUsage, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same bad.pdf, so the bytes checked are that case's.
        const std::string file = Write("bad.pdf", c.bytes);
        const json listed = Revisions(file);
        EXPECT_EQ(listed["revisions"].size(), c.listed) << listed.dump();
        EXPECT_EQ(!listed["damage"].empty(), c.damaged) << listed.dump();
        std::vector<std::string> args = {"revert"};
        args.insert(args.end(), c.revertArgs.begin(), c.revertArgs.end());
        args.push_back(file);
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, c.revertStatus) << result.err;
        // A successful revert must leave the expected bytes; any refusal must leave the file
        // exactly as written.
        EXPECT_TRUE(ReadFileBytes(file) == (c.revertStatus == kExitOk ? c.reverted : c.bytes));
    }
}

}  // namespace
}  // namespace tallowin
