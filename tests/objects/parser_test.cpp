#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

using namespace std::string_literals;

struct Parsed {
    TPDFObject* value;
    int64_t consumed;
};

Parsed Parse(TPDFStructure& pool, const std::string& text, int64_t start = 1) {
    Parsed p{};
    p.value = pool.ParseAt(text, start, p.consumed);
    return p;
}

// Scalar values: the text, the kind it gives and what it writes back as.
struct ScalarCase {
    std::string text;
    TPDFKind kind;
    std::string written;
    int64_t consumed;
};

TEST(Parser, Scalars) {
    const ScalarCase cases[] = {
        {"true", TPDFKind::Boolean, "true", 4},
        {"false ", TPDFKind::Boolean, "false", 5},
        {"null", TPDFKind::Null, "null", 4},
        {"true]", TPDFKind::Boolean, "true", 4},
        {"truex", TPDFKind::Null, "null", 0},  // a keyword must end at a blank/delimiter
        {"nullx", TPDFKind::Null, "null", 0},
        {"  % comment\r\n 42", TPDFKind::Numeric, "42", 16},
        {"12 0 obj", TPDFKind::Numeric, "12", 2},  // object header: number only
        {"12 0 R", TPDFKind::IndRef, "12 0 R", 6},
        {"12\n0\nR/X", TPDFKind::IndRef, "12 0 R", 6},
        {"12 0 Rx", TPDFKind::Numeric, "12", 2},   // "Rx" is no "R"
        {"1.0 0 R", TPDFKind::Numeric, "1.0", 3},  // a real is no object number
        {"12 0.0 R", TPDFKind::Numeric, "12", 2},  // nor a generation number
        {"+1 +0 R", TPDFKind::IndRef, "1 0 R", 7},
        {"/Name", TPDFKind::Name, "/Name", 5},
        {"/A#42", TPDFKind::Name, "/AB", 5},
        {"/A#4", TPDFKind::Name, "/A#234", 4},  // kept as is, "#" written escaped
        {"/A#4g", TPDFKind::Name, "/A#234g", 5},
        {"/A}", TPDFKind::Name, "/A", 2},  // a closing brace ends a name
        {"/", TPDFKind::Name, "/", 1},
        {"/ x", TPDFKind::Name, "/", 1},
        {"/a/b", TPDFKind::Name, "/a", 2},
        {"<48 65 6c6C6F>", TPDFKind::String, "<48656C6C6F>", 14},
        {"<ABC>", TPDFKind::String, "<ABC0>", 5},
        {"<>", TPDFKind::String, "<>", 2},
        {"<4x1>", TPDFKind::String, "<41>", 5},
        {"<414", TPDFKind::String, "<41>", 4},  // unterminated: last byte left out
        // Running on over "endobj", a hex string lacks its ">": no value.
        {"<41\nendobj\n4 0 obj\n<42>", TPDFKind::Null, "null", 0},
        {"<41 endobj", TPDFKind::Null, "null", 0},
        {"(abc)", TPDFKind::String, "(abc)", 5},
        {"(a(b)c)", TPDFKind::String, "(a\\(b\\)c)", 7},
        {"(abc", TPDFKind::Null, "null", 0},  // unterminated literal: no value
        // A literal string may hold "endobj", but not with another object's header after it.
        {"(see endobj)", TPDFKind::String, "(see endobj)", 12},
        {"(a\nendobj\n4 0 obj\n(b))", TPDFKind::Null, "null", 0},
        {"", TPDFKind::Null, "null", 0},
        {"   ", TPDFKind::Null, "null", 0},  // no value: nothing consumed
        {" \n null", TPDFKind::Null, "null", 7},
        {")", TPDFKind::Null, "null", 0},
        {"{", TPDFKind::Null, "null", 0},
        {"abc", TPDFKind::Null, "null", 0},
        {"[", TPDFKind::Null, "null", 0},  // "[" needs a byte after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TPDFStructure pool;
        Parsed p = Parse(pool, c.text);
        ASSERT_NE(p.value, nullptr);
        EXPECT_EQ(p.value->Kind(), c.kind);
        EXPECT_EQ(p.value->ToText(), c.written);
        EXPECT_EQ(p.consumed, c.consumed);
        EXPECT_FALSE(p.value->IsChanged());
    }
}

