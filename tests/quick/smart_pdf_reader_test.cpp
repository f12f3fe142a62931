#include "engine/quick/smart_pdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;
using testing::PdfFile;
using testing::ScratchFile;
using testing::XRefEntry;

// A reader over a file holding the given bytes.
struct TOpenedReader {
    explicit TOpenedReader(const std::string& bytes)
        : file(bytes), stream(file.WidePath(), kFileModeReadShareRead), reader(&stream) {}
    ScratchFile file;
    TPDFWideFileStream stream;
    TSmartPDFReader reader;
};

PdfFile FiveObjects() {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    pdf.objects[2] = "<< /Type /Pages /Kids [] /Count 0 >>";
    pdf.objects[3] = "(three)";
    pdf.objects[4] = "[4 4]";
    pdf.objects[5] = "/Five";
    return pdf;
}

std::string StreamObject(const std::string& lengthText, const std::string& afterKeyword,
                         const std::string& data) {
    return "<< /Length " + lengthText + " >>\nstream" + afterKeyword + data + "\nendstream";
}

TEST(SmartPDFReader, ObjectTextRunsToTheNextKnownOffset) {
    PdfFile pdf = FiveObjects();
    const std::string bytes = pdf.Build();
    TOpenedReader opened(bytes);
    TSmartPDFReader& reader = opened.reader;
    ASSERT_EQ(reader.OpenFailure, 0);
    EXPECT_EQ(reader.HeaderVersion, "1.7");
    EXPECT_EQ(reader.HeaderOffset, 0);
    EXPECT_EQ(reader.TableLength(), 6);

    // Object 3 ends one byte before object 4 starts, "endobj" included.
    EXPECT_EQ(reader.GetObjectText(3), "\n(three)\nendobj\n");
    // The last object runs to the end of the file (the cross-reference data included), and
    // the text keeps its length even beyond the end.
    const std::string last = reader.GetObjectText(5);
    EXPECT_EQ(last.size(), bytes.size() - static_cast<size_t>(pdf.offsets[5]) + 1 - 7);
    EXPECT_EQ(last.rfind("\n/Five\nendobj\nxref", 0), 0u);
    EXPECT_EQ(PDFCast<TPDFName>(reader.GetObject(5))->Value(), "Five");

    for (int32_t n : {0, -1, 6, 1000}) EXPECT_EQ(reader.GetObjectText(n), "") << n;
    EXPECT_EQ(reader.GetObject(6), nullptr);
}

TEST(SmartPDFReader, ObjectTextEndsAtTheNearestOffsetInAnyOrder) {
    // Objects in the order given; each text must end where the next object in the file starts,
    // whatever its number.
    struct Case {
        const char* name;
        std::vector<int32_t> order;
        int32_t asked;
    } cases[] = {
        {"number order", {1, 2, 3, 4, 5, 20}, 3},
        {"a far number follows", {1, 2, 3, 20, 4, 5}, 3},
        {"a lower number follows", {1, 2, 4, 3, 5, 20}, 4},
        {"the neighbour comes first", {1, 2, 5, 4, 3, 20}, 4},
        {"a header-like text no entry names", {1, 2, 6, 3, 4, 5, 20}, 6},
    };
    std::map<int32_t, std::string> bodies = FiveObjects().objects;
    bodies[6] = "(x 7 0 obj)";
    bodies[20] = "(twenty)";
    for (const Case& c : cases) {
        PdfBuilder pdf(PdfFile().header);
        for (const int32_t number : c.order) pdf.AddObject(number, bodies[number]);
        PdfBuilder::TableOptions table;
        table.trailerEntries = "/Root 1 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(table));
        TOpenedReader opened(pdf.Bytes());
        EXPECT_EQ(opened.reader.GetObjectText(c.asked), "\n" + bodies[c.asked] + "\nendobj\n")
            << c.name;
    }
}

TEST(SmartPDFReader, AnEntryPointingIntoAnotherObjectDoesNotCutItShort) {
    // Entry 20 points at the middle of object 3's string, where no object starts; object 3
    // still reads whole, as a reader parsing from its header reads it.
    PdfBuilder pdf(PdfFile().header);
    for (const auto& [number, body] : FiveObjects().objects) pdf.AddObject(number, body);
    pdf.AddEntry(20, pdf.Offset(3) + 10);
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    TOpenedReader opened(pdf.Bytes());
    auto* value = PDFCast<TPDFString>(opened.reader.GetObject(3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), "three");
}

