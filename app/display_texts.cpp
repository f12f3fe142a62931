/*
 * Turns numbers, byte counts, PDF dates, encryption codes and page settings into the texts the
 * windows show, and parses integers from text. FormatTwoDecimals is the single path for decimals:
 * FormatNumber groups thousands, FormatFixed does not, and FileSizeText and PaperSizeText build on
 * those two. A value that has no text comes back as kNotAvailable.
 */
#include "app/display_texts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tallowin::app {

namespace {

// Splits "%.2f" output into its parts so that the user's separators can be put in.
std::string FormatTwoDecimals(double value, const TNumberFormat& format, bool groupThousands) {
    // NaN and the infinities never reach the splitting; they become kNotAvailable at once.
    if (!std::isfinite(value)) return kNotAvailable;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    std::string sign;
    // The sign is taken off first so that grouping counts only digits; "-0.004" prints as "-0.00"
    // and keeps its sign.
    if (!text.empty() && text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "00" : text.substr(dot + 1);
    if (groupThousands) {
        std::string grouped;
        const size_t n = whole.size();
        for (size_t i = 0; i < n; ++i) {
            // A separator goes before each digit that has a multiple of three digits after it. For
            // "1234567", n is 7, so separators go before positions 1 and 4, giving 1,234,567 with
            // a comma separator.
            if (i > 0 && (n - i) % 3 == 0) grouped += format.thousandSeparator;
            grouped += whole[i];
        }
        whole = grouped;
    }
    return sign + whole + format.decimalSeparator + fraction;
}

// Copies characters 2 to 15 of a PDF date, skipping its "D:", and puts separators after the year,
// month, day, hour and minute. "D:20240501103000+02'00'" becomes "2024/05/01 10:30:00". Everything
// from position 16 on is dropped, and a text of two characters or fewer gives an empty result.
template <typename Text>
Text DateText(const Text& pdfDate) {
    Text out;
    const size_t end = std::min<size_t>(pdfDate.size(), 16);
    for (size_t i = 2; i < end; ++i) {
        out += pdfDate[i];
        switch (i - 1) {  // count of characters copied so far
            case 4:
            case 6:
                out += '/';
                break;
            case 8:
                out += ' ';
                break;
            case 10:
            case 12:
                out += ':';
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

std::string FormatNumber(double value, const TNumberFormat& format) {
    return FormatTwoDecimals(value, format, true);
}

std::string FormatFixed(double value, const TNumberFormat& format) {
    return FormatTwoDecimals(value, format, false);
}

std::string FileSizeText(int64_t bytes, const TNumberFormat& format) {
    const auto n = static_cast<double>(bytes);
    // Below 1024 the exact count is shown with no space before "B". Larger sizes switch unit at
    // each power of 1024, so 1536 bytes give "1.50 KB" and 1048576 give "1.00 MB".
    if (bytes < 1024) return std::to_string(bytes) + "B";
    if (bytes < 1048576) return FormatNumber(n / 1024, format) + " KB";
    if (bytes < 1073741824) return FormatNumber(n / 1048576, format) + " MB";
    return FormatNumber(n / 1073741824, format) + " GB";
}

std::string PdfDateText(const std::string& pdfDate) {
    return DateText(pdfDate);
}

std::u16string PdfDateText(const std::u16string& pdfDate) {
    return DateText(pdfDate);
}

std::string EncryptionMethodText(int32_t methodCode) {
    switch (methodCode) {
        case 7:
            return "40-bit RC4 (Acrobat 3.x, 4.x)";
        case 8:
            return "128-bit RC4 (Acrobat 5.x)";
        case 12:
            return "128-bit AES (Acrobat 7)";
        case 13:
            return "256-bit AES (Acrobat 9)";
        case 15:
            return "256-bit AES (Acrobat X)";
        default:
            return kNotAvailable;
    }
}

std::string EncryptionText(int32_t encryptionState, int32_t methodCode) {
    if (encryptionState != 1) return "Not encrypted";
    return EncryptionMethodText(methodCode);
}

std::string EncryptionText(const std::string& key20, const std::string& key30) {
    const auto state = ParseInteger(key20);
    const auto method = ParseInteger(key30);
    // A method that did not parse, or does not fit int32, becomes -1, which EncryptionMethodText
    // shows as kNotAvailable.
    const int32_t methodCode =
        method && *method >= INT32_MIN && *method <= INT32_MAX ? static_cast<int32_t>(*method) : -1;
    // Only a state that parses to exactly 1 counts as encrypted; empty or unreadable text reads as
    // not encrypted.
    return EncryptionText(state == 1 ? 1 : 0, methodCode);
}

std::string PaperSizeText(double width, double height, const TNumberFormat& format) {
    return FormatFixed(width, format) + " x " + FormatFixed(height, format) + " pixel";
}

std::string PageCountText(const std::string& pageCount) {
    return pageCount + " pages";
}

const std::vector<std::string>& PageLayoutItems() {
    static const std::vector<std::string> items = {"Single page",
                                                   "One column",
                                                   "Two columns, odd on left",
                                                   "Two columns, odd on right",
                                                   "Two pages, odd on left",
                                                   "Two pages, odd on right",
                                                   "No preference"};
    return items;
}

const std::vector<std::string>& PageModeItems() {
    static const std::vector<std::string> items = {"Normal", "Outlines", "Thumbnails",
                                                   "Full screen"};
    return items;
}

int32_t PageModeIndex(int32_t pageMode) {
    // A mode outside 0..3 shows as the first item, "Normal". PageLayoutText instead gives
    // kNotAvailable for an unknown layout.
    return pageMode >= 0 && pageMode < 4 ? pageMode : 0;
}

std::string PageLayoutText(int32_t pageLayout) {
    const auto& items = PageLayoutItems();
    if (pageLayout < 0 || pageLayout >= static_cast<int32_t>(items.size())) return kNotAvailable;
    return items[static_cast<size_t>(pageLayout)];
}

std::string PageModeText(int32_t pageMode) {
    return PageModeItems()[static_cast<size_t>(PageModeIndex(pageMode))];
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading '+', so one '+' is skipped here. "+12" parses as 12, while
    // "+-3" and a lone "+" are left as they are and fail.
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-') ++first;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Empty text, leading blanks, trailing characters ("12a") and values outside int64 all give
    // nullopt rather than a partial number.
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return value;
}

}  // namespace tallowin::app
