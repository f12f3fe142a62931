// Cross-reference streams and hybrid files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/filters/flate.h"
#include "structure/xref_recorder.h"
#include "support/pdf_builder.h"

namespace tallowin::testing {
namespace {

PdfBuilder FileWithObjects(const std::vector<int32_t>& numbers) {
    PdfBuilder pdf("%PDF-1.5\n");
    for (int32_t n : numbers) {
        pdf.AddObject(
            n, n == 1 ? "<< /Type /Catalog /Pages 2 0 R >>" : "(o" + std::to_string(n) + ")");
    }
    return pdf;
}

// The stream is object 4 and lists itself, so the loop below runs through 4 as well. Its
// dictionary is reported as the trailer, which is why /Type reads back as /XRef beside /Root. The
// first entry reported is the free head with generation 65535.
TEST(XRefStream, ReadsEntriesAndReportsItsDictionary) {
    PdfBuilder pdf = FileWithObjects({1, 2, 3});
    PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R";
    // WriteXRefStream returns the offset where the stream object starts, and startxref must name
    // exactly that offset.
    const int64_t xref = pdf.WriteXRefStream(4, options);
    pdf.WriteStartXRef(xref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    for (int32_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(recorder.kept.count(n));
        EXPECT_EQ(recorder.kept.at(n).kind, 'n');
        EXPECT_EQ(recorder.kept.at(n).second, pdf.Offset(n));
    }
    EXPECT_EQ(recorder.entries.front().kind, 'f');
    EXPECT_EQ(recorder.entries.front().third, 65535);
    EXPECT_EQ(recorder.FirstTrailerValue("Root"), "1 0 R");
    EXPECT_EQ(recorder.FirstTrailerValue("Type"), "/XRef");
}

// One layout of the stream's rows. widths becomes /W, compress turns on Flate, and predictor turns
// on the row predictor. name doubles as the generated test name.
struct LayoutCase {
    const char* name;
    std::vector<int32_t> widths;
    bool compress;
    bool predictor;
};

class XRefStreamLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Objects 1, 2 and 10 with the stream as 11 give /Index [0 3 10 2].
TEST_P(XRefStreamLayouts, ReadsEverySubsection) {
    PdfBuilder pdf = FileWithObjects({1, 2, 10});
    PdfBuilder::StreamOptions options;
    options.widths = GetParam().widths;
    options.compress = GetParam().compress;
    options.predictor = GetParam().predictor;
    // With a type width of 0, every row's type defaults to 1 (in use) by the PDF rules. A free
    // head row cannot be written that way, so it is left out.
    options.freeHead = GetParam().widths[0] != 0;
    const int64_t xref = pdf.WriteXRefStream(11, options);
    pdf.WriteStartXRef(xref);
    // The /Index check only holds with a free head. Without one, the first subsection starts at 1,
    // not 0.
    if (options.freeHead) {
        ASSERT_NE(pdf.Bytes().find("/Index [0 3 10 2 ]"), std::string::npos);
    }

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    std::vector<int32_t> numbers;
    // Numbers are gathered in the order they were reported. Comparing them with the vector below
    // therefore also checks that subsections are read in /Index order.
    for (const auto& entry : recorder.entries) numbers.push_back(entry.number);
    const std::vector<int32_t> expected = options.freeHead ? std::vector<int32_t>{0, 1, 2, 10, 11}
                                                           : std::vector<int32_t>{1, 2, 10, 11};
    EXPECT_EQ(numbers, expected);
    // Object 11, the stream itself, must be in use at its own offset just like the three plain
    // objects.
    for (int32_t n : {1, 2, 10, 11}) {
        EXPECT_EQ(recorder.kept.at(n).kind, 'n');
        EXPECT_EQ(recorder.kept.at(n).second, pdf.Offset(n));
        EXPECT_EQ(recorder.kept.at(n).third, 0);
    }
}

// The cases cover plain and Flate rows, the predictor, wider offset and generation columns, an
// absent type column and 8-byte offsets.
INSTANTIATE_TEST_SUITE_P(Widths, XRefStreamLayouts,
                         ::testing::Values(LayoutCase{"w121Plain", {1, 2, 1}, false, false},
                                           LayoutCase{"w121Flate", {1, 2, 1}, true, false},
                                           LayoutCase{"w121Predictor12", {1, 2, 1}, true, true},
                                           LayoutCase{"w143Predictor", {1, 4, 3}, true, true},
                                           LayoutCase{"w030TypeAbsent", {0, 3, 0}, true, false},
                                           LayoutCase{"w181Wide", {1, 8, 1}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Objects 2 and 3 live in object stream 5, and the cross-reference stream is object 6. A
// compressed entry reports the containing stream's number as second and the object's index inside
// it as third: 2 is index 0 and 3 is index 1.
TEST(XRefStream, CompressedEntriesNameTheirObjectStream) {
    PdfBuilder pdf = FileWithObjects({1});
    pdf.AddObjectStream(5, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(three)"}});
    const int64_t xref = pdf.WriteXRefStream(6);
    pdf.WriteStartXRef(xref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_EQ(recorder.kept.at(2).kind, 'c');
    EXPECT_EQ(recorder.kept.at(2).second, 5);
    EXPECT_EQ(recorder.kept.at(2).third, 0);
    EXPECT_EQ(recorder.kept.at(3).kind, 'c');
    EXPECT_EQ(recorder.kept.at(3).third, 1);
    // The object stream itself is an ordinary object in use at a file offset.
    EXPECT_EQ(recorder.kept.at(5).kind, 'n');
}

TEST(XRefStream, HybridTableWinsOverItsStreamWhichWinsOverOlderSections) {
    PdfBuilder pdf = FileWithObjects({1, 2, 3, 4});
    PdfBuilder::TableOptions original;
    original.trailerEntries = "/Root 1 0 R";
    const int64_t oldXref = pdf.WriteXRefTable(original);
    pdf.WriteStartXRef(oldXref);

    // The update: object 2 rewritten in place, object 4 moved into object stream 6.
    const int64_t newTwo = pdf.AddObject(2, "(two, updated)");
    pdf.AddObjectStream(6, {{4, "(four, compressed)"}});
    // This offset goes only into the stream written next. Afterwards the entry is replaced with
    // newTwo, so the table and its own stream disagree about object 2.
    pdf.AddEntry(2, 7777);  // the stream's (wrong) word on object 2
    PdfBuilder::StreamOptions streamOptions;
    // The update sections carry no free head row; the original table already has one.
    streamOptions.freeHead = false;
    const int64_t stream = pdf.WriteXRefStream(7, streamOptions);
    pdf.AddEntry(2, newTwo);
    PdfBuilder::TableOptions update;
    update.freeHead = false;
    update.trailerEntries = "/Root 1 0 R";
    update.prev = oldXref;
    // /XRefStm names the stream, which makes the update table a hybrid section.
    update.xrefStm = stream;
    const int64_t newXref = pdf.WriteXRefTable(update);
    pdf.WriteStartXRef(newXref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    // The table's offset for object 2 wins over the offset its /XRefStm stream gives.
    EXPECT_EQ(recorder.kept.at(2).second, newTwo);
    // Object 4 is known only from the stream, and it wins over the original table's entry.
    EXPECT_EQ(recorder.kept.at(4).kind, 'c');
    EXPECT_EQ(recorder.kept.at(4).second, 6);
    EXPECT_EQ(recorder.kept.at(3).second, pdf.Offset(3));
    // Sections are read newest table first, then the stream it names, then the /Prev target. The
    // three trailers are the update table's, the stream dictionary and the original's.
    EXPECT_EQ(recorder.sections, (std::vector<int64_t>{newXref, stream, oldXref}));
    ASSERT_EQ(recorder.trailers.size(), 3u);
    // FirstTrailerValue reads the update table's trailer, which is the only one holding /XRefStm.
    EXPECT_EQ(recorder.FirstTrailerValue("XRefStm"), std::to_string(stream));
}

// An uncompressed cross-reference stream object with 1-2-1 rows for the listed entries.
std::string RawXRefStream(int32_t number, const std::string& index,
                          const std::vector<std::vector<int>>& rows, const std::string& entries) {
    const std::string data = Rows121(rows);
    // /W [1 2 1] makes every row four bytes. With no filter, /Length is just the row data's size.
    // entries is spliced in before /Length, for example "/Prev 123".
    return std::to_string(number) + " 0 obj\n<< /Type /XRef /Size 10 /W [1 2 1] /Index " + index +
           " /Root 1 0 R " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream\nendobj\n";
}

// Which entry stands for object 5, in use in the original table, after an update section.
struct PrecedenceCase {
    // Each case builds the update text, fixes what object 5 must look like afterwards, and names
    // the generated test.
    const char* name;
    // The update, given the offset it starts at and the original table's offset.
    std::string (*update)(int64_t at, int64_t prev);
    char kind;
    int64_t second;
};

class XRefPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(XRefPrecedence, TheNewestSectionDecides) {
    PdfBuilder pdf = FileWithObjects({1, 2, 3, 4, 5});
    PdfBuilder::TableOptions original;
    original.trailerEntries = "/Root 1 0 R";
    const int64_t oldXref = pdf.WriteXRefTable(original);
    pdf.WriteStartXRef(oldXref);
    // The update starts at the current end of the file. Offsets written inside it, such as a
    // hybrid's /XRefStm, are computed from at.
    const int64_t at = pdf.Size();
    const std::string update = GetParam().update(at, oldXref);
    pdf.AddRaw(update);
    // If the update contains a table, startxref names its last "xref". A stream-only update is
    // addressed at its first byte. In Hybrid the table follows the stream, so rfind lands on the
    // table.
    const size_t table = update.rfind("xref\n");
    pdf.WriteStartXRef(table == std::string::npos ? at : at + static_cast<int64_t>(table));

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    ASSERT_TRUE(recorder.kept.count(5));
    EXPECT_EQ(recorder.kept.at(5).kind, GetParam().kind);
    EXPECT_EQ(recorder.kept.at(5).second, GetParam().second);
    // Untouched objects keep their entries.
    EXPECT_EQ(recorder.kept.at(4).second, pdf.Offset(4));
}

// Writes a single subsection "5 1" whose one 20-byte row has offset 0, generation 1 and the given
// type letter, then a trailer chained by /Prev. The first parameter is unused; extra can add
// /XRefStm.
std::string FreeingTable(int64_t, int64_t prev, const std::string& type, const std::string& extra) {
    return "xref\n5 1\n0000000000 00001 " + type + " \ntrailer\n<< /Size 10 /Root 1 0 R /Prev " +
           std::to_string(prev) + extra + " >>\n";
}

// A hybrid section: the stream at `at`, then a table that frees 5 and points to the stream.
std::string Hybrid(int64_t at, int64_t prev, const std::vector<std::vector<int>>& rows,
                   const std::string& index) {
    // The stream is object 9 placed at at, so the table begins at at plus the stream's size. The
    // table's /XRefStm points back to at.
    const std::string stream = RawXRefStream(9, index, rows, "");
    return stream + FreeingTable(at + static_cast<int64_t>(stream.size()), prev, "f",
                                 " /XRefStm " + std::to_string(at));
}

// In streamFrees, type 0 frees 5. In otherStreamTypeReadsAsNull, type 7 reads as a blank kind with
// second 0 instead of the row's 3. In damagedTypeByte, an 'x' type letter counts as in use at
// offset 0.
INSTANTIATE_TEST_SUITE_P(
    Sections, XRefPrecedence,
    ::testing::Values(
        PrecedenceCase{"tableFrees",
                       [](int64_t at, int64_t prev) { return FreeingTable(at, prev, "f", ""); },
                       'f', 0},
        PrecedenceCase{
            "streamFrees",
            [](int64_t, int64_t prev) {
                // The row {0, 0, 1} is type 0, next free object 0, generation 1.
                return RawXRefStream(9, "[5 1]", {{0, 0, 1}}, "/Prev " + std::to_string(prev));
            },
            'f', 0},
        PrecedenceCase{
            "otherStreamTypeReadsAsNull",
            [](int64_t, int64_t prev) {
                // The only change from streamFrees is the unknown type 7 in the first column.
                return RawXRefStream(9, "[5 1]", {{7, 3, 1}}, "/Prev " + std::to_string(prev));
            },
            ' ', 0},
        // Within one hybrid section the table's free entry yields to its own stream...
        PrecedenceCase{"hybridStreamWinsOverItsTablesFree",
                       [](int64_t at, int64_t prev) {
                           // The row {2, 8, 0} puts object 5 at index 0 of object stream 8. That
                           // entry outranks the free entry in the same section's table.
                           return Hybrid(at, prev, {{2, 8, 0}}, "[5 1]");
                       },
                       'c', 8},
        // ... and still hides what older sections say when the stream does not list it.
        PrecedenceCase{"hybridFreeHidesOlderSections",
                       [](int64_t at, int64_t prev) {
                           // The stream now lists only object 6. The table's free entry for 5
                           // still outranks the original table's in-use entry.
                           return Hybrid(at, prev, {{2, 8, 0}}, "[6 1]");
                       },
                       'f', 0},
        // A damaged type byte is an entry in use at its offset.
        PrecedenceCase{"damagedTypeByte",
                       [](int64_t at, int64_t prev) { return FreeingTable(at, prev, "x", ""); },
                       'n', 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A raw file: one cross-reference stream object with the given dictionary entries and data.
std::string RawStreamFile(const std::string& entries, const std::string& data,
                          const std::string& afterKeyword = "\n") {
    // Object 1 is a catalog and object 2 is the cross-reference stream. startxref names xref, the
    // size of the text before object 2, which is where object 2 starts.
    std::string bytes = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const size_t xref = bytes.size();
    // /Length is added only when the entries lack one. This lets indirectLength keep its "9 0 R".
    const std::string length = entries.find("/Length") == std::string::npos
                                   ? " /Length " + std::to_string(data.size())
                                   : "";
    // afterKeyword is whatever follows the "stream" keyword, so damage cases can vary or drop the
    // line end before the data.
    bytes += "2 0 obj\n<<" + entries + length + ">>\nstream" + afterKeyword + data +
             "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return bytes;
}

// Each int becomes one byte. With /W [1 2 1], the row {1, 0, 9, 0} is type 1, two offset bytes 0
// and 9 (offset 9, the length of "%PDF-1.5\n"), and generation 0.
std::string Rows(const std::vector<std::vector<int>>& rows) {
    std::string data;
    for (const auto& row : rows) {
        for (int b : row) data += static_cast<char>(b);
    }
    return data;
}

struct DamageCase {
    const char* name;
    std::string entries;
    std::string afterKeyword;
    bool ok;
    size_t entryCount;
    bool trailerReported;
};

class XRefStreamDamage : public ::testing::TestWithParam<DamageCase> {};

// Every case shares the same three rows, a free head and two in-use entries. Only the dictionary
// and the bytes after "stream" change.
TEST_P(XRefStreamDamage, ReadsWhatItCanAndNeverRunsAway) {
    const std::string data = Rows({{0, 0, 0, 255}, {1, 0, 9, 0}, {1, 0, 46, 0}});
    XRefRecorder recorder;
    EXPECT_EQ(recorder.Read(RawStreamFile(GetParam().entries, data, GetParam().afterKeyword)),
              GetParam().ok);
    EXPECT_EQ(recorder.entries.size(), GetParam().entryCount);
    EXPECT_EQ(recorder.trailers.size(), GetParam().trailerReported ? 1u : 0u);
}

// The expectations: an index past the data or a huge /Size still yields only the three rows
// present. A missing or short /W, zero widths, a missing line end or an indirect /Length read no
// entries but succeed. A width above eight, a negative width, a wrong /Type or a missing /Size
// fail with no trailer. A negative index start yields two entries, and a start too large for any
// integer yields none.
INSTANTIATE_TEST_SUITE_P(
    Streams, XRefStreamDamage,
    ::testing::Values(
        DamageCase{"good", "/Type /XRef /Size 3 /W [1 2 1]", "\n", true, 3, true},
        DamageCase{"crLf", "/Type /XRef /Size 3 /W [1 2 1]", "\r\n", true, 3, true},
        DamageCase{"blankThenCr", "/Type /XRef /Size 3 /W [1 2 1]", " \r", true, 3, true},
        DamageCase{"noLineEnd", "/Type /XRef /Size 3 /W [1 2 1]", "", true, 0, true},
        DamageCase{"indexPastData", "/Type /XRef /Size 3 /W [1 2 1] /Index [0 100000]", "\n", true,
                   3, true},
        DamageCase{"hugeSizeNoIndex", "/Type /XRef /Size 2000000000 /W [1 2 1]", "\n", true, 3,
                   true},
        DamageCase{"zeroWidths", "/Type /XRef /Size 2000000000 /W [0 0 0]", "\n", true, 0, true},
        DamageCase{"missingW", "/Type /XRef /Size 3", "\n", true, 0, true},
        DamageCase{"shortW", "/Type /XRef /Size 3 /W [1 2]", "\n", true, 0, true},
        DamageCase{"widthAboveEight", "/Type /XRef /Size 3 /W [1 9 1]", "\n", false, 0, false},
        DamageCase{"negativeWidth", "/Type /XRef /Size 3 /W [1 -2 1]", "\n", false, 0, false},
        DamageCase{"notXRef", "/Type /ObjStm /Size 3 /W [1 2 1]", "\n", false, 0, false},
        DamageCase{"noSize", "/Type /XRef /W [1 2 1]", "\n", false, 0, false},
        DamageCase{"indirectLength", "/Type /XRef /Size 3 /W [1 2 1] /Length 9 0 R", "\n", true, 0,
                   true},
        DamageCase{"negativeIndex", "/Type /XRef /Size 3 /W [1 2 1] /Index [-1 3]", "\n", true, 2,
                   true},
        DamageCase{"hugeIndexStart",
                   "/Type /XRef /Size 3 /W [1 2 1] /Index [1000000000000000000000000000000 3]",
                   "\n", true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile decode parameters: rows far longer than the data, and data that inflates far
// beyond the rows the subsections list. The decode stops at what the rows need.
TEST(XRefStream, DecodingIsBoundedByTheListedRows) {
    // With predictor 12, every row starts with an extra filter-type byte, so the rows are five
    // bytes. 2 is the PNG Up filter. The stated 1000000000 columns far exceed the four-byte rows,
    // yet at most three entries may come out.
    const std::string rows = Rows({{2, 0, 0, 0, 255}, {2, 1, 0, 9, 0}, {2, 0, 0, 37, 0}});
    XRefRecorder wide;
    EXPECT_TRUE(
        wide.Read(RawStreamFile("/Type /XRef /Size 3 /W [1 2 1] /Filter /FlateDecode "
                                "/DecodeParms << /Predictor 12 /Columns 1000000000 >>",
                                DeflateBytes(rows))));
    EXPECT_LE(wide.entries.size(), 3u);

    XRefRecorder bomb;
    // 32 MiB of zeros follow the three real rows. The decode is expected to stop after the rows
    // that /Size 3 allows, still giving exactly three entries with the third row's offset 46.
    const std::string padded =
        Rows({{0, 0, 0, 255}, {1, 0, 9, 0}, {1, 0, 46, 0}}) + std::string(size_t{32} << 20, '\0');
    EXPECT_TRUE(bomb.Read(RawStreamFile("/Type /XRef /Size 3 /W [1 2 1] /Filter /FlateDecode",
                                        DeflateBytes(padded))));
    ASSERT_EQ(bomb.entries.size(), 3u);
    EXPECT_EQ(bomb.kept.at(2).second, 46);
}

TEST(XRefStream, OtherEntryTypesReportBlankKind) {
    // Type 7 is outside 0 to 2. The row's offset bytes (1, 2) and generation byte (3) are not
    // passed on; both fields report 0.
    const std::string data = Rows({{7, 1, 2, 3}});
    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(RawStreamFile("/Type /XRef /Size 1 /W [1 2 1]", data)));
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].kind, ' ');
    EXPECT_EQ(recorder.entries[0].second, 0);
    EXPECT_EQ(recorder.entries[0].third, 0);
}

TEST(XRefStream, NestedDictionaryBeforeTheData) {
    // /DecodeParms holds its own ">>" before the "stream" keyword.
    PdfBuilder pdf = FileWithObjects({1, 2});
    PdfBuilder::StreamOptions options;
    options.widths = {1, 2, 1};
    options.predictor = true;
    // The predictor without compress still makes the builder write /DecodeParms. Its /Columns 4
    // equals 1 + 2 + 1, the sum of the widths.
    const int64_t xref = pdf.WriteXRefStream(3, options);
    pdf.WriteStartXRef(xref);
    ASSERT_NE(pdf.Bytes().find("/DecodeParms << /Columns 4 /Predictor 12 >>"), std::string::npos);
    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    // The reader must skip the inner ">>" to find where the outer dictionary and then the data
    // begin.
    EXPECT_EQ(recorder.kept.at(2).second, pdf.Offset(2));
}

TEST(XRefStream, LargeIndexArrayIsReadWhole) {
    // A dictionary longer than the first 20480-byte window.
    std::string index = "[";
    std::string data;
    // Each pass adds the pair "10k+1 1" and one row in use at offset 9. The index text grows well
    // past 20480 bytes, and the last object is 10 × 3999 + 1 = 39991.
    for (int k = 0; k < 4000; ++k) {
        index += std::to_string(10 * k + 1) + " 1 ";
        data += Rows({{1, 0, 9, 0}});
    }
    index += "]";
    XRefRecorder recorder;
    ASSERT_TRUE(
        recorder.Read(RawStreamFile("/Type /XRef /Size 40000 /W [1 2 1] /Index " + index, data)));
    EXPECT_EQ(recorder.entries.size(), 4000u);
    EXPECT_EQ(recorder.entries.back().number, 39991);
}

// The four shapes of /Prev or /XRefStm chains that lead back to a section already being read.
enum class Cycle { SelfPrev, TwoStreams, XRefStmToItsTable, StreamPrevToTable };

class XRefStreamCycles : public ::testing::TestWithParam<Cycle> {};

TEST_P(XRefStreamCycles, ChainThatComesBackFails) {
    std::string bytes = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::string data = Rows({{1, 0, 9, 0}});
    // Appends one stream object with a single row ([1 1], /Length 4) plus extra, and returns the
    // offset where it starts, as text.
    auto stream = [&](int number, const std::string& extra) {
        const size_t at = bytes.size();
        bytes += std::to_string(number) +
                 " 0 obj\n<< /Type /XRef /Size 3 /Index [1 1] /W [1 2 1] " + extra +
                 " /Length 4 >>\nstream\n" + data + "\nendstream\nendobj\n";
        return std::to_string(at);
    };
    std::string start;
    switch (GetParam()) {
        case Cycle::SelfPrev: {
            // The offset is taken before the stream is appended, so /Prev names the stream's own
            // start.
            const std::string at = std::to_string(bytes.size());
            start = stream(2, "/Prev " + at);
            break;
        }
        case Cycle::TwoStreams: {
            // The first points forward to the second, which points back.
            const size_t first = bytes.size();
            // The ten-zero placeholder keeps the text the same width once patched, so offsets
            // already taken stay valid.
            const std::string firstText = stream(2, "/Prev 0000000000");
            const std::string second = stream(3, "/Prev " + firstText);
            char patched[16];
            // The second stream's offset is zero-padded to ten digits. The + 6 skips "/Prev " to
            // reach the placeholder.
            std::snprintf(patched, sizeof patched, "%010d", std::stoi(second));
            bytes.replace(bytes.find("/Prev 0000000000", first) + 6, 10, patched);
            start = second;
            break;
        }
        case Cycle::XRefStmToItsTable: {
            const std::string at = std::to_string(bytes.size());
            // The table's /XRefStm names the table's own offset.
            bytes += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 2 /XRefStm " + at + " >>\n";
            start = at;
            break;
        }
        case Cycle::StreamPrevToTable: {
            // The table goes at a fixed spot 200 bytes past the current end. The stream's /Prev
            // can then name it before it exists, and resize pads the gap with spaces.
            const std::string table = std::to_string(bytes.size() + 200);
            const std::string streamAt = stream(2, "/Prev " + table);
            bytes.resize(std::stoul(table), ' ');
            bytes += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /XRefStm " + streamAt +
                     " >>\n";
            start = table;
            break;
        }
    }
    bytes += "startxref\n" + start + "\n%%EOF\n";
    XRefRecorder recorder;
    // Every shape must make the read fail.
    EXPECT_FALSE(recorder.Read(bytes));
}

INSTANTIATE_TEST_SUITE_P(Chains, XRefStreamCycles,
                         ::testing::Values(Cycle::SelfPrev, Cycle::TwoStreams,
                                           Cycle::XRefStmToItsTable, Cycle::StreamPrevToTable));

}  // namespace
}  // namespace tallowin::testing