TEST(SmartPDFReader, AnEntryLeadingElsewhereReadsTheObjectWhereItsHeaderStands) {
    // Object 3's entry is changed; an entry that leads to another object's header (or a
    // number's tail inside one), or to no header at all, does not give that object: the
    // object is read where its own header stands, or is missing.
    struct Case {
        const char* name;
        int32_t at;     // object whose offset the entry takes (3: its own)
        int64_t shift;  // added to that offset
        bool writeThree;
        bool found;
    } cases[] = {
        {"exact", 3, 0, true, true},
        {"8 bytes early: inside the previous endobj", 3, -8, true, true},
        {"beyond the end of the file", 3, 1000000, true, true},
        {"another object's header", 4, 0, true, true},
        {"the tail of another number: 3 0 obj inside 13 0 obj", 13, 1, true, true},
        {"another object's header, no header of its own", 4, 0, false, false},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf(PdfFile().header);
        for (const auto& [number, body] : FiveObjects().objects) {
            if (number != 3 || c.writeThree) pdf.AddObject(number, body);
        }
        pdf.AddObject(13, "(thirteen)");
        pdf.AddEntry(3, pdf.Offset(c.at) + c.shift);
        PdfBuilder::TableOptions table;
        table.trailerEntries = "/Root 1 0 R";
        pdf.WriteStartXRef(pdf.WriteXRefTable(table));
        TOpenedReader opened(pdf.Bytes());
        TPDFObject* value = opened.reader.GetObject(3);
        EXPECT_EQ(value != nullptr, c.found) << c.name;
        if (c.found) {
            auto* text = PDFCast<TPDFString>(value);
            ASSERT_NE(text, nullptr) << c.name;
            EXPECT_EQ(text->Value(), "three") << c.name;
        }
    }
}

TEST(SmartPDFReader, StreamDataIsLocatedAndRepaired) {
    struct Case {
        const char* name;
        std::string object;
        bool isStream;
        std::string data;
    } cases[] = {
        {"exact length", StreamObject("10", "\n", "0123456789"), true, "0123456789"},
        {"CR LF after the keyword", StreamObject("10", "\r\n", "0123456789"), true, "0123456789"},
        {"blank and CR LF after the keyword", StreamObject("10", " \r\n", "0123456789"), true,
         "0123456789"},
        {"length 4 too short: up to the keyword", StreamObject("6", "\n", "0123456789"), true,
         "0123456789\n"},
        {"length far too long: cut at the keyword", StreamObject("5000", "\n", "0123456789"), true,
         "0123456789"},
        {"length through a reference", StreamObject("9 0 R", "\n", "0123456789"), true,
         "0123456789"},
        {"no end of line after the keyword", StreamObject("10", "", "0123456789"), false, ""},
        {"length missing", "<< >>\nstream\n0123456789\nendstream", false, ""},
        {"length naming its own object", StreamObject("3 0 R", "\n", "0123456789"), false, ""},
    };
    for (const Case& c : cases) {
        PdfFile pdf = FiveObjects();
        pdf.objects[3] = c.object;
        pdf.objects[9] = "10";
        TOpenedReader opened(pdf.Build());
        TPDFObject* value = opened.reader.GetObject(3);
        auto* stream = PDFCast<TPDFStream>(value);
        EXPECT_EQ(stream != nullptr, c.isStream) << c.name;
        if (stream != nullptr) {
            EXPECT_EQ(stream->RawData(), c.data) << c.name;
        } else {
            EXPECT_NE(PDFCast<TPDFDictionary>(value), nullptr) << c.name;
        }
    }
}

TEST(SmartPDFReader, CacheKeepsTheHundredNewestObjects) {
    PdfFile pdf;
    pdf.objects[1] = "<< /Type /Catalog >>";
    // Appended rather than concatenated: g++ 12 sees a false overlap in "[" + text.
    for (int32_t n = 2; n <= 102; ++n)
        pdf.objects[n].append("[").append(std::to_string(n)).append("]");
    TOpenedReader opened(pdf.Build());
    TSmartPDFReader& reader = opened.reader;
    TPDFObject* first = reader.GetObject(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reader.GetObject(2), first);
    for (int32_t n = 3; n <= 101; ++n) reader.GetObject(n);
    // 100 objects fetched: the first is still cached.
    EXPECT_EQ(reader.GetObject(2), first);
    reader.GetObject(102);
    // The 101st pushed it out: it is parsed anew into a new object.
    TPDFObject* again = reader.GetObject(2);
    EXPECT_NE(again, first);
    EXPECT_EQ(PDFCast<TPDFArray>(again)->Count(), 1);
    EXPECT_EQ(reader.GetObject(2), again);
}

