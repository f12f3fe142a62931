// Rebuilding a damaged file's object list from its object headers and last trailer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/byte_source.h"
#include "engine/structure/raw_analyser.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

// One object header as the scanner reports it. The defaulted equality lets a whole vector be
// compared at once, and PrintTo below makes failures readable.
struct Header {
    int32_t number;
    int32_t generation;
    int64_t location;
    bool operator==(const Header&) const = default;
};

// Copies the headers out in the scanner's own index order, so each expected list must follow that
// order.
std::vector<Header> Headers(const TPDFRawAnalyser& scan) {
    std::vector<Header> headers;
    for (int32_t i = 0; i < scan.ObjectCount(); ++i) {
        headers.push_back({scan.ObjectNumber(i), scan.GenerationNumber(i), scan.Location(i)});
    }
    return headers;
}

// gtest finds this overload by argument-dependent lookup and uses it to print a Header in failure
// messages.
void PrintTo(const Header& h, std::ostream* os) {
    *os << "{" << h.number << ", " << h.generation << ", @" << h.location << "}";
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<Header> headers;
};

class RawAnalyserHeaders : public ::testing::TestWithParam<ScanCase> {};

// The expected list must match exactly, so any extra header or any missing one fails the case.
TEST_P(RawAnalyserHeaders, FindsExactlyTheHeaders) {
    TPDFRawAnalyser scan;
    scan.Scan(GetParam().bytes);
    EXPECT_EQ(Headers(scan), GetParam().headers);
}

using namespace std::string_literals;

