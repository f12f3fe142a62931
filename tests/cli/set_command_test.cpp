// tallowin-cli set: strings written in place or to another file, failures that leave every
// file as it was, and the corpus round trip checked by independent readers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/cli_runner.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/file_stream.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::ScratchFolder;
using testing::Wide;
using testing::WriteFileBytes;

// Each test starts from a source whose information holds a title, author, subject and an old
// modification date; original_ keeps its bytes to prove failures leave it alone.
class SetCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(source_, OnePageFile("",
                                            "/Title (Old) /Author (Someone) /Subject (Kept) "
                                            "/ModDate (D:19990101000000Z)"));
        original_ = ReadFileBytes(source_);
    }
    // GetInformation of a saved file (opened with the password).
    static std::u16string Entry(const std::filesystem::path& path, int32_t key,
                                const std::u16string& password = u"") {
        // A file that does not load gives <not loadable>, a value no test expects, so a failed
        // open shows in the assertion rather than matching an empty entry.
        TPDFLibrary library;
        if (library.LoadFromFile(Wide(path), password) != 1) return u"<not loadable>";
        return library.GetInformation(key);
    }
    ScratchFolder folder_;
    // source_ is declared after folder_ and so is initialized after it; reversing the two would
    // build the path from a folder not yet constructed.
    std::filesystem::path source_ = folder_ / "source.pdf";
    std::string original_;
};

TEST_F(SetCommand, WritesAnotherFileAndLeavesTheSource) {
    const auto out = folder_ / "out.pdf";
    // An empty --author value is passed as a value, and --keywords uses the = form.
    const auto result = RunCli({"set", source_.string(), "--title", "T\xC3\xADtulo \xE2\x9C\x93",
                                "--author", "", "--keywords=a, b", "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // With -o the source bytes stay as they were.
    EXPECT_EQ(ReadFileBytes(source_), original_);
    EXPECT_EQ(Entry(out, 2), u"T\u00edtulo \u2713");
    EXPECT_EQ(Entry(out, 1), u"");
    EXPECT_EQ(Entry(out, 4), u"a, b");
    EXPECT_EQ(Entry(out, 3), u"Kept");
    // A fresh modification date.
    EXPECT_NE(Entry(out, 8), u"D:19990101000000Z00'00'");
    // The new date has the fixed 23-character form, like D:19990101000000Z00'00': D: gives 2,
    // fourteen digits reach 16, Z 17, then 00'00' reaches 23.
    EXPECT_EQ(Entry(out, 8).size(), 23u);
}

TEST_F(SetCommand, InPlaceWithoutOutput) {
    const auto result = RunCli({"set", "--subject", "New subject", source_.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Entry(source_, 3), u"New subject");
    EXPECT_EQ(Entry(source_, 2), u"Old");
    // Only the source is there: nothing temporary was left behind.
    size_t entries = 0;
    // directory_iterator lists every entry but . and .., so a leftover temporary file would raise
    // the count.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(SetCommand, FailuresLeaveEveryFileAsItWas) {
    // A file with no PDF in it and an empty folder, both of which must be untouched at the end.
    WriteFileBytes(folder_ / "text.pdf", "not a PDF");
    std::filesystem::create_directory(folder_ / "a-folder");
    // Output targets that cannot be written give status 4, input that is no readable PDF gives 2,
    // and command-line mistakes give 1; each case's message must appear on standard error.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"set", source_.string(), "--title", "x", "-o", (folder_ / "no" / "o.pdf").string()},
         4,
         "No such file or directory"},
        {{"set", source_.string(), "--title", "x", "-o", (folder_ / "a-folder").string()},
         4,
         "is a folder"},
        {{"set", (folder_ / "text.pdf").string(), "--title", "x"}, 2, "not a PDF"},
        {{"set", (folder_ / "missing.pdf").string(), "--title", "x"}, 2, "file not found"},
        {{"set", source_.string(), "--title", "bad \xC3(utf-8"}, 1, "not valid UTF-8"},
        {{"set", source_.string(), "--title"}, 1, "needs a value"},
        {{"set", source_.string(), "--colour", "red"}, 1, "unknown option"},
        {{"set", source_.string(), source_.string(), "-o", (folder_ / "o.pdf").string()},
         1,
         "exactly one FILE"},
        {{"set", folder_.Path().string(), "-o", (folder_ / "o.pdf").string()},
         1,
         "exactly one FILE"},
        {{"set", source_.string(), "--from-json", "-"}, 1, "give no PATH"},
        {{"set"}, 1, "no FILE"},
    };
    for (const auto& c : cases) {
        // The last argument names the case in the trace.
        SCOPED_TRACE(c.args.back());
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // No case may change any file or put anything in the folder.
    EXPECT_EQ(ReadFileBytes(source_), original_);
    EXPECT_EQ(ReadFileBytes(folder_ / "text.pdf"), "not a PDF");
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "a-folder"));
}