TEST(SmartPDFReader, JunkBeforeTheHeaderIsRetriedWithTheHeaderOffset) {
    // Offsets in the table still count from the header.
    TOpenedReader opened(std::string(40, 'j') + FiveObjects().Build());
    TSmartPDFReader& reader = opened.reader;
    ASSERT_EQ(reader.OpenFailure, 0);
    EXPECT_EQ(reader.HeaderOffset, 40);
    EXPECT_TRUE(reader.UseHeaderOffset);
    auto* value = PDFCast<TPDFString>(reader.GetObject(3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), "three");
}

TEST(SmartPDFReader, TableNumberedOneTooHighMovesDown) {
    PdfBuilder pdf(PdfFile().header);
    for (const auto& [number, body] : FiveObjects().objects) pdf.AddObject(number, body);
    // Entries for "objects" 0 and 1 both look like free-list heads; object 1 is listed as 2.
    const int64_t xref = pdf.Size();
    std::string table = "xref\n0 7\n" + XRefEntry(0, 0, 'f') + XRefEntry(0, 65535, 'f');
    for (int32_t number = 1; number <= 5; ++number) table += XRefEntry(pdf.Offset(number), 0, 'n');
    pdf.AddRaw(table + "trailer\n<< /Size 6 /Root 1 0 R >>\n");
    pdf.WriteStartXRef(xref);
    TOpenedReader opened(pdf.Bytes());
    TSmartPDFReader& reader = opened.reader;
    ASSERT_EQ(reader.OpenFailure, 0);
    auto* catalog = PDFCast<TPDFDictionary>(reader.GetObject(1));
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->TypeName(), "Catalog");
    EXPECT_EQ(PDFCast<TPDFString>(reader.GetObject(3))->Value(), "three");
}

TEST(SmartPDFReader, OpenFailures) {
    struct Case {
        const char* name;
        std::string bytes;
        int failure;
    } cases[] = {
        {"no header", "hello world, not a PDF at all", 1},
        {"header only", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n", 2},
        {"startxref pointing nowhere", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\nstartxref\n9999\n%%EOF\n",
         2},
        {"PostScript-style header", "", 0},
    };
    PdfFile ps = FiveObjects();
    ps.header = "%!PS-Adobe-3.0 PDF-1.3\n";
    cases[3].bytes = ps.Build();
    for (const Case& c : cases) {
        TOpenedReader opened(c.bytes);
        EXPECT_EQ(opened.reader.OpenFailure, c.failure) << c.name;
    }
    TOpenedReader opened(cases[3].bytes);
    EXPECT_EQ(opened.reader.HeaderOffset, -1);
    EXPECT_EQ(opened.reader.HeaderVersion, "1.3");
}

TEST(SmartPDFReader, TrailerLookupsFallBackToOlderTrailers) {
    // An update whose trailer lacks /Info: the older trailer's /Info is found.
    PdfFile pdf = FiveObjects();
    pdf.objects[6] = "<< /Title (old) >>";
    pdf.trailer = "/Root 1 0 R /Info 6 0 R";
    std::string bytes = pdf.Build();
    const int64_t previous = static_cast<int64_t>(bytes.rfind("\nxref")) + 1;
    const int64_t updateOffset = static_cast<int64_t>(bytes.size());
    bytes += "3 0 obj\n(new three)\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    bytes += "xref\n3 1\n" + XRefEntry(updateOffset, 0, 'n') +
             "trailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(previous) +
             " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    TOpenedReader opened(bytes);
    TSmartPDFReader& reader = opened.reader;
    ASSERT_EQ(reader.OpenFailure, 0);
    ASSERT_EQ(reader.Trailers.size(), 2u);
    EXPECT_EQ(reader.MainTrailer, reader.Trailers[0]);
    EXPECT_EQ(PDFCast<TPDFString>(reader.GetObject(3))->Value(), "new three");
    ASSERT_NE(reader.TrailerDictionary("Info"), nullptr);
    ASSERT_NE(reader.TrailerReference("Info"), nullptr);
    EXPECT_EQ(reader.TrailerReference("Info")->RefObjectNumber, 6);
    EXPECT_EQ(reader.TrailerDictionary("Size"), nullptr);
    EXPECT_EQ(reader.TrailerReference("Size"), nullptr);
    EXPECT_FALSE(reader.IsEncrypted);
}

std::string StringValue(TPDFObject* value) {
    const auto* text = PDFCast<TPDFString>(value);
    return text != nullptr ? text->Value() : "<none>";
}

// A hybrid file whose table frees the objects its /XRefStm stream puts in an object stream:
// within the section the stream's entries stand.
TEST(SmartPDFReader, HybridTableFreesWhatItsStreamHolds) {
    PdfBuilder pdf("%PDF-1.5\n");
    const int64_t catalog = pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObjectStream(6, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                            {3, "<< /Type /Page /Parent 2 0 R >>"}});
    PdfBuilder::StreamOptions options;
    options.freeHead = false;
    const int64_t stream = pdf.WriteXRefStream(7, options);
    const int64_t table = pdf.Size();
    pdf.AddRaw("xref\n0 4\n0000000000 65535 f \n" + XRefEntry(catalog, 0, 'n') +
               "0000000000 00001 f \n0000000000 00001 f \ntrailer\n<< /Size 8 /Root 1 0 R "
               "/XRefStm " +
               std::to_string(stream) + " >>\n");
    pdf.WriteStartXRef(table);

    TOpenedReader opened(pdf.Bytes());
    ASSERT_EQ(opened.reader.OpenFailure, 0);
    EXPECT_TRUE(opened.reader.IsCompressed(2));
    const auto* pages = PDFCast<TPDFDictionary>(opened.reader.GetObject(2));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetInteger("Count", 0), 1);
}

