// The repairs a document lists: none for a sound file, one sentence for each kind of damage
// the loader works around, each named once, and a bounded list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/repair_log.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

using testing::PdfBuilder;

using TObjects = std::function<void(PdfBuilder&, PdfBuilder::TableOptions&)>;

// One variant of the test file; a default-constructed value gives a sound file with header
// "%PDF-1.4\n", startxref pointing exactly at the table, and nothing before the header.
struct TFileParts {
    // objects writes object 4 (and anything else) after the page tree and may set table
    // options; startShift is added to the offset startxref gives; prefix goes before the
    // file, every offset staying as it was.
    TFileParts(TObjects objects = {}, std::string header = "%PDF-1.4\n", int64_t startShift = 0,
               std::string prefix = "")
        : objects(std::move(objects)),
          header(std::move(header)),
          startShift(startShift),
          prefix(std::move(prefix)) {}
    TObjects objects;
    std::string header;
    int64_t startShift;
    std::string prefix;
};

// Catalog 1, pages 2, page 3, then what the case adds, a classic table and the end lines.
std::string Build(const TFileParts& parts) {
    // The header is passed to the builder when it is constructed, before any object is added.
    PdfBuilder pdf(parts.header);
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    PdfBuilder::TableOptions options;
    // This is set before the callback runs, so a case may replace the whole string. The
    // damaged-trailer case repeats /Root in its own string because nothing adds it back.
    options.trailerEntries = "/Root 1 0 R";
    // Calling an empty std::function throws, so cases without objects skip the call and get only
    // objects 1 to 3.
    if (parts.objects) parts.objects(pdf, options);
    const int64_t xref = pdf.WriteXRefTable(options);
    // The shift moves only the startxref number, not the table. A shift of 100000 points far past
    // the end of the file, and a shift of 2 lands two bytes after the table's start.
    pdf.WriteStartXRef(xref + parts.startShift);
    // The prefix is joined after every offset was computed, so each offset falls short by its
    // length. Here 1999 dashes plus a newline make the 2000 bytes the expected sentence names.
    return parts.prefix + pdf.Bytes();
}

// Loads with an empty password. When objectToRead is positive, it then fetches that object's
// value, so repairs noted while reading the object are in the log before the sentences are taken.
std::vector<std::string> RepairsAfterReading(const std::string& bytes, int32_t objectToRead) {
    TPDFDocument document;
    // This is EXPECT rather than ASSERT because gtest's fatal assertions compile only in functions
    // returning void. A failed load is reported, and its sentences are still returned.
    EXPECT_EQ(document.LoadFromBytes(bytes, u""), kLoadOk);
    if (objectToRead > 0) {
        TPDFIndObj* slot = document.FindObject(objectToRead);
        // A number the document does not know is skipped, which leaves only the load's sentences.
        if (slot != nullptr) slot->FetchValue();
    }
    return document.Repairs.Sentences();
}

TEST(DocumentRepairs, ASoundFileHasNone) {
    const std::string bytes = Build(
        {[](PdfBuilder& pdf, PdfBuilder::TableOptions&) { pdf.AddStream(4, "", "abcdefgh"); }});
    EXPECT_TRUE(RepairsAfterReading(bytes, 4).empty());
}

