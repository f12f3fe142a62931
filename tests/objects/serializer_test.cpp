#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/serializer.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

using namespace std::string_literals;

TEST(FormatNumber, Examples) {
    const std::pair<double, std::string> cases[] = {
        {1.5, "1.5"},
        {612, "612"},
        {0.25, "0.25"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.3333"},
        {0.00004, "0"},
        {0.00006, "0.0001"},
        {-0.00004, "0"},
        {1000000, "1000000"},
        {-0.0001, "-0.0001"},
        {-12.34567, "-12.3457"},
        {10, "10"},
        {0, "0"},
        {-0.0, "0"},
        {100.5, "100.5"},
        {-100, "-100"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatNumber(value, 4), text);
    }
}

TEST(FormatNumber, OutOfRangeIsClampedAndNaNIsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatNumber(1e300, 4), "922337203685477.5807");
    EXPECT_EQ(FormatNumber(inf, 4), "922337203685477.5807");
    EXPECT_EQ(FormatNumber(-inf, 4), "-922337203685477.5808");
    EXPECT_EQ(FormatNumber(std::nan(""), 4), "0");
    EXPECT_EQ(FormatNumber(2.5, 0), "2");
    EXPECT_EQ(FormatNumber(3.5, 0), "4");
    EXPECT_EQ(FormatNumber(1.25, 1), "1.2");
}

TEST(ZeroPadded, Cases) {
    EXPECT_EQ(ZeroPadded(42, 10), "0000000042");
    EXPECT_EQ(ZeroPadded(0, 5), "00000");
    EXPECT_EQ(ZeroPadded(-3, 5), "00000");
    EXPECT_EQ(ZeroPadded(123456, 3), "123456");  // never cut
    EXPECT_EQ(ZeroPadded(2147483647, 10), "2147483647");
}