// Location is where the object number's first digit or leading zero stands; in "x\t12..." it is 2.
// A header needs white space before its number, and NUL, tab, CR, LF and form feed all count.
// Headers inside stream data are still reported, and duplicates are kept. A number too large gives
// -1. A header spread over too many spaces is dropped, as tooWideForWindow shows against
// justFitsWindow.
INSTANTIATE_TEST_SUITE_P(
    Headers, RawAnalyserHeaders,
    ::testing::Values(
        ScanCase{"afterHeaderLine", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", {{1, 0, 9}}},
        ScanCase{"endobjThenHeader",
                 "%PDF-1.4\n1 0 obj\nnull\nendobj\n5 2 obj\n(x)\nendobj\n",
                 {{1, 0, 9}, {5, 2, 29}}},
        ScanCase{"noBlankBeforeObj", "%PDF-1.4\n1 0obj\nnull\nendobj\n", {}},
        ScanCase{"atFileStart", "1 0 obj\nnull\nendobj\n", {}},
        ScanCase{"allWhiteSpaceKinds", "x\t12\r\n\f3\0obj"s, {{12, 3, 2}}},
        ScanCase{"insideStreamData",
                 "%PDF\n2 0 obj\n<</Length 9>>stream\n 7 0 obj\nendstream",
                 {{2, 0, 5}, {7, 0, 34}}},
        ScanCase{"letterBeforeNumber", "%PDF\nx1 0 obj\n", {}},
        ScanCase{"cutAtEnd", "%PDF\n1 0 ob", {}},
        ScanCase{"objAtVeryEnd", "%PDF\n1 0 obj", {{1, 0, 5}}},
        ScanCase{"tooWideForWindow", "%PDF\n1" + std::string(45, ' ') + "0 obj\n", {}},
        ScanCase{"justFitsWindow", "%PDF\n 1" + std::string(43, ' ') + "0 obj\n", {{1, 0, 6}}},
        ScanCase{"numberTooLarge", "%PDF\n99999999999 0 obj\n", {{-1, 0, 5}}},
        ScanCase{"zerosLeadingTheNumber", "%PDF\n" + std::string(3000, '0') + "4 0 obj\n",
                 {{4, 0, 5}}},
        ScanCase{"digitsBeforeTheLeadingZeros",
                 "%PDF\n12" + std::string(60, '0') + "4 0 obj\n", {}},
        ScanCase{"zerosFromTheFileStart", std::string(60, '0') + "4 0 obj\n", {}},
        ScanCase{"duplicatesKept",
                 "%PDF\n3 0 obj\nnull\nendobj\n3 0 obj\n(b)\nendobj\n",
                 {{3, 0, 5}, {3, 0, 25}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Trailer() is the last trailer's dictionary, ending at the ">>" that closes its outermost "<<".
// TrailerLocation(0) is 9 because the first keyword follows the 9-byte header line.
TEST(RawAnalyser, LastTrailerUpToItsMatchingBrackets) {
    // A nested dictionary, and ">>" inside a string and a comment, do not end the trailer.
    TPDFRawAnalyser scan;
    scan.Scan(
        std::string("%PDF-1.4\ntrailer\n<< /Size 3 >>\nxx\ntrailer\n<< /Size 9 /Root 1 0 R "
                    "/Info << /A (>>) >> % >>\n /B <3E3E> >>\n%%EOF\n"));
    EXPECT_EQ(scan.Trailer(), "<< /Size 9 /Root 1 0 R /Info << /A (>>) >> % >>\n /B <3E3E> >>");
    ASSERT_EQ(scan.TrailerCount(), 2);
    EXPECT_EQ(scan.TrailerLocation(0), 9);
}

// TrailerText reads a trailer back through a byte source. Index 2 is past the two trailers found,
// and it gives an empty string.
TEST(RawAnalyser, TrailerTextsStayWithinTheirOwnPart) {
    TPDFRawAnalyser scan;
    // The first dictionary never closes: it is read up to the next keyword, not into it.
    const std::string bytes = "%PDF\ntrailer\n<< /Root 1 0 R /ID [<00>\ntrailer <</Size 2>>";
    scan.Scan(bytes);
    TPDFMemorySource source(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(scan.TrailerCount(), 2);
    EXPECT_EQ(scan.TrailerText(source, 0), "<< /Root 1 0 R /ID [<00>\n");
    EXPECT_EQ(scan.TrailerText(source, 1), "<</Size 2>>");
    EXPECT_EQ(scan.TrailerText(source, 2), "");
}

// The same scanner is used twice, and the second scan's counts show nothing of the first. A
// keyword with no dictionary after it still counts as a trailer.
TEST(RawAnalyser, NoTrailerGivesEmptyText) {
    TPDFRawAnalyser scan;
    scan.Scan(std::string("%PDF-1.5\n1 0 obj\n<</Type/XRef>>\nendobj\n"));
    EXPECT_EQ(scan.Trailer(), "");
    scan.Scan(std::string("%PDF\ntrailer\nnothing here"));  // no dictionary after it
    EXPECT_EQ(scan.Trailer(), "");
    EXPECT_EQ(scan.TrailerCount(), 1);
    EXPECT_EQ(scan.ObjectCount(), 0);
}

// A mark's location is its name's slash. /ObjStm at 20, /XRef at 59 and /Catalog at 78 are marked.
// /XRefStm and /Catalogue, which only begin with those names, are not.
TEST(RawAnalyser, MarksNameWholeTokensOnly) {
    TPDFRawAnalyser scan;
    scan.Scan(std::string(
        "%PDF\n1 0 obj <</Type/ObjStm/N 1>> 2 0 obj <</Type /XRefStm /XRef>> /Catalogue "
        "/Catalog"));
    std::vector<std::pair<int64_t, TPDFRawMark>> marks;
    for (int32_t i = 0; i < scan.MarkCount(); ++i) {
        marks.emplace_back(scan.MarkLocation(i), scan.MarkKind(i));
    }
    const std::vector<std::pair<int64_t, TPDFRawMark>> expected = {
        {20, TPDFRawMark::ObjectStream},
        {59, TPDFRawMark::CrossReferenceStream},
        {78, TPDFRawMark::Catalog}};
    EXPECT_EQ(marks, expected);
    // HeaderBefore gives the index of the last header before an offset, or -1 when none precedes
    // it, as at offset 3.
    EXPECT_EQ(scan.HeaderBefore(20), 0);
    EXPECT_EQ(scan.HeaderBefore(59), 1);
    EXPECT_EQ(scan.HeaderBefore(3), -1);
}

TEST(RawAnalyser, WordsAcrossWindowBordersAreFoundOnce) {
    // Windows are 4 MiB: place a trailer and marks on every offset around the border.
    constexpr int64_t kBorder = int64_t{4} << 20;
    // Each shift from -12 to +4 moves the keyword, the marks and the header across the join. Each
    // must still be counted exactly once, and the trailer text must come out whole.
    for (int64_t shift = -12; shift <= 4; ++shift) {
        std::string bytes(static_cast<size_t>(kBorder + shift), ' ');
        bytes += "trailer<</Root 1 0 R /Type /Catalog>> 5 0 obj <</Type/ObjStm>>";
        TPDFRawAnalyser scan;
        scan.Scan(bytes);
        ASSERT_EQ(scan.TrailerCount(), 1) << shift;
        EXPECT_EQ(scan.TrailerLocation(0), kBorder + shift);
        EXPECT_EQ(scan.Trailer(), "<</Root 1 0 R /Type /Catalog>>");
        EXPECT_EQ(scan.MarkCount(), 2) << shift;
        EXPECT_EQ(scan.ObjectCount(), 1) << shift;
    }
}

// A key at top level is a name in key position: names nested in dictionaries or arrays are
// skipped. NUL bytes and stray words are stepped over. An unclosed string swallows the rest of the
// text, so only /A is found there.
TEST(RawAnalyser, TopLevelKeysOfDamagedDictionaries) {
    struct Case {
        std::string text;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"<< /Root 1 0 R /Info << /Root 2 0 R >> /ID [/Root] /Size 4 >>",
         {"Root", "Info", "ID", "Size"}},
        // A name value is not a key; a stray token where a key belongs is stepped over.
        {"<< /Type /Catalog 7 /Pages 3 0 R (x) /Root 5 0 R", {"Type", "Pages", "Root"}},
        {"<< /Root\0\0 << /Pages 1 0 R >> startx ref 266 >>"s, {"Root"}},
        {"<< /A (open /B 1 >> /C 2 >>", {"A"}},
        {"no dictionary", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const TPDFRawKey& key : TopLevelKeys(c.text)) {
            names.push_back(key.Name);
            // ValueStart sits just past "/Name", so stepping back the name's length plus one lands
            // on the key's slash.
            EXPECT_EQ(c.text.compare(key.ValueStart - key.Name.size() - 1, key.Name.size() + 1,
                                     "/" + key.Name),
                      0);
        }
        EXPECT_EQ(names, c.keys) << c.text;
    }
}

// Indices past the end and negative indices both read as 0 rather than failing.
TEST(RawAnalyser, OutOfRangeReadsGiveZero) {
    TPDFRawAnalyser scan;
    scan.Scan(std::string("%PDF\n4 1 obj\n"));
    ASSERT_EQ(scan.ObjectCount(), 1);
    EXPECT_EQ(scan.ObjectNumber(1), 0);
    EXPECT_EQ(scan.GenerationNumber(-1), 0);
    EXPECT_EQ(scan.Location(5), 0);
}

// The startxref value 999999 points nowhere, yet all 50 headers are found at the offsets the
// builder wrote them to.
TEST(RawAnalyser, FindsEveryObjectOfABuiltFile) {
    testing::PdfBuilder pdf;
    for (int n = 1; n <= 50; ++n) pdf.AddObject(n, "<< /N " + std::to_string(n) + " >>");
    pdf.AddRaw("trailer\n<< /Size 51 /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n");
    TPDFRawAnalyser scan;
    scan.Scan(pdf.Bytes());
    ASSERT_EQ(scan.ObjectCount(), 50);
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(scan.ObjectNumber(i), i + 1);
        EXPECT_EQ(scan.Location(i), pdf.Offset(i + 1));
    }
    EXPECT_EQ(scan.Trailer(), "<< /Size 51 /Root 1 0 R >>");
}

}  // namespace
}  // namespace tallowin
