/*
 * Checks the answers TPDFSecurityHandler::SecurityInfo gives for types 0 to 14, together with
 * password checks. The handlers tested are an unconfigured one, one configured with an unsupported
 * method, and several configured from hand-set encryption records. Encrypted builds each record
 * from V, R, Length, algorithm, permissions and variant, so each case in PermissionsAndMethods
 * differs from the others in one or more of these.
 */
#include <gtest/gtest.h>

#include "engine/security/security_handler.h"

namespace tallowin {
namespace {

std::vector<int32_t> Facts(const TPDFSecurityHandler& handler) {
    std::vector<int32_t> facts;
    // Types 0 to 14 inclusive, so every expected vector has 15 entries.
    for (int32_t type = 0; type <= 14; ++type) facts.push_back(handler.SecurityInfo(type));
    return facts;
}

TEST(SecurityInfoTest, UnencryptedAndUnsupportedFiles) {
    TPDFSecurityHandler none;
    EXPECT_EQ(Facts(none),
              (std::vector<int32_t>{0, 2, 2, 4, 6, 6, 6, 6, 6, 6, 11, 11, 11, 11, 11}));
    // Without encryption, only the empty password passes, whether checked as user or owner.
    EXPECT_TRUE(none.AuthenticateUser(u""));
    EXPECT_TRUE(none.AuthenticateOwner(u""));
    EXPECT_FALSE(none.AuthenticateUser(u"x"));
    EXPECT_FALSE(none.AuthenticateOwner(u"x"));

    TPDFSecurityHandler other;
    other.Configure(TPDFEncryptionSettings{}, "", kEncryptionOther);
    // An unsupported method answers 9 to every type and rejects even the empty password.
    EXPECT_EQ(Facts(other), std::vector<int32_t>(15, 9));
    EXPECT_FALSE(other.Authenticate(u""));
}

// A record no password opens, so the password questions answer "needed" and "no".
TPDFSecurityHandler Encrypted(int32_t v, int32_t r, int32_t length, uint8_t algorithm, int32_t p,
                              TPDFCryptVariant variant = TPDFCryptVariant::Document) {
    TPDFEncryptionSettings s;
    s.V = v;
    s.R = r;
    s.Length = length;
    s.Algorithm = algorithm;
    s.P = p;
    // O and U are 48 bytes of filler each, the size the R5 and R6 records use.
    s.O = std::string(48, 'o');
    s.U = std::string(48, 'u');
    TPDFSecurityHandler handler(variant);
    handler.Configure(s, "id", kEncryptionSupported);
    return handler;
}

TEST(SecurityInfoTest, PermissionsAndMethods) {
    const int32_t all = -4;      // every bit from 3 on set
    const int32_t none = -3904;  // bits 3 to 6 and 9 to 12 clear
    const struct {
        const char* name;
        TPDFSecurityHandler handler;
        std::vector<int32_t> facts;
    } cases[] = {
        {"RC4 40, all allowed",
         Encrypted(1, 2, 40, 0, all),
         {1, 3, 3, 4, 6, 6, 6, 5, 5, 5, 7, 2, 2, 0, 11}},
        {"RC4 128, all allowed",
         Encrypted(2, 3, 128, 0, all),
         {1, 3, 3, 4, 6, 6, 6, 6, 6, 6, 8, 2, 2, 0, 11}},
        {"RC4 56, nothing allowed",
         Encrypted(2, 3, 56, 0, none),
         {1, 3, 3, 5, 5, 5, 5, 5, 5, 5, 14, 2, 2, 56, 11}},
        {"AES-128, low-resolution printing",
         Encrypted(4, 4, 128, 1, all & ~2048),
         {1, 3, 3, 10, 6, 6, 6, 6, 6, 6, 12, 2, 2, 0, 11}},
        {"AES-256 R5",
         Encrypted(5, 5, 256, 1, all),
         {1, 3, 3, 4, 6, 6, 6, 6, 6, 6, 13, 2, 2, 0, 11}},
        {"AES-256 R6",
         Encrypted(5, 6, 256, 1, none),
         {1, 3, 3, 5, 5, 5, 5, 5, 5, 5, 15, 2, 2, 0, 11}},
        {"AES-256 R6 quick",
         Encrypted(5, 6, 32, 1, all, TPDFCryptVariant::Quick),
         {1, 3, 3, 4, 6, 6, 6, 6, 6, 6, 15, 2, 2, 0, 11}},
    };
    // Each vector is compared whole, so a change in any single answer fails with the case's name.
    for (const auto& c : cases) EXPECT_EQ(Facts(c.handler), c.facts) << c.name;
}

}  // namespace
}  // namespace tallowin