TEST(Serializer, StringsAndNames) {
    TPDFStructure pool;
    const std::pair<TPDFObject*, std::string> cases[] = {
        {pool.NewString("a(b)c", false), "(a\\(b\\)c)"},
        {pool.NewString("a(b", false), "(a\\(b)"},
        {pool.NewString("\0z"s, false), "(\0z)"s},
        {pool.NewString("\b\t\n\f\r\\", false), "(\\b\\t\\n\\f\\r\\\\)"},
        {pool.NewString("\x01\xE9", false), "(\x01\xE9)"},
        {pool.NewString("\x01\xAB", true), "<01AB>"},
        {pool.NewString("", true), "<>"},
        {pool.NewString("", false), "()"},
        {pool.NewName("A B"), "/A#20B"},
        {pool.NewName("\xE9"), "/#E9"},
        {pool.NewName(""), "/"},
        {pool.NewName("a#%()/<>[]{}\x7F!~"), "/a#23#25#28#29#2F#3C#3E#5B#5D#7B#7D#7F!~"},
        {pool.NewReference(12, 3), "12 3 R"},
        {pool.NewBoolean(false), "false"},
        {pool.NewNull(), "null"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(value->ToText(), text);
}

TEST(Serializer, Dictionaries) {
    TPDFStructure pool;
    TPDFDictionary* page = pool.NewDictionary();
    page->SetValue("Type", pool.NewName("Page"));
    page->SetValue("Parent", pool.NewReference(3, 0));
    EXPECT_EQ(page->ToText(), "<<\n/Type /Page\n/Parent 3 0 R\n>>\n");
    EXPECT_EQ(pool.NewDictionary()->ToText(), "<<\n>>\n");

    TPDFDictionary* outer = pool.NewDictionary();
    outer->SetValue("Inner", page);  // the inner text ends with LF: no second LF
    outer->SetValue("N", pool.NewNumber(1));
    EXPECT_EQ(outer->ToText(), "<<\n/Inner <<\n/Type /Page\n/Parent 3 0 R\n>>\n/N 1\n>>\n");

    TPDFArray* array = pool.NewArray(std::vector<TPDFObject*>{page, pool.NewNumber(2)});
    EXPECT_EQ(array->ToText(), "[ <<\n/Type /Page\n/Parent 3 0 R\n>>\n2 ]");
}

TEST(Serializer, StreamWritesDictionaryAndRawData) {
    TPDFStructure pool;
    TPDFStream* stream = pool.NewStream("abc\n", false);
    EXPECT_EQ(stream->ToText(), "<<\n/Length 4\n>>\nstream\nabc\n\nendstream");
}

TEST(Serializer, LongArraysBreakNearEightyBytes) {
    TPDFStructure pool;
    EXPECT_EQ(pool.NewArray(std::vector<int32_t>{1, 2, 3})->ToText(), "[ 1 2 3 ]");
    std::vector<int32_t> numbers(100, 1234567);  // 8 bytes per item with its blank
    std::string text = pool.NewArray(numbers)->ToText();
    // "[ " plus ten items is 82 bytes, over 80: the line ends there.
    EXPECT_EQ(text.find('\n'), 82u);
    size_t last = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1)) {
        EXPECT_LE(nl - last, 90u);
        last = nl + 1;
    }
    EXPECT_EQ(text.back(), ']');
    // Still parses back to the same items.
    auto* back = PDFCast<TPDFArray>(pool.ParseText(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Count(), 100);
}

// Structural equality of parsed values.
bool SameValue(const TPDFObject* a, const TPDFObject* b) {
    if (a == nullptr || b == nullptr || a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
        case TPDFKind::Null:
            return true;
        case TPDFKind::Boolean:
            return PDFCast<TPDFBoolean>(a)->Value() == PDFCast<TPDFBoolean>(b)->Value();
        case TPDFKind::Numeric:
            return PDFCast<TPDFNumeric>(a)->Value() == PDFCast<TPDFNumeric>(b)->Value();
        case TPDFKind::String:
            return PDFCast<TPDFString>(a)->Value() == PDFCast<TPDFString>(b)->Value() &&
                   PDFCast<TPDFString>(a)->HexForm == PDFCast<TPDFString>(b)->HexForm;
        case TPDFKind::Name:
            return PDFCast<TPDFName>(a)->Value() == PDFCast<TPDFName>(b)->Value();
        case TPDFKind::IndRef:
            return PDFCast<TPDFIndRef>(a)->RefObjectNumber ==
                       PDFCast<TPDFIndRef>(b)->RefObjectNumber &&
                   PDFCast<TPDFIndRef>(a)->RefGenerationNumber ==
                       PDFCast<TPDFIndRef>(b)->RefGenerationNumber;
        case TPDFKind::Array: {
            auto *x = PDFCast<TPDFArray>(a), *y = PDFCast<TPDFArray>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i)
                if (!SameValue(x->Item(i), y->Item(i))) return false;
            return true;
        }
        case TPDFKind::Dictionary: {
            auto *x = PDFCast<TPDFDictionary>(a), *y = PDFCast<TPDFDictionary>(b);
            if (x->Count() != y->Count()) return false;
            for (int32_t i = 0; i < x->Count(); ++i)
                if (!SameValue(x->Entry(i).key, y->Entry(i).key) ||
                    !SameValue(x->Entry(i).value, y->Entry(i).value))
                    return false;
            return true;
        }
        case TPDFKind::Stream:
            return false;
    }
    return false;
}

TEST(Serializer, RoundTrips) {
    const char* texts[] = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests [ 1 0 R /XYZ 0 792 null ] >> >>",
        "[ (a\\(b\\)c\\\\) (\\000\\377\\r\\n) <00FF10> /A#20B#23 -0.5 12 true false null ]",
        "(line\\\r\nbreak \r\n CR\rLF\n tab\t \\101)",
        ("<< /Kids [ 1 0 R 2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R "
         "13 0 R 14 0 R 15 0 R 16 0 R ] /Count 16 >>"),
        "[ [ [ ] ] << >> << /A << /B [ 1 2 3 ] >> >> ]",
        "/#00#FF#20",
        "[ 1.5 -2.25 0.0001 123456789 -99999 ]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TPDFStructure pool;
        TPDFObject* first = pool.ParseText(text);
        std::string written = first->ToText();
        TPDFObject* second = pool.ParseText(written);
        EXPECT_TRUE(SameValue(first, second)) << written;
        EXPECT_EQ(second->ToText(), written);
    }
}

TEST(Serializer, EveryByteRoundTripsInStringsAndNames) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    TPDFStructure pool;
    for (bool hex : {false, true}) {
        TPDFObject* back = pool.ParseText(pool.NewString(all, hex)->ToText());
        ASSERT_EQ(back->Kind(), TPDFKind::String);
        EXPECT_EQ(PDFCast<TPDFString>(back)->Value(), all);
    }
    TPDFObject* name = pool.ParseText(pool.NewName(all)->ToText());
    ASSERT_EQ(name->Kind(), TPDFKind::Name);
    EXPECT_EQ(PDFCast<TPDFName>(name)->Value(), all);
}

}  // namespace
}  // namespace tallowin