// A stream section whose /Prev leads to a classic table: read again with the table indexed,
// the two sections still combine as an update over the original.
TEST(SmartPDFReader, StreamUpdateOverAClassicTable) {
    testing::PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    pdf.AddObject(4, "(original)");
    testing::PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R /Info 5 0 R";
    const int64_t original = pdf.WriteXRefTable(table);
    pdf.AddObject(4, "(updated)");
    testing::PdfBuilder::StreamOptions update;
    update.prev = original;
    update.entries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefStream(6, update));

    TOpenedReader opened(pdf.Bytes());
    ASSERT_EQ(opened.reader.OpenFailure, 0);
    EXPECT_EQ(StringValue(opened.reader.GetObject(4)), "updated");
    const auto* pages = PDFCast<TPDFDictionary>(opened.reader.GetObject(2));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetInteger("Count", 0), 1);
    EXPECT_EQ(opened.reader.Trailers.size(), 2u);
}

// Incremental updates that free objects or override compressed ones, read as qpdf reads
// them (qpdf --show-object).
TEST(SmartPDFReader, UpdatesFreeAndOverrideObjects) {
    const std::filesystem::path corpus = std::filesystem::path(TALLOWIN_CORPUS_DIR) / "qpdf";
    if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "corpus missing: NOT TESTED";
    {
        TPDFWideFileStream stream(
            PathFromUtf8((corpus / "override-compressed-object.pdf").string()),
            kFileModeReadShareRead);
        TSmartPDFReader reader(&stream);
        // 8: its entry gives index 1 in a stream whose table lists it at index 0.
        const std::pair<int32_t, const char*> expected[] = {
            {7, "orig-1"}, {8, "override-2"}, {9, "override-3"}, {10, "orig-4"}};
        for (const auto& [number, text] : expected) {
            EXPECT_EQ(StringValue(reader.GetObject(number)), text) << number;
        }
    }
    {
        TPDFWideFileStream stream(PathFromUtf8((corpus / "delete-and-reuse.pdf").string()),
                                  kFileModeReadShareRead);
        TSmartPDFReader reader(&stream);
        for (int32_t freed = 95; freed <= 106; ++freed) {
            EXPECT_EQ(reader.GetObject(freed), nullptr) << freed;
        }
        EXPECT_NE(PDFCast<TPDFDictionary>(reader.GetObject(107)), nullptr);
    }
}

}  // namespace
}  // namespace tallowin
