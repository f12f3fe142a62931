/*
 * Turns raw document facts into the texts shown to the user: numbers with the user's separators,
 * file sizes, PDF dates, encryption methods, paper sizes, page layout and mode names, and joined
 * conformance labels. Every number goes through one formatter that writes two fixed decimals and
 * then puts in the separators. Dates are rebuilt character by character from the PDF date layout,
 * with the zone added only when all fourteen digits are present. Layout and mode texts come from
 * the same item lists, so a code, its index and its text stay in step.
 */
#include "facts/display_texts.h"

#include <charconv>
#include <cmath>

#include "facts/paper_names.h"

namespace tallowin::facts {

namespace {

// Splits "%.2f" output into its parts so that the user's separators can be put in.
std::string FormatTwoDecimals(double value, const TNumberFormat& format, bool groupThousands) {
    // NaN and infinities give kNotAvailable instead of to_chars' "nan" or "inf" text.
    if (!std::isfinite(value)) return kNotAvailable;
    // As "%.2f" in the C locale writes it, without printf's cost (two of these per file).
    char buffer[400];
    // Fixed notation of the largest double has 309 integer digits, so 400 characters hold it with
    // sign, point and two decimals; a shortfall would still show as an error code below.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (written.ec != std::errc()) return kNotAvailable;
    std::string text(buffer, written.ptr);
    std::string sign;
    // The sign comes off before grouping so that only digits are counted; it is put back in front
    // at the end.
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
            // A separator goes before each digit that has a multiple of three digits after it:
            // "1234567" (n = 7) gets one before i = 1 and i = 4, giving "1,234,567" with a comma
            // separator.
            if (i > 0 && (n - i) % 3 == 0) grouped += format.thousandSeparator;
            grouped += whole[i];
        }
        whole = grouped;
    }
    return sign + whole + format.decimalSeparator + fraction;
}

