// Dates as people and files give them: ISO 8601 and PDF dates read into one record, checked
// against the calendar, and written back in both forms.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/user_date.h"

namespace tallowin {
namespace {

// One accepted input together with the PDF text and the ISO 8601 text that the parsed date must be
// written back as.
struct TGoodDate {
    const char16_t* text;
    const char* pdf;
    const char* iso;
};

TEST(UserDate, ReadsIsoAndPdfFormsIntoBothForms) {
    // Parts left out take their lowest value: "2024-05" becomes the first of May at midnight.
    // Fractional seconds are dropped on output, a date with no zone gets no zone suffix in either
    // form, a PDF zone missing its closing apostrophe is still read, and "Z00'00'" is written as a
    // plain Z. The leap days are accepted because 2024 and 2000 are leap years.
    const TGoodDate cases[] = {
        {u"2024-05-01T10:30:00+02:00", "D:20240501103000+02'00'", "2024-05-01T10:30:00+02:00"},
        {u"2024-05-01T10:30:00Z", "D:20240501103000Z", "2024-05-01T10:30:00Z"},
        {u"2024-05-01T10:30:00.123-05:30", "D:20240501103000-05'30'", "2024-05-01T10:30:00-05:30"},
        {u"2024-05-01 10:30", "D:20240501103000", "2024-05-01T10:30:00"},
        {u"2024-05-01T10:30+0100", "D:20240501103000+01'00'", "2024-05-01T10:30:00+01:00"},
        {u"2024-05-01", "D:20240501000000", "2024-05-01T00:00:00"},
        {u"2024-05", "D:20240501000000", "2024-05-01T00:00:00"},
        {u"2024", "D:20240101000000", "2024-01-01T00:00:00"},
        {u"D:20240501103000+02'00'", "D:20240501103000+02'00'", "2024-05-01T10:30:00+02:00"},
        {u"D:20240501103000+02'00", "D:20240501103000+02'00'", "2024-05-01T10:30:00+02:00"},
        {u"D:20240501103000Z00'00'", "D:20240501103000Z", "2024-05-01T10:30:00Z"},
        {u"D:2024", "D:20240101000000", "2024-01-01T00:00:00"},
        {u"20240501103000-08'00'", "D:20240501103000-08'00'", "2024-05-01T10:30:00-08:00"},
        {u"2024-02-29", "D:20240229000000", "2024-02-29T00:00:00"},
        {u"2000-02-29", "D:20000229000000", "2000-02-29T00:00:00"},
    };
    for (const TGoodDate& good : cases) {
        const TUserDateParse parse = ParseUserDate(good.text);
        // ASSERT rather than EXPECT, because the two texts below would compare an unset date. The
        // message names the failing case by its expected PDF text.
        ASSERT_EQ(parse.status, TUserDateStatus::Ok) << good.pdf;
        EXPECT_EQ(PdfDateText(parse.date), good.pdf);
        EXPECT_EQ(IsoDateText(parse.date), good.iso);
    }
}

TEST(UserDate, RefusesTextThatIsNoDate) {
    // Each of these must fail on syntax, not on range: a two-digit year, a one-digit month, an
    // hour with no minutes, a trailing colon or dot, a one-digit zone, a space before or after,
    // trailing junk, slashes, and digits outside ASCII.
    for (const char16_t* text :
         {u"", u"yesterday", u"24-05-01", u"2024-5-1", u"2024-05-01T10", u"2024-05-01T10:30:",
          u"2024-05-01T10:30:00+2", u"2024-05-01T10:30:00 ", u" 2024", u"D:", u"D:20x4",
          u"2024-05-01T10:30:00.", u"D:20240501103000+02'00'junk", u"2024/05/01",
          u"\uFF12\uFF10\uFF12\uFF14"}) {
        EXPECT_EQ(ParseUserDate(text).status, TUserDateStatus::BadSyntax);
    }
}

TEST(UserDate, NamesThePartOutOfRange) {
    // A range failure names the part that failed in parse.part. 2023 is not a leap year, and
    // neither is 1900, which is divisible by 100 but not by 400. April has only 30 days. Hour 24
    // and minute or second 60 are refused, as is a zone of 24 hours or 60 minutes. The last case
    // shows that the PDF form goes through the same checks.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"2024-13-01", "month"},
        {u"2024-00-10", "month"},
        {u"2023-02-29", "day"},
        {u"1900-02-29", "day"},
        {u"2024-04-31", "day"},
        {u"2024-05-01T24:00:00", "hour"},
        {u"2024-05-01T10:60:00", "minute"},
        {u"2024-05-01T10:30:60", "second"},
        {u"2024-05-01T10:30:00+24:00", "zone"},
        {u"D:20240501103000+02'60'", "zone"},
        {u"D:20241301", "month"},
    };
    for (const auto& [text, part] : cases) {
        const TUserDateParse parse = ParseUserDate(text);
        EXPECT_EQ(parse.status, TUserDateStatus::OutOfRange) << part;
        EXPECT_EQ(parse.part, part);
    }
}

}  // namespace
}  // namespace tallowin
