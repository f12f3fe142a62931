// tallowin-cli on many files: folders in name order with and without recursion, several
// files at once with the output in file order, failures among good files, the summary and
// the exit status, lists of paths, and the JSON round trip through set --from-json.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"
#include "support/quick_open_manifest.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::JsonLines;
using testing::RunCli;
using testing::ScratchFolder;
using testing::TJson;
using testing::TJsonReader;
using testing::WriteFileBytes;

// Collects one member from each JSON line of the output, in output order; a line that is not JSON
// fails the test inside JsonLines.
std::vector<std::string> Members(const std::string& out, const std::string& member) {
    std::vector<std::string> values;
    for (const TJson& line : JsonLines(out)) values.push_back(line.String(member));
    return values;
}

// The title goes into a PDF literal string unescaped, so callers pass titles without parentheses
// or backslashes.
void WritePdf(const fs::path& path, const std::string& title) {
    WriteFileBytes(path, OnePageFile("", "/Title (" + title + ")"));
}

TEST(Batch, ManyFilesAtOnceComeOutInFileOrderWithFailuresNamed) {
    ScratchFolder folder;
    std::vector<std::string> titles;
    // Names f00 to f09, then f10 and f11: the zero keeps the byte order of the names the same as
    // the numeric order. f05 gets text instead of PDF and is left out of the expected titles.
    for (int i = 0; i < 12; ++i) {
        std::string name = i < 10 ? "f0" : "f";
        name += std::to_string(i);
        if (i == 5) {
            WriteFileBytes(folder / (name + ".pdf"), "not a PDF");
            continue;
        }
        WritePdf(folder / (name + ".pdf"), "Title " + name);
        titles.push_back("Title " + name);
    }
    // With 1, 4 and 12 jobs (12 is one per file), the output order must not depend on how many
    // files run at once.
    for (const char* jobs : {"1", "4", "12"}) {
        SCOPED_TRACE(jobs);
        const auto result = RunCli({"info", "--json", "-j", jobs, folder.Path().string()});
        // One unreadable file among good ones makes the exit status 2.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(Members(result.out, "title"), titles);
        EXPECT_NE(result.err.find("f05.pdf: not a PDF file or damaged beyond repair"),
                  std::string::npos)
            << result.err;
        // The summary ends standard error; no progress line when it is not a terminal.
        EXPECT_TRUE(result.err.ends_with("\n12 files, 11 done, 1 failed\n")) << result.err;
        EXPECT_EQ(result.err.find('\r'), std::string::npos);
    }
}

TEST(Batch, ExitStatusIsTheHighestOfTheFiles) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder folder;
    WritePdf(folder / "good.pdf", "Good");
    WriteFileBytes(folder / "text.pdf", "not a PDF");
    ASSERT_TRUE(
        testing::EncryptWithQpdf(folder / "good.pdf", folder / "locked.pdf", "u", "o", 256));
    const std::string good = (folder / "good.pdf").string();
    const std::string text = (folder / "text.pdf").string();
    const std::string locked = (folder / "locked.pdf").string();
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"info", good, good}, 0},
        {{"info", locked, text, good}, 3},
        {{"info", text, good}, 2},
        {{"keys", text, locked}, 3},
        {{"info", "--password", "u", locked, good}, 0},
    };
    for (const auto& c : cases) {
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Whenever two or more files are named, a summary is printed, even when the same file is
        // named twice.
        EXPECT_NE(result.err.find("files, "), std::string::npos);
    }
    // One file named alone: no summary.
    EXPECT_EQ(RunCli({"info", good}).err, "");
}