TEST(DocumentRepairs, EachDepartureFromTheFileIsNamed) {
    struct TCase {
        const char* name;
        TFileParts parts;
        // The object to fetch after loading, or 0 when the damage shows during the load itself.
        int32_t read;
        // The sentence starts with this ...
        std::string expected;
    };
    const auto stream = [](const std::string& body) {
        return [body](PdfBuilder& pdf, PdfBuilder::TableOptions&) { pdf.AddObject(4, body); };
    };
    // Each stream length traces the same way: between "stream\n" and "endstream" lie "abcdefgh\n",
    // 8 letters and a newline, which gives 9 bytes in place of the declared 3 or 3.5.
    const std::vector<TCase> cases = {
        {"table rebuilt", {{}, "%PDF-1.4\n", 100000}, 0, "cross-reference table rebuilt"},
        {"table off its offset", {{}, "%PDF-1.4\n", 2}, 0, "cross-reference table found at "},
        {"bytes before the header",
         {{}, "%PDF-1.4\n", 0, std::string(1999, '-') + "\n"},
         0,
         "2000 bytes before the %PDF- header skipped"},
        {"no header", {{}, "%XYZ-1.4\n", 0}, 0, "no %PDF- header"},
        {"header without a version", {{}, "%PDF-\n", 0}, 0, "the header names no version"},
        {"object off its offset",
         {[](PdfBuilder& pdf, PdfBuilder::TableOptions&) {
             const int64_t at = pdf.AddObject(4, "(moved)");
             // The table entry points 3 bytes before the object's real start.
             pdf.AddEntry(4, at - 3);
         }},
         4,
         "object 4 0: found at "},
        {"object missing",
         {[](PdfBuilder& pdf, PdfBuilder::TableOptions&) { pdf.AddEntry(4, 999999); }},
         4,
         "object 4 0: not found in the file, read as null"},
        {"object with another generation",
         {[](PdfBuilder& pdf, PdfBuilder::TableOptions&) {
             const int64_t at = pdf.AddObject(4, "(old)", 1);
             // The object is written as generation 1 but listed as generation 0, so reading 4 0
             // meets another generation.
             pdf.AddEntry(4, at, 0);
         }},
         4,
         "object 4 0: the file has it as generation 1"},
        {"value that cannot be read",
         {stream("<< /A [1 2 >> )")},
         4,
         "object 4 0: value cannot be read"},
        {"stream length wrong",
         {stream("<< /Length 3 >>\nstream\nabcdefgh\nendstream")},
         4,
         "object 4 0: stream length corrected from 3 to 9"},
        {"stream length not a whole number",
         {stream("<< /Length 3.5 >>\nstream\nabcdefgh\nendstream")},
         4,
         "object 4 0: stream length corrected from 3.5 to 9"},
        {"stream length missing",
         {stream("<< >>\nstream\nabcdefgh\nendstream")},
         4,
         "object 4 0: stream length missing, 9 bytes up to endstream taken"},
        {"trailer with a damaged entry",
         {[](PdfBuilder&, PdfBuilder::TableOptions& options) {
             // Replaces the default entries, keeping /Root so the load still succeeds, and adds a
             // dictionary whose keys are numbers rather than names.
             options.trailerEntries = "/Root 1 0 R /Broken << 1 2 >>";
         }},
         0,
         "damaged trailer read key by key"},
        {"table numbered from 1",
         {[](PdfBuilder&, PdfBuilder::TableOptions& options) { options.numberFromOne = true; }},
         0,
         "cross-reference table listing the free-list head as 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> repairs = RepairsAfterReading(Build(c.parts), c.read);
        // If a load noted nothing, this fails and stops the remaining cases.
        ASSERT_FALSE(repairs.empty());
        bool found = false;
        // rfind at position 0 tests for a prefix; any sentence in the list may match, not only the
        // first.
        for (const std::string& repair : repairs) found |= repair.rfind(c.expected, 0) == 0;
        EXPECT_TRUE(found) << "first: " << repairs.front();
    }
}

TEST(DocumentRepairs, AnObjectFoundElsewhereNamesBothPlaces) {
    // Captured by reference and set while Build runs the callback, so it holds the object's real
    // offset by the time the expected sentence is built.
    int64_t at = 0;
    const std::string bytes = Build({[&at](PdfBuilder& pdf, PdfBuilder::TableOptions&) {
        at = pdf.AddObject(4, "(moved)");
        pdf.AddEntry(4, at + 2);
    }});
    const std::vector<std::string> repairs = RepairsAfterReading(bytes, 4);
    // A single moved object gives exactly one sentence, with nothing else noted during the load.
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0], "object 4 0: found at " + std::to_string(at) + ", not at the offset " +
                              std::to_string(at + 2) + " the table gives");
}

TEST(DocumentRepairs, AFailedLoadAndAReloadLeaveNoneBehind) {
    TPDFDocument document;
    // A startxref shifted by 100000 ends in a rebuilt table, so the log is not empty before the
    // failed load.
    ASSERT_EQ(document.LoadFromBytes(Build({{}, "%PDF-1.4\n", 100000}), u""), kLoadOk);
    ASSERT_FALSE(document.Repairs.Empty());
    EXPECT_EQ(document.LoadFromBytes("not a pdf at all", u""), kLoadNotPdf);
    // A failed load empties the log as well, not only a successful one.
    EXPECT_TRUE(document.Repairs.Empty());
    ASSERT_EQ(document.LoadFromBytes(Build({}), u""), kLoadOk);
    EXPECT_TRUE(document.Repairs.Empty());
}

// 150 distinct sentences are noted twice. The assertions put object 99 at index kMaxKept - 1, so
// 100 are kept, and the count beyond is 50, not 200: a repeat is not counted again even past the
// limit.
TEST(RepairLog, KeepsEachSentenceOnceAndCountsThoseBeyondTheLimit) {
    TPDFRepairLog log;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 150; ++i) log.Note("object " + std::to_string(i) + " 0: moved");
    }
    const std::vector<std::string> sentences = log.Sentences();
    ASSERT_EQ(sentences.size(), TPDFRepairLog::kMaxKept + 1);
    EXPECT_EQ(sentences.front(), "object 0 0: moved");
    EXPECT_EQ(sentences[TPDFRepairLog::kMaxKept - 1], "object 99 0: moved");
    EXPECT_EQ(sentences.back(), "and 50 more repairs");

    // kMaxKept + 1 distinct sentences leave exactly one beyond the limit, which takes the singular
    // wording.
    TPDFRepairLog one;
    for (int i = 0; i <= static_cast<int>(TPDFRepairLog::kMaxKept); ++i)
        one.Note(std::to_string(i));
    EXPECT_EQ(one.Sentences().back(), "and 1 more repair");
}

}  // namespace
}  // namespace tallowin
