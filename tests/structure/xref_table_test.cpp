// Classic cross-reference tables: the tolerances of the reader and the chain through /Prev.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "structure/xref_recorder.h"
#include "support/pdf_builder.h"

namespace tallowin::testing {
namespace {

// Objects 1..count with small bodies.
PdfBuilder FileWithObjects(int count) {
    PdfBuilder pdf;
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Bodies from 3 upwards are small strings, so with a count under 3 only the catalog and the
    // page tree exist.
    for (int n = 3; n <= count; ++n) pdf.AddObject(n, "(object " + std::to_string(n) + ")");
    return pdf;
}

// A failing ASSERT here returns from this helper only. The calling test goes on after it.
void ExpectAllObjects(const XRefRecorder& recorder, const PdfBuilder& pdf, int count) {
    for (int n = 1; n <= count; ++n) {
        ASSERT_TRUE(recorder.kept.count(n)) << "object " << n;
        EXPECT_EQ(recorder.kept.at(n).kind, 'n');
        EXPECT_EQ(recorder.kept.at(n).second, pdf.Offset(n)) << "object " << n;
        EXPECT_EQ(recorder.kept.at(n).third, 0);
    }
}

// A lone table with no /Prev: start equals the startxref value, and sections holds only that
// offset.
TEST(XRefTable, ReadsEntriesAndTrailer) {
    PdfBuilder pdf = FileWithObjects(3);
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    // start is expected to equal the offset handed to startxref.
    EXPECT_EQ(recorder.start, xref);
    ExpectAllObjects(recorder, pdf, 3);
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_EQ(recorder.entries[0].number, 0);
    EXPECT_EQ(recorder.entries[0].kind, 'f');
    EXPECT_EQ(recorder.entries[0].third, 65535);
    ASSERT_EQ(recorder.trailers.size(), 1u);
    EXPECT_EQ(recorder.FirstTrailerValue("Root"), "1 0 R");
    EXPECT_EQ(recorder.sections, std::vector<int64_t>{xref});
}

struct LineEndCase {
    const char* name;
    std::string lineEnd;
};

// Each case is one line end written after every table entry; the names give the entry's byte
// length.
class XRefLineEnds : public ::testing::TestWithParam<LineEndCase> {};

// 40 entries so that 21-byte entries run well past count x 20 bytes.
TEST_P(XRefLineEnds, ReadsEveryEntry) {
    PdfBuilder pdf = FileWithObjects(40);
    PdfBuilder::TableOptions options;
    options.lineEnd = GetParam().lineEnd;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    ExpectAllObjects(recorder, pdf, 40);
    // Forty objects plus the free head give 41 entries.
    EXPECT_EQ(recorder.entries.size(), 41u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, XRefLineEnds,
    ::testing::Values(LineEndCase{"blankLf20", " \n"}, LineEndCase{"crLf20", "\r\n"},
                      LineEndCase{"blankCr20", " \r"}, LineEndCase{"lf19", "\n"},
                      LineEndCase{"blankCrLf21", " \r\n"}, LineEndCase{"blanks23", "   \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShiftCase {
    const char* name;
    std::string filler;  // written just before "xref"
    int64_t shift;       // startxref = offset of "xref" + shift (filler counted in)
    bool readable;
};

class XRefShiftedOffset : public ::testing::TestWithParam<ShiftCase> {};

// The filler goes right before "xref" and startxref is skewed by shift, so the reader has to find
// the table near the stated offset.
TEST_P(XRefShiftedOffset, FindsTheTableNearTheStatedOffset) {
    PdfBuilder pdf = FileWithObjects(3);
    pdf.AddRaw(GetParam().filler);
    PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref + GetParam().shift);

    XRefRecorder recorder;
    EXPECT_EQ(recorder.Read(pdf.Bytes()), GetParam().readable);
    if (GetParam().readable) ExpectAllObjects(recorder, pdf, 3);
}

// Small shifts either way are found. So are 26 bytes back into spaces and long runs of NUL or line
// feeds up to 3000 bytes. 50 bytes back into spaces and a 30000-byte NUL run are not.
INSTANTIATE_TEST_SUITE_P(
    Offsets, XRefShiftedOffset,
    ::testing::Values(ShiftCase{"exact", "", 0, true}, ShiftCase{"fiveBefore", "", -5, true},
                      ShiftCase{"eightPast", "", 8, true}, ShiftCase{"tenPast", "", 10, true},
                      ShiftCase{"twentySixBefore", std::string(30, ' '), -26, true},
                      ShiftCase{"farBefore", std::string(60, ' '), -50, false},
                      ShiftCase{"intoNulRun", std::string(3000, '\0'), -3000, true},
                      ShiftCase{"intoLfRun", std::string(100, '\n'), -100, true},
                      ShiftCase{"intoMixedRun", std::string(1500, '\0') + std::string(1500, '\n'),
                                -3000, true},
                      ShiftCase{"nulRunTooLong", std::string(30000, '\0'), -30000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XRefTable, OffsetAtStartXRefKeywordFails) {
    PdfBuilder pdf = FileWithObjects(2);
    const int64_t xref = pdf.WriteXRefTable();
    // keyword is the file size before startxref is written, i.e. where the "startxref" keyword
    // itself begins.
    const int64_t keyword = pdf.Size();
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    TPDFXRefReader reader(pdf.Bytes().data(), pdf.Size());
    recorder.Attach(reader);
    EXPECT_FALSE(reader.ReadSection(keyword));
    // A failed section is announced with its offset and withdrawn with the same offset negated.
    EXPECT_EQ(recorder.sections, (std::vector<int64_t>{keyword, -keyword}));
}

TEST(XRefTable, TableNumberedFromOneIsRenumbered) {
    PdfBuilder pdf = FileWithObjects(4);
    PdfBuilder::TableOptions options;
    // The header says 1 5, yet the first row is the free head. The reader is expected to number
    // that row 0 and the next four 1 to 4.
    options.numberFromOne = true;  // "1 5" with the free head first
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    ASSERT_NE(pdf.Bytes().find("xref\n1 5\n0000000000 65535 f"), std::string::npos);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_EQ(recorder.entries.front().number, 0);
    ExpectAllObjects(recorder, pdf, 4);
}

TEST(XRefTable, SubsectionHeaderZeroZeroEndsTheTable) {
    PdfBuilder pdf = FileWithObjects(2);
    const int64_t xref = pdf.Size();
    // The "0 0" header ends the table, so the "1 1" subsection after it is never read; the trailer
    // is still found.
    pdf.AddRaw("xref\n0 0\n1 1\n" + std::string("0000000009 00000 n \n") +
               "trailer\n<< /Size 3 /Root 1 0 R >>\n");
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(recorder.FirstTrailerValue("Root"), "1 0 R");
}

TEST(XRefTable, ShortSubsectionRightBeforeTrailerIsRead) {
    // "5 1" with a 19-byte entry puts "trailer" inside the 30 bytes after the header.
    PdfBuilder pdf = FileWithObjects(5);
    const int64_t xref = pdf.Size();
    char entry[32];
    // No blank before the line feed, so the entry is 19 bytes long.
    std::snprintf(entry, sizeof entry, "%010lld 00000 n\n", static_cast<long long>(pdf.Offset(5)));
    pdf.AddRaw("xref\n0 1\n0000000000 65535 f\n5 1\n" + std::string(entry) +
               "trailer\n<< /Size 6 >>\n");
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    ASSERT_TRUE(recorder.kept.count(5));
    EXPECT_EQ(recorder.kept.at(5).second, pdf.Offset(5));
}

TEST(XRefTable, SeveralSubsectionsAndDamagedEntries) {
    PdfBuilder pdf = FileWithObjects(2);
    const int64_t xref = pdf.Size();
    pdf.AddRaw(
        "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
        "7 3\n0000000100 00002 n \nxxxxxxxxxx 00000 n \n0000000300 00000 q \n"
        "trailer\n<< /Size 10 >>\n");
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    // Entries left: the free head, object 1, object 7 with generation 2, and object 9. The
    // unreadable row for 8 is dropped.
    ASSERT_EQ(recorder.entries.size(), 4u);  // the entry that is not a number is skipped
    EXPECT_EQ(recorder.entries[1].number, 1);
    EXPECT_EQ(recorder.entries[2].number, 7);
    EXPECT_EQ(recorder.entries[2].third, 2);
    EXPECT_EQ(recorder.entries[2].second, 100);
    EXPECT_EQ(recorder.entries[3].number, 9);
    EXPECT_EQ(recorder.entries[3].kind, 'q');  // a damaged type column is passed on
}

// An offset or generation thousands of digits long runs past its column: the entry is not
// read, it is counted, and the entries after it are read from the next line, not 20 bytes on.
TEST(XRefTable, EntryRunningPastItsColumnsIsCounted) {
    const std::string digits(3000, '7');
    for (const std::string& entry :
         {digits + " 00000 n \n", "0000000100 " + digits + " n \n"}) {
        SCOPED_TRACE(entry.substr(0, 12));
        PdfBuilder pdf = FileWithObjects(2);
        const int64_t xref = pdf.Size();
        // The subsection 0 4 covers objects 0 to 3, so object 4 has no row. The long entry is
        // object 2's.
        pdf.AddRaw("xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n" + entry +
                   "0000000300 00000 n \ntrailer\n<< /Size 4 >>\n");
        pdf.WriteStartXRef(xref);
        // The reader is driven directly so its RunOnEntries counter can be checked after the
        // section.
        TPDFXRefReader reader(pdf.Bytes().data(), static_cast<int64_t>(pdf.Bytes().size()));
        XRefRecorder recorder;
        recorder.Attach(reader);
        ASSERT_TRUE(reader.ReadSection(reader.FindStartXRef()));
        // RunOnEntries counts the one entry that ran past its columns.
        EXPECT_EQ(reader.RunOnEntries, 1);
        EXPECT_EQ(recorder.kept.count(2), 0u);
        ASSERT_EQ(recorder.kept.count(3), 1u);
        EXPECT_EQ(recorder.kept.at(3).second, 300);
        EXPECT_EQ(recorder.kept.count(4), 0u);
    }
}

// One entry out of the fixed layout among standard ones: qpdf and poppler read its three
// fields, and the entries after it stay where they are.
TEST(XRefTable, EntriesOutOfTheFixedLayoutAreReadFieldByField) {
    struct Case {
        const char* name;
        const char* entry;  // object 3's entry, offset and line end included
    };
    const Case cases[] = {
        {"leading blank", " %010lld 00000 n\n"},
        {"two blanks after the offset", "%010lld  00000 n\n"},
        {"two blanks before the kind", "%010lld 00000  n\n"},
        {"offset one digit short", "%09lld 00000 n\n"},
        {"generation one digit short", "%010lld 0000 n\n"},
        {"tab between the fields", "%010lld\t00000\tn\r\n"},
        {"offset one digit long", "%011lld 00000 n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf = FileWithObjects(4);
        char entry[64];
        // The case's format is filled with object 3's real offset, so any field-by-field reading
        // still lands on it.
        std::snprintf(entry, sizeof entry, c.entry, static_cast<long long>(pdf.Offset(3)));
        char standard[3][32];
        // standard keeps the entries of objects 1, 2 and 4 in that order. Object 4 goes to slot 2
        // because object 3's slot is taken by the case entry.
        for (int n : {1, 2, 4})
            std::snprintf(standard[n == 4 ? 2 : n - 1], sizeof standard[0], "%010lld 00000 n \n",
                          static_cast<long long>(pdf.Offset(n)));
        const int64_t xref = pdf.Size();
        // The rows come in object order 0 to 4, with the odd entry third.
        pdf.AddRaw(std::string("xref\n0 5\n0000000000 65535 f \n") + standard[0] + standard[1] +
                   entry + standard[2] + "trailer\n<< /Size 5 /Root 1 0 R >>\n");
        pdf.WriteStartXRef(xref);
        XRefRecorder recorder;
        ASSERT_TRUE(recorder.Read(pdf.Bytes()));
        ExpectAllObjects(recorder, pdf, 4);
        EXPECT_EQ(recorder.entries.size(), 5u);
    }
}

TEST(XRefTable, MissingTrailerFails) {
    PdfBuilder pdf = FileWithObjects(2);
    PdfBuilder::TableOptions options;
    // Without a trailer the read fails. The three entries already reported stay, and the section
    // is withdrawn.
    options.writeTrailer = false;
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_FALSE(recorder.Read(pdf.Bytes()));
    EXPECT_EQ(recorder.entries.size(), 3u);  // entries already reported stay reported
    EXPECT_EQ(recorder.sections, (std::vector<int64_t>{xref, -xref}));
}

TEST(XRefTable, HugeSubsectionCountIsBounded) {
    PdfBuilder pdf = FileWithObjects(2);
    const int64_t xref = pdf.Size();
    // The count promises about 10^15 rows, but only two come before "trailer". Exactly two are
    // reported.
    pdf.AddRaw(
        "xref\n0 999999999999999\n0000000000 65535 f \n0000000009 00000 n \n"
        "trailer\n<< /Size 2 >>\n");
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_EQ(recorder.entries.size(), 2u);
}

TEST(XRefTable, ObjectNumbersOutsideTheLimitAreNotReported) {
    PdfBuilder pdf = FileWithObjects(2);
    const int64_t xref = pdf.Size();
    // The header starts at 2147483647, the largest int32. Neither that object nor the next,
    // 2147483648, is reported.
    pdf.AddRaw(
        "xref\n2147483647 2\n0000000009 00000 n \n0000000009 00000 n \n"
        "trailer\n<< /Size 2 >>\n");
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_TRUE(recorder.entries.empty());
}

TEST(XRefTable, IncrementalUpdateOverridesOlderSection) {
    PdfBuilder pdf = FileWithObjects(3);
    PdfBuilder::TableOptions first;
    first.trailerEntries = "/Root 1 0 R /Info 3 0 R";
    const int64_t oldXref = pdf.WriteXRefTable(first);
    pdf.WriteStartXRef(oldXref);
    const int64_t oldTwo = pdf.Offset(2);
    pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 /Updated true >>");
    pdf.AddObject(4, "(new)");
    PdfBuilder::TableOptions update;
    // The update lists only objects 2 and 4, without a free head. Object 1 must still come from
    // the older section.
    update.freeHead = false;
    update.trailerEntries = "/Root 1 0 R /Info 4 0 R";
    update.prev = oldXref;
    const int64_t newXref = pdf.WriteXRefTable(update);
    pdf.WriteStartXRef(newXref);

    XRefRecorder recorder;
    ASSERT_TRUE(recorder.Read(pdf.Bytes()));
    EXPECT_EQ(recorder.kept.at(2).second, pdf.Offset(2));
    EXPECT_NE(recorder.kept.at(2).second, oldTwo);
    EXPECT_EQ(recorder.kept.at(1).second, pdf.Offset(1));
    EXPECT_EQ(recorder.kept.at(4).second, pdf.Offset(4));
    ASSERT_EQ(recorder.trailers.size(), 2u);
    // FirstTrailerValue reads the newest trailer, where /Info names 4 0 R.
    EXPECT_EQ(recorder.FirstTrailerValue("Info"), "4 0 R");
    EXPECT_EQ(recorder.sections, (std::vector<int64_t>{newXref, oldXref}));
}

TEST(XRefTable, BaseOffsetCountsFromTheHeader) {
    PdfBuilder pdf = FileWithObjects(3);
    const int64_t xref = pdf.WriteXRefTable();
    pdf.WriteStartXRef(xref);
    const std::string junk(40, 'J');
    // The 40 prefixed bytes push every offset 40 past its stated value. A plain read fails; a read
    // given base 40 succeeds.
    const std::string shifted = junk + pdf.Bytes();

    XRefRecorder plain;
    EXPECT_FALSE(plain.Read(shifted));

    XRefRecorder based;
    ASSERT_TRUE(based.Read(shifted, 40));
    ExpectAllObjects(based, pdf, 3);
}

struct CycleCase {
    const char* name;
    int kind;  // 0 self, 1 two tables, 2 three tables, 3 repeated /Prev
};

class XRefTableCycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(XRefTableCycles, ChainThatComesBackFails) {
    PdfBuilder pdf = FileWithObjects(2);
    // Sections are written with placeholders of fixed width and patched afterwards.
    std::vector<int64_t> offsets;
    std::vector<size_t> slots;
    // One section for self, two for repeatedPrev, and kind + 1 otherwise: two for twoTables, three
    // for threeTables.
    const int sections = GetParam().kind == 0 ? 1 : GetParam().kind == 3 ? 2 : GetParam().kind + 1;
    for (int s = 0; s < sections; ++s) {
        offsets.push_back(pdf.Size());
        // Each section ends in a ten-zero /Prev placeholder. slots records where each placeholder
        // starts, for patching.
        pdf.AddRaw("xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Prev ");
        slots.push_back(static_cast<size_t>(pdf.Size()));
        pdf.AddRaw("0000000000 >>\n");
    }
    // startxref names the last section written, the newest.
    pdf.WriteStartXRef(offsets.back());
    std::string bytes = pdf.Bytes();
    auto patch = [&](int s, int64_t value) {
        char text[16];
        // Zero-padding to ten digits keeps the replacement the same size, so no offset moves.
        std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(value));
        bytes.replace(slots[static_cast<size_t>(s)], 10, text);
    };
    if (GetParam().kind == 3) {
        // The newest points to the older, which points to itself: same /Prev twice.
        patch(1, offsets[0]);
        patch(0, offsets[0]);
    } else {
        // Each section points to the one before it; the oldest closes the cycle.
        for (int s = sections - 1; s > 0; --s) patch(s, offsets[static_cast<size_t>(s - 1)]);
        // With three tables this gives 2 to 1, 1 to 0, and 0 back to 2.
        patch(0, offsets.back());
    }
    XRefRecorder recorder;
    EXPECT_FALSE(recorder.Read(bytes));
    // Every announced section is withdrawn again.
    for (int64_t section : recorder.sections) {
        // A positive value announces a section. The negated value that withdraws it must appear
        // somewhere in the list.
        if (section > 0) {
            EXPECT_NE(std::find(recorder.sections.begin(), recorder.sections.end(), -section),
                      recorder.sections.end());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, XRefTableCycles,
                         ::testing::Values(CycleCase{"self", 0}, CycleCase{"twoTables", 1},
                                           CycleCase{"threeTables", 2},
                                           CycleCase{"repeatedPrev", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XRefTable, FailedPrevWithdrawsTheChain) {
    PdfBuilder pdf = FileWithObjects(2);
    PdfBuilder::TableOptions options;
    options.prev = 5;  // inside the header: no section there
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_FALSE(recorder.Read(pdf.Bytes()));
    // Order: the table, its /Prev target 5, withdrawal of 5, then withdrawal of the table itself.
    EXPECT_EQ(recorder.sections, (std::vector<int64_t>{xref, 5, -5, -xref}));
    EXPECT_EQ(recorder.kept.size(), 3u);  // the free head and both objects stay reported
}

TEST(XRefTable, PrevZeroEndsTheChain) {
    PdfBuilder pdf = FileWithObjects(2);
    PdfBuilder::TableOptions options;
    // /Prev 0 ends the chain. It is not read as a section at offset 0, which is the header and
    // would fail like offset 5.
    options.prev = 0;
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    XRefRecorder recorder;
    EXPECT_TRUE(recorder.Read(pdf.Bytes()));
}

TEST(XRefTable, LongChainIsBoundedNotOverflowingTheStack) {
    PdfBuilder pdf = FileWithObjects(1);
    int64_t prev = -1;
    // The chain is kMaxXRefChainDepth + 50 tables long. Each table adds one new object and points
    // back to the one before it, so reading it must fail on depth.
    for (int s = 0; s < kMaxXRefChainDepth + 50; ++s) {
        PdfBuilder::TableOptions options;
        options.freeHead = s == 0;
        options.prev = prev;
        pdf.AddObject(s + 2, "null");
        prev = pdf.WriteXRefTable(options);
    }
    pdf.WriteStartXRef(prev);
    XRefRecorder recorder;
    EXPECT_FALSE(recorder.Read(pdf.Bytes()));
}

}  // namespace
}  // namespace tallowin::testing
