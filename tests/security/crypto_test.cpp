/*
 * Checks the engine's crypto primitives against published test vectors and against their edge-case
 * rules. The primitives covered are MD5 and SHA-2 digests, RC4, AES-CBC without padding, AES
 * string sealing with its vector prefix and padding, the remainder mod 3 of a byte string, and
 * random bytes. Each test stands alone and compares raw outputs through ToHex or FromHex, so a
 * failure message shows the exact hex that differs.
 */
#include "engine/security/crypto.h"

#include <gtest/gtest.h>

#include "security/hex.h"

namespace tallowin {
namespace {

using testing::FromHex;
using testing::ToHex;

// One digest vector: the function under test returns raw digest bytes, and the loop hex-encodes
// them before comparing them with the lowercase hex in expected.
struct DigestCase {
    const char* name;
    std::string (*digest)(const std::string&);
    std::string input;
    const char* expected;
};

TEST(CryptoTest, DigestsMatchPublishedVectors) {
    // Built at run time so one case feeds the digest a million bytes and makes it cross many block
    // boundaries.
    const std::string million(1000000, 'a');
    const DigestCase cases[] = {
        // RFC 1321 appendix A.5
        {"md5 empty", MD5Digest, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5 abc", MD5Digest, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5 message digest", MD5Digest, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md5 80 digits", MD5Digest,
         "12345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // FIPS 180 examples
        {"sha256 empty", SHA256Digest, "",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256 abc", SHA256Digest, "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256 two blocks", SHA256Digest,
         "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"sha256 million a", SHA256Digest, million,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"sha384 abc", SHA384Digest, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
         "34c825a7"},
        {"sha512 abc", SHA512Digest, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c2"
         "3a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(c.digest(c.input)), c.expected) << c.name;
}

// The first two vectors encrypt zero bytes, so the output is the keystream itself for a 5-byte and
// a 16-byte key; the third is a short known text vector.
TEST(CryptoTest, RC4MatchesRfc6229AndRestoresItsInput) {
    const std::string zeros(32, '\0');
    EXPECT_EQ(ToHex(RC4Crypt(FromHex("0102030405"), zeros)),
              "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
    EXPECT_EQ(ToHex(RC4Crypt(FromHex("0102030405060708090a0b0c0d0e0f10"), zeros.substr(0, 16))),
              "9ac7cc9a609d1ef7b2932899cde41b97");
    EXPECT_EQ(ToHex(RC4Crypt("Key", "Plaintext")), "bbf316e8d940af0ad3");

    // The length argument keeps the embedded NUL: without it the string would stop at the NUL and
    // hold only six bytes.
    const std::string data("secret\0bytes with NUL", 21);
    const std::string key = FromHex("00ff10203040");
    EXPECT_NE(RC4Crypt(key, data), data);
    // RC4 XORs a keystream that depends only on the key, so a second pass with the same key
    // returns the input; empty input gives empty output.
    EXPECT_EQ(RC4Crypt(key, RC4Crypt(key, data)), data);
    EXPECT_EQ(RC4Crypt(key, ""), "");
}

// One IV and one four-block plain text are shared by three keys of 16, 24 and 32 bytes, so one run
// covers AES-128, AES-192 and AES-256 in both directions.
TEST(CryptoTest, AesCbcWithoutPaddingMatchesSp800_38a) {
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const auto& c : cases) {
        const std::string key = FromHex(c.key);
        EXPECT_EQ(ToHex(AESEncryptCBCNoPadding(key, iv, plain)), c.cipher) << c.key;
        EXPECT_EQ(AESDecryptCBCNoPadding(key, iv, FromHex(c.cipher)), plain) << c.key;
    }
}

// Every invalid size returns an empty string rather than partial output: data of 20 bytes is not a
// whole number of 16-byte blocks, the key has 15 bytes and the IV has 8.
TEST(CryptoTest, AesCbcWithoutPaddingRefusesBadSizes) {
    const std::string key(16, 'k');
    const std::string iv(16, '\0');
    EXPECT_EQ(AESEncryptCBCNoPadding(key, iv, std::string(20, 'x')), "");
    EXPECT_EQ(AESDecryptCBCNoPadding(key, iv, std::string(20, 'x')), "");
    EXPECT_EQ(AESEncryptCBCNoPadding(std::string(15, 'k'), iv, std::string(16, 'x')), "");
    EXPECT_EQ(AESEncryptCBCNoPadding(key, std::string(8, '\0'), std::string(16, 'x')), "");
}

TEST(CryptoTest, AesStringEncryptionPadsAlwaysAndRoundTrips) {
    for (const size_t keyLength : {16u, 32u}) {
        const std::string key(keyLength, '\x5a');
        for (const size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
            const std::string plain(length, '\x07');
            const std::string sealed = AESEncryptString(key, plain);
            // Sealed size is the 16-byte vector plus the padded data, and padding always adds 1 to
            // 16 bytes: length 0 gives 16+16=32, 16 gives 16+32=48, and 17 gives 16+32=48.
            EXPECT_EQ(sealed.size(), 16 + (length / 16 + 1) * 16) << length;
            EXPECT_EQ(AESDecryptString(key, sealed), plain) << length;
        }
    }
    const std::string key(16, 'k');
    EXPECT_EQ(AESEncryptString(key, std::string(16, 'a')).size(), 48u);
    EXPECT_EQ(AESEncryptString(key, "").size(), 32u);
    // A fresh vector every time: the same plain text never gives the same bytes twice.
    EXPECT_NE(AESEncryptString(key, "same"), AESEncryptString(key, "same"));
}

// Builds sealed data by hand, vector then raw CBC output, so the last plain block can carry exact
// bytes that AESEncryptString would never write, and checks when padding is stripped.
TEST(CryptoTest, AesStringDecryptionRemovesOnlyValidPadding) {
    const std::string key(16, 'k');
    const std::string iv(16, '\x01');
    const std::string first(16, 'a');
    // Expected values as qpdf and pikepdf decrypt the same bytes: a last block that is not
    // n bytes of value n keeps every byte.
    const struct {
        std::string lastBlock;
        std::string plain;
    } cases[] = {
        {std::string(15, 'b') + '\0', first + std::string(15, 'b') + '\0'},
        {std::string(15, 'b') + '\x11', first + std::string(15, 'b') + '\x11'},
        {"bbbbbbbbbbbbb\x02\x03\x03", first + "bbbbbbbbbbbbb\x02\x03\x03"},
        {"bbbbbbbbbbbbb\x03\x03\x03", first + "bbbbbbbbbbbbb"},
        {std::string(16, '\x10'), first},
    };
    for (const auto& c : cases) {
        const std::string sealed = iv + AESEncryptCBCNoPadding(key, iv, first + c.lastBlock);
        EXPECT_EQ(AESDecryptString(key, sealed), c.plain) << c.lastBlock;
    }
    // Nothing after the vector, or no whole block: no data.
    EXPECT_EQ(AESDecryptString(key, iv), "");
    EXPECT_EQ(AESDecryptString(key, "short"), "");
    EXPECT_EQ(AESDecryptString(key, iv + "not a block"), "");
}

// The 16 bytes are read as one big-endian number: all 0xff is 2^128-1, and 2^128 is 1 mod 3
// because 128 is even, so the remainder is 0; a last byte of 5 gives 2.
TEST(CryptoTest, RemainderMod3) {
    EXPECT_EQ(RemainderMod3(std::string(16, '\xff')), 0);
    EXPECT_EQ(RemainderMod3(std::string(16, '\0')), 0);
    EXPECT_EQ(RemainderMod3(std::string(15, '\0') + '\x01'), 1);
    EXPECT_EQ(RemainderMod3(std::string(15, '\0') + '\x05'), 2);
    // 2^120 = (2^2)^60 = 1 (mod 3)
    EXPECT_EQ(RemainderMod3(std::string(1, '\x01') + std::string(15, '\0')), 1);
    // 0x0100 = 256 = 1; 0x0200 + 0x01 = 513 = 0 (mod 3)
    EXPECT_EQ(RemainderMod3(std::string(14, '\0') + "\x02\x01"), 0);
}

// Zero bytes gives an empty string; two 32-byte draws being equal is so unlikely that any match
// points to a repeated or fixed source.
TEST(CryptoTest, RandomBytesDifferBetweenCalls) {
    EXPECT_EQ(RandomBytes(0), "");
    const std::string a = RandomBytes(32);
    const std::string b = RandomBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tallowin
