// tallowin-cli set with any field: --info, --remove-info, --created, --modified, --trapped,
// --xmp (NAME=, NAME[LANG]=, NAME+=), --xmp-ns, --remove-xmp, and the same in --from-json
// lines; bad input refused with its message and exit status, leaving the file as it was;
// info --all and a line of info --json --all read back changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::ScratchFolder;
using testing::WriteFileBytes;

// The text with each run of blanks made one, so lines compare without their alignment.
std::string Collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Only the space character is merged, and only when the last character kept is also a
        // space, so "Info Custom:     New" becomes "Info Custom: New"; tabs and newlines stay as
        // they are, so each expected line keeps its own "\n".
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Each test gets a fresh scratch folder holding source.pdf, whose information dictionary has
// Title, Author and Custom entries that the tests edit, remove or expect to find unchanged.
class SetFields : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(source_, OnePageFile("", "/Title (Old) /Author (Someone) /Custom (C)"));
        // The bytes are read back from disk rather than kept from the builder, so every later
        // comparison is against exactly what the tool opens.
        original_ = ReadFileBytes(source_);
    }
    // folder_ must stay declared before source_: members are initialised in declaration order, and
    // source_ is built from folder_.
    ScratchFolder folder_;
    std::filesystem::path source_ = folder_ / "source.pdf";
    std::string original_;
};

