// Every encrypted file of the shared corpus authenticates with the passwords an independent
// reader found, as user or owner, and refuses a wrong password.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/objects/text_string.h"
#include "engine/security/security_handler.h"
#include "security/manifest.h"
#include "security/qpdf_fixture.h"

namespace tallowin {
namespace {

using testing::EncryptedEntry;

// Files that encrypt only their attachments (/StmF and /StrF /Identity, an /EFF filter with
// /AuthEvent /EFOpen): an independent viewer opens them without a password.
const std::set<std::string> kAttachmentsOnly = {
    "qpdf/nontrivial-crypt-filter.pdf",
    "qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf",
    "qpdf/unfilterable-with-crypt.pdf",
};

// /V 2 without /Length (the file says /Wength): a 40-bit key by the standard's default, while
// the file was made with 128 bits, so its passwords do not pass.
const std::set<std::string> kMissingLength = {"qpdf/bad-encryption-length.pdf"};

// Joins the corpus directory and the entry's file name; the objects read go into the caller's
// pool, which each loop iteration creates afresh beside the fixture.
testing::EncryptFixture Load(const EncryptedEntry& entry, TPDFStructure& pool) {
    return testing::ReadEncryptionOf(testing::CorpusDir() + "/" + entry.file, pool);
}

// For each encrypted file and both handler variants, the manifest's passwords must authenticate
// and a wrong one must fail and leave no key. Two listed groups expect other outcomes.
TEST(SecurityCorpusTest, EncryptedFilesAuthenticateAsTheManifestSays) {
    const auto entries = testing::EncryptedCorpusEntries();
    // An empty list means the corpus is not present, so the test skips instead of failing.
    if (entries.empty()) GTEST_SKIP() << "corpus missing at " << testing::CorpusDir();
    int checked = 0;
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.file);
        TPDFStructure pool;
        const auto fixture = Load(entry, pool);
        ASSERT_TRUE(fixture.ok) << fixture.error;
        ASSERT_NE(fixture.encrypt, nullptr);
        for (const auto variant : {TPDFCryptVariant::Document, TPDFCryptVariant::Quick}) {
            const bool document = variant == TPDFCryptVariant::Document;
            SCOPED_TRACE(document ? "document" : "quick");
            TPDFSecurityHandler handler(variant);
            handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
            // Here Authenticate accepts any password, yet decryption turns on only after the user
            // password succeeds.
            if (kAttachmentsOnly.count(entry.file) != 0) {
                ASSERT_EQ(handler.EncryptionState(), 1);
                EXPECT_EQ(handler.SecurityInfo(10), 15 + TPDFSecurityHandler::kAttachmentsOnlyCode);
                EXPECT_EQ(handler.SecurityInfo(1), 2);
                EXPECT_TRUE(handler.Authenticate(u"not the password"));
                EXPECT_FALSE(handler.IsDecrypting());
                ASSERT_TRUE(entry.userPassword.has_value());
                EXPECT_TRUE(handler.Authenticate(Utf8ToUnicode(*entry.userPassword)));
                EXPECT_TRUE(handler.IsDecrypting());
                continue;
            }
            ASSERT_EQ(handler.EncryptionState(), 1);
            // The key length falls back to 40 bits, so even the empty password fails.
            if (kMissingLength.count(entry.file) != 0) {
                EXPECT_EQ(handler.EncryptionMethod(), TPDFEncryptionMethod::RC4_40);
                EXPECT_FALSE(handler.Authenticate(u""));
                continue;
            }
            if (entry.userPassword) {
                const auto password = Utf8ToUnicode(*entry.userPassword);
                EXPECT_TRUE(handler.AuthenticateUser(password));
                EXPECT_TRUE(handler.Authenticate(password));
                EXPECT_TRUE(handler.UserPassed());
                EXPECT_TRUE(handler.IsDecrypting());
                EXPECT_FALSE(handler.FileKey().empty());
            }
            if (entry.ownerPassword) {
                const auto password = Utf8ToUnicode(*entry.ownerPassword);
                EXPECT_TRUE(handler.AuthenticateOwner(password));
                EXPECT_TRUE(handler.Authenticate(password));
                // With an empty AES-256 owner password, the document variant expects OwnerPassed
                // only when the user password did not already pass; every other owner password
                // must set OwnerPassed.
                const bool emptyAes256 =
                    password.empty() && IsAES256Method(handler.EncryptionMethod());
                if (document) {
                    EXPECT_EQ(handler.OwnerPassed(), !emptyAes256 || !handler.UserPassed());
                }
            }
            // Checked last, after any successes: a failed attempt must clear decryption and the
            // file key that earlier passwords set.
            EXPECT_FALSE(handler.AuthenticateUser(u"not the password"));
            EXPECT_FALSE(handler.AuthenticateOwner(u"not the password"));
            EXPECT_FALSE(handler.Authenticate(u"not the password"));
            EXPECT_FALSE(handler.IsDecrypting());
            EXPECT_TRUE(handler.FileKey().empty());
        }
        ++checked;
    }
    // Requires more than 30 checked files, so a shrunken manifest cannot pass unnoticed.
    EXPECT_GT(checked, 30);
}

TEST(SecurityCorpusTest, InformationStringsDecryptAsTheManifestSays) {
    const auto entries = testing::EncryptedCorpusEntries();
    if (entries.empty()) GTEST_SKIP() << "corpus missing at " << testing::CorpusDir();
    int compared = 0;
    for (const auto& entry : entries) {
        // Skips files with no expected strings and the two groups whose passwords do not decrypt
        // normally.
        if (entry.info.empty() || kAttachmentsOnly.count(entry.file) ||
            kMissingLength.count(entry.file))
            continue;
        SCOPED_TRACE(entry.file);
        TPDFStructure pool;
        const auto fixture = Load(entry, pool);
        ASSERT_TRUE(fixture.ok) << fixture.error;
        if (fixture.info == nullptr) continue;
        // An /Info inside an object stream is decrypted with its stream, not here.
        auto* info = PDFCast<TPDFDictionary>(fixture.info->Resolve());
        if (info == nullptr) continue;
        TPDFSecurityHandler handler;
        handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
        // Uses the user password, else the owner password, else the empty string.
        ASSERT_TRUE(handler.Authenticate(
            Utf8ToUnicode(entry.userPassword.value_or(entry.ownerPassword.value_or("")))));
        // The object key comes from /Info's own object and generation numbers, and DecryptObject
        // changes the dictionary's strings so they can be read below.
        handler.DecryptObject(handler.ComputeObjectKey(fixture.info->RefObjectNumber,
                                                       fixture.info->RefGenerationNumber),
                              info);
        for (const auto& [key, expected] : entry.info) {
            // Each expected key must exist as a string; its decoded text string, turned into
            // UTF-8, must equal the manifest value.
            const auto* value = PDFCast<TPDFString>(info->GetValue(key, false));
            ASSERT_NE(value, nullptr) << key;
            EXPECT_EQ(UnicodeToUtf8(DecodeTextString(value->Value())), expected) << key;
            ++compared;
        }
    }
    // Requires more than 20 compared strings, so skipped files cannot empty the test.
    EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace tallowin
