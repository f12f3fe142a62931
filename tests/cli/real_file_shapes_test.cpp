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
// One page whose catalog refers to object 5 as /Gone; the first revision stores 5 as a plain
// object or inside an object stream, under a classic table or a cross-reference stream, and an
// update frees it. With brokenPrev the update's /Prev points where no section is: the table is
// then rebuilt by scanning the file, which finds 5's bytes again.
struct TFreedShape {
    const char* name;
    bool streams;
    bool inObjectStream;
    bool brokenPrev;
};

std::string FileFreeingObject5(const TFreedShape& shape) {
    testing::PdfBuilder pdf(shape.streams ? "%PDF-1.5\n" : "%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Gone 5 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    const std::string secret = "<< /Secret (old value) >>";
    if (shape.inObjectStream) {
        pdf.AddObjectStream(10, {{5, secret}});
    } else {
        pdf.AddObject(5, secret);
    }
    int64_t first = 0;
    if (shape.streams) {
        testing::PdfBuilder::StreamOptions options;
        options.entries = "/Root 1 0 R";
        first = pdf.WriteXRefStream(11, options);
    } else {
        testing::PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        first = pdf.WriteXRefTable(options);
    }
    pdf.WriteStartXRef(first);
    // Inside object 2's dictionary: no section there.
    const int64_t prev = shape.brokenPrev ? pdf.Offset(2) + 20 : first;
    pdf.AddFreeEntry(5, 1);
    int64_t update = 0;
    if (shape.streams) {
        testing::PdfBuilder::StreamOptions options;
        options.entries = "/Root 1 0 R";
        options.prev = prev;
        update = pdf.WriteXRefStream(12, options);
    } else {
        testing::PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        options.prev = prev;
        update = pdf.WriteXRefTable(options);
    }
    pdf.WriteStartXRef(update);
    return pdf.Bytes();
}

// The newest section's entry for a number stands, a free one too: an object an update freed
// is gone (a reference to it reads as null) and a full save does not bring it back, also when
// the table must be rebuilt from a scan that finds its bytes (as qpdf reads all of them).
TEST(RealFileShapes, AnObjectAnUpdateFreedStaysFreed) {
    if (testing::PikepdfPython().empty()) GTEST_SKIP() << "pikepdf is not installed";
    const TFreedShape shapes[] = {
        {"classic table", false, false, false},
        {"cross-reference stream", true, false, false},
        {"member of an object stream", true, true, false},
        {"classic table, rebuilt", false, false, true},
        {"cross-reference stream, rebuilt", true, false, true},
        {"member of an object stream, rebuilt", true, true, true},
    };
    // Object 5 is gone, the page is there, /Gone reads as null, no object holds /Secret.
    const std::string facts =
        "pdf.get_object(5, 0) is None, len(pdf.pages), pdf.Root.get('/Gone') is None, "
        "any('/Secret' in o for o in pdf.objects if isinstance(o, pikepdf.Dictionary))";
    ScratchFolder folder;
    for (const TFreedShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto source = folder / "source.pdf";
        const auto out = folder / "out.pdf";
        WriteFileBytes(source, FileFreeingObject5(shape));
        ASSERT_EQ(Pikepdf(source.string(), "", facts), "True 1 True False");
        const auto saved = RunCli({"set", source.string(), "--title", "T", "-o", out.string()});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(Pikepdf(out.string(), "", facts), "True 1 True False");
        EXPECT_EQ(testing::ReadFileBytes(out).find("old value"), std::string::npos);
    }
}

// Every page tree node (a dictionary reached from the catalog's /Pages through /Kids that has
// /Kids itself) of each file, one line each, as pikepdf reads it: its keys and its /Count.
// One text per file, in the order given.
std::vector<std::string> PageTreeNodes(const std::vector<std::string>& paths,
                                       const std::string& password) {
    std::vector<std::string> args = {
        testing::PikepdfPython(), "-c",
        "import sys, pikepdf\n"
        "for path in sys.argv[2:]:\n"
        "    pdf = pikepdf.open(path, password=sys.argv[1])\n"
        "    stack, seen = [pdf.Root.get('/Pages')], set()\n"
        "    while stack:\n"
        "        node = stack.pop()\n"
        "        if not isinstance(node, pikepdf.Dictionary) or '/Kids' not in node: continue\n"
        "        if node.objgen in seen: continue\n"
        "        seen.add(node.objgen)\n"
        "        print(sorted(node.keys()), repr(node.get('/Count')))\n"
        "        stack.extend(node.Kids)\n"
        "    print('--')\n",
        password};
    args.insert(args.end(), paths.begin(), paths.end());
    std::vector<std::string> texts(1);
    std::string output = testing::Run(args).output;
    for (size_t line = 0; line < output.size();) {
        const size_t end = output.find('\n', line);
        const std::string text = output.substr(line, end - line + 1);
        if (text == "--\n") {
            texts.emplace_back();
        } else {
            texts.back() += text;
        }
        if (end == std::string::npos) break;
        line = end + 1;
    }
    texts.pop_back();
    return texts;
}

// A save copies what the user did not change: a page tree node without /Count, with a wrong
// one, or with /Count as a reference (to a number, or to no object, which reads as null) is
// written as it stands, in a plain file, one with object streams, an encrypted one and one
// whose table is rebuilt, through set, strip and an appended update.
TEST(RealFileShapes, PageTreeNodesKeepTheirCount) {
    if (!testing::HaveQpdf() || testing::PikepdfPython().empty())
        GTEST_SKIP() << "qpdf or pikepdf is not installed";
    const std::string page = "/MediaBox [0 0 200 300]";
    const auto twoPages = [&](const std::string& root, int parent = 2) {
        const std::string kid =
            "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R " + page + " >>";
        return std::vector<std::pair<int, std::string>>{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                        {2, root},
                                                        {3, kid},
                                                        {4, kid},
                                                        {7, "<< /Title (Old) >>"}};
    };
    auto underNode = [&](const std::string& node, const std::string& root) {
        auto objects = twoPages("<< /Type /Pages /Kids [5 0 R] " + root + " >>", 5);
        objects.push_back({5, node});
        return objects;
    };
    const struct {
        const char* name;
        std::vector<std::pair<int, std::string>> objects;
    } shapes[] = {
        {"root without /Count", twoPages("<< /Type /Pages /Kids [3 0 R 4 0 R] >>")},
        {"node without /Count",
         underNode("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] >>", "/Count 2")},
        {"root and node without /Count",
         underNode("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] >>", "")},
        {"wrong /Count", twoPages("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>")},
        {"/Count a reference",
         [&] {
             auto objects = twoPages("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 0 R >>");
             objects.push_back({6, "2"});
             return objects;
         }()},
        // 8, the trailer's /Size: the first number a new object could take.
        {"/Count a reference to no object",
         twoPages("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 8 0 R >>")},
    };
    ScratchFolder folder;
    for (const auto& shape : shapes) {
        const auto plain = folder / "plain.pdf";
        WriteFileBytes(plain, testing::FileWith(shape.objects, " /Info 7 0 R"));
        std::string rebuilt = testing::ReadFileBytes(plain);
        rebuilt = rebuilt.substr(0, rebuilt.rfind("startxref")) + "startxref\n999999\n%%EOF\n";
        WriteFileBytes(folder / "rebuilt.pdf", rebuilt);
        ASSERT_EQ(testing::Run({"qpdf", "--object-streams=generate", plain.string(),
                                (folder / "streams.pdf").string()})
                      .status,
                  0);
        ASSERT_EQ(testing::Run({"qpdf", "--encrypt", "u", "o", "256", "--", plain.string(),
                                (folder / "encrypted.pdf").string()})
                      .status,
                  0);
        for (const std::string container : {"plain", "rebuilt", "streams", "encrypted"}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + container);
            const std::string password = container == "encrypted" ? "u" : "";
            const auto source = folder / (container + ".pdf");
            // -o OUT SOURCE, or the update appended to a copy in place (not for the rebuilt
            // file: an appended update needs a chain of sections to extend).
            const std::vector<std::vector<std::string>> saves = {
                {"set", "--title", "T", "-o"},
                {"strip", "-o"},
                {"set", "--incremental", "--title", "T"},
            };
            std::vector<std::string> files = {source.string()};
            for (const std::vector<std::string>& save : saves) {
                const bool appended = save[1] == "--incremental";
                if (container == "rebuilt" && appended) continue;
                const auto out = folder / ("out" + std::to_string(files.size()) + ".pdf");
                std::vector<std::string> args = save;
                args.push_back(out.string());
                if (appended) {
                    WriteFileBytes(out, testing::ReadFileBytes(source));
                } else {
                    args.push_back(source.string());
                }
                args.push_back("--password-stdin");
                const auto saved = RunCli(args, {}, password + "\n");
                ASSERT_EQ(saved.status, 0) << save[0] << " " << save[1] << ": " << saved.err;
                files.push_back(out.string());
            }
            const std::vector<std::string> nodes = PageTreeNodes(files, password);
            ASSERT_EQ(nodes.size(), files.size());
            ASSERT_NE(nodes[0], "");
            for (size_t i = 1; i < nodes.size(); ++i) EXPECT_EQ(nodes[i], nodes[0]) << files[i];
        }
    }
}