TEST_F(SetCommand, EncryptedFilesNeedTheirPasswordAndStayEncrypted) {
    // The test is skipped when qpdf is missing.
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    const auto encrypted = folder_ / "encrypted.pdf";
    ASSERT_TRUE(testing::EncryptWithQpdf(source_, encrypted, "user", "owner", 128));
    const std::string before = ReadFileBytes(encrypted);
    // Status 3 comes both without a password and with a wrong one, and the file stays as it was.
    EXPECT_EQ(RunCli({"set", encrypted.string(), "--title", "x"}).status, 3);
    EXPECT_EQ(RunCli({"set", encrypted.string(), "--title", "x", "--password", "bad"}).status, 3);
    EXPECT_EQ(ReadFileBytes(encrypted), before);

    // The owner password, read from standard input with its newline, opens the file; the saved
    // file opens with the user password but not with none, so it stays encrypted.
    const auto result =
        RunCli({"set", encrypted.string(), "--title", "Geheim \xE2\x98\xBA", "--password-stdin"},
               {}, "owner\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Entry(encrypted, 2, u"user"), u"Geheim \u263a");
    EXPECT_EQ(Entry(encrypted, 2, u""), u"<not loadable>");
}

TEST_F(SetCommand, XmpThatCannotBeReadIsLeftWithAWarning) {
    // The raw & in AT&T is not escaped, so the packet is not well-formed XML and cannot be read.
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
        "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
        "elements/1.1/\"><dc:rights>AT&T</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta>";
    const auto source = folder_ / "bad-xmp.pdf";
    // The catalog names object 5 as its /Metadata stream, which holds the packet with its exact
    // length.
    WriteFileBytes(source, OnePageFile("/Metadata 5 0 R", "/Title (Old)", "[0 0 200 200]",
                                       {{5, "<< /Type /Metadata /Subtype /XML /Length " +
                                                std::to_string(packet.size()) + " >>\nstream\n" +
                                                packet + "\nendstream"}}));
    const auto out = folder_ / "out.pdf";
    const auto result = RunCli({"set", source.string(), "--title", "New", "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // The save still succeeds, warning with the file's name that its XMP metadata is left
    // unchanged; the title is written, and the packet's bytes appear unchanged in the output.
    EXPECT_NE(result.err.find(source.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("XMP metadata"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("left unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(Entry(out, 2), u"New");
    EXPECT_NE(ReadFileBytes(out).find("stream\n" + packet + "\nendstream"), std::string::npos);

    // A readable packet, or none, gives no warning.
    const auto plain = RunCli({"set", source_.string(), "--title", "New"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
}

// Every corpus file that loads is saved through the tool with a new Title and an empty
// Author and read back by qpdf and pikepdf (tests/cli/corpus_roundtrip.py).
TEST(SetCommandCorpus, RoundTripThroughIndependentReaders) {
    const std::string corpus = TALLOWIN_CORPUS_DIR;
    // Without the corpus's manifest, or without qpdf or pikepdf, the test is skipped; std::system
    // gives non-zero when the import fails.
    if (!std::filesystem::exists(corpus + "/manifest.jsonl")) {
        GTEST_SKIP() << "THE CORPUS IS MISSING at " << corpus;
    }
    if (!testing::HaveQpdf() || std::system("/usr/bin/python3 -c 'import pikepdf' 2>/dev/null")) {
        GTEST_SKIP() << "qpdf or pikepdf (python3-pikepdf) is not installed";
    }
    ScratchFolder scratch;
    const std::string report = (scratch / "report.txt").string();
    // Every part of the shell line is quoted, and the script's output and errors go to a report
    // that is printed and must contain SUMMARY.
    const std::string command =
        "/usr/bin/python3 " +
        testing::ShellQuote(std::string(TALLOWIN_SOURCE_DIR) + "/tests/cli/corpus_roundtrip.py") +
        " " + testing::ShellQuote(testing::CliPath()) + " " + testing::ShellQuote(corpus) + " " +
        testing::ShellQuote((scratch / "out").string()) + " >" + testing::ShellQuote(report) +
        " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFileBytes(report);
    std::cout << output;
    // The script must have exited normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("SUMMARY"), std::string::npos);
}

// Every corpus file the peer opens, saved with a new Title and Author, holds the same document
// as its source, object for object (tests/cli/compare_corpus.py lists the exceptions
// with their reasons). Under the sanitizers the round trip above covers the same saves.
void CompareCorpus(const std::string& mode) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Under AddressSanitizer the comparison is skipped; __has_feature is tested for first because
    // not every compiler defines it.
    GTEST_SKIP() << "covered by the round trip under the sanitizers";
#endif
#endif
    const std::string corpus = TALLOWIN_CORPUS_DIR;
    // The compare tool is expected beside the corpus folder, in tools under its parent.
    const std::string compare = corpus + "/../tools/compare-saved.py";
    if (!std::filesystem::exists(corpus + "/manifest.jsonl") || !std::filesystem::exists(compare)) {
        GTEST_SKIP() << "THE CORPUS OR ITS COMPARE TOOL IS MISSING at " << corpus;
    }
    if (std::system("/usr/bin/python3 -c 'import pikepdf' 2>/dev/null")) {
        GTEST_SKIP() << "pikepdf (python3-pikepdf) is not installed";
    }
    ScratchFolder scratch;
    const std::string report = (scratch / "report.txt").string();
    // mode is appended unquoted, so it must be empty or a single shell word such as --incremental.
    const std::string command =
        "/usr/bin/python3 " +
        testing::ShellQuote(std::string(TALLOWIN_SOURCE_DIR) + "/tests/cli/compare_corpus.py") +
        " " + testing::ShellQuote(testing::CliPath()) + " " + testing::ShellQuote(corpus) + " " +
        testing::ShellQuote(compare) + " " + mode + " >" + testing::ShellQuote(report) + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFileBytes(report);
    std::cout << output;
    // Success is the script exiting normally with status 0; its report is printed either way.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

TEST(SetCommandCorpus, SavedFilesHoldTheSameDocument) {
    // An empty mode compares plain full saves.
    CompareCorpus("");
}

// The same with an update appended to each file: the latest revision holds the document.
TEST(SetCommandCorpus, AppendedUpdatesHoldTheSameDocument) {
    CompareCorpus("--incremental");
}

// The same Title and Author written through the edits of any field (an XMP property with a
// second language, an /Info entry, an ISO 8601 date, a removed property): nothing else in
// any corpus file changes.
TEST(SetCommandCorpus, EditsOfAnyFieldChangeNothingElse) {
    CompareCorpus("--fields");
}

}  // namespace
}  // namespace tallowin
