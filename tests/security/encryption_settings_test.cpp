/*
 * Checks how an /Encrypt dictionary becomes settings: ReadEncryptionSettings fills a
 * TPDFEncryptionSettings and returns a state, and DetermineMethod turns state-1 settings into a
 * method. Each case parses PDF text into a fresh TPDFStructure and reads it with the document or
 * the quick variant, since the two variants disagree on lengths, metadata and refusals. Other
 * tests cover what each crypt filter encrypts, permission numbers, the handler's reading of
 * references and ill-typed /Encrypt values, and FileIdOf.
 */
#include "engine/security/encryption_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/security/security_handler.h"

namespace tallowin {
namespace {

constexpr auto kDoc = TPDFCryptVariant::Document;
constexpr auto kQuick = TPDFCryptVariant::Quick;
using M = TPDFEncryptionMethod;

// One row: the expected returned state, the settings.Length left behind (even on refusal) and the
// method, which is checked only when the state is 1.
struct Case {
    const char* name;
    const char* text;
    TPDFCryptVariant variant;
    int32_t state;
    int32_t length;
    M method;
};

TEST(EncryptionSettingsTest, CombinationsAndKeyLengths) {
    // Prefix naming StdCF for both strings and streams; each variant appends the CFM name, an
    // optional crypt-filter /Length and the closing brackets.
    const char* cf4 = "/StrF /StdCF /StmF /StdCF /CF << /StdCF << /CFM /";
    const std::string aesv2 =
        std::string("<< /Filter /Standard /V 4 /R 4 ") + cf4 + "AESV2 >> >> >>";
    const std::string aesv2len =
        std::string("<< /Filter /Standard /V 4 /R 4 ") + cf4 + "AESV2 /Length 16 >> >> >>";
    const std::string v2len5 =
        std::string("<< /Filter /Standard /V 4 /R 4 ") + cf4 + "V2 /Length 5 >> >> >>";
    const std::string v2none = std::string("<< /Filter /Standard /V 4 /R 4 ") + cf4 + "V2 >> >> >>";
    const std::string v2top =
        std::string("<< /Filter /Standard /V 4 /R 4 /Length 128 ") + cf4 + "V2 >> >> >>";
    const std::string aesv3 =
        std::string("<< /Filter /Standard /V 5 /R 6 ") + cf4 + "AESV3 /Length 256 >> >> >>";
    const std::string aesv3r5 =
        std::string("<< /Filter /Standard /V 5 /R 5 ") + cf4 + "AESV3 /Length 32 >> >> >>";
    const std::string identity =
        "<< /Filter /Standard /V 4 /R 4 /StrF /Identity /StmF /StdCF /CF << /StdCF << /CFM "
        "/AESV2 >> >> >>";
    // Far beyond any integer (PDF writes numbers without exponents).
    const std::string huge = "<< /Filter /Standard /V 1" + std::string(300, '0') + " /R -1" +
                             std::string(300, '0') + " /Length 9" + std::string(99, '0') + " >>";
    const std::string cfmNone =
        std::string("<< /Filter /Standard /V 4 /R 4 ") + cf4 + "None >> >> >>";
    // The two variants scale lengths differently: a crypt filter's /Length 16 reads as 128 in the
    // document variant but 16 in quick, and /Length 5 gives 40 (5×8). AESV3 /Length 256 gives 2048
    // in document but 32 in quick. A top-level /Length 128 wins over a missing filter length.
    const Case cases[] = {
        {"V2 R3 /Length 128", "<< /Filter /Standard /V 2 /R 3 /Length 128 >>", kDoc, 1, 128,
         M::RC4_128},
        {"V2 R3 no /Length", "<< /Filter /Standard /V 2 /R 3 >>", kDoc, 1, 40, M::RC4_40},
        {"V1 R2 ignores /Length", "<< /Filter /Standard /V 1 /R 2 /Length 128 >>", kDoc, 1, 40,
         M::RC4_40},
        {"V1 R3 /Length 56", "<< /Filter /Standard /V 1 /R 3 /Length 56 >>", kDoc, 1, 56,
         M::RC4Other},
        {"V2 R3 quick", "<< /Filter /Standard /V 2 /R 3 /Length 128 >>", kQuick, 1, 128,
         M::RC4_128},
        {"AESV2 no length", aesv2.c_str(), kDoc, 1, 128, M::AES128},
        {"AESV2 no length quick", aesv2.c_str(), kQuick, 1, 128, M::AES128},
        {"AESV2 /Length 16", aesv2len.c_str(), kDoc, 1, 128, M::AES128},
        {"AESV2 /Length 16 quick", aesv2len.c_str(), kQuick, 1, 16, M::AES128},
        {"V2 crypt filter /Length 5", v2len5.c_str(), kDoc, 1, 40, M::RC4_40},
        {"V2 crypt filter without /Length", v2none.c_str(), kDoc, 1, 40, M::RC4_40},
        {"V2 crypt filter, dictionary /Length", v2top.c_str(), kDoc, 1, 128, M::RC4_128},
        {"AESV3 R6", aesv3.c_str(), kDoc, 1, 2048, M::AES256R6},
        {"AESV3 R6 quick: 256 counts as 32", aesv3.c_str(), kQuick, 1, 32, M::AES256R6},
        {"AESV3 R5 quick", aesv3r5.c_str(), kQuick, 1, 32, M::AES256R5},
        {"AESV3 R5", aesv3r5.c_str(), kDoc, 1, 256, M::AES256R5},
        {"Identity string filter", identity.c_str(), kDoc, 1, 128, M::AES128},
        {"Identity string filter quick", identity.c_str(), kQuick, 1, 128, M::AES128},
        {"CFM None", cfmNone.c_str(), kDoc, 2, 40, M::None},
        {"other handler", "<< /Filter /Other /V 2 /R 3 >>", kDoc, 2, 40, M::None},
        {"other handler quick", "<< /Filter /Other /V 2 /R 3 >>", kQuick, 1, 0, M::None},
        {"V 0 quick", "<< /Filter /Standard /R 2 >>", kQuick, 2, 0, M::None},
        {"V 3", "<< /Filter /Standard /V 3 /R 3 >>", kDoc, 2, 40, M::None},
        {"R 7", "<< /Filter /Standard /V 5 /R 7 >>", kDoc, 2, 40, M::None},
        {"huge numbers", huge.c_str(), kDoc, 2, 40, M::None},
    };
    for (const auto& c : cases) {
        TPDFStructure pool;
        TPDFEncryptionSettings settings;
        const auto* dict = PDFCast<TPDFDictionary>(pool.ParseText(c.text));
        ASSERT_NE(dict, nullptr) << c.name;
        // On refusal the document variant still leaves Length at 40, while the quick variant
        // leaves 0, as the "other handler" and "V 0 quick" rows show.
        EXPECT_EQ(ReadEncryptionSettings(dict, c.variant, settings), c.state) << c.name;
        EXPECT_EQ(settings.Length, c.length) << c.name;
        // DetermineMethod runs only on accepted settings; refused rows expect None without calling
        // it.
        const M method = c.state == 1 ? DetermineMethod(settings, c.variant) : M::None;
        EXPECT_EQ(method, c.method) << c.name;
    }
}

// Expected outcome for entries appended to a fixed /V 4 /R 4 prefix: the returned state, the three
// EncryptStrings, EncryptStreams and EncryptEmbeddedFiles flags, and OpensWithoutPassword.
struct FilterUseCase {
    const char* name;
    const char* entries;  // after /Filter /Standard /V 4 /R 4
    int32_t state;
    bool strings;
    bool streams;
    bool embeddedFiles;
    bool opensWithoutPassword;
};

// Strings, streams and embedded files each take the crypt filter their entry names, as ISO
// 32000 has it: Identity (also when absent) leaves them plain, /EFF absent follows /StmF.
TEST(EncryptionSettingsTest, CryptFiltersChooseWhatIsEncrypted) {
    // /CF defines StdCF as AESV2, EF as AESV2 with /AuthEvent /EFOpen, and RC as V2. In these rows
    // only /EFF /EF, with strings and streams Identity, opens without a password; /EFF /StdCF
    // still asks for one.
    const FilterUseCase cases[] = {
        {"both standard", "/StmF /StdCF /StrF /StdCF", 1, true, true, true, false},
        {"strings plain", "/StmF /StdCF /StrF /Identity", 1, false, true, true, false},
        {"streams plain, strings not", "/StmF /Identity /StrF /StdCF", 1, true, false, false,
         false},
        {"no entries: nothing encrypted", "", 1, false, false, false, false},
        {"attachments only, opened on their own", "/StmF /Identity /StrF /Identity /EFF /EF",
         1, false, false, true, true},
        {"attachments only, password on opening the document",
         "/StmF /Identity /StrF /Identity /EFF /StdCF", 1, false, false, true, false},
        {"embedded files plain, the rest encrypted", "/StmF /StdCF /StrF /StdCF /EFF /Identity",
         1, true, true, false, false},
        {"name missing from /CF", "/StmF /StdCF /StrF /Other", 2, true, true, true, false},
        {"filters of different methods", "/StmF /StdCF /StrF /RC", 2, true, true, true, false},
    };
    for (const FilterUseCase& c : cases) {
        const std::string text =
            std::string("<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 /Length 16 "
                        ">> /EF << /CFM /AESV2 /Length 16 /AuthEvent /EFOpen >> /RC << /CFM /V2 "
                        ">> >> ") +
            c.entries + " >>";
        for (const auto variant : {kDoc, kQuick}) {
            TPDFStructure pool;
            TPDFEncryptionSettings settings;
            const auto* dict = PDFCast<TPDFDictionary>(pool.ParseText(text));
            ASSERT_NE(dict, nullptr) << c.name;
            const int32_t state = ReadEncryptionSettings(dict, variant, settings);
            // Only the document variant's state is compared; the quick variant's state is not
            // asserted, but its flags are still checked for rows expected to give state 1.
            if (variant == kDoc) {
                EXPECT_EQ(state, c.state) << c.name;
            }
            // Rows refused in the document variant, such as an unknown filter name or a mix of
            // methods, check no flags in either variant.
            if (c.state != 1) continue;
            EXPECT_EQ(settings.EncryptStrings, c.strings) << c.name;
            EXPECT_EQ(settings.EncryptStreams, c.streams) << c.name;
            EXPECT_EQ(settings.EncryptEmbeddedFiles, c.embeddedFiles) << c.name;
            EXPECT_EQ(OpensWithoutPassword(settings), c.opensWithoutPassword) << c.name;
            // Every accepted row here names only AESV2 filters, or none at all, so each must give
            // AES128.
            EXPECT_EQ(DetermineMethod(settings, variant), M::AES128) << c.name;
        }
    }
}

TEST(EncryptionSettingsTest, PermissionsAndMetadataFlag) {
    TPDFStructure pool;
    TPDFEncryptionSettings a, b;
    ReadEncryptionSettings(
        PDFCast<TPDFDictionary>(pool.ParseText("<< /Filter /Standard /V 2 /R 3 /P -4 >>")), kDoc,
        a);
    ReadEncryptionSettings(
        PDFCast<TPDFDictionary>(pool.ParseText("<< /Filter /Standard /V 2 /R 3 /P 4294967292 >>")),
        kDoc, b);
    // 4294967292 is 2^32-4, so reading /P as a 32-bit value makes the unsigned and signed forms
    // equal at -4.
    EXPECT_EQ(a.P, -4);
    EXPECT_EQ(b.P, -4);
    // A fractional value converts to -3903, and NaN gives 0 instead of an undefined conversion.
    EXPECT_EQ(PermissionBits(-3903.0), -3904 + 1);
    EXPECT_EQ(PermissionBits(std::nan("")), 0);

    const char* v5 =
        "<< /Filter /Standard /V 5 /R 6 /EncryptMetadata false /StrF /StdCF /StmF /StdCF "
        "/CF << /StdCF << /CFM /AESV3 >> >> /OE (oe) /UE (ue) /Perms (perms) >>";
    TPDFEncryptionSettings doc, quick;
    ReadEncryptionSettings(PDFCast<TPDFDictionary>(pool.ParseText(v5)), kDoc, doc);
    ReadEncryptionSettings(PDFCast<TPDFDictionary>(pool.ParseText(v5)), kQuick, quick);
    // The document variant honours /EncryptMetadata false in a /V 5 dictionary and keeps /OE, /UE
    // and /Perms as the raw string bytes.
    EXPECT_FALSE(doc.EncryptMetadata);
    EXPECT_TRUE(quick.EncryptMetadata);  // the quick reader reads the flag for V 4 only
    EXPECT_EQ(doc.OE, "oe");
    EXPECT_EQ(doc.UE, "ue");
    EXPECT_EQ(doc.Perms, "perms");

    // /OE, /UE and /Perms belong to AES-256 only.
    TPDFEncryptionSettings rc4;
    ReadEncryptionSettings(
        PDFCast<TPDFDictionary>(pool.ParseText("<< /Filter /Standard /V 2 /R 3 /OE (x) >>")), kDoc,
        rc4);
    // The same key under /V 2 is left empty.
    EXPECT_EQ(rc4.OE, "");
}

// The pool's OnResolve answers only object 9, which is the dictionary marked as 9 0, so the
// handler must follow the reference and record 9 as the /Encrypt object number.
TEST(EncryptionSettingsTest, HandlerReadsReferencesAndIllTypedValues) {
    TPDFStructure pool;
    auto* encrypt = pool.ParseText("<< /Filter /Standard /V 2 /R 3 /Length 128 >>");
    encrypt->MarkIndirect(9, 0);
    pool.OnResolve = [encrypt](TPDFIndRef*, int32_t number, int32_t) {
        return number == 9 ? encrypt : nullptr;
    };
    TPDFSecurityHandler handler;
    handler.ReadEncryptDictionary(pool.NewReference(9, 0), "id");
    EXPECT_EQ(handler.EncryptionState(), 1);
    EXPECT_EQ(handler.EncryptObjectNumber(), 9u);

    // A reference that resolves to nullptr, or a null pointer, gives state 0; a number in place of
    // a dictionary gives 2 in the document variant but 0 in the quick one.
    handler.ReadEncryptDictionary(pool.NewReference(10, 0), "id");  // dangling: absent
    EXPECT_EQ(handler.EncryptionState(), 0);
    handler.ReadEncryptDictionary(nullptr, "");
    EXPECT_EQ(handler.EncryptionState(), 0);
    handler.ReadEncryptDictionary(pool.NewNumber(5), "");
    EXPECT_EQ(handler.EncryptionState(), 2);
    TPDFSecurityHandler quick(kQuick);
    quick.ReadEncryptDictionary(pool.NewNumber(5), "");
    EXPECT_EQ(quick.EncryptionState(), 0);

    // FileIdOf returns the bytes of the first /ID string: <0102> gives "\x01\x02", while numbers
    // or an empty array give an empty string.
    auto* trailer = PDFCast<TPDFDictionary>(pool.ParseText("<< /ID [<0102> <0304>] >>"));
    EXPECT_EQ(FileIdOf(trailer), "\x01\x02");
    EXPECT_EQ(FileIdOf(PDFCast<TPDFDictionary>(pool.ParseText("<< /ID [1 2] >>"))), "");
    EXPECT_EQ(FileIdOf(PDFCast<TPDFDictionary>(pool.ParseText("<< /ID [] >>"))), "");
}

}  // namespace
}  // namespace tallowin
