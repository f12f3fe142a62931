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

// A member of `info --json`'s line as its text ("2", "200.0", "\"A4\"").
std::string Member(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    if (at == std::string::npos) return "<none>";
    const size_t start = at + key.size();
    return json.substr(start, json.find_first_of(",}", start) - start);
}

// Page trees as producers leave them: the pages and page 1's width read as qpdf reads them,
// before the save and after it.
TEST(RealFileShapes, PageTreesReadAsThePeersReadThem) {
    if (testing::PikepdfPython().empty()) GTEST_SKIP() << "pikepdf is not installed";
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "/Parent 2 0 R /MediaBox [0 0 200 300]";
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
    } cases[] = {
        {"a node without /Count",
         {{1, catalog},
          {2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"},
          {5, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] >>"},
          {3, "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 200 300] >>"}}},
        {"a leaf without /Type under a root without /Count",
         {{1, catalog}, {2, "<< /Type /Pages /Kids [3 0 R] >>"}, {3, "<< " + page + " >>"}}},
        {"a /Type /Pages leaf with page content",
         {{1, catalog},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Pages " + page + " /Resources << >> >>"}}},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = folder / "source.pdf";
        const auto out = folder / "out.pdf";
        WriteFileBytes(source, testing::FileWith(c.objects));
        const std::string pages = "len(pdf.pages), float(pdf.pages[0].mediabox[2])";
        ASSERT_EQ(Pikepdf(source.string(), "", pages), "1 200.0");
        const auto info = RunCli({"info", "--json", source.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(Member(info.out, "pages"), "1");
        EXPECT_EQ(Member(info.out, "page_width"), "200.0");
        const auto saved = RunCli({"set", source.string(), "--title", "T", "-o", out.string()});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(Pikepdf(out.string(), "", pages), "1 200.0");
        const auto again = RunCli({"info", "--json", out.string()});
        EXPECT_EQ(Member(again.out, "pages"), "1");
    }
}

}  // namespace
}  // namespace tallowin