// Number tokens: the exact decimal value each reads as (pikepdf's reading), the nearest double,
// and the text it writes back as, which must be the same decimal.
struct NumberCase {
    std::string text;
    double value;
    std::string written;
};

TEST(Parser, NumbersReadAndWriteBackExactly) {
    const std::string hugeInteger = "1" + std::string(400, '0');
    const std::string tinyFraction = "0." + std::string(400, '0') + "1";
    const NumberCase cases[] = {
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"+5", 5, "5"},
        {"+.5", 0.5, "0.5"},
        {"-.5", -0.5, "-0.5"},
        {".5", 0.5, "0.5"},
        {"00012", 12, "12"},
        {"-00.50", -0.5, "-0.5"},
        {"1.50", 1.5, "1.5"},
        {"-2147483648", -2147483648.0, "-2147483648"},
        {"123456789012345", 123456789012345.0, "123456789012345"},
        {"0.1", 0.1, "0.1"},
        {"0.00004", 0.00004, "0.00004"},
        {"0.00048828125", 0.00048828125, "0.00048828125"},
        {"595.303937007874", 595.303937007874, "595.303937007874"},
        {"1.33333337", 1.33333337, "1.33333337"},
        {"922337203685477.5807", 922337203685477.5807, "922337203685477.5807"},
        {"1000000000000000000000", 1e21, "1000000000000000000000"},
        // A real keeps its "." even when its value is integral.
        {"5.", 5, "5."},
        {"612.0", 612, "612.0"},
        {"+0.0", 0, "+0.0"},
        // More digits than a double holds: the token is kept.
        {"9007199254740993", 9007199254740992.0, "9007199254740993"},
        {"123456789012345678901234567890", 123456789012345678901234567890.0,
         "123456789012345678901234567890"},
        {"0.1234567890123456789", 0.1234567890123456789, "0.1234567890123456789"},
        {"-595.27559099999996", -595.27559099999996, "-595.27559099999996"},
        {hugeInteger, std::numeric_limits<double>::infinity(), hugeInteger},
        {tinyFraction, 0, tinyFraction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        TPDFStructure pool;
        Parsed p = Parse(pool, c.text + " ");
        auto* n = PDFCast<TPDFNumeric>(p.value);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(p.consumed, static_cast<int64_t>(c.text.size()));
        EXPECT_EQ(n->Value(), c.value);
        EXPECT_EQ(n->ToText(), c.written);
        EXPECT_FALSE(n->IsChanged());
    }
}

TEST(Parser, TokensThatAreNoNumberGiveNoValue) {
    // PDF numbers have no exponent, one sign at most and one "." at most (pikepdf rejects
    // each of these as an unknown token).
    for (const char* text : {"1E3", "1e3", "25E-1", "1E", "-", "+", ".", "-.", "+.", "+-5", "--5",
                             "1.2.3", "1..2", "5-3", "1-", "0x10", "12abc", "5#"}) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        Parsed p = Parse(pool, text);
        EXPECT_EQ(p.value->Kind(), TPDFKind::Null);
        EXPECT_EQ(p.consumed, 0);
    }
}

TEST(Parser, SignedNumbersKeepTheRestOfTheDictionary) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(
        pool.ParseText("<< /Type /Page /Rotate +0 /MediaBox [ +0 -.5 612. +.5 ] /Resources << >> "
                       "/Contents 4 0 R /Kids [ +1 0 R 2 +0 R ] >>"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Count(), 6);
    EXPECT_EQ(d->GetInteger("Rotate", -1), 0);
    EXPECT_EQ(d->GetValue("MediaBox", false)->ToText(), "[ 0 -0.5 612. 0.5 ]");
    EXPECT_EQ(d->GetValue("Contents", false)->ToText(), "4 0 R");
    EXPECT_EQ(d->GetValue("Kids", false)->ToText(), "[ 1 0 R 2 0 R ]");
}

