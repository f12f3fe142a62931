// Shapes of real files that read or save otherwise than the peers read them, each built as a
// small fixture: what `info` reads and what `set` writes is checked against qpdf, pikepdf and
// pdfinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/library_fixture.h"
#include "support/pdf_builder.h"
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

// What a peer's helper script in this folder prints for the arguments.
std::string Helper(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {testing::PikepdfPython(),
                                        std::string(TALLOWIN_SOURCE_DIR) + "/tests/cli/" + script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing::Run(command).output;
}

// What Poppler reads of a file's pages: their number, and the fonts page 2 names.
std::string PopplerPages(const std::string& path) {
    const std::string info = testing::Run({"pdfinfo", path}).output;
    const size_t at = info.find("Pages:");
    std::string pages =
        at == std::string::npos ? "?" : info.substr(at, info.find('\n', at) - at);
    pages.erase(std::remove(pages.begin(), pages.end(), ' '), pages.end());
    const std::string fonts = testing::Run({"pdffonts", "-f", "2", "-l", "2", path}).output;
    return pages + (fonts.find("Helvetica") != std::string::npos ? " Helvetica" : " no font");
}

// A two-page file whose page 2 inherits /Resources (and /MediaBox) from its parent, with a
// long number put where a case says, or an object header whose number is led by zeros.
std::string TwoPagesInheriting(const std::string& where, const std::string& number) {
    const std::string extra = " /X " + number;
    const std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
    testing::PdfBuilder pdf;
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    if (where == "an unrelated object before them") pdf.AddObject(9, "<<" + extra + " >>");
    if (where == "an object's whole value") pdf.AddObject(9, number);
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 6 0 R "
                     "/MediaBox [0 0 612 792]" +
                         std::string(where == "the parent node" ? extra : "") + " >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R "
                     "/Resources << /Font << /F1 7 0 R >> >> >>");
    pdf.AddObject(4, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R" +
                         std::string(where == "page 2" ? extra : "") + " >>");
    pdf.AddStream(5, "", content);
    pdf.AddObject(6, "<< /Font << /F1 7 0 R >> >>");
    pdf.AddObject(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.AddStream(8, "", where == "a content stream" ? content + " " + number + " 0 Td" : content);
    testing::PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(table);
    pdf.WriteStartXRef(xref);
    std::string bytes = pdf.Bytes();
    if (where == "page 2's header") {
        const size_t header = bytes.find("\n4 0 obj");
        bytes.insert(header + 1, number);
    }
    // Page 2's table entry: its offset, or its generation, as the long number.
    const size_t entry = bytes.find("\n", bytes.find("\nxref\n0 ") + 6) + 1 + 4 * 20;
    if (where == "page 2's table entry") bytes.replace(entry, 10, number);
    if (where == "page 2's table generation") bytes.replace(entry + 11, 5, number);
    return bytes;
}

// The table as a damaged file leaves it: as written, every offset 37 bytes off, or no table.
std::string WithTable(std::string bytes, const std::string& table) {
    if (table == "offsets off") {
        const size_t xref = bytes.find("\nxref\n");
        for (size_t at = bytes.find(" 00000 n", xref); at != std::string::npos;
             at = bytes.find(" 00000 n", at + 1)) {
            const std::string offset = std::to_string(std::stoll(bytes.substr(at - 10, 10)) + 37);
            bytes.replace(at - 10, 10, std::string(10 - offset.size(), '0') + offset);
        }
    } else if (table == "no table") {
        const size_t xref = bytes.find("\nxref\n") + 1;
        bytes.erase(xref, bytes.find("trailer", xref) - xref);
    }
    return bytes;
}

// Numbers thousands of digits long (too long for a 64-bit integer or a double's decimal), in
// objects or in a table entry, and object numbers led by thousands of zeros, in damaged files: page 2 keeps what it inherits in
// the saved file, as Poppler (which reads a number too large as a real) and qpdf (which reads
// an object holding an integer too large as null) read the source. The long number is kept as
// written, so that each reader reads the saved file as it reads the source.
TEST(RealFileShapes, LongNumbersKeepWhatPageTwoInherits) {
    if (testing::PikepdfPython().empty() || testing::Run({"pdfinfo", "-v"}).status != 0)
        GTEST_SKIP() << "pikepdf or pdfinfo is not installed";
    const std::string digits = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) text += "1234567890";
        return text;
    }();
    const struct {
        const char* where;
        std::string number;
    } shapes[] = {
        {"the parent node", digits},
        {"the parent node", "-" + digits + "." + digits.substr(0, 40)},
        {"page 2", digits},
        {"page 2", "0." + std::string(3000, '0') + "1"},
        {"an unrelated object before them", digits},
        {"an object's whole value", digits},
        {"a content stream", digits},
        {"page 2's header", std::string(20, '0')},
        {"page 2's header", std::string(3000, '0')},
        {"page 2's table entry", digits},
        {"page 2's table generation", digits},
    };
    ScratchFolder folder;
    for (const auto& shape : shapes) {
        for (const std::string table : {"as written", "offsets off", "no table"}) {
            const bool inTheTable = std::string(shape.where).find("table") != std::string::npos;
            if (inTheTable && table != "as written") continue;
            SCOPED_TRACE(std::string(shape.where) + ", " + std::to_string(shape.number.size()) +
                         " bytes, " + table);
            const auto source = folder / "source.pdf";
            const auto out = folder / "out.pdf";
            WriteFileBytes(source, WithTable(TwoPagesInheriting(shape.where, shape.number), table));
            ASSERT_EQ(PopplerPages(source.string()), "Pages:2 Helvetica");
            const auto info = RunCli({"info", "--json", source.string()});
            ASSERT_EQ(info.status, 0) << info.err;
            EXPECT_EQ(Member(info.out, "pages"), "2");
            const auto saved = RunCli({"set", source.string(), "--title", "T", "-o", out.string()});
            ASSERT_EQ(saved.status, 0) << saved.err;
            EXPECT_EQ(PopplerPages(out.string()), "Pages:2 Helvetica");
            const std::string before = Helper("page_view.py", {source.string()});
            const std::string after = Helper("page_view.py", {out.string()});
            // qpdf misses a header led by more zeros than its scan of a line takes: where it
            // reads no page 2 in the source, the saved file gives it one, as Poppler reads both.
            const bool qpdfMissesPageTwo =
                shape.where == std::string("page 2's header") &&
                (before.rfind("2\n", 0) != 0 || before.find("None") != std::string::npos);
            if (!qpdfMissesPageTwo) {
                EXPECT_EQ(after, before);
            } else {
                EXPECT_NE(after.find("/Resources'] ['/F1']\n['/Contents', '/MediaBox', "
                                     "'/Parent', '/Resources', '/Type'] ['/F1']"),
                          std::string::npos)
                    << after;
            }
        }
    }
}

