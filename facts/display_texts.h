// Display texts of the file facts, shared by the window and the command-line tool. Plain
// functions over plain values: no window, controller or engine instance is needed.
// Results are UTF-8 (all fixed texts are ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowin::facts {

// What a field shows when its fact is unknown.
inline constexpr const char* kNotAvailable = "n/a";

// The user's separators for numbers ("1,024.00"). Defaults are those of English locales.
struct TNumberFormat {
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
};

// Fixed point with two decimals and thousands separators, e.g. 1,024.00.
std::string FormatNumber(double value, const TNumberFormat& format = {});
// Fixed point with two decimals and no thousands separator, e.g. 1024.00.
std::string FormatFixed(double value, const TNumberFormat& format = {});

// 512B, 1.50 KB, 1.18 MB, 1.00 GB. Negative counts fall into the byte case.
std::string FileSizeText(int64_t bytes, const TNumberFormat& format = {});

// A PDF date as yyyy/mm/dd hh:mm:ss: the first two characters (the "D:" prefix) are skipped
// whatever they are, unless the text begins with a digit (a date written without the
// prefix); at most 14 characters follow; a short date stops early ("D:2023" gives "2023/");
// an empty text stays empty. A full date is followed by the zone the file gives: "+01:00" for
// +01'00', "UTC" for Z; nothing where it gives none.
std::string PdfDateText(const std::string& pdfDate);
std::u16string PdfDateText(const std::u16string& pdfDate);

// The encryption method code (security fact 10) as text; unknown codes give "n/a". keyLength
// (security fact 13) names the key length of RC4 between 41 and 127 bits (code 14). A code
// 100 above a method's says that only the attachments are encrypted with it.
std::string EncryptionMethodText(int32_t methodCode, int32_t keyLength = 0);
// "Not encrypted" unless the encryption state (security fact 0) is 1.
std::string EncryptionText(int32_t encryptionState, int32_t methodCode, int32_t keyLength = 0);

// "595.28 x 841.89 pt (A4)": width first, in points, with the paper's name where the size is
// a standard one (PaperName).
std::string PaperSizeText(double width, double height, const TNumberFormat& format = {});

// "12 pages" from the quick-open page count text.
std::string PageCountText(const std::string& pageCount);

// Items of the page layout list, index = page layout number 0 (SinglePage) to 6 (none).
const std::vector<std::string>& PageLayoutItems();
// Items of the page mode list, index = page mode number 0 (UseNone) to 3 (FullScreen).
const std::vector<std::string>& PageModeItems();
// The list index shown for a page mode: 4 (UseOC) and 5 (UseAttachments) show as "Normal".
int32_t PageModeIndex(int32_t pageMode);
// Item texts for a layout or mode number; out-of-range layouts give "n/a". Modes 4 and 5,
// which the list has no item for, give "Optional content" and "Attachments".
std::string PageLayoutText(int32_t pageLayout);
std::string PageModeText(int32_t pageMode);

// The standards a file claims, joined: "PDF/A-2B, PDF/UA-1".
std::string ConformanceText(const std::vector<std::string>& claims);

// Whole decimal numbers as the engine writes them (optional sign, digits, nothing else).
std::optional<int64_t> ParseInteger(const std::string& text);

}  // namespace tallowin::facts