template <typename Text>
bool IsDigitAt(const Text& text, size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// The zone of a PDF date from its sign on: Z, or + or - with hours and optional minutes
// (+01'00', -05'30, +01). Empty when there is none or it cannot be read.
template <typename Text>
Text ZoneText(const Text& pdfDate, size_t at) {
    Text zone;
    if (at >= pdfDate.size()) return zone;
    const auto sign = pdfDate[at];
    if (sign == 'Z') {
        // Each character is widened to the text's own character type, so the same code serves
        // std::string and std::u16string.
        for (char c : std::string(" UTC")) zone += static_cast<typename Text::value_type>(c);
        return zone;
    }
    if ((sign != '+' && sign != '-') || !IsDigitAt(pdfDate, at + 1) || !IsDigitAt(pdfDate, at + 2))
        return zone;
    // The minutes start right after the two hour digits, past one optional apostrophe: "+05'30'"
    // gives " +05:30", and "+01" with no minutes gives " +01:00".
    size_t minutes = at + 3;
    if (minutes < pdfDate.size() && pdfDate[minutes] == '\'') ++minutes;
    zone += ' ';
    zone += sign;
    zone += pdfDate[at + 1];
    zone += pdfDate[at + 2];
    zone += ':';
    if (IsDigitAt(pdfDate, minutes) && IsDigitAt(pdfDate, minutes + 1)) {
        zone += pdfDate[minutes];
        zone += pdfDate[minutes + 1];
    } else {
        zone += '0';
        zone += '0';
    }
    return zone;
}

template <typename Text>
Text DateText(const Text& pdfDate) {
    Text out;
    // Some producers write the date without its "D:" prefix: a text that begins with a digit
    // loses nothing. Any other text loses its first two characters, whatever they are.
    const size_t first = !pdfDate.empty() && pdfDate[0] >= '0' && pdfDate[0] <= '9' ? 0 : 2;
    // At most fourteen characters are copied, YYYYMMDDHHmmSS, which become "YYYY/MM/DD HH:mm:SS"
    // through the separators added after the 4th, 6th, 8th, 10th and 12th.
    const size_t end = std::min<size_t>(pdfDate.size(), first + 14);
    for (size_t i = first; i < end; ++i) {
        out += pdfDate[i];
        switch (i + 1 - first) {  // count of characters copied so far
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
    // A date shorter than fourteen characters gets no zone, even if one follows.
    if (end == first + 14) out += ZoneText(pdfDate, end);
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
    // Below 1024 the size is whole bytes with no separators; above, the thresholds are powers of
    // 1024, so 1536 bytes gives "1.50 KB" with a point separator.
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

std::string EncryptionMethodText(int32_t methodCode, int32_t keyLength) {
    // Only the attachments encrypted: the document itself opens and reads without a password.
    constexpr int32_t kAttachmentsOnly = 100;
    // Codes above 100 are read again with 100 taken off, and the prefix is added only when that
    // inner code is known: 113 gives "Attachments only: 256-bit AES (Acrobat 9)", while 150 stays
    // kNotAvailable.
    if (methodCode > kAttachmentsOnly) {
        std::string method = EncryptionMethodText(methodCode - kAttachmentsOnly, keyLength);
        if (method != kNotAvailable) method.insert(0, "Attachments only: ");
        return method;
    }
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
        case 14:
            // RC4 with a key length other than 40 and 128 bits came with Acrobat 5 too.
            if (keyLength >= 41 && keyLength <= 127)
                return std::to_string(keyLength) + "-bit RC4 (Acrobat 5.x)";
            return "RC4 (Acrobat 5.x)";
        default:
            return kNotAvailable;
    }
}

std::string EncryptionText(int32_t encryptionState, int32_t methodCode, int32_t keyLength) {
    // Any state other than 1 reads "Not encrypted", whatever the method code says.
    if (encryptionState != 1) return "Not encrypted";
    return EncryptionMethodText(methodCode, keyLength);
}

std::string PaperSizeText(double width, double height, const TNumberFormat& format) {
    std::string text = FormatFixed(width, format) + " x " + FormatFixed(height, format) + " pt";
    // The name is added only when PaperName finds one for these dimensions.
    if (const auto name = PaperName(width, height)) text += " (" + *name + ")";
    return text;
}

std::string PageCountText(const std::string& pageCount) {
    return pageCount + " pages";
}

const std::vector<std::string>& PageLayoutItems() {
    // The position of each item is its layout code, so the order must not change.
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

namespace {
// The modes the list has no item for.
const std::string kOptionalContentMode = "Optional content";
const std::string kAttachmentsMode = "Attachments";
}  // namespace

int32_t PageModeIndex(int32_t pageMode) {
    // Codes outside 0 to 3, including 4 and 5, fall back to index 0; PageModeText handles 4 and 5
    // before calling this, so they keep their own names.
    return pageMode >= 0 && pageMode < 4 ? pageMode : 0;
}

std::string PageLayoutText(int32_t pageLayout) {
    const auto& items = PageLayoutItems();
    // Codes outside the list, negative or 7 and up, give kNotAvailable.
    if (pageLayout < 0 || pageLayout >= static_cast<int32_t>(items.size())) return kNotAvailable;
    return items[static_cast<size_t>(pageLayout)];
}

std::string PageModeText(int32_t pageMode) {
    if (pageMode == 4) return kOptionalContentMode;
    if (pageMode == 5) return kAttachmentsMode;
    return PageModeItems()[static_cast<size_t>(PageModeIndex(pageMode))];
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading '+', so one is skipped, but not before a '-', so
    // "+-5" still fails, and a lone "+" stays and fails.
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-') ++first;
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be read: empty text, trailing characters such as spaces, and values
    // beyond int64_t all give nullopt.
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return value;
}

std::string ConformanceText(const std::vector<std::string>& claims) {
    std::string text;
    // Labels are joined with ", " between them only, so an empty list gives an empty text.
    for (const std::string& claim : claims) text += (text.empty() ? "" : ", ") + claim;
    return text;
}

}  // namespace tallowin::facts