TEST(Parser, LiteralStringEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"(a\\101b)", "aAb"},     {"(\\9)", "\t"},      // 9 is taken as a digit: the byte 9
        {"(\\0053)", "\0053"s},                         // at most three digits
        {"(\\5)", "\005"s},       {"(\\777)", "\377"},  // modulo 256
        {"(x\\\r\ny)", "xy"},                           // backslash CR LF: line continuation
        {"(x\\\ny)", "xy"},       {"(x\\\ry)", "xy"},
        {"(a\rb)", "a\nb"},    // CR alone reads as LF
        {"(a\r\nb)", "a\nb"},  // so does CR LF
        {"(a\nb)", "a\nb"},       {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
        {"(\\(\\)\\\\)", "()\\"}, {"(\\q)", "q"},  // unknown escape drops the backslash
        {"(a(b)c)", "a(b)c"},                      // balanced parentheses need no escape
        {"(a\\)b)", "a)b"},       {"(\0x)"s, "\0x"s},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        auto* s = PDFCast<TPDFString>(pool.ParseText(text));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Value(), bytes);
        EXPECT_FALSE(s->HexForm);
    }
}

TEST(Parser, BackslashNearTheEndOfTheTextDoesNotEscape) {
    TPDFStructure pool;
    // The backslash is the next-to-last byte, so ")" closes the string and the backslash stays.
    auto* s = PDFCast<TPDFString>(pool.ParseText("(a\\)"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Value(), "a\\");
}

TEST(Parser, DictionaryRepeatedKeyKeepsFirstPositionAndLastValue) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /A 1 /B 2 /A 3 >>"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Count(), 2);
    EXPECT_EQ(d->Entry(0).key->Value(), "A");
    EXPECT_EQ(d->GetInteger("A", 0), 3);
    EXPECT_FALSE(d->IsChanged());
}

TEST(Parser, ABadTokenInsideAContainerFailsTheWholeParse) {
    // Each of these is an error to pikepdf; a shorter container would lose the entries after
    // the bad token, so the object reads as damaged instead: a null value, nothing consumed.
    const char* texts[] = {
        "<< /A 1 2 /B 3 >>",  // a key that is no name
        "<< /A >>",           // a key without a value
        "<< /A 1 /B >>",
        "<< /A abc /B 2 >>",  // unknown keywords
        "[1 abc 2]",
        "[truex]",
        "<< /Rotate 1E3 /MediaBox [0 0 1 1] >>",  // exponents
        "[1.5E2]",
        "[1.2.3]",
        "[1 ) 2]",  // stray delimiters
        "[1 > 2]",
        "[1 { 2]",
        "[1 } 2]",
        "<< /A 1 ] >>",
        "[1 >>]",
        "[12.5 0 R]",  // "R" not after two integers
        "[1 2.0 R]",
        "[1 0 Rx]",
        "[R]",
        "<< /A [ 1 (x ] /B 2 >>",  // a value that does not end
        "<< /Sub << /A [ 1 + ] >> /B 2 >>",
        "[[",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        Parsed p = Parse(pool, text);
        EXPECT_EQ(p.value->Kind(), TPDFKind::Null);
        EXPECT_EQ(p.consumed, 0);
    }
}