TEST_F(SetFields, BadInputIsRefusedAndChangesNothing) {
    struct TCase {
        std::vector<std::string> options;
        int status;
        const char* message;
    };
    // Each case holds the options after the file, the exit status and a part of the error text.
    // Some show the rule behind the refusal: 2023 is no leap year, so February 29 fails on the
    // day; D:20241301 fails on month 13; a 128-character key is refused; 40000 bytes exceed the
    // 32767 the message names; a lone 0xFF byte is never valid UTF-8. The last case shows that a
    // valid --info in the same call is not saved either when another option is refused.
    const TCase cases[] = {
        {{"--info", "NoEquals"}, 1, "--info needs NAME=VALUE"},
        {{"--info", "=text"}, 1, "\"\" is no valid information key"},
        {{"--remove-info", std::string(128, 'K')}, 1, "is no valid information key"},
        {{"--created", "yesterday"}, 1, "CreationDate: \"yesterday\" is no date"},
        {{"--modified", "2023-02-29T10:00:00Z"},
         1,
         "ModDate: \"2023-02-29T10:00:00Z\" is out of range (day)"},
        {{"--created", "D:20241301"}, 1, "is out of range (month)"},
        {{"--trapped", "perhaps"}, 1, "Trapped: \"perhaps\" is not True, False or Unknown"},
        {{"--xmp", "title=x"}, 1, "\"title\" is no XMP property name (prefix:Name)"},
        {{"--xmp", "my:Thing=x"}, 1, "the prefix \"my\" is no common schema"},
        {{"--xmp-ns", "dc=http://example.com/", "--xmp", "dc:x=1"},
         1,
         "the prefix \"dc\" is a common schema's and cannot be declared"},
        {{"--xmp-ns", "my=not a uri", "--xmp", "my:x=1"}, 1, "is no namespace URI"},
        {{"--xmp", "pdfaid:part=2"}, 1, "the PDF/A identification schema is read-only"},
        {{"--remove-xmp", "pdfaid:part"}, 1, "read-only"},
        {{"--xmp", "dc:title[not a tag]=x"}, 1, "is no language tag"},
        {{"--xmp", "dc:subject[de]+=x"}, 1, "adds to a list, which has no languages"},
        {{"--info", "Custom=" + std::string(40000, 'x')},
         1,
         "Custom: the text is too long (40000 bytes; at most 32767)"},
        {{"--info", "Custom=\xFF"}, 1, "--info is not valid UTF-8 text"},
        // Refusals that need the file: the save fails (exit 4), nothing is written.
        {{"--xmp", "pdf:Keywords+=more"},
         4,
         "pdf:Keywords: the property is not a list (Bag or Seq) and takes one value"},
        {{"--info", "Custom=new", "--xmp", "dc:subject[de]=x"},
         4,
         "dc:subject: the property has no values per language"},
    };
    for (const TCase& c : cases) {
        // The file path comes right after "set" and the case's options follow it, the same order
        // the other tests here use.
        std::vector<std::string> args = {"set", source_.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = RunCli(args);
        // The case's message labels the failure, since the loop gives no other sign of which case
        // ran.
        EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
        // Only a part of the message is searched for, so the tool may print the option or file
        // around it.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Every refusal, including a failed save with exit 4, must leave the file byte for byte as
        // SetUp wrote it; a half-written file fails here.
        EXPECT_EQ(ReadFileBytes(source_), original_) << c.message;
    }
}

TEST_F(SetFields, OptionsWriteEveryKindOfField) {
    // One call mixes every option kind. The expected lines show how values carry over: the ISO
    // date with +02:00 is stored in /Info as D:20240501103000+02'00' and in the packet as
    // xmp:CreateDate with the same offset; "unknown" becomes Unknown in both places; dc:rights
    // without a language goes to x-default; and the two dc:subject additions form one Bag in the
    // order given.
    const auto result = RunCli({"set",           source_.string(),
                                "--info",        "Custom=New \xE2\x9C\x93",
                                "--remove-info", "Author",
                                "--created",     "2024-05-01T10:30:00+02:00",
                                "--trapped",     "unknown",
                                "--xmp",         "dc:rights=Mine",
                                "--xmp",         "dc:rights[de]=Meins",
                                "--xmp",         "dc:subject+=a",
                                "--xmp",         "dc:subject+=b",
                                "--xmp-ns",      "my=http://example.com/ns/",
                                "--xmp",         "my:Thing=x",
                                "--xmp",         "xmpRights:Marked=True"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto shown = RunCli({"info", "--all", source_.string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Each line is searched in the collapsed output, so the column widths of info --all don't
    // matter; the dc:subject entry spans two lines in one string, which checks that a comes
    // directly before b.
    for (const char* line :
         {"Info Custom: New \xE2\x9C\x93\n", "Info CreationDate: D:20240501103000+02'00'\n",
          "Info Trapped (name): Unknown\n", "XMP dc:rights[x-default]: Mine\n",
          "XMP dc:rights[de]: Meins\n", "XMP dc:subject (Bag): a\nXMP dc:subject (Bag): b\n",
          "XMP xmp:CreateDate: 2024-05-01T10:30:00+02:00\n", "XMP pdf:Trapped: Unknown\n",
          "XMP my:Thing: x\n", "XMP xmpRights:Marked: True\n"})
        EXPECT_NE(Collapsed(shown.out).find(line), std::string::npos) << line << shown.out;
    // Removing Author must leave neither the /Info entry nor a dc:creator property in the packet.
    EXPECT_EQ(shown.out.find("Info Author"), std::string::npos);
    EXPECT_EQ(shown.out.find("dc:creator"), std::string::npos);
}

TEST_F(SetFields, ALineOfInfoAllReadBackChangesNothing) {
    // This set gives the file a list, a value in a named language and a Trapped name, so the
    // read-back has to carry each of these kinds unchanged.
    ASSERT_EQ(RunCli({"set", source_.string(), "--xmp", "dc:subject+=a", "--xmp",
                      "dc:title[de]=Alt", "--trapped", "True"})
                  .status,
              0);
    // The snapshot is taken after the first set, so only the read-back is checked for changes.
    const std::string before = ReadFileBytes(source_);
    const auto line = RunCli({"info", "--json", "--all", source_.string()});
    ASSERT_EQ(line.status, 0) << line.err;
    // info --json --all writes one line that names the file, so its output serves directly as
    // --from-json input.
    const auto lines = folder_.Write("facts.jsonl", line.out);
    const auto readBack = RunCli({"set", "--from-json", lines.string()});
    EXPECT_EQ(readBack.status, 0) << readBack.err;
    // Writing back the values just read must leave the file's bytes exactly as they were, not
    // store the same values again in another form.
    EXPECT_EQ(ReadFileBytes(source_), before);
}

TEST_F(SetFields, JsonLinesTakeTheSameFields) {
    const std::string file = source_.string();
    // Three lines for the same file: the first is valid and uses every key (null removes an info
    // entry, an object gives per-language values, an array a list), the second gives 2023-02-30, a
    // day February never has, and the third gives dc:rights a number.
    const std::string lines =
        "{\"file\": \"" + file +
        "\", \"info\": {\"Custom\": null, \"Kind\": \"Memo\"}, "
        "\"trapped\": \"False\", \"xmp\": {\"dc:rights\": {\"x-default\": \"R\"}, "
        "\"dc:subject\": [\"x\", \"y\"]}, \"xmp_ns\": {\"my\": \"http://example.com/ns/\"}, "
        "\"add_xmp\": {\"my:List\": [\"1\"]}, \"remove_xmp\": [\"dc:title\"]}\n"
        "{\"file\": \"" +
        file +
        "\", \"info\": {\"ModDate\": \"2023-02-30\"}}\n"
        "{\"file\": \"" +
        file + "\", \"xmp\": {\"dc:rights\": 3}}\n";
    const auto path = folder_.Write("edits.jsonl", lines);
    const auto result = RunCli({"set", "--from-json", path.string()});
    // Exit 2 here, unlike the 1 and 4 of single refusals; the checks below show that the first
    // line's edits are still saved while the second and third lines are reported.
    EXPECT_EQ(result.status, 2);
    // Each error is prefixed with the number of the JSON line after a colon, so the user can find
    // the offending line.
    EXPECT_NE(result.err.find(":2: ModDate: \"2023-02-30\" is out of range (day)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(":3: xmp.dc:rights is not a text, a list or an object of languages"),
              std::string::npos)
        << result.err;
    // The read-back shows what the first line did: Kind added, Trapped set, the x-default rights
    // stored, and the declared my:List stored as a Bag.
    const auto shown = RunCli({"info", "--all", file});
    for (const char* line : {"Info Kind: Memo\n", "Info Trapped (name): False\n",
                             "XMP dc:rights[x-default]: R\n", "XMP my:List (Bag): 1\n"})
        EXPECT_NE(Collapsed(shown.out).find(line), std::string::npos) << line << shown.out;
    // Custom was removed by its null value, and removing dc:title from the packet also took
    // /Title, which held "Old", out of /Info.
    EXPECT_EQ(shown.out.find("Info Custom"), std::string::npos);
    EXPECT_EQ(shown.out.find("Info Title"), std::string::npos);
}

}  // namespace
}  // namespace tallowin