TEST(Batch, FoldersRecursionAndLinks) {
    ScratchFolder folder;
    ScratchFolder outside;
    const fs::path root = folder / "docs";
    fs::create_directories(root / "b-sub" / "deeper");
    WritePdf(root / "a.pdf", "a");
    WritePdf(root / "C.PDF", "C");
    WritePdf(root / "b-sub" / "inner.Pdf", "inner");
    WritePdf(root / "b-sub" / "deeper" / "deep.pdf", "deep");
    // Only names ending in .pdf in any letter case are taken (C.PDF, inner.Pdf); notes.txt and the
    // file named just "pdf" are skipped.
    WriteFileBytes(root / "notes.txt", "not taken");
    WriteFileBytes(root / "pdf", "no extension");
    WritePdf(outside / "elsewhere.pdf", "elsewhere");
    // A link to a folder inside the tree is not followed, even with -r: "elsewhere" is missing
    // from both lists below.
    fs::create_directory_symlink(outside.Path(), root / "link-to-folder");
    // A link to a file is taken like a file, so a.pdf's title appears twice.
    fs::create_symlink(root / "a.pdf", root / "d-link.pdf");

    // Names sorted by their bytes: upper case before lower case.
    const auto flat = RunCli({"info", "--json", root.string()});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(Members(flat.out, "title"), (std::vector<std::string>{"C", "a", "a"}));
    EXPECT_NE(flat.err.find("3 files, 3 done, 0 failed"), std::string::npos) << flat.err;

    const auto deep = RunCli({"info", "--json", "-r", root.string()});
    // Subfolders are visited in their sorted place among the files. In the root, the order is
    // C.PDF, a.pdf, b-sub, then d-link.pdf; inside b-sub, deeper comes before inner.Pdf. That
    // gives C, a, deep, inner, a.
    EXPECT_EQ(Members(deep.out, "title"),
              (std::vector<std::string>{"C", "a", "deep", "inner", "a"}));
    // The file member holds the full path under the folder given, not just the name.
    EXPECT_EQ(Members(deep.out, "file")[2], (root / "b-sub" / "deeper" / "deep.pdf").string());

    // A folder named on the command line is followed even when it is a link.
    const auto named = RunCli({"info", "--json", (root / "link-to-folder").string()});
    EXPECT_EQ(Members(named.out, "title"), (std::vector<std::string>{"elsewhere"}));

    fs::create_directory(folder / "empty");
    const auto empty = RunCli({"info", (folder / "empty").string()});
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.err.find("0 files, 0 done, 0 failed"), std::string::npos) << empty.err;
}

TEST(Batch, PathsFromAList) {
    ScratchFolder folder;
    WritePdf(folder / "one.pdf", "one");
    WritePdf(folder / "two words.pdf", "two");
    const std::string one = (folder / "one.pdf").string();
    const std::string two = (folder / "two words.pdf").string();
    // The list has a blank line and a CRLF ending: the blank line is skipped, the carriage return
    // is dropped, and a name with a space stays whole because each line is one path.
    WriteFileBytes(folder / "list.txt", two + "\n\n" + one + "\r\n");

    const auto fromFile =
        RunCli({"info", "--json", "--files-from", (folder / "list.txt").string()});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(Members(fromFile.out, "title"), (std::vector<std::string>{"two", "one"}));

    // NUL-separated list read from standard input. The output one, two, one shows that the path
    // named on the command line is handled before the listed paths.
    const auto nul = RunCli({"info", "--json", "-0", "--files-from", "-", one}, {},
                            two + std::string(1, '\0') + one + std::string(1, '\0'));
    EXPECT_EQ(Members(nul.out, "title"), (std::vector<std::string>{"one", "two", "one"}));

    // A list file that does not exist fails the whole run with status 1.
    EXPECT_EQ(RunCli({"info", "--files-from", (folder / "none.txt").string()}).status, 1);
    // Standard input cannot carry both the list and the password, so the run is refused with
    // status 1.
    EXPECT_EQ(RunCli({"info", "--files-from", "-", "--password-stdin"}).status, 1);
}