// Outline items pointing (/SE) into a structure tree nested as deep as LuaTeX's and deeper,
// all of it in object streams: each element has its parent (/P), its page (/Pg), kids mixing
// marked-content numbers, marked-content and object reference dictionaries and the next
// element, and the tree a /ParentTree and an /IDTree. Every save writes the tree and the
// outline so that qpdf reads back the same values: depths past the engine's nested-load
// limit (64), its release limit (512) and its walk limit (1000) included.
TEST(RealFileShapes, DeepStructureTreesUnderOutlinesSaveUnchanged) {
    if (testing::PikepdfPython().empty()) GTEST_SKIP() << "pikepdf is not installed";
    const auto build = [](int depth) {
        testing::PdfBuilder pdf("%PDF-1.5\n");
        pdf.AddStream(4, "", "/P <</MCID 0>> BDC EMC /Span <</MCID 1>> BDC EMC");
        std::vector<std::pair<int32_t, std::string>> objects = {
            {1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /Outlines 5 0 R "
                "/MarkInfo << /Marked true >> >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/StructParents 0 >>"}};
        const int first = 100;
        const int last = first + depth - 1;
        for (int i = 0; i < depth; ++i) {
            const int number = first + i;
            std::string kids = i + 1 < depth ? std::to_string(number + 1) + " 0 R" : "";
            if (i == depth - 1) kids += "0 << /Type /MCR /Pg 3 0 R /MCID 1 >>";
            if (i % 7 == 3) kids += " << /Type /OBJR /Pg 3 0 R /Obj 4 0 R >>";
            objects.push_back(
                {number, "<< /Type /StructElem /S /Div /P " +
                             (i == 0 ? std::string("10") : std::to_string(number - 1)) +
                             " 0 R /Pg 3 0 R /K [" + kids + "] /T (e" + std::to_string(i) +
                             ") >>"});
        }
        objects.push_back({10, "<< /Type /StructTreeRoot /K [" + std::to_string(first) +
                                   " 0 R] /ParentTree 11 0 R /ParentTreeNextKey 1 /IDTree "
                                   "12 0 R >>"});
        objects.push_back({11, "<< /Nums [0 [" + std::to_string(last) + " 0 R " +
                                   std::to_string(last) + " 0 R]] >>"});
        objects.push_back({12, "<< /Names [(id0) " + std::to_string(first) + " 0 R] >>"});
        // Items into the tree's first element, its middle, its last, and around depth 64.
        const std::vector<int> targets = {first, first + std::min(depth - 1, 64),
                                          first + std::min(depth - 1, 65), first + depth / 2,
                                          last};
        const int items = static_cast<int>(targets.size());
        objects.push_back({5, "<< /Type /Outlines /First 20 0 R /Last " +
                                  std::to_string(19 + items) + " 0 R /Count " +
                                  std::to_string(items) + " >>"});
        for (int k = 0; k < items; ++k) {
            std::string item = "<< /Title (item " + std::to_string(k) +
                               ") /Parent 5 0 R /Dest [3 0 R /XYZ 0 792 0] /SE " +
                               std::to_string(targets[static_cast<size_t>(k)]) + " 0 R";
            if (k > 0) item += " /Prev " + std::to_string(19 + k) + " 0 R";
            if (k + 1 < items) item += " /Next " + std::to_string(21 + k) + " 0 R";
            objects.push_back({20 + k, item + " >>"});
        }
        pdf.AddObjectStream(50, objects);
        testing::PdfBuilder::StreamOptions options;
        options.entries = "/Root 1 0 R /Info << /Producer (LuaTeX) >>";
        const int64_t xref = pdf.WriteXRefStream(pdf.NextNumber(), options);
        pdf.WriteStartXRef(xref);
        return pdf.Bytes();
    };
    ScratchFolder folder;
    for (const int depth : {2, 64, 65, 66, 100, 600, 1100}) {
        const auto source = folder / "source.pdf";
        WriteFileBytes(source, build(depth));
        ASSERT_EQ(Helper("same_values.py", {source.string(), source.string(), "/StructTreeRoot",
                                            "/Outlines"}),
                  "same\n");
        const struct {
            const char* name;
            std::vector<std::string> arguments;
            bool inPlace;
        } saves[] = {
            {"set -o", {"set", "--title", "X"}, false},
            {"strip -o", {"strip"}, false},
            {"strip --hidden -o", {"strip", "--hidden"}, false},
            {"set --incremental", {"set", "--incremental", "--title", "X"}, true},
        };
        for (const auto& save : saves) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", " + save.name);
            const auto out = folder / "out.pdf";
            std::vector<std::string> arguments = save.arguments;
            if (save.inPlace) {
                std::filesystem::copy_file(source, out,
                                           std::filesystem::copy_options::overwrite_existing);
                arguments.push_back(out.string());
            } else {
                arguments.insert(arguments.end(), {source.string(), "-o", out.string()});
            }
            const auto saved = RunCli(arguments);
            ASSERT_EQ(saved.status, 0) << saved.err;
            EXPECT_EQ(Helper("same_values.py",
                             {source.string(), out.string(), "/StructTreeRoot", "/Outlines"}),
                      "same\n");
        }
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
