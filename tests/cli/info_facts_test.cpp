// tallowin-cli info on files whose facts used to show wrong: dates without the "D:" prefix,
// page modes the window's list has no item for, impossible page counts (checked against
// qpdf's count of the page tree), RC4 keys between 40 and 128 bits, files encrypted for
// certificates; and error messages that never show an option's value.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"
#include "support/quick_open_manifest.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;
using testing::RunCli;
using testing::ScratchFolder;
using testing::ShellQuote;
using testing::TJson;
using testing::TJsonReader;
using testing::WriteFileBytes;

// Runs info --json with the extra options placed before the path and parses only the first output
// line. A non-zero status is reported but not fatal, so the caller still gets a TJson, possibly
// empty, and its own checks fail next.
TJson InfoJson(const std::string& path, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"info", "--json"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(path);
    const auto result = RunCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    TJson json;
    // With no line break, find gives npos and substr takes the whole output.
    EXPECT_TRUE(TJsonReader(result.out.substr(0, result.out.find('\n'))).Read(json)) << result.out;
    return json;
}

// The pages qpdf finds walking the tree (not its /Count), or -1.
int QpdfPages(const std::string& path) {
    // qpdf's errors are sent to /dev/null; only its standard output is read.
    FILE* pipe = popen(("qpdf --show-pages " + ShellQuote(path) + " 2>/dev/null").c_str(), "r");
    // -1 only when the pipe cannot be started. A qpdf that starts but fails prints no page lines,
    // so the result is then 0.
    if (pipe == nullptr) return -1;
    int pages = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // Counts lines that begin with "page "; rfind from position 0 is a starts-with test.
        if (std::string(line).rfind("page ", 0) == 0) ++pages;
    }
    pclose(pipe);
    return pages;
}

// A document whose root has /Count as given over three pages, one of them below an
// intermediate node; object 6 leads back to the root but no node names it.
std::string TreeFile(const std::string& count, const std::string& information, bool damaged) {
    // Object i+1 holds objects[i]. Leaves 4 and 7 sit under node 3, and leaf 5 sits under the
    // root, so the tree has three pages whatever count says. count is pasted in unparsed, so "2.5"
    // or "(3)" give a /Count that is not a whole number.
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count " + count + " >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 7 0 R] /Count 2 >>",
                                   "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 300] >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                                   "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 300] >>",
                                   "<< " + information + " >>"};
    PdfBuilder pdf("%PDF-1.4\n");
    for (size_t i = 0; i < std::size(objects); ++i)
        pdf.AddObject(static_cast<int32_t>(i + 1), objects[i]);
    // Without a table only the full loader's scan finds the objects.
    if (damaged) {
        // Size 9 covers object numbers 0 to 8.
        pdf.AddRaw("trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\n%%EOF\n");
        return pdf.Bytes();
    }
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R /Info 8 0 R";
    // The table's offset goes into startxref, so this version can be opened through its table.
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    return pdf.Bytes();
}

TEST(InfoFacts, DatesWithoutPrefixAndPageModes) {
    ScratchFolder folder;
    // Each case sets either a catalog entry or an information entry and names the one member to
    // check. The first date has no "D:" prefix and must still be read, and "Z" must be shown as
    // UTC.
    const struct {
        const char* catalog;
        const char* information;
        const char* member;
        const char* expected;
    } cases[] = {
        {"", "/CreationDate (20230115123000+01'00')", "created_text",
         "2023/01/15 12:30:00 +01:00"},
        {"", "/ModDate (D:20230115123000Z)", "modified_text", "2023/01/15 12:30:00 UTC"},
        {"", "/ModDate (D:2023)", "modified_text", "2023/"},
        {"/PageMode /UseOC", "", "page_mode_text", "Optional content"},
        {"/PageMode /UseAttachments", "", "page_mode_text", "Attachments"},
        {"/PageMode /UseNone", "", "page_mode_text", "Normal"},
    };
    // Each case writes its own file, f0.pdf upward, so no case reads another's file.
    int n = 0;
    for (const auto& c : cases) {
        const auto path = folder / ("f" + std::to_string(n++) + ".pdf");
        WriteFileBytes(path, testing::OnePageFile(c.catalog, c.information));
        EXPECT_EQ(InfoJson(path.string()).String(c.member), c.expected)
            << c.catalog << c.information;
    }
}