TEST(Parser, ALenientParseKeepsWhatParses) {
    // As other readers recover a damaged object: a token that is no value reads as a string
    // of its bytes, stray delimiters are passed over, an entry whose key is no name or that
    // has no value is left out; the rest of the container stays.
    const struct {
        const char* text;
        const char* kept;
        bool repaired;
    } cases[] = {
        {"<< /IDTree 123 0R /K [] >>", "<< /IDTree 123 /K [] >>", true},
        {"[500 1.2.3 600]", "[500 (1.2.3) 600]", true},
        {"<< /A 1 2 /B 3 >>", "<< /A 1 /B 3 >>", true},
        {"<< /A 1 /B >>", "<< /A 1 >>", true},
        {"[1 ) 2 } 3]", "[1 2 3]", true},
        {"[1 0 Rx]", "[1 0 (Rx)]", true},
        {"<< /A [ 1 (x ] /B 2 >>", "<< /A [1 (x)] /B 2 >>", true},
        {"abc", "(abc)", true},
        {"<< /A [1 1E3 R] /B (ok) >>", "<< /A [1 (1E3) (R)] /B (ok) >>", true},
        {"<< /Sound 1 0 R >>", "<< /Sound 1 0 R >>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TPDFStructure pool;
        int64_t consumed = 0;
        bool repaired = false;
        TPDFObject* value = pool.ParseLenient(c.text, 1, consumed, repaired);
        EXPECT_EQ(value->ToText(), pool.ParseText(c.kept)->ToText());
        EXPECT_EQ(consumed, static_cast<int64_t>(std::string(c.text).size()));
        EXPECT_EQ(repaired, c.repaired);
    }
}

TEST(Parser, NestedContainersAndReferences) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(
        pool.ParseText("<</Type/Page/Kids[1 0 R 2 0 R]/Box[0 0 612.5 792]/Sub<</X(y)>>/N null>>"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->TypeName(), "Page");
    auto* kids = PDFCast<TPDFArray>(d->GetValue("Kids", false));
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->Count(), 2);
    auto* ref = PDFCast<TPDFIndRef>(kids->Item(1));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->RefObjectNumber, 2);
    EXPECT_EQ(ref->RefGenerationNumber, 0);
    EXPECT_EQ(d->GetValue("Box", false)->ToText(), "[ 0 0 612.5 792 ]");
    EXPECT_EQ(d->GetValue("N", false)->Kind(), TPDFKind::Null);
    EXPECT_FALSE(d->IsChanged());
}

TEST(Parser, ArrayEdgeCases) {
    const std::pair<std::string, std::string> cases[] = {
        {"[1 2 R 3]", "[ 1 2 R 3 ]"},  // "R" after two numbers makes a reference
        {"[]", "[ ]"},
        {"[1 2", "[ 1 2 ]"},  // unterminated at the end of the text: takes what is there
        {"[1 2 ", "[ 1 2 ]"},
        {"[1 (a)]]", "[ 1 (a) ]"},  // one value: what follows is not read
        {"[<<>>]", "[ <<\n>>\n]"},
        {"[(a)(b)]", "[ (a) (b) ]"},
        {"[/a/b]", "[ /a /b ]"},
        {"[true false null]", "[ true false null ]"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        EXPECT_EQ(pool.ParseText(text)->ToText(), written);
    }
}

TEST(Parser, StartPositionIsOneBasedAndConsumedCountsBlanks) {
    TPDFStructure pool;
    const std::string text = "1 0 obj\n  << /A 1 >>\nendobj";
    Parsed p = Parse(pool, text, 8);
    ASSERT_EQ(p.value->Kind(), TPDFKind::Dictionary);
    EXPECT_EQ(text.substr(7, static_cast<size_t>(p.consumed)), "\n  << /A 1 >>");
    EXPECT_EQ(Parse(pool, text, 0).consumed, 0);
    EXPECT_EQ(Parse(pool, text, 1000).value->Kind(), TPDFKind::Null);
}

TEST(Parser, DeepNestingIsMalformedNotACrash) {
    TPDFStructure pool;
    for (const std::string open : {"[", "<< /K "}) {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += open;
        Parsed p = Parse(pool, text);
        EXPECT_EQ(p.value->Kind(), TPDFKind::Null);
        EXPECT_EQ(p.consumed, 0);
    }
    std::string ok(500, '[');
    ok += std::string(500, ']');
    EXPECT_EQ(pool.ParseText(ok)->Kind(), TPDFKind::Array);
}

TEST(Parser, LargeDictionaryParsesInLinearTime) {
    // Many distinct keys: the key lookup must not be quadratic.
    TPDFStructure pool;
    std::string text = "<<";
    for (int i = 0; i < 50000; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
    text += " /K7 -1 >>";
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText(text));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Count(), 50000);
    EXPECT_EQ(d->GetInteger("K49999", 0), 49999);
    EXPECT_EQ(d->GetInteger("K7", 0), -1);
    EXPECT_EQ(d->IndexOf("K7"), 7);
    // Renaming a key in place is seen by the lookup of a large dictionary too.
    d->Entry(7).key->SetValue("Renamed");
    EXPECT_EQ(d->IndexOf("Renamed"), 7);
    EXPECT_EQ(d->IndexOf("K7"), -1);
    d->RemoveKey("K0");
    EXPECT_EQ(d->IndexOf("Renamed"), 6);
}

}  // namespace
}  // namespace tallowin
