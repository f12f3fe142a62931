/*
 * Runs the keys command against small PDFs built in memory and checks its line-per-key output, its
 * usage and file errors, its help texts and each way of supplying a password. Output is split by
 * KeyLines and checked by position: 44 lines, the path first and the file size second. Encrypted
 * copies come from qpdf, so the password test is skipped without it. Error cases check the status,
 * a message substring, and that nothing reaches stdout.
 */
#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "support/pdf_builder.h"
#include "support/peer_tool.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using namespace tallowin::testing;

std::string SmallDocument() {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    // /Count claims 2 pages over an empty /Kids; PrintsTheKeysInOrder expects "2" at index 9.
    pdf.objects[2] = "<< /Type /Pages /Kids [] /Count 2 >>";
    pdf.objects[3] = "<< /Title (Line one\\nline\\ttwo \\\\ end) /Author (\\310mile) >>";
    pdf.trailer = "/Root 1 0 R /Info 3 0 R";
    return pdf.Build();
}

TEST(KeysCommand, PrintsTheKeysInOrder) {
    const std::string bytes = SmallDocument();
    ScratchFile file(bytes);
    const TCliResult result = RunCli({"keys", file.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> keys = KeyLines(result.out);
    ASSERT_EQ(keys.size(), 44u) << result.out;
    EXPECT_EQ(keys[0], file.Path());
    EXPECT_EQ(keys[1], std::to_string(bytes.size()));
    // That single octal byte comes out as a two-byte UTF-8 sequence.
    EXPECT_EQ(keys[2], "\xC3\x88mile");  // UTF-8
    // The line break, tab and backslash are printed as two-character escapes, which keeps the
    // title on one line.
    EXPECT_EQ(keys[3], "Line one\\nline\\ttwo \\\\ end");
    EXPECT_EQ(keys[9], "2");
    EXPECT_EQ(keys[13], "None");
    // PasswordSources expects "15" at this index for the encrypted copy.
    EXPECT_EQ(keys[30], "11");
}

TEST(KeysCommand, UsageAndFileErrors) {
    // Read as a PDF, this file would give status 2. The "missing password file" case expects 1, so
    // the password file error is reported before the file is read.
    ScratchFile notPdf("just text\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {"no arguments", {}, 1, "no command given"},
        {"unknown command", {"frobnicate"}, 1, "unknown command frobnicate"},
        {"no file", {"keys"}, 1, "no FILE given"},
        {"unknown option", {"keys", "--colour", "a.pdf"}, 1, "unknown option --colour"},
        {"bad job count", {"keys", "-j", "0", "a.pdf"}, 1, "--jobs needs a whole number"},
        {"password option without value", {"keys", "a.pdf", "--password"}, 1, "needs a value"},
        {"two password sources",
         {"keys", "--password", "x", "--password-stdin", "a.pdf"},
         1,
         "only one"},
        {"missing file", {"keys", "/tmp/no/such.pdf"}, 2, "/tmp/no/such.pdf: file not found"},
        {"not a PDF",
         {"keys", notPdf.Path()},
         2,
         notPdf.Path() + ": not a PDF file or damaged beyond repair"},
        {"missing password file",
         {"keys", "--password-file", "/tmp/no/such", notPdf.Path()},
         1,
         "cannot read the password file"},
    };
    // Messages are matched as substrings; a failing run writes nothing to stdout.
    for (const Case& c : cases) {
        const TCliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        // One line a person reads (plus, for usage errors, where to find help).
        EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 2) << c.name;
    }
}

TEST(KeysCommand, HelpExplainsEveryOption) {
    // --help, help keys and -h must each print every listed text.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"keys", "--help"}, {"help", "keys"}, {"keys", "-h"}}) {
        const TCliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        for (const char* text : {"--password-stdin", "--password-file", "TALLOWIN_PASSWORD",
                                 "--password P", "visible to other users", "--help"}) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
        }
    }
    // The general help names the command and has an Exit status section.
    const TCliResult overview = RunCli({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("keys"), std::string::npos);
    EXPECT_NE(overview.out.find("Exit status"), std::string::npos);
}

TEST(KeysCommand, PasswordSources) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFile source(SmallDocument());
    // Starts empty; qpdf writes the encrypted copy into it.
    ScratchFile encrypted("");
    ASSERT_FALSE(
        RunQpdf("--encrypt 'S3cr\xC3\xABt' 'Own\xC3\xA9r' 256 --", source.Path(), encrypted.Path())
            .empty());
    const std::string user = "S3cr\xC3\xABt";
    // The line feed at the end must not count as part of the password, or the password file case
    // would fail.
    ScratchFile passwordFile(user + "\n");
    ScratchFile wrongFile("nope\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string input;
        int status;
        std::string access;
        std::string message;
    } cases[] = {
        {"no password", {}, {}, "", 3, "", ": password required"},
        {"standard input", {"--password-stdin"}, {}, user + "\n", 0, "User", ""},
        {"standard input without a line end", {"--password-stdin"}, {}, user, 0, "User", ""},
        {"password file", {"--password-file", passwordFile.Path()}, {}, "", 0, "User", ""},
        {"environment", {}, {"TALLOWIN_PASSWORD=Own\xC3\xA9r"}, "", 0, "Owner", ""},
        {"command line", {"--password=" + user}, {}, "", 0, "User", ""},
        {"the option wins over the environment",
         {"--password", "Own\xC3\xA9r"},
         {"TALLOWIN_PASSWORD=wrong"},
         "",
         0,
         "Owner",
         ""},
        {"wrong password",
         {"--password-file", wrongFile.Path()},
         {},
         "",
         3,
         "",
         ": wrong password"},
        {"wrong password on the command line",
         {"--password", "Secret-Typo"},
         {},
         "",
         3,
         "",
         ": wrong password"},
    };
    for (const Case& c : cases) {
        // Each case puts its options before the encrypted file and may also set the environment
        // and standard input.
        std::vector<std::string> args = {"keys"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(encrypted.Path());
        const TCliResult result = RunCli(args, c.environment, c.input);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        if (c.status == 0) {
            const std::vector<std::string> keys = KeyLines(result.out);
            ASSERT_EQ(keys.size(), 44u) << c.name;
            // The access entry is "User" or "Owner" depending on which password opened the file;
            // index 30 gives "15" here against "11" for the plain file.
            EXPECT_EQ(keys[13], c.access) << c.name;
            EXPECT_EQ(keys[20], "1") << c.name;
            EXPECT_EQ(keys[30], "15") << c.name;
        } else {
            // A failure message starts with the file's path.
            EXPECT_NE(result.err.find(encrypted.Path() + c.message), std::string::npos)
                << c.name << ": " << result.err;
        }
        // A password is never printed.
        for (const std::string& secret :
             {user, std::string("Own\xC3\xA9r"), std::string("Secret-Typo"), std::string("nope")}) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << c.name;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << c.name;
        }
    }
}

}  // namespace
}  // namespace tallowin
