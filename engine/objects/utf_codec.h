// Code-point level UTF-8 and UTF-16 steps shared by the text, path and password converters.
// They apply no policy of their own: replacing or escaping ill-formed input is the caller's.
#pragma once

#include <cstddef>
#include <string>

namespace tallowin {

// Appends c (at most U+10FFFF) as one to four UTF-8 bytes; surrogates are encoded as is.
void AppendUtf8(std::string& out, char32_t c);
// Appends c as one UTF-16 unit, or as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t c);
// The code point at units[i], joining a high and low surrogate pair, and moves i past it.
// An unpaired surrogate comes back as itself.
char32_t NextUtf16CodePoint(const std::u16string& units, size_t& i);
// Length of the well-formed UTF-8 sequence at bytes[i] with its code point in c, or 0 when
// there is none (overlong forms, surrogates, above U+10FFFF, truncated).
size_t DecodeUtf8(const std::string& bytes, size_t i, char32_t& c);

}  // namespace tallowin
