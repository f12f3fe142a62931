// Measuring a value must end exactly where parsing it ends, and fail exactly where parsing
// fails: a save copies the measured bytes of objects it never parsed.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/value_measure.h"

namespace tallowin::testing {
namespace {

// Each text goes through both the structure parser and MeasureValue from offset 0, and the two
// consumed counts must agree for every case, including the ones that fail.
TEST(ValueMeasure, EndsAndFailsWhereTheParserDoes) {
    // 600 nested arrays, so that deep nesting is covered: whatever the parser does at this depth,
    // the measure must end in the same place.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // The cases cover comments before a value, "12 0 R" as a reference against "1 2" as two
    // numbers, nested and escaped parentheses in strings, unterminated strings, hex strings and
    // arrays, escaped names, dictionaries with a missing value or an odd key, a dictionary
    // followed by stream, stray keywords, and empty or blank input.
    const char* const texts[] = {
        "null", "  % note\n null endobj", "true", "false ", "-.5", "+12 0", "12 0 R", "12 0 R]",
        "1 2", "1 2 X", "(a(b)c\\)) rest", "(unterminated", "<41 42> x", "<4142", "/Name#20x y",
        "/", "[1 2 [3] (x) <41> /N 4 0 R]", "[1 2 @]", "<< /A 1 /B [2 3] /C << /D (e) >> >>",
        "<< /A 1 2 >>", "<< /A >>", "<< /A 1", "[1 2", "<<>>", "<< /Length 5 >>stream",
        "endobj", "]", "@", "", "   ", deep.c_str(),
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        int64_t consumed = 0;
        const std::string bytes = text;
        // ParseAt reports how many bytes it took through consumed, whatever its own result is.
        pool.ParseAt(bytes, 1, consumed);
        const TValueMeasure measure = MeasureValue(bytes, 0);
        EXPECT_EQ(static_cast<int64_t>(measure.consumed), consumed);
    }
}

TEST(ValueMeasure, TopLevelLengthAsParsingWouldGiveIt) {
    // What MeasureValue must report about the top-level /Length key without a full parse: whether
    // the value is a dictionary, how often /Length occurs, and whether its value is a number and
    // which one.
    struct Case {
        const char* text;
        bool dictionary;
        int32_t count;
        bool number;
        double length;
        bool uncertain;
    };
    // A duplicate /Length counts twice and the last value, 9, is the one reported. An indirect
    // reference is not a number. A /Length inside a nested dictionary is not counted. A name with
    // a # escape counts no /Length but marks the keys uncertain. An array is not a dictionary, so
    // its /Length is ignored.
    const Case cases[] = {
        {"<< /Length 44 /Filter /FlateDecode >>", true, 1, true, 44, false},
        {"<< /Length 7 0 R >>", true, 1, false, 0, false},
        {"<< /Length 3 /Length 9 >>", true, 2, true, 9, false},
        {"<< /Inner << /Length 5 >> >>", true, 0, false, 0, false},
        {"<< /Len#67th 5 >>", true, 0, false, 0, true},
        {"<< /Length 12.6 >>", true, 1, true, 12.6, false},
        {"[ /Length 5 ]", false, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TValueMeasure measure = MeasureValue(c.text, 0);
        EXPECT_GT(measure.consumed, 0u);
        EXPECT_EQ(measure.isDictionary, c.dictionary);
        EXPECT_EQ(measure.lengthCount, c.count);
        EXPECT_EQ(measure.lengthIsNumber, c.number);
        // The length is compared only when it is a number; otherwise its value is not checked.
        if (c.number) {
            EXPECT_DOUBLE_EQ(measure.length, c.length);
        }
        EXPECT_EQ(measure.keysUncertain, c.uncertain);
    }
}

}  // namespace
}  // namespace tallowin::testing
