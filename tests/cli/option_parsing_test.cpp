// How every command reads its arguments: the forms of an option and its value, where options
// may stand, what ends them, and what a mistyped one says.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_runner.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using namespace tallowin::testing;

std::string TitledDocument(const std::string& title) {
    PdfFile pdf;
    // /Count 0 with no kids: only the title matters to these tests.
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    pdf.objects[2] = "<< /Type /Pages /Kids [] /Count 0 >>";
    pdf.objects[3] = "<< /Title (" + title + ") >>";
    pdf.trailer = "/Root 1 0 R /Info 3 0 R";
    return pdf.Build();
}

// The file member of each JSON line, in output order, shows both which files ran and in what
// order.
std::vector<std::string> FilesOf(const std::string& out) {
    std::vector<std::string> files;
    for (const TJson& line : JsonLines(out)) files.push_back(line.String("file"));
    return files;
}

TEST(OptionParsing, OptionFormsAndPlacesGiveTheSameRun) {
    ScratchFile first(TitledDocument("One"), ".pdf");
    ScratchFile second(TitledDocument("Two"), ".pdf");
    const std::string a = first.Path();
    const std::string b = second.Path();
    // In "-rj1", -r and -j are bundled, with 1 glued to -j. In the last case, "-x" is taken as the
    // password and not as an option.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
    } cases[] = {
        {"options first", {"info", "--json", "-j", "1", a, b}, {}},
        {"options after and between the paths", {"info", a, "--json", b, "--jobs=1"}, {}},
        {"short options bundled, value glued", {"info", "-rj1", a, "--json", b}, {}},
        {"long option with its value apart", {"info", "--jobs", "1", a, b, "--json"}, {}},
        // A script run with POSIXLY_CORRECT set still has its late options read.
        {"POSIXLY_CORRECT", {"info", a, b, "--json"}, {"POSIXLY_CORRECT=1"}},
        // A password may begin with a dash.
        {"value that looks like an option", {"info", "--password", "-x", a, b, "--json"}, {}},
    };
    // Every form must give status 0 and both files, a before b.
    for (const auto& c : cases) {
        const TCliResult result = RunCli(c.args, c.environment);
        EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(FilesOf(result.out), (std::vector<std::string>{a, b})) << c.name;
    }
}

TEST(OptionParsing, DoubleDashEndsTheOptions) {
    // Everything after -- is a path, so --all is a missing file with status 2, not an unknown
    // option, and the error is exactly that one line.
    const TCliResult result = RunCli({"info", "--json", "--", "--all"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tallowin-cli: --all: file not found\n");
}

TEST(OptionParsing, MistypedOptionsAreNamedAsTyped) {
    ScratchFile file(TitledDocument("Kept"), ".pdf");
    const std::string before = ReadFileBytes(file.Path());
    // In the s3cret case, the expected message ends with a line break right after the option name,
    // so no part of the glued value may follow it.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // A shortened long option is no option: adding --titles one day must not change
        // what --tit does in a script.
        {"shortened name", {"set", "--tit", "X", file.Path()}, "unknown option --tit"},
        {"shortened and ambiguous", {"info", "--pass", "x", file.Path()}, "unknown option --pass"},
        {"unknown short option in a bundle", {"info", "-rx", file.Path()}, "unknown option -x"},
        {"flag given a value", {"set", "--force=yes", "--title", "X", file.Path()},
         "option --force takes no value"},
        {"short option without its value", {"set", file.Path(), "-o"}, "option -o needs a value"},
        {"long option without its value", {"set", file.Path(), "--title"},
         "option --title needs a value"},
        {"glued value of an unknown option is not shown", {"info", "--pasword=s3cret", file.Path()},
         "unknown option --pasword\n"},
        {"bad value", {"info", "--jobs=0", file.Path()}, "--jobs needs a whole number"},
    };
    // Every case is a usage error: status 1, the message after the program name, and nothing on
    // stdout.
    for (const auto& c : cases) {
        const TCliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_NE(result.err.find("tallowin-cli: " + c.message), std::string::npos)
            << c.name << ": " << result.err;
        EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
    // Some cases run set; the file must still hold its original bytes afterwards.
    EXPECT_EQ(ReadFileBytes(file.Path()), before);
}

TEST(OptionParsing, ShortOutputOptionTakesAGluedValue) {
    ScratchFile file(TitledDocument("Old"), ".pdf");
    ScratchFolder folder;
    const std::string out = (folder.Path() / "out.pdf").string();
    // -f and -o are bundled, with the output path glued to -o; the new title is then read back
    // from out.pdf.
    const TCliResult set = RunCli({"set", "-fo" + out, "--title=New", file.Path()});
    ASSERT_EQ(set.status, 0) << set.err;
    const TCliResult info = RunCli({"info", "--json", out});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(JsonLines(info.out).at(0).String("title"), "New");
}

TEST(OptionParsing, HelpInABundleShowsTheHelp) {
    // An h inside a bundle shows the help with status 0 instead of running strip.
    const TCliResult result = RunCli({"strip", "-fh"});
    EXPECT_EQ(result.status, 0);
    // rfind from position 0 checks that the output starts with the usage line.
    EXPECT_EQ(result.out.rfind("Usage: tallowin-cli strip", 0), 0u) << result.out;
}

}  // namespace
}  // namespace tallowin
