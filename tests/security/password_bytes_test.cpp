#include "engine/security/password_bytes.h"

#include <gtest/gtest.h>

#include "security/hex.h"

namespace tallowin {
namespace {

using testing::ToHex;

TEST(PasswordBytesTest, Windows1252) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"user", "user"},
        {u"caf\u00e9", "caf\xe9"},
        {u"\u20ac\u2122\u0178", "\x80\x99\x9f"},  // the 0x80-0x9F block
        {u"\u0081", "\x81"},                      // undefined byte: Windows keeps the control
        {u"\u0080", "?"},                         // C1 control with a 1252 character of its own
        {u"\u043f\u0430\u0440", "???"},           // Cyrillic
        {u"a\U0001F600b", "a?b"},                 // one character, one question mark
        {std::u16string(40, u'x'), std::string(32, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(PasswordBytes1252(c.text)), ToHex(c.bytes)) << ToHex(c.bytes);
}

TEST(PasswordBytesTest, Utf8ForAes256) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"", ""},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u5bc6\u7801", "\xe5\xaf\x86\xe7\xa0\x81"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {u"\ufeffpw", "pw"},                            // leading byte-order mark dropped
        {u"p\ufeffw", "p\xef\xbb\xbfw"},                // kept elsewhere
        {u"a\xd800z", "a\xef\xbf\xbdz"},                // unpaired high surrogate
        {u"a\xdc00", "a\xef\xbf\xbd"},                  // unpaired low surrogate
        {u"\ufffe\ufdd0", "\xef\xbf\xbd\xef\xbf\xbd"},  // non-characters
        {u"\U0001FFFF", "\xef\xbf\xbd"},
        {u"\ue703\uf800abcdef", "abc"},  // length markers: 3 characters
        {u"\ue702\uf800\u00e9\u00e9\u00e9", "\xc3\xa9\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(PasswordBytesUtf8(c.text)), ToHex(c.bytes)) << ToHex(c.bytes);

    EXPECT_EQ(PasswordBytesUtf8(std::u16string(200, u'a')), std::string(127, 'a'));
    // 127 bytes even when that cuts a character: the byte count is what the hash sees.
    EXPECT_EQ(PasswordBytesUtf8(std::u16string(100, u'\u00e9')).size(), 127u);
}

}  // namespace
}  // namespace tallowin
