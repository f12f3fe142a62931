#include <gtest/gtest.h>

#include <string>

#include "engine/filters/ascii85.h"
#include "engine/filters/ascii_hex.h"

namespace tallowin {
namespace {

using namespace std::string_literals;

struct Case {
    std::string in;
    std::string out;
};

TEST(DecodeAscii85, Table) {
    const Case cases[] = {
        {"87cURDZ~>", "Hello"},  // a last group of two digits gives one byte
        {"87cURD]i,\"Ebo80~>", "Hello World!"},
        {"z", "\0\0\0\0"s},
        {"87cUzR", "\0\0\0\0"s},        // "z" drops the unfinished group; one digit gives nothing
        {"87c\r\nU R\tD\fZ", "Hello"},  // white space anywhere
        {"<~87cURDZ~>", "Hello"},       // PostScript opener
        {"  <~87cURDZ", "Hello"},
        {"87cUR{DZ", "Hell"},  // a byte outside the alphabet ends the data
        {"87cURDZ~>87cUR", "Hello"},
        {"s8W-!", "\xFF\xFF\xFF\xFF"},
        {"uuuuu", "\x08\x78\x0E\xC4"},  // overflowing group wraps modulo 2^32
        {"~>", ""},
        {"", ""},
        {"!!", "\0"s},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAscii85(c.in), c.out) << c.in;
}

TEST(DecodeAscii85, OutputStopsAtTheCap) {
    EXPECT_EQ(DecodeAscii85(std::string(1000, 'z'), 10), std::string(10, '\0'));
    EXPECT_EQ(DecodeAscii85("87cURDZ", 3), "Hel");
}

TEST(DecodeAsciiHex, Table) {
    const Case cases[] = {
        {"4 8 6 5 6C 6C 6F>", "Hello"},
        {"414", "\x41\x40"},  // an odd last digit is completed with 0
        {"4G", "\0"s},        // letters beyond F are kept but make the pair 0
        {"48 656c\r\n6C6f", "Hello"},
        {"4,1;4-2", "AB"},  // punctuation is dropped
        {"41>42", "A"},     // nothing after the end marker
        {"41>\nendstream", "A"},
        {"zz41", "\0\x41"s},
        {"", ""},
        {">", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAsciiHex(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tallowin
