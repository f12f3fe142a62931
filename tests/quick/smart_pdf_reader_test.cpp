#include "engine/quick/smart_pdf_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "tests/quick/pdf_fixture.h"

namespace tallowin {
namespace {

using testing::TPdfFixture;
using testing::TTempFile;

// A reader over a file holding the given bytes.
struct TOpenedReader {
    explicit TOpenedReader(const std::string& bytes)
        : file(bytes), stream(file.WidePath(), kFileModeReadShareRead), reader(&stream) {}
    TTempFile file;
    TPDFWideFileStream stream;
    TSmartPDFReader reader;
};

TPdfFixture FiveObjects() {
    TPdfFixture pdf;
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
    TPdfFixture pdf = FiveObjects();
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

TEST(SmartPDFReader, OffsetsThatAreOffAreToleratedOrGiveNone) {
    struct Case {
        const char* name;
        int64_t shift;  // added to object 3's offset
        bool found;
    } cases[] = {
        {"exact", 0, true},
        {"8 bytes early: inside the previous endobj", -8, true},
        {"beyond the end of the file", 1000000, false},
    };
    for (const Case& c : cases) {
        TPdfFixture pdf = FiveObjects();
        pdf.writtenOffset = [&](int32_t n, int64_t offset) {
            return n == 3 ? offset + c.shift : offset;
        };
        TOpenedReader opened(pdf.Build());
        auto* value = PDFCast<TPDFString>(opened.reader.GetObject(3));
        EXPECT_EQ(value != nullptr, c.found) << c.name;
        if (value != nullptr) {
            EXPECT_EQ(value->Value(), "three") << c.name;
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
        TPdfFixture pdf = FiveObjects();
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
    TPdfFixture pdf;
    pdf.objects[1] = "<< /Type /Catalog >>";
    for (int32_t n = 2; n <= 102; ++n) pdf.objects[n] = "[" + std::to_string(n) + "]";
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
    TPdfFixture pdf = FiveObjects();
    pdf.junkPrefix = std::string(40, 'j');
    TOpenedReader opened(pdf.Build());
    TSmartPDFReader& reader = opened.reader;
    ASSERT_EQ(reader.OpenFailure, 0);
    EXPECT_EQ(reader.HeaderOffset, 40);
    EXPECT_TRUE(reader.UseHeaderOffset);
    auto* value = PDFCast<TPDFString>(reader.GetObject(3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Value(), "three");
}

TEST(SmartPDFReader, TableNumberedOneTooHighMovesDown) {
    TPdfFixture pdf = FiveObjects();
    // Entries for "objects" 0 and 1 both look like free-list heads; object 1 is listed as 2.
    pdf.customTable = [](const std::map<int32_t, int64_t>& offsets) {
        std::string table = "xref\n0 7\n";
        table += TPdfFixture::Entry(0, 0, 'f');
        table += TPdfFixture::Entry(0, 65535, 'f');
        for (const auto& [number, offset] : offsets) table += TPdfFixture::Entry(offset, 0, 'n');
        return table;
    };
    TOpenedReader opened(pdf.Build());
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
    TPdfFixture ps = FiveObjects();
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
    TPdfFixture pdf = FiveObjects();
    pdf.objects[6] = "<< /Title (old) >>";
    pdf.trailer = "/Root 1 0 R /Info 6 0 R";
    std::string bytes = pdf.Build();
    const int64_t previous = static_cast<int64_t>(bytes.rfind("\nxref")) + 1;
    const int64_t updateOffset = static_cast<int64_t>(bytes.size());
    bytes += "3 0 obj\n(new three)\nendobj\n";
    const int64_t xref = static_cast<int64_t>(bytes.size());
    bytes += "xref\n3 1\n" + TPdfFixture::Entry(updateOffset, 0, 'n') +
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

}  // namespace
}  // namespace tallowin