// A table that frees every object it lists, its catalog too, lists wrongly: it is no witness
// of what was freed, and a rebuild finds the objects (pdfinfo reads the page so; qpdf finds
// no catalog), whether the chain reads whole or its /Prev leads nowhere.
TEST(RealFileShapes, ATableThatFreesItsCatalogIsNoWitness) {
    if (testing::Run({"pdfinfo", "-v"}).status != 0) GTEST_SKIP() << "pdfinfo is not installed";
    ScratchFolder folder;
    for (const bool brokenPrev : {false, true}) {
        SCOPED_TRACE(brokenPrev ? "/Prev into nowhere" : "whole chain");
        testing::PdfBuilder pdf;
        pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
        for (int32_t number = 1; number <= 3; ++number) pdf.AddFreeEntry(number);
        testing::PdfBuilder::TableOptions options;
        options.trailerEntries = "/Root 1 0 R";
        if (brokenPrev) options.prev = pdf.Offset(2) + 20;
        pdf.WriteStartXRef(pdf.WriteXRefTable(options));
        const auto source = folder / "source.pdf";
        const auto out = folder / "out.pdf";
        WriteFileBytes(source, pdf.Bytes());
        const auto pages = [](const std::filesystem::path& path) {
            const std::string output = testing::Run({"pdfinfo", path.string()}).output;
            const size_t at = output.find("Pages:");
            return at == std::string::npos ? std::string("<none>")
                                           : output.substr(at, output.find('\n', at) - at);
        };
        ASSERT_EQ(pages(source), "Pages:           1");
        const auto info = RunCli({"info", "--json", source.string()});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_EQ(Member(info.out, "pages"), "1");
        const auto saved = RunCli({"set", source.string(), "--title", "T", "-o", out.string()});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(pages(out), "Pages:           1");
    }
}

}  // namespace tallowin
