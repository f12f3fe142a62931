// The engine's text steps the window and the tools share with it, so that a title typed, a
// path given and a JSON value read are turned into UTF-16 exactly as the engine turns them.
// Declared here for the engine's users; defined with the engine's text strings and files.
#pragma once

#include <cstddef>
#include <string>

namespace tallowin {

// Appends c (at most U+10FFFF) as one to four UTF-8 bytes; surrogates are encoded as is.
void AppendUtf8(std::string& out, char32_t c);
// Appends c as one UTF-16 unit, or as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t c);
// The code point at units[i], joining a high and low surrogate pair, and moves i past it.
char32_t NextUtf16CodePoint(const std::u16string& units, size_t& i);
// Length of the well-formed UTF-8 sequence at bytes[i] with its code point in c, or 0.
size_t DecodeUtf8(const std::string& bytes, size_t i, char32_t& c);

// UTF-8 to UTF-16 and back, as the engine converts text.
std::u16string Utf8ToUnicode(const std::string& bytes);
std::string UnicodeToUtf8(const std::u16string& text);
// Text as a PDF text string is stored: PDFDocEncoding when every character has a byte there,
// else UTF-16BE after FE FF; empty for empty text.
std::string EncodeTextString(const std::u16string& text);
// A path as the file system takes it: bytes that are not UTF-8 travel as the lone
// surrogates U+DC80..U+DCFF and come back unchanged.
std::string PathToUtf8(const std::u16string& path);

}  // namespace tallowin
