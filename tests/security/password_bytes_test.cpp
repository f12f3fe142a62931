#include "engine/security/password_bytes.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/objects/structure.h"
#include "engine/objects/text_string.h"
#include "engine/security/sasl_prep.h"
#include "engine/security/security_handler.h"
#include "security/hand_encryption.h"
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

// The examples of RFC 4013, section 3.
TEST(PasswordBytesTest, SaslPrepAsTheRfcExamples) {
    const struct {
        std::u16string text;
        std::optional<std::u16string> prepared;
    } cases[] = {
        {u"I\u00ADX", u"IX"},     // soft hyphen mapped to nothing
        {u"user", u"user"},        // no transformation
        {u"USER", u"USER"},        // case preserved
        {u"\u00AA", u"a"},        // NFKC
        {u"\u2168", u"IX"},       // NFKC
        {u"\u0007", std::nullopt},  // prohibited character
        {u"\u0627\u0031", std::nullopt},  // bidirectional check
        {u"a\u00A0b", u"a b"},    // non-ASCII space mapped to a space
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaslPrep(c.text), c.prepared) << UnicodeToUtf8(c.text);
    }
    EXPECT_EQ(PreparedPasswordBytesUtf8(u"\ufeffI\u00ADX"), std::optional<std::string>("IX"));
    EXPECT_EQ(PreparedPasswordBytesUtf8(u"\u0007"), std::nullopt);
}

// An AES-256 file whose password was prepared before hashing (as ISO 32000-2 asks) opens with
// the password as typed; a file hashed from the typed bytes (as some writers do) still opens.
TEST(PasswordBytesTest, Aes256PasswordsArePreparedBeforeTheyAreTested) {
    const struct {
        std::string hashedUser;  // UTF-8 bytes the file was written with
        std::u16string typed;
        bool opens;
    } cases[] = {
        {"IX", u"I\u00ADX", true},
        {"a", u"\u00AA", true},
        {"IX", u"\u2168", true},
        {"a b", u"a\u00A0b", true},
        {"I\xC2\xADX", u"I\u00ADX", true},  // written unprepared
        {"IX", u"I-X", false},
    };
    const std::string fileId = "0123456789abcdef";
    for (const auto& c : cases) {
        SCOPED_TRACE(UnicodeToUtf8(c.typed));
        testing::THandEncryption hand(testing::THandMethod::AES256, c.hashedUser, "owner", fileId);
        TPDFStructure pool;
        TPDFSecurityHandler handler;
        handler.ReadEncryptDictionary(pool.ParseText(hand.Dictionary()), fileId);
        ASSERT_EQ(handler.EncryptionMethod(), TPDFEncryptionMethod::AES256R6);
        EXPECT_EQ(handler.Authenticate(c.typed), c.opens);
        EXPECT_EQ(handler.UserPassed(), c.opens);
    }
}

}  // namespace
}  // namespace tallowin
