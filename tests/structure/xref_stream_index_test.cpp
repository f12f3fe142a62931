// Cross-reference streams kept undecoded: looking entries up gives what reading every entry
// keeps, and the rows present are those the data holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/filters/flate.h"
#include "structure/xref_recorder.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::testing {
namespace {

// A Flate cross-reference stream object with 1-2-1 rows, /Size 20.
std::string FlateXRefStream(int32_t number, const std::string& index,
                            const std::vector<std::vector<int>>& rows, const std::string& entries) {
    // Rows121 packs each row into 1, 2 and 1 bytes before deflating. /Length is the deflated size.
    // /Index is pasted in as given, so callers can list numbers the rows do not cover.
    const std::string data = Rows121(rows);
    const std::string deflated = DeflateBytes(data);
    return std::to_string(number) + " 0 obj\n<< /Type /XRef /Size 20 /W [1 2 1] /Index " + index +
           " /Root 1 0 R /Filter /FlateDecode " + entries + " /Length " +
           std::to_string(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream\nendobj\n";
}

// Points startxref at byte offset start. Callers pass the file size taken just before writing the
// section that must be read first.
std::string WithStart(std::string file, size_t start) {
    return file + "startxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// A one-section file made of the given stream after a header.
std::string OneStream(const std::string& index, const std::vector<std::vector<int>>& rows) {
    const std::string head = "%PDF-1.5\n";
    // The stream object begins right after the 9-byte header, so its offset is head.size().
    return WithStart(head + FlateXRefStream(9, index, rows, ""), head.size());
}

// An older stream section, then a newer one with /Prev.
std::string TwoStreams(const std::vector<std::vector<int>>& newer, const std::string& newerIndex) {
    std::string file = "%PDF-1.5\n";
    const size_t older = file.size();
    // The older stream covers 0 to 5: 0 free, 1 to 4 in use at 100 to 400, and 5 at index 3 of
    // object stream 7.
    file += FlateXRefStream(
        8, "[0 6]", {{0, 0, 255}, {1, 100, 0}, {1, 200, 0}, {1, 300, 0}, {1, 400, 0}, {2, 7, 3}},
        "");
    const size_t newest = file.size();
    // The newer stream is written after the older one and reaches it through /Prev; startxref
    // names this newer stream.
    file += FlateXRefStream(9, newerIndex, newer, "/Prev " + std::to_string(older));
    return WithStart(file, newest);
}

// Field widths of 1, 4 and 3 with a predictor take wider fields and predicted rows through the
// reader, unlike the hand-built 1-2-1 streams.
PdfBuilder::StreamOptions Predictor() {
    PdfBuilder::StreamOptions options;
    options.widths = {1, 4, 3};
    options.predictor = true;
    options.entries = "/Root 1 0 R";
    return options;
}

std::string PredictorStream() {
    PdfBuilder pdf("%PDF-1.5\n");
    // Forty plain objects, then object stream 41 holding 42 and 43, then cross-reference stream 44
    // and its startxref.
    for (int32_t n = 1; n <= 40; ++n) pdf.AddObject(n, "(object " + std::to_string(n) + ")");
    pdf.AddObjectStream(41, {{42, "(in a stream)"}, {43, "<< /A 1 >>"}});
    const int64_t xref = pdf.WriteXRefStream(44, Predictor());
    pdf.WriteStartXRef(xref);
    return pdf.Bytes();
}

// A table freeing 2 whose /XRefStm stream lists 2 in object stream 7.
std::string Hybrid() {
    std::string file = "%PDF-1.5\n";
    const size_t stream = file.size();
    // The stream comes first in the file and is reachable only through the table's /XRefStm;
    // startxref names the table.
    file += FlateXRefStream(9, "[2 1]", {{2, 7, 0}}, "");
    const size_t table = file.size();
    file +=
        "xref\n0 4\n0000000000 65535 f \n0000000015 00000 n \n0000000000 00001 f \n"
        "0000000045 00000 n \ntrailer\n<< /Size 4 /Root 1 0 R /XRefStm " +
        std::to_string(stream) + " >>\n";
    return WithStart(file, table);
}

TEST(XRefStreamIndex, LookupKeepsWhatAFullReadKeeps) {
    const std::vector<std::vector<int>> five = {
        {0, 0, 255}, {1, 15, 0}, {1, 45, 0}, {2, 7, 0}, {2, 7, 1}};
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"one stream", OneStream("[0 5]", five)},
        {"rows past the data: /Index lists 20, the data holds 5", OneStream("[0 20]", five)},
        {"subsections that skip numbers", OneStream("[0 2 10 3]", five)},
        {"a number listed twice: the first row counts", OneStream("[3 2 3 3]", five)},
        {"negative and huge first numbers", OneStream("[-2 3 8388606 2]", five)},
        {"newer stream wins over the older", TwoStreams({{1, 999, 0}, {0, 0, 1}}, "[2 2]")},
        {"newer stream frees what the older listed", TwoStreams({{0, 0, 1}}, "[4 1]")},
        {"newer stream does not cover the older ones", TwoStreams({{1, 50, 0}}, "[12 1]")},
        {"predictor rows", PredictorStream()},
        {"hybrid: the table's free entry yields to its stream", Hybrid()},
    };
    // For each file, a full read that reports every entry is the reference. The indexed reader
    // must agree with it on success, on each lookup from 0 to 50, on ListsNumberFrom, and on the
    // highest listed number.
    for (const Case& c : cases) {
        XRefRecorder full;
        full.Read(c.file);
        TPDFXRefReader reader(c.file.data(), static_cast<int64_t>(c.file.size()));
        reader.IndexTables = true;
        reader.IndexStreams = true;
        std::vector<int64_t> reported;
        // Only in-use entries are gathered, since their second field is the offset compared below.
        reader.OnEntry = [&](int32_t, int32_t, char kind, int64_t second) {
            if (kind == 'n') reported.push_back(second);
        };
        ASSERT_EQ(reader.ReadSection(reader.FindStartXRef()), full.ok) << c.name;
        // highest starts at -1, so if the full read reports nothing, ListsNumberFrom must be false
        // for every probe and HighestListedNumber must be -1.
        int32_t highest = -1;
        for (const XRefReport& entry : full.entries) highest = std::max(highest, entry.number);

        ExpectLookupsMatch(reader, full, c.name, 50);
        // ListsNumberFrom(n) must be true exactly when n is at most the highest number the full
        // read reported. The probes sit around 0, the data's end, /Size 20 and the huge first
        // numbers of one case.
        for (const int32_t n : {0, 1, 4, 5, 12, 13, 19, 20, 8388606, 8388607})
            EXPECT_EQ(reader.ListsNumberFrom(n), n <= highest) << c.name << " from " << n;
        EXPECT_EQ(reader.HighestListedNumber(), highest) << c.name;

        // The in-use offsets: those the reader reported plus those of the kept streams.
        std::vector<int64_t> expected;
        for (const XRefReport& entry : full.entries)
            if (entry.kind == 'n') expected.push_back(entry.second);
        // Both collectors append to the same vector. Sorting both lists afterwards makes the
        // comparison ignore order.
        reader.CollectIndexedOffsets(int64_t{1} << 40, reported);
        reader.CollectStreamOffsets(int64_t{1} << 40, reported);
        std::sort(expected.begin(), expected.end());
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, expected) << c.name;
    }
}

