// Conversions between PDF text strings, UTF-8 and the engine's UTF-16 text, and the
// current date as a PDF date string.
#pragma once

#include <ctime>
#include <string>

namespace tallowin {

// PDF string bytes (UTF-16BE after FE FF, UTF-16LE after FF FE, UTF-8 after EF BB BF, else
// PDFDocEncoding) to text.
std::u16string DecodeTextString(const std::string& bytes);
// Text to PDF string bytes: PDFDocEncoding when every character has a byte, else FE FF + UTF-16BE.
std::string EncodeTextString(const std::u16string& text);
std::u16string Utf8ToUnicode(const std::string& bytes);
std::string UnicodeToUtf8(const std::u16string& text);
// Each byte as the code point of the same value; bytes above 126 become U+FFFD.
std::u16string AsciiToUnicode(const std::string& bytes);
// Removes a length prefix (U+E7xx, U+F8xx) from marked text; other text is returned as is.
std::u16string UnwrapMarkedText(const std::u16string& text);
// "D:yyyymmddhhmmss" and the local zone ("Z" or +hh'mm').
std::string CurrentPdfDate();
// The PDF date of a given moment in the local zone (CurrentPdfDate with time(nullptr)).
std::string FormatPdfDate(std::time_t when);
// "Z" for 0, else +hh'mm' or -hh'mm' for an offset in minutes east of UTC.
std::string PdfDateZoneText(long offsetMinutes);

// The PDFDocEncoding code unit of a byte, and the byte of a code unit (-1 when none).
char16_t PdfDocEncodingToUnicode(unsigned char byte);
int PdfDocEncodingFromUnicode(char16_t unit);

}  // namespace tallowin
