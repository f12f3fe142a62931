/*
 * Checks ReadHeaderVersion over a table of file openings, comparing three results for each:
 * whether a header was recognised, the version text and the header's byte offset. The cases cover
 * leading junk, a PostScript prefix that carries its own version, malformed version digits, a
 * header past the first 1024 bytes and an empty file. An offset of -1 appears wherever no "%PDF-"
 * marker is accepted, even when a PostScript line still supplies a version.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/structure/header_version.h"

namespace tallowin {
namespace {

// One input and its expected results. For example, "noDigits" is recognised with an empty version,
// while "twoDots" is not recognised yet keeps offset 0.
struct HeaderCase {
    const char* name;
    std::string bytes;
    bool recognised;
    std::string version;
    int32_t offset;
};

class ReadHeaderVersionTest : public ::testing::TestWithParam<HeaderCase> {};

// All three fields are compared for every case, so a case that differs in only one of them still
// fails.
TEST_P(ReadHeaderVersionTest, ReadsVersionAndPosition) {
    const TPDFHeaderVersion header = ReadHeaderVersion(GetParam().bytes);
    EXPECT_EQ(header.Recognised, GetParam().recognised);
    EXPECT_EQ(header.Version, GetParam().version);
    EXPECT_EQ(header.Offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ReadHeaderVersionTest,
    ::testing::Values(
        HeaderCase{"plain", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", true, "1.7", 0},
        HeaderCase{"two", "%PDF-2.0\r\n", true, "2.0", 0},
        HeaderCase{"threePart", "%PDF-1.4.1\n", true, "1.4", 0},
        HeaderCase{"twoDigitMinor", "%PDF-1.10\n", true, "1.10", 0},
        HeaderCase{"twoDots", "%PDF-1..4\n", false, "", 0},
        HeaderCase{"noDigits", "%PDF-x\n", true, "", 0},
        HeaderCase{"junkBefore", std::string(40, 'J') + "%PDF-1.3\n", true, "1.3", 40},
        HeaderCase{"postScript", "%!PS-Adobe-3.0 PDF-1.2\n", true, "1.2", -1},
        HeaderCase{"postScriptWithoutPdf", "%!PS-Adobe-3.0 EPSF-3.0\n", false, "", -1},
        HeaderCase{"postScriptOverrides", "%!PS-Adobe-3.0 PDF-1.2\n%PDF-1.5\n", true, "1.2", 23},
        HeaderCase{"none", "hello world", false, "", -1},
        HeaderCase{"beyond1024", std::string(1030, ' ') + "%PDF-1.4", false, "", -1},
        HeaderCase{"empty", "", false, "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallowin
