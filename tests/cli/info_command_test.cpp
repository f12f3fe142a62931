// tallowin-cli info: the JSON members and their values, the labelled text, files only the
// full loader can read, passwords and exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"
#include "support/quick_open_manifest.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::JsonLines;
using testing::RunCli;
using testing::ScratchFolder;
using testing::TJson;
using testing::TJsonReader;
using testing::WriteFileBytes;

// Walks the bytes one sequence at a time. The lead byte sets the length: below 0x80 one byte, from
// 0xF0 four, from 0xE0 three, otherwise two. The result is false as soon as a lead byte is out of
// range, a sequence runs past the end, or a following byte lacks the top bits 10. For "\xC3\x88"
// the lead gives length 2 and 0x88 & 0xC0 is 0x80, so it passes. A trailing "\xE6\x9D" needs three
// bytes and fails the end check.
bool IsValidUtf8(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Lead bytes 0x80 to 0xC1 and above 0xF4 start no sequence, so they are refused even
        // though the length line gave them one.
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The JSON members info must print, in the order it must print them;
// JsonHasExactlyTheMembersWithTheWindowsTexts checks both the count and the order against this
// list.
const char* const kMembers[] = {"file",
                                "title",
                                "subject",
                                "author",
                                "keywords",
                                "creator",
                                "producer",
                                "version",
                                "created",
                                "modified",
                                "created_text",
                                "modified_text",
                                "file_size",
                                "file_size_text",
                                "pages",
                                "page_width",
                                "page_height",
                                "paper_size",
                                "paper_name",
                                "encrypted",
                                "encryption_code",
                                "encryption",
                                "page_layout",
                                "page_layout_text",
                                "page_mode",
                                "page_mode_text",
                                "viewer_preferences",
                                "repairs",
                                "signatures",
                                "certified",
                                "conformance"};

// Each test gets a fresh scratch folder holding full.pdf, a one-page file whose catalog and
// information dictionary set the facts the tests read back.
class InfoCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // A title with a quote, a backslash, a line break, a control character and text
        // outside Latin-1; an author in UTF-16 with an unpaired surrogate.
        WriteFileBytes(
            folder_ / "full.pdf",
            OnePageFile("/PageLayout /TwoColumnLeft /PageMode /UseThumbs "
                        "/ViewerPreferences << /HideToolbar true /DisplayDocTitle true "
                        "/CenterWindow false >>",
                        "/Title <FEFF0022005C000A0001004F006B00206771> "
                        "/Author <FEFF0041D800> /Subject (S) /Keywords (K) "
                        "/Creator (C) /Producer (P) /CreationDate (D:20230115123456+01'00') "
                        "/ModDate (D:2023)"));
        path_ = (folder_ / "full.pdf").string();
    }
    ScratchFolder folder_;
    std::string path_;
};

