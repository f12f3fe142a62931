// The JSON-lines reader refuses what it must (with a reason) and reads back every line the
// facts' writer makes, file names that are not UTF-8 included.
#include "facts/json_line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "facts/file_name_json.h"

namespace tallowin::facts {
namespace {

// Nesting is capped at 64 levels counting the outer object: the object plus 63 arrays is read, one
// array more is refused. A member name may not repeat within one object, though separate objects
// may share it. Text must be valid UTF-8 with no lone surrogate escape, and numbers beyond the
// range of a double are refused. A trailing token is refused, and so is a cut-off object, whose
// error names a byte position.
TEST(JsonLineReader, RefusesWhatIsNotOneSoundObject) {
    const std::string deep64 = std::string(63, '[') + std::string(63, ']');
    const struct {
        std::string line;
        const char* reason;  // nullptr: read
    } cases[] = {
        {R"({"file":"a.pdf","title":"T","pages":3,"viewer_preferences":{"fit_window":true}})",
         nullptr},
        {"{\"a\":" + deep64 + "}", nullptr},
        {"{\"a\":[" + deep64 + "]}", "nested deeper than 64"},
        {R"({"title":"a","title":"b"})", "the member \"title\" is given twice"},
        {R"({"x":{"k":1,"k":2}})", "the member \"k\" is given twice"},
        {R"({"x":{"k":1},"y":{"k":2}})", nullptr},
        {"{\"title\":\"bad \xC3(\"}", "not valid JSON"},
        {R"({"title":"\udc80"})", "not valid JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"pages":-0.5e+34444444444})", "a number is out of range"},
        {R"({"pages":1e400})", "a number is out of range"},
        {"{\"a\":1} x", "not valid JSON"},
        {"{\"a\":1", "at byte"},
        {std::string(kMaxJsonLineBytes + 1, ' '), "longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        TJson object;
        std::string error;
        // The return value alone decides success; the error text is only checked for its reason
        // fragment.
        const bool read = ReadJsonObjectLine(c.line, object, error);
        EXPECT_EQ(read, c.reason == nullptr) << error;
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        // The error never echoes the line's bytes.
        EXPECT_EQ(error.find('\xC3'), std::string::npos);
    }
}

// Names that are valid UTF-8 are stored as text only. Any other bytes, including a UTF-8-encoded
// surrogate, also get a file_bytes member. FileNameOf must return the original bytes either way.
TEST(JsonLineReader, FileNamesReadBackAsTheSameBytes) {
    for (const std::string name : {"plain.pdf", "caf\xC3\xA9.pdf", "caf\xE9.pdf", "\xFF\xFE",
                                   "a\xED\xA0\x80.pdf"}) {
        SCOPED_TRACE(name);
        TJson written = TJson::object();
        PutFileName(written, name);
        TJson object;
        std::string error;
        std::string back;
        ASSERT_TRUE(ReadJsonObjectLine(JsonLine(written), object, error)) << error;
        ASSERT_TRUE(FileNameOf(object, back, error)) << error;
        EXPECT_EQ(back, name);
        EXPECT_EQ(object.contains("file_bytes"), name != "plain.pdf" && name != "caf\xC3\xA9.pdf");
    }
}

TEST(JsonLineReader, LinesAreReadInBoundedPieces) {
    std::istringstream in("{\"a\":1}\n" + std::string(kMaxJsonLineBytes + 10, 'x') + "\nlast");
    TJsonLineSource source(in);
    std::string line;
    size_t number = 0;
    bool tooLong = false;
    ASSERT_TRUE(source.Next(line, number, tooLong));
    EXPECT_EQ(line, "{\"a\":1}");
    ASSERT_TRUE(source.Next(line, number, tooLong));
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(line.size(), kMaxJsonLineBytes);
    ASSERT_TRUE(source.Next(line, number, tooLong));
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(tooLong);
    EXPECT_FALSE(source.Next(line, number, tooLong));
}

}  // namespace
}  // namespace tallowin::facts