// An update in a second stream section, with predictor rows, as an independent reader lists
// the entries that stand.
TEST(XRefStreamIndex, NewerSectionWinsAsQpdfReadsIt) {
    // Skips rather than fails when the tool is not installed.
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is missing";
    PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.AddObject(3, "(three)");
    pdf.AddObjectStream(4, {{5, "(five)"}, {6, "(six)"}});
    PdfBuilder::StreamOptions options = Predictor();
    // The first section's stream, object 7, lists 1 to 6, with 5 and 6 inside object stream 4.
    const int64_t older = pdf.WriteXRefStream(7, options);
    pdf.WriteStartXRef(older);
    pdf.AddObject(3, "(three, updated)");
    pdf.AddObjectStream(8, {{6, "(six, updated)"}});
    // The second stream links back to the first through prev. It lists a new 3 and a new 6, the
    // latter inside object stream 8.
    options.prev = older;
    options.freeHead = false;
    const int64_t newer = pdf.WriteXRefStream(9, options);
    pdf.WriteStartXRef(newer);
    const std::string& file = pdf.Bytes();

    TPDFXRefReader reader(file.data(), static_cast<int64_t>(file.size()));
    reader.IndexTables = true;
    reader.IndexStreams = true;
    ASSERT_TRUE(reader.ReadSection(reader.FindStartXRef()));
    ScratchFile scratch(file);
    // The external tool lists each entry that stands. Every uncompressed or compressed line must
    // match the reader's own lookup.
    const RunResult listing = testing::Run({"qpdf", "--show-xref", scratch.Path()});
    ASSERT_EQ(listing.status, 0) << listing.output;
    // Lines such as "3/0: uncompressed; offset = 123" and "6/0: compressed; stream = 8,
    // index = 0".
    int32_t listed = 0;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        int number = 0, generation = 0;
        long long a = 0, b = 0;
        TPDFXRefReader::TLookedUp found;
        // sscanf returns the number of fields it filled, so 3 or 4 means the whole pattern
        // matched. Other lines are skipped.
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &number, &generation,
                        &a) == 3) {
            ASSERT_TRUE(reader.Lookup(number, found)) << line;
            EXPECT_EQ(found.kind, 'n') << line;
            EXPECT_EQ(found.second, a) << line;
            ++listed;
        } else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %lld, index = %lld",
                               &number, &generation, &a, &b) == 4) {
            ASSERT_TRUE(reader.Lookup(number, found)) << line;
            EXPECT_EQ(found.kind, 'c') << line;
            EXPECT_EQ(found.second, a) << line;
            EXPECT_EQ(found.third, b) << line;
            ++listed;
        }
    }
    // Objects 1 to 9 must each have matched one listed line.
    EXPECT_EQ(listed, 9) << listing.output;
}

}  // namespace
}  // namespace tallowin::testing