TEST(Batch, SetFromJsonRoundTrip) {
    ScratchFolder folder;
    WriteFileBytes(folder / "a.pdf",
                   OnePageFile("", "/Title (Old a) /Author (Kept a) /Subject (S)"));
    WriteFileBytes(folder / "b.pdf", OnePageFile("", "/Title (Old b) /Keywords (k)"));
    const auto info = RunCli({"info", "--json", folder.Path().string()});
    ASSERT_EQ(info.status, 0) << info.err;

    // An edit: new titles, and in b a changed author; one line that is no JSON, one that
    // names a missing file.
    std::string edited = info.out;
    for (const char* name : {"a", "b"}) {
        const std::string from = std::string("\"title\":\"Old ") + name + "\"";
        edited.replace(edited.find(from), from.size(),
                       std::string("\"title\":\"New \\u00e9 ") + name + "\"");
    }
    // The last line is b.pdf (folders list in name order), and b has no author; 11 is the length
    // of "author":"".
    edited.replace(edited.rfind("\"author\":\"\""), 11, "\"author\":\"Someone\"");
    edited +=
        "not json\n{\"file\":\"" + (folder / "missing.pdf").string() + "\",\"title\":\"x\"}\n";
    WriteFileBytes(folder / "m.jsonl", edited);

    const auto set = RunCli({"set", "--from-json", (folder / "m.jsonl").string()});
    EXPECT_EQ(set.status, 2);
    EXPECT_NE(set.err.find("m.jsonl:3: "), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("missing.pdf: file not found"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("4 files, 2 done, 2 failed"), std::string::npos) << set.err;

    const auto after = JsonLines(RunCli({"info", "--json", folder.Path().string()}).out);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].String("title"), "New \xC3\xA9 a");
    // Members the edit did not touch go back as they were, so a's author and subject stay.
    EXPECT_EQ(after[0].String("author"), "Kept a");
    EXPECT_EQ(after[0].String("subject"), "S");
    EXPECT_EQ(after[1].String("title"), "New \xC3\xA9 b");
    EXPECT_EQ(after[1].String("author"), "Someone");
    EXPECT_EQ(after[1].String("keywords"), "k");

    // The same lines from standard input; with nothing changed the strings stay.
    const auto again = RunCli({"set", "--from-json", "-"}, {},
                              RunCli({"info", "--json", folder.Path().string()}).out);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(JsonLines(RunCli({"info", "--json", folder.Path().string()}).out)[1].String("title"),
              "New \xC3\xA9 b");
}

