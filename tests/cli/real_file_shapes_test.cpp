// Shapes of real files that read or save otherwise than the peers read them, each built as a
// small fixture: what `info` reads and what `set` writes is checked against qpdf, pikepdf and
// pdfinfo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::OnePageFile;
using testing::RunCli;
using testing::ScratchFolder;
using testing::WriteFileBytes;

// pikepdf's answer to a Python expression over `pdf` (the file opened with the password).
std::string Pikepdf(const std::string& path, const std::string& password,
                    const std::string& expression) {
    const std::string python = testing::PikepdfPython();
    if (python.empty()) return "<no pikepdf>";
    const testing::RunResult result =
        testing::Run({python, "-c",
                      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1], password=sys.argv[2])\n"
                      "print(" + expression + ")",
                      path, password});
    std::string output = result.output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// An AES-256 file whose user password is set and whose owner password is empty: the peers
// open it with the empty password as its owner, and so it loads, saves and stays encrypted.
TEST(RealFileShapes, Aes256WithAnEmptyOwnerPasswordOpensWithoutOne) {
    if (!testing::HaveQpdf() || testing::PikepdfPython().empty())
        GTEST_SKIP() << "qpdf or pikepdf is not installed";
    ScratchFolder folder;
    const auto plain = folder / "plain.pdf";
    const auto encrypted = folder / "encrypted.pdf";
    WriteFileBytes(plain, OnePageFile("", "/Title (Old)"));
    const testing::RunResult made =
        testing::Run({"qpdf", "--encrypt", "USERPW", "", "256", "--allow-insecure", "--",
                      plain.string(), encrypted.string()});
    ASSERT_TRUE(made.status == 0 || made.status == 3) << made.output;
    ASSERT_EQ(Pikepdf(encrypted.string(), "", "pdf.is_encrypted, pdf.encryption.R"), "True 6");

    const auto info = RunCli({"info", "--json", encrypted.string()});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("\"title\":\"Old\""), std::string::npos) << info.out;

    const auto out = folder / "out.pdf";
    const auto saved = RunCli({"set", encrypted.string(), "--title", "New", "-o", out.string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    for (const std::string password : {"", "USERPW"}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(Pikepdf(out.string(), password,
                          "pdf.is_encrypted, pdf.encryption.R, str(pdf.docinfo.Title)"),
                  "True 6 New");
    }
    EXPECT_EQ(Pikepdf(out.string(), "wrong", "1").find("PasswordError") != std::string::npos,
              true);
}

}  // namespace
}  // namespace tallowin