TEST_F(InfoCommand, JsonHasExactlyTheMembersWithTheWindowsTexts) {
    // With --json each file gives one JSON object on its own line, so one file must give exactly
    // one object.
    const auto result = RunCli({"info", "--json", path_});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole output must be valid UTF-8 even though the author holds an unpaired surrogate and
    // the title a control character.
    EXPECT_TRUE(IsValidUtf8(result.out));
    const auto objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 1u);
    const TJson& info = objects[0];
    // Equal counts together with the Has loop mean no member is missing and none is extra.
    ASSERT_EQ(info.members.size(), std::size(kMembers));
    for (const char* member : kMembers) EXPECT_TRUE(info.Has(member)) << member;
    // Members in the documented order.
    size_t position = 0;
    // Each member's first quoted "name": must lie after the previous one's. position starts at 0,
    // which the first member passes because the object opens with a brace. A missing member gives
    // npos, which then makes every later member fail, while the Has loop above names the missing
    // one.
    for (const char* member : kMembers) {
        const size_t found = result.out.find(std::string("\"") + member + "\":");
        EXPECT_GT(found, position) << member;
        position = found;
    }

    EXPECT_EQ(info.String("file"), path_);
    // The parsed value keeps the quote, backslash, line break and control character as they are;
    // only the JSON text escapes them.
    EXPECT_EQ(info.String("title"), "\"\\\n\x01Ok \xE6\x9D\xB1");
    // The unpaired surrogate comes out as U+FFFD, the replacement character, after the "A".
    EXPECT_EQ(info.String("author"), "A\xEF\xBF\xBD");
    EXPECT_EQ(info.String("subject"), "S");
    EXPECT_EQ(info.String("producer"), "P");
    EXPECT_EQ(info.String("version"), "1.4");
    // created keeps the raw date string, while created_text rewrites it as date, time and offset.
    // A year-only "D:2023" stays raw in modified and becomes "2023/" as text.
    EXPECT_EQ(info.String("created"), "D:20230115123456+01'00'");
    EXPECT_EQ(info.String("created_text"), "2023/01/15 12:34:56 +01:00");
    EXPECT_EQ(info.String("modified"), "D:2023");
    EXPECT_EQ(info.String("modified_text"), "2023/");
    // The expected size is read from the file on disk and cast to double to match the number
    // member.
    EXPECT_EQ(info.Member("file_size")->number,
              static_cast<double>(std::filesystem::file_size(path_)));
    EXPECT_EQ(info.Member("pages")->number, 1);
    // The width keeps three decimals here, while paper_size below rounds it to two, so 595.276
    // becomes 595.28.
    EXPECT_DOUBLE_EQ(info.Member("page_width")->number, 595.276);
    EXPECT_DOUBLE_EQ(info.Member("page_height")->number, 841.89);
    EXPECT_EQ(info.String("paper_size"), "595.28 x 841.89 pt (A4)");
    EXPECT_EQ(info.String("paper_name"), "A4");
    EXPECT_FALSE(info.Member("encrypted")->boolean);
    // The code and its text are asserted together; PasswordsAndEncryption checks the pair expected
    // for an encrypted copy.
    EXPECT_EQ(info.Member("encryption_code")->number, 11);
    EXPECT_EQ(info.String("encryption"), "Not encrypted");
    EXPECT_EQ(info.Member("page_layout")->number, 2);
    EXPECT_EQ(info.String("page_layout_text"), "Two columns, odd on left");
    EXPECT_EQ(info.Member("page_mode")->number, 2);
    EXPECT_EQ(info.String("page_mode_text"), "Thumbnails");
    const TJson* preferences = info.Member("viewer_preferences");
    ASSERT_NE(preferences, nullptr);
    // The file sets only HideToolbar, DisplayDocTitle and CenterWindow. The other three are absent
    // yet must still appear as false, so the object lists all six booleans.
    const std::pair<const char*, bool> expected[] = {
        {"hide_toolbar", true}, {"hide_menubar", false},  {"hide_window_ui", false},
        {"fit_window", false},  {"center_window", false}, {"display_doc_title", true}};
    ASSERT_EQ(preferences->members.size(), 6u);
    for (const auto& [name, value] : expected) {
        ASSERT_NE(preferences->Member(name), nullptr) << name;
        EXPECT_EQ(preferences->Member(name)->kind, TJson::Kind::Bool) << name;
        EXPECT_EQ(preferences->Member(name)->boolean, value) << name;
    }
    // A sound file needed no repair.
    ASSERT_EQ(info.Member("repairs")->kind, TJson::Kind::Array);
    EXPECT_TRUE(info.Member("repairs")->items.empty());
    // Besides being empty, the array must be written with no space after the colon or between the
    // brackets.
    EXPECT_NE(result.out.find("\"repairs\":[]"), std::string::npos);
}

TEST_F(InfoCommand, TextShowsLabelledLinesOnePerFact) {
    const auto result = RunCli({"info", path_});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each fact is a label padded to one column, then the value. The title shows its quote as is,
    // but its backslash, line break and control character as escapes, so it stays on one line.
    for (const char* line :
         {"Title:                            \"\\\\\\n\\x01Ok \xE6\x9D\xB1\n",
          "CreateDate:                       2023/01/15 12:34:56 +01:00\n",
          "Pages:                            1 pages\n",
          "Paper Size:                       595.28 x 841.89 pt (A4)\n",
          "Page Layout:                      Two columns, odd on left\n",
          "Page Mode:                        Thumbnails\n",
          "Hide Toolbar:                     yes\n", "Center window:                    no\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    // The whole report is exactly 22 lines; a value written with a raw line break would add one.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 22);
    // With no repairs, the Repairs line is left out rather than shown empty.
    EXPECT_EQ(result.out.find("Repairs:"), std::string::npos);
}

TEST_F(InfoCommand, SeveralFilesAndTheFirstFailureDecidesTheStatus) {
    WriteFileBytes(folder_ / "text.pdf", "no PDF here");
    const std::string missing = (folder_ / "missing.pdf").string();
    // The good file is given twice, around one file that is not a PDF and one that does not exist.
    const auto result =
        RunCli({"info", "--json", path_, (folder_ / "text.pdf").string(), missing, path_});
    // Status 2 comes from the failures, yet the run goes on: both copies of the good file still
    // print, giving two JSON lines.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(JsonLines(result.out).size(), 2u);
    // Each failure goes to stderr under its own file name.
    EXPECT_NE(result.err.find("text.pdf"), std::string::npos);
    EXPECT_NE(result.err.find("missing.pdf: file not found"), std::string::npos) << result.err;

    // In text mode two reports are split by a blank line: the first ends on a line ending in "yes"
    // and the next begins with File Name.
    const auto text = RunCli({"info", path_, path_});
    EXPECT_NE(text.out.find("yes\n\nFile Name:"), std::string::npos);
}

// A pipe among the files (a shell glob finds them too) is named and passed by; opening it
// for reading would wait for a writer forever.
TEST_F(InfoCommand, APipeIsRefusedWithoutWaiting) {
    const std::string pipe = (folder_ / "pipe.pdf").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // info, keys and set must each give status 2 with the same message. For info a good file
    // follows the pipe, and the status still stays 2.
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"info", pipe, path_}, {"keys", pipe}, {"set", "--title", "T", pipe}}) {
        const auto result = RunCli(command);
        EXPECT_EQ(result.status, 2) << command[0];
        EXPECT_NE(result.err.find("pipe.pdf: cannot be read: not a regular file"), std::string::npos)
            << command[0] << ": " << result.err;
    }
}