TEST(InfoFacts, ImpossiblePageCountsCountTheLeaves) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder folder;
    // Negative, huge, fractional, quoted and correct counts, each tried with and without a table.
    for (const char* count : {"-3", "1000000", "2.5", "(3)", "3"}) {
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(count) + (damaged ? " damaged" : ""));
            const auto path = folder / "tree.pdf";
            WriteFileBytes(path, TreeFile(count, "/Title (Tree)", damaged));
            // For the file with a table, qpdf's walk of the tree gives the expected count; for the
            // damaged file it is fixed at 3.
            const int expected = damaged ? 3 : QpdfPages(path.string());
            // Checks the built file itself: if the walk found other than three leaves, the tree is
            // not the one intended.
            ASSERT_EQ(expected, 3);
            const TJson info = InfoJson(path.string());
            EXPECT_EQ(info.String("title"), "Tree");
            EXPECT_EQ(info.Member("pages")->number, expected);
        }
    }
}

TEST(InfoFacts, RC4KeysBetween40And128Bits) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder folder;
    const auto path = (folder / "rc4.pdf").string();
    for (const int bits : {56, 96, 40, 128}) {
        SCOPED_TRACE(bits);
        // The script writes an RC4-encrypted file with passwords user and owner, the given key
        // length and the title "Old title".
        const std::string command =
            "/usr/bin/python3 " +
            ShellQuote(std::string(TALLOWIN_SOURCE_DIR) + "/tests/cli/rc4_fixture.py") + " " +
            ShellQuote(path) + " user owner " + std::to_string(bits) + " 'Old title'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The fixture is sound: qpdf decrypts the title with the user password.
        ASSERT_EQ(std::system(("qpdf --password=user --show-object=4 " + ShellQuote(path) +
                               " 2>/dev/null | grep -q 'Old title'")
                                  .c_str()),
                  0);
        const TJson info = InfoJson(path, {"--password", "user"});
        EXPECT_EQ(info.String("title"), "Old title");
        // 40 bits has its own text. 128 bits and every length in between share one suffix with
        // their own count; for example, 96 gives "96-bit RC4 (...)" with the 128-bit suffix.
        const std::string expected = bits == 40 ? "40-bit RC4 (Acrobat 3.x, 4.x)"
                                     : bits == 128
                                         ? "128-bit RC4 (Acrobat 5.x)"
                                         : std::to_string(bits) + "-bit RC4 (Acrobat 5.x)";
        EXPECT_EQ(info.String("encryption"), expected);
    }
}

TEST(InfoFacts, FilesEncryptedForCertificatesAreNamed) {
    ScratchFolder folder;
    // The /Encrypt dictionary uses the public-key filter with a recipients list instead of
    // password entries, and the trailer adds a file ID.
    const std::string encrypt =
        " /Encrypt << /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 "
        "/CF << /DefaultCryptFilter << /CFM /AESV2 /Recipients [<3003020100>] >> >> "
        "/StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>";
    const auto path = folder / "certificates.pdf";
    WriteFileBytes(path, testing::FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                            {3, "<< /Type /Page /Parent 2 0 R >>"}},
                                           encrypt + " /ID [<00112233> <00112233>]"));
    // Every command must fail with status 3 and a message naming the certificates, even when it is
    // given --password.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"info", path.string()},
                                               {"info", "--password", "x", path.string()},
                                               {"keys", path.string()},
                                               {"set", "--title", "T", path.string()},
                                               {"strip", path.string()}}) {
        SCOPED_TRACE(args[0]);
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 3);
        EXPECT_NE(result.err.find("certificates.pdf: encrypted for certificates, which this tool "
                                  "cannot open"),
                  std::string::npos)
            << result.err;
        // Nothing in the message may mention a password, not even after --password x.
        EXPECT_EQ(result.err.find("password"), std::string::npos) << result.err;
    }
}

TEST(InfoFacts, ErrorsNeverShowAnOptionsValue) {
    // Four mistyped option names and one known option with a bad value, each with s3cret glued on.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"info", "--pasword=s3cret", "a.pdf"},
                                               {"keys", "--password-fil=s3cret", "a.pdf"},
                                               {"set", "--titel=s3cret", "a.pdf"},
                                               {"strip", "-ps3cret", "a.pdf"},
                                               {"info", "--jobs=s3cret", "a.pdf"}}) {
        SCOPED_TRACE(args[1]);
        const auto result = RunCli(args);
        // All are usage errors with status 1, and the value appears in neither stream.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("s3cret"), std::string::npos);
    }
}

}  // namespace
}  // namespace tallowin
