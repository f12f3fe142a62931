/*
 * Checks the formatters that turn raw document facts into display text: byte counts in binary
 * units with digit grouping, PDF date strings in narrow and UTF-16 form, encryption method codes,
 * page layout and mode lists, paper sizes with their standard names, and strict integer parsing.
 * Most tests run a table of inputs against expected strings. Each row's input is streamed into the
 * failure message so the failing row can be found. Without a TNumberFormat argument, the expected
 * texts group thousands with a comma and mark decimals with a period.
 */
#include "facts/display_texts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "facts/paper_names.h"

namespace tallowin::facts {
namespace {

// The thresholds are powers of 1024. 1023 stays in bytes and 1024 becomes 1.00 KB. 1048575 is
// 1023.999 KB, which rounds up to 1,024.00 KB rather than switching to MB. Byte counts print with
// no grouping and no decimals; larger units print two decimals and a thousands comma. GB is the
// largest unit, so 5 TiB shows as 5,120.00 GB. A negative count stays in bytes.
TEST(FileSizeText, ThresholdsAndSeparators) {
    struct Case {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {-2147483648LL, "-2147483648B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1,024.00 KB"},
        {1048576, "1.00 MB"},
        {1234567, "1.18 MB"},
        {1073741824, "1.00 GB"},
        {2147483648LL, "2.00 GB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5,120.00 GB"},
    };
    // The byte count is streamed into the failure message to name the row that failed.
    for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(FileSizeText, UsesTheUsersSeparators) {
    // The first member acts as the decimal mark and the second as the thousands separator, so
    // 1048575 bytes reads 1.024,00 KB.
    const TNumberFormat german{",", "."};
    EXPECT_EQ(FileSizeText(1048575, german), "1.024,00 KB");
    // Paper sizes take the same decimal mark, and the paper name in parentheses is unaffected.
    EXPECT_EQ(PaperSizeText(595.276, 841.89, german), "595,28 x 841,89 pt (A4)");
}

// The digits of the date are copied, with slashes, a space and colons inserted after each group
// that is present. A truncated date therefore ends with the separator of its last group, so
// D:202301 gives 2023/01/. An hour-only zone gets 00 minutes. Z reads UTC whatever follows it. A
// zone that cannot be read, such as a single digit after the sign, is dropped.
TEST(PdfDateText, InsertsSeparatorsAfterTheDigitGroups) {
    struct Case {
        const char* date;
        const char* text;
    };
    const Case cases[] = {
        // The zone as the file gives it.
        {"D:20230115123456+01'00'", "2023/01/15 12:34:56 +01:00"},
        {"D:20230115123456-05'30", "2023/01/15 12:34:56 -05:30"},
        {"D:20230115123456+09", "2023/01/15 12:34:56 +09:00"},
        {"D:19991231235959Z", "1999/12/31 23:59:59 UTC"},
        {"D:19991231235959Z00'00'", "1999/12/31 23:59:59 UTC"},
        {"D:19991231235959", "1999/12/31 23:59:59"},
        {"D:19991231235959+1", "1999/12/31 23:59:59"},  // no zone that can be read
        {"D:19991231235959 ", "1999/12/31 23:59:59"},
        {"D:2023", "2023/"},
        {"D:202301", "2023/01/"},
        {"D:20230115", "2023/01/15 "},
        // Without the prefix nothing is skipped.
        {"20230115123000+01'00'", "2023/01/15 12:30:00 +01:00"},
        {"2023", "2023/"},
        {"19", "19"},
        {"D:", ""},
        {"D", ""},
        {"", ""},
    };
    // Each row runs through both the narrow and the UTF-16 overloads. The UTF-16 strings are
    // widened byte by byte, which is exact because every row is ASCII.
    for (const auto& c : cases) {
        EXPECT_EQ(PdfDateText(std::string(c.date)), c.text) << c.date;
        const std::string date = c.date;
        const std::string text = c.text;
        EXPECT_EQ(PdfDateText(std::u16string(date.begin(), date.end())),
                  std::u16string(text.begin(), text.end()))
            << c.date;
    }
}

// Code 14 is the only code whose text uses the third argument, the key length: with a length the
// bit count is printed, without one only the cipher. A code above 100 reuses the text of the code
// minus 100 behind an attachments prefix. Any state other than 1 reads Not encrypted whatever the
// code.
TEST(EncryptionText, MethodTable) {
    EXPECT_EQ(EncryptionText(1, 7), "40-bit RC4 (Acrobat 3.x, 4.x)");
    EXPECT_EQ(EncryptionText(1, 8), "128-bit RC4 (Acrobat 5.x)");
    EXPECT_EQ(EncryptionText(1, 12), "128-bit AES (Acrobat 7)");
    EXPECT_EQ(EncryptionText(1, 13), "256-bit AES (Acrobat 9)");
    EXPECT_EQ(EncryptionText(1, 15), "256-bit AES (Acrobat X)");
    // RC4 with a key between 41 and 127 bits (code 14, the length from security fact 13).
    EXPECT_EQ(EncryptionText(1, 14, 56), "56-bit RC4 (Acrobat 5.x)");
    EXPECT_EQ(EncryptionText(1, 14, 127), "127-bit RC4 (Acrobat 5.x)");
    EXPECT_EQ(EncryptionText(1, 14), "RC4 (Acrobat 5.x)");
    // Only the attachments encrypted: the method's code plus 100.
    EXPECT_EQ(EncryptionText(1, 112), "Attachments only: 128-bit AES (Acrobat 7)");
    EXPECT_EQ(EncryptionText(1, 115), "Attachments only: 256-bit AES (Acrobat X)");
    // Codes just outside or between the listed ones give n/a. So do 100, 111 and 116, whose codes
    // minus 100 (0, 11 and 16) are not listed methods.
    for (int code : {-1, 0, 6, 9, 11, 16, 100, 111, 116})
        EXPECT_EQ(EncryptionText(1, code), "n/a") << code;
    EXPECT_EQ(EncryptionText(0, 8), "Not encrypted");
    EXPECT_EQ(EncryptionText(2, 8), "Not encrypted");
}

// The layout list has seven items, with No preference last. The mode list stops at four items, so
// PageModeIndex sends modes 4 and 5, which the list cannot show, to item 0, while PageModeText
// still names them. A layout value past the list gives n/a.
TEST(PageItems, LayoutAndModeLists) {
    EXPECT_EQ(PageLayoutItems(),
              (std::vector<std::string>{"Single page", "One column", "Two columns, odd on left",
                                        "Two columns, odd on right", "Two pages, odd on left",
                                        "Two pages, odd on right", "No preference"}));
    EXPECT_EQ(PageModeItems(),
              (std::vector<std::string>{"Normal", "Outlines", "Thumbnails", "Full screen"}));
    EXPECT_EQ(PageModeIndex(1), 1);
    EXPECT_EQ(PageModeIndex(4), 0);  // UseOC
    EXPECT_EQ(PageModeIndex(5), 0);  // UseAttachments
    // The texts name the modes the list has no item for.
    EXPECT_EQ(PageModeText(4), "Optional content");
    EXPECT_EQ(PageModeText(5), "Attachments");
    EXPECT_EQ(PageModeText(3), "Full screen");
    EXPECT_EQ(PageLayoutText(6), "No preference");
    EXPECT_EQ(PageLayoutText(7), "n/a");
}

// Dimensions print with two decimals and no grouping, unlike file sizes. A paper name is appended
// only when PaperName finds one.
TEST(DisplayTexts, PaperSizeAndPageCount) {
    EXPECT_EQ(PaperSizeText(595.276, 841.89), "595.28 x 841.89 pt (A4)");
    EXPECT_EQ(PaperSizeText(612, 792), "612.00 x 792.00 pt (Letter)");
    EXPECT_EQ(PaperSizeText(2000, 100), "2000.00 x 100.00 pt");  // no thousands separator
    EXPECT_EQ(PaperSizeText(0, 0), "0.00 x 0.00 pt");
    // Rounded as "%.2f" rounds the binary value; a huge size keeps every digit.
    EXPECT_EQ(PaperSizeText(0.125, 2.675), "0.12 x 2.67 pt");
    // -0.004 rounds to -0.00, keeping its sign. 1e22 is exactly representable, so it prints as a 1
    // and 22 zeros.
    EXPECT_EQ(PaperSizeText(-0.004, 1e22), "-0.00 x 10000000000000000000000.00 pt");
    // 1e300 is not exactly representable, so the full expansion of the nearest double begins
    // 10000000000000000525 rather than with zeros. The length check counts its 301 integer digits
    // plus the fixed tail.
    const std::string huge = PaperSizeText(1e300, 1);
    EXPECT_EQ(huge.size(), std::string("1").size() + 300 + std::string(".00 x 1.00 pt").size());
    EXPECT_EQ(huge.substr(0, 20), "10000000000000000525");
    // The count arrives as text and is joined to the word pages unchanged.
    EXPECT_EQ(PageCountText("12"), "12 pages");
}

// A4 matches in both orientations. 792 x 1224 is Tabloid, but the same sheet turned is Ledger, so
// orientation decides between those two names. For 594 x 841, the width misses A4 by 1.28 points
// while the height is within 0.89, and one dimension outside the tolerance is enough to give no
// name.
TEST(PaperName, StandardSizesWithinAPoint) {
    struct Case {
        double width, height;  // points: millimetres x 72 / 25.4, inches x 72
        const char* name;      // nullptr: none
    };
    const Case cases[] = {
        {595.28, 841.89, "A4"},   {841.89, 595.28, "A4"},  // landscape too
        {595, 842, "A4"},         {594, 841, nullptr},     // 1.28 points off
        {841.89, 1190.55, "A3"},  {419.53, 595.28, "A5"},  {2383.94, 3370.39, "A0"},
        {73.70, 104.88, "A10"},   {498.90, 708.66, "B5"},  {2834.65, 4008.19, "B0"},
        {459.21, 649.13, "C5"},   {612, 792, "Letter"},    {612, 1008, "Legal"},
        {792, 1224, "Tabloid"},   {1224, 792, "Ledger"},   {522, 756, "Executive"},
        {396, 612, "Statement"},  {600, 800, nullptr},     {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        const auto name = PaperName(c.width, c.height);
        if (c.name == nullptr) {
            // The streamed message is built only when the expectation fails, which is exactly when
            // name holds a value, so the dereference shows the name that was wrongly found.
            EXPECT_FALSE(name.has_value()) << c.width << " x " << c.height << ": " << *name;
        } else {
            EXPECT_EQ(name.value_or("none"), c.name) << c.width << " x " << c.height;
        }
    }
    // NaN compares false against every size, so no standard size matches it.
    EXPECT_FALSE(PaperName(std::nan(""), 842).has_value());
}

// The whole string must be an optional sign followed by digits. Surrounding spaces, a decimal
// point, a doubled sign or a sign alone are refused. Results go past 32 bits, as 5368709120 shows.
TEST(ParseInteger, AcceptsOnlyWholeNumbers) {
    EXPECT_EQ(ParseInteger("3000"), 3000);
    EXPECT_EQ(ParseInteger("-2147483648"), -2147483648LL);
    EXPECT_EQ(ParseInteger("5368709120"), 5368709120LL);
    EXPECT_EQ(ParseInteger("+7"), 7);
    for (const char* bad : {"", "x", "12 ", " 12", "1.5", "+-1", "+"})
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tallowin::facts