TEST(Batch, SetFromJsonFindsANameThatIsNotUtf8ByItsBytes) {
    ScratchFolder folder;
    // Latin-1 "café.pdf", and the name its U+FFFD display form would give.
    const auto latin1 = folder / "caf\xE9.pdf";
    const auto lookalike = folder / "caf\xEF\xBF\xBD.pdf";
    WriteFileBytes(latin1, OnePageFile("", "/Title (Old)"));
    WriteFileBytes(lookalike, OnePageFile("", "/Title (Other)"));
    const auto info = RunCli({"info", "--json", latin1.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto lines = JsonLines(info.out);
    ASSERT_EQ(lines.size(), 1u);
    // In the file member, the invalid byte is shown as U+FFFD, which gives exactly the other
    // file's real name; only file_bytes tells the two apart.
    EXPECT_EQ(lines[0].String("file"), lookalike.string());
    // The whole name in hexadecimal; its last part is "caf\xE9.pdf".
    const std::string hex = lines[0].String("file_bytes");
    // Two hexadecimal digits per byte of the full path; the last 16 digits cover the 8 bytes of
    // the final part.
    EXPECT_EQ(hex.size(), 2 * latin1.string().size());
    EXPECT_EQ(hex.substr(hex.size() - 16), "636166e92e706466");

    std::string edited = info.out;
    // 13 is the length of "title":"Old".
    edited.replace(edited.find("\"title\":\"Old\""), 13, "\"title\":\"New\"");
    const auto set = RunCli({"set", "--from-json", "-"}, {}, edited);
    EXPECT_EQ(set.status, 0) << set.err;
    const auto after =
        JsonLines(RunCli({"info", "--json", latin1.string(), lookalike.string()}).out);
    ASSERT_EQ(after.size(), 2u);
    // Only the Latin-1 file changed and the lookalike kept "Other", so set found the file by
    // file_bytes, not by file.
    EXPECT_EQ(after[0].String("title"), "New");
    EXPECT_EQ(after[1].String("title"), "Other");

    // Lines that cannot be used fail on their own and nothing else.
    const auto bad = RunCli({"set", "--from-json", "-"}, {},
                            "{\"file_bytes\":\"6g\",\"title\":\"x\"}\n"
                            "{\"file\":\"\",\"title\":\"x\"}\n"
                            "{\"file\":\"a\",\"file\":\"b\"}\n"
                            "{\"file\":\"a.pdf\",\"title\":5}\n" +
                                edited);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("standard input:1: file_bytes is not"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("standard input:2: the line names no file"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("standard input:3: the member \"file\" is given twice"),
              std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("standard input:4: title is not a string"), std::string::npos)
        << bad.err;
    // Each bad line counts as a failed file, so with the good line there are 5 files, 1 done.
    EXPECT_NE(bad.err.find("5 files, 1 done, 4 failed"), std::string::npos) << bad.err;
}

TEST(Batch, SetAndStripOnManyFiles) {
    ScratchFolder folder;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) WritePdf(folder / name, "Old");
    // Three files with three jobs: each file gets the same author.
    const auto set = RunCli({"set", "--author", "Same", "-j", "3", folder.Path().string()});
    EXPECT_EQ(set.status, 0) << set.err;
    for (const TJson& line : JsonLines(RunCli({"info", "--json", folder.Path().string()}).out))
        EXPECT_EQ(line.String("author"), "Same");

    // Strip with no other options empties title, author and the modified date on every file in the
    // folder.
    const auto strip = RunCli({"strip", folder.Path().string()});
    EXPECT_EQ(strip.status, 0) << strip.err;
    for (const TJson& line : JsonLines(RunCli({"info", "--json", folder.Path().string()}).out)) {
        EXPECT_EQ(line.String("title"), "");
        EXPECT_EQ(line.String("author"), "");
        EXPECT_EQ(line.String("modified"), "");
    }
    // A single output path given together with a folder is refused with status 1.
    EXPECT_EQ(RunCli({"strip", "-o", (folder / "o.pdf").string(), folder.Path().string()}).status,
              1);
}

TEST(Strip, AnInformationLinkToADocumentDictionaryIsAllThatGoes) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder folder;
    // /Info names the page tree root and, in the second file, the catalog: that object
    // loses its information entries and keeps the keys of its other role.
    for (const char* info : {"2", "1"}) {
        SCOPED_TRACE(info);
        const auto path = folder / "shared.pdf";
        const std::string title = std::string(info) == "1" ? " /Title (Secret)" : "";
        WriteFileBytes(path,
                       testing::FileWith(
                           {{1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines" + title +
                                    " >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1" +
                                    (title.empty() ? std::string(" /Author (Secret)") : "") +
                                    " >>"},
                            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}},
                           std::string(" /Info ") + info + " 0 R"));
        ASSERT_EQ(RunCli({"strip", path.string()}).status, 0);
        EXPECT_EQ(ReadFileBytes(path).find("Secret"), std::string::npos);
        // Both objects keep the keys of their other role (/Count, /PageMode), while the trailer
        // loses /Info and "Secret" is gone from the bytes.
        const auto shown = testing::Run({"qpdf", "--show-object=2", path.string()});
        EXPECT_NE(shown.output.find("/Count 1"), std::string::npos) << shown.output;
        EXPECT_NE(testing::Run({"qpdf", "--show-object=1", path.string()})
                      .output.find("/PageMode /UseOutlines"),
                  std::string::npos);
        EXPECT_EQ(
            testing::Run({"qpdf", "--show-object=trailer", path.string()}).output.find("/Info"),
            std::string::npos);
    }
}

// The removed values appear nowhere in the stripped file, for every encryption method
// (tests/cli/strip_check.py, checked by qpdf).
TEST(Strip, RemovedValuesAreGoneForEveryEncryptionMethod) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    ScratchFolder scratch;
    const std::string report = (scratch / "report.txt").string();
    // Each piece is shell-quoted, and both output streams go to the report so that a failure shows
    // the script's full output.
    const std::string command =
        "/usr/bin/python3 " +
        testing::ShellQuote(std::string(TALLOWIN_SOURCE_DIR) + "/tests/cli/strip_check.py") + " " +
        testing::ShellQuote(testing::CliPath()) + " " +
        testing::ShellQuote((scratch / "work").string()) + " >" + testing::ShellQuote(report) +
        " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFileBytes(report);
    // The script must end normally with status 0 and also report zero failures in its summary.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("SUMMARY: 0 failures"), std::string::npos) << output;
}

}  // namespace
}  // namespace tallowin