TEST_F(InfoCommand, AFileOnlyTheFullLoaderRepairsIsShownFromTheDocument) {
    // No cross-reference table and no startxref: the quick reader gives up (409), the full
    // loader rebuilds the table from a scan.
    std::string bytes = "%PDF-1.5\n";
    // Objects 1 to 5 follow the header with no table: two pages of 200 by 300 points, page mode
    // /FullScreen, and an information dictionary with a year-only date.
    const char* const objects[] = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /FullScreen >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>\nendobj\n",
        "4 0 obj\n<< /Title (Repaired) /CreationDate (D:2021) >>\nendobj\n",
        "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>\nendobj\n"};
    for (const char* object : objects) bytes += object;
    // The trailer names the root and information objects, but no startxref follows, so only a scan
    // of the file can find the objects.
    bytes += "trailer\n<< /Root 1 0 R /Info 4 0 R /Size 6 >>\n%%EOF\n";
    WriteFileBytes(folder_ / "damaged.pdf", bytes);
    // Running keys first proves the file really needs the full loader; otherwise the info checks
    // below could pass through the quick reader.
    const auto keys = RunCli({"keys", (folder_ / "damaged.pdf").string()});
    ASSERT_EQ(keys.status, 2) << "the quick reader was expected to fail";

    const auto result = RunCli({"info", "--json", (folder_ / "damaged.pdf").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto objectsRead = JsonLines(result.out);
    ASSERT_EQ(objectsRead.size(), 1u);
    const TJson& info = objectsRead[0];
    EXPECT_EQ(info.String("title"), "Repaired");
    EXPECT_EQ(info.String("version"), "1.5");
    // Dates come through GetInformation, normalised.
    EXPECT_EQ(info.String("created"), "D:20210101000000-00'00'");
    EXPECT_EQ(info.String("created_text"), "2021/01/01 00:00:00 -00:00");
    EXPECT_EQ(info.Member("pages")->number, 2);
    // The size is that of the bytes written, whether or not the file needed repair.
    EXPECT_EQ(info.Member("file_size")->number, static_cast<double>(bytes.size()));
    EXPECT_EQ(info.Member("page_width")->number, 200);
    // A 200 by 300 point page matches no standard paper, so paper_name is JSON null rather than an
    // empty string.
    EXPECT_EQ(info.Member("paper_name")->kind, TJson::Kind::Null);  // no standard paper
    EXPECT_EQ(info.Member("page_mode")->number, 3);
    const TJson* repairs = info.Member("repairs");
    ASSERT_NE(repairs, nullptr);
    // One entry per repair, as a sentence. The text report shows the same sentence on a Repairs
    // line, which must start after a line break.
    ASSERT_EQ(repairs->items.size(), 1u);
    EXPECT_EQ(repairs->items[0].text,
              "cross-reference table rebuilt from the objects in the file (the cross-reference "
              "data cannot be read)");
    const auto text = RunCli({"info", (folder_ / "damaged.pdf").string()});
    EXPECT_NE(text.out.find("\nRepairs:                          cross-reference table rebuilt "),
              std::string::npos)
        << text.out;
}

TEST_F(InfoCommand, PasswordsAndEncryption) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    const auto encrypted = folder_ / "encrypted.pdf";
    // The copy has user password "user", owner password "owner" and a 256-bit key.
    ASSERT_TRUE(testing::EncryptWithQpdf(folder_ / "full.pdf", encrypted, "user", "owner", 256));
    const auto none = RunCli({"info", encrypted.string()});
    // With no password the status is 3 with "password required"; a wrong password also gives 3.
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("password required"), std::string::npos);
    EXPECT_EQ(RunCli({"info", "--password", "bad", encrypted.string()}).status, 3);

    // Either password, given through TALLOWIN_PASSWORD rather than an option, opens the file. The
    // facts read then match full.pdf's, while the encryption members change.
    for (const char* password : {"user", "owner"}) {
        const auto result = RunCli({"info", "--json", encrypted.string()},
                                   {std::string("TALLOWIN_PASSWORD=") + password});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto objects = JsonLines(result.out);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_TRUE(objects[0].Member("encrypted")->boolean);
        EXPECT_EQ(objects[0].Member("encryption_code")->number, 15);
        EXPECT_EQ(objects[0].String("encryption"), "256-bit AES (Acrobat X)");
        EXPECT_EQ(objects[0].String("subject"), "S");
        EXPECT_EQ(objects[0].Member("page_layout")->number, 2);
    }
}

TEST(InfoCommandUsage, Errors) {
    // A run with no file or with an unknown option exits 1; --help exits 0 and names both options.
    EXPECT_EQ(RunCli({"info"}).status, 1);
    EXPECT_EQ(RunCli({"info", "--bogus", "x.pdf"}).status, 1);
    const auto help = RunCli({"info", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    EXPECT_NE(help.out.find("--password"), std::string::npos);
}

}  // namespace
}  // namespace tallowin
