// Finding the value after the last "startxref", whatever the end of the file looks like.
#include <gtest/gtest.h>

#include <string>

#include "engine/structure/xref_reader.h"

using namespace std::string_literals;

namespace tallowin {
namespace {

// Wraps the whole buffer in a reader and returns what FindStartXRef reports; an empty string gives
// a reader of length zero.
int64_t StartOf(const std::string& bytes) {
    TPDFXRefReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
    return reader.FindStartXRef();
}

// The instantiation lambda turns name into the test name's suffix; an expected value of 0 stands
// for "no value found".
struct EndCase {
    const char* name;
    std::string tail;  // what follows the body
    int64_t expected;
};

class FindStartXRefTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(FindStartXRefTest, ReadsTheValue) {
    // The 3000 filler bytes keep every tail well away from the file's opening lines.
    const std::string body = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n" + std::string(3000, 'x') + "\n";
    EXPECT_EQ(StartOf(body + GetParam().tail), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FindStartXRefTest,
    ::testing::Values(EndCase{"plain", "startxref\n1234\n%%EOF", 1234},
                      EndCase{"eofLineEnd", "startxref\n1234\n%%EOF\n", 1234},
                      EndCase{"eofCrLf", "startxref\r\n1234\r\n%%EOF\r\n", 1234},
                      EndCase{"cutMarker", "startxref\n1234\n%%EO", 1234},
                      EndCase{"cutMarkerShort", "startxref\n1234\n%%E", 1234},
                      EndCase{"twoValueLines", "startxref\n1234\n5678\n%%EOF\n", 5678},
                      EndCase{"comment", "startxref\n1234 % where the table is\n%%EOF\n", 1234},
                      EndCase{"nulSeparated",
                              "startxref\0"
                              "77\0%%EOF"s,
                              77},
                      EndCase{"blankLastLine", "startxref\n1234\n   \n%%EOF\n", 0},
                      EndCase{"notANumber", "startxref\nabc\n%%EOF\n", 0},
                      EndCase{"noEofMarker", "startxref\n1234\n", 0},
                      EndCase{"noStartXRef", "1234\n%%EOF\n", 0},
                      EndCase{"lastOfTwo", "startxref\n11\n%%EOF\nstartxref\n22\n%%EOF\n", 22},
                      EndCase{"trailingJunk", "startxref\n99\n%%EOF\n" + std::string(5000, ' '),
                              99}),
    [](const auto& info) { return std::string(info.param.name); });

// Inputs too short to hold both the keyword and a value give 0, including a bare marker and a bare
// keyword.
TEST(FindStartXRef, EmptyAndTinyFilesGiveZero) {
    EXPECT_EQ(StartOf(""), 0);
    EXPECT_EQ(StartOf("%%EOF"), 0);
    EXPECT_EQ(StartOf("startxref"), 0);
}

TEST(FindStartXRef, KeywordFarBeforeTheMarker) {
    // The keyword lies several windows back from the end marker.
    const std::string bytes = "%PDF-1.4\nstartxref\n42\n" + std::string(5000, ' ') + "\n%%EOF";
    EXPECT_EQ(StartOf(bytes), 0);  // the last line before the marker is blank
    // The keyword is just as far back as in the case above, but 42 now sits on the line right
    // before the marker, so it is read.
    const std::string numbered = "%PDF-1.4\nstartxref\n" + std::string(5000, ' ') + "\n42\n%%EOF";
    EXPECT_EQ(StartOf(numbered), 42);
}

}  // namespace
}  // namespace tallowin
