/*
 * Checks DecodeRunLength on run-length data. A length byte of 0 to 127 copies that many plus one
 * literal bytes, 129 to 255 repeats the next byte 257 minus that many times, and 128 ends the
 * data. Cut-short runs give what is present, and a second argument caps output.
 */
#include "engine/filters/run_length.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tallowin {
namespace {

// Builds a string from ints, so bytes such as 0x80 and 0xFE can be written plainly.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(DecodeRunLength, Table) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {B({0x02, 'A', 'B', 'C', 0xFE, 'Z', 0x80}), "ABCZZZ"},
        {B({0x02, 'A', 'B', 'C', 0x80, 0x00, 'D'}), "ABC"},  // nothing after the end code
        {B({0x00, 'A', 0x81, 'B'}), "A" + std::string(128, 'B')},
        {B({0xFF, 'Q'}), "QQ"},
        {B({0x04, 'A', 'B'}), "AB"},  // literal run cut short
        {B({0x00, 'A', 0xFE}), "A"},  // a repeat without its byte
        {B({0x7F}) + std::string(128, 'x'), std::string(128, 'x')},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeRunLength(c.in), c.out);
}

TEST(DecodeRunLength, OutputStopsAtTheCap) {
    std::string flood;
    for (int i = 0; i < 10'000; ++i) flood += B({0x81, 'X'});
    EXPECT_EQ(DecodeRunLength(flood, 1000), std::string(1000, 'X'));
    EXPECT_EQ(DecodeRunLength(B({0x04, 'A', 'B', 'C', 'D', 'E'}), 3), "ABC");
}

}  // namespace
}  // namespace tallowin
