// Files encrypted by an independent tool (qpdf) under every method, with passwords in several
// scripts: the handler must accept exactly the passwords the tool used.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/objects/object.h"
#include "engine/objects/text_string.h"
#include "engine/security/security_handler.h"
#include "security/manifest.h"
#include "security/qpdf_fixture.h"

namespace tallowin {
namespace {

struct Generated {
    std::string name;
    std::vector<std::string> encryptArgs;  // after the two passwords, before "--"
    std::string user;                      // UTF-8
    std::string owner;
    int32_t methodCode;
    // The user password as the writer hashes it when that differs from what is typed:
    // AES-256 uses only the first 127 bytes. (The tool hashes longer passwords whole when
    // writing, against the standard, and then cannot open its own file; so the fixture is
    // written with the truncated bytes a conforming writer would use.)
    std::string userAsWritten = "";
};

std::string Source() {
    return testing::CorpusDir() + "/qpdf/minimal.pdf";
}

// Encrypts the corpus's minimal file once per case and reads its /Encrypt into pool.
testing::EncryptFixture Make(const Generated& g, TPDFStructure& pool) {
    const std::string target = testing::ScratchPath("generated-" + g.name + ".pdf");
    // RC4 needs the tool's consent, given before the encryption options.
    const std::string user = g.userAsWritten.empty() ? g.user : g.userAsWritten;
    std::vector<std::string> args = {"--allow-weak-crypto",
                                     "--compress-streams=n",
                                     "--object-streams=disable",
                                     "--encrypt",
                                     user,
                                     g.owner};
    args.insert(args.end(), g.encryptArgs.begin(), g.encryptArgs.end());
    args.insert(args.end(), {"--", Source(), target});
    testing::EncryptFixture fixture;
    if (!testing::RunQpdf(args)) {
        fixture.error = "qpdf failed for " + g.name;
        return fixture;
    }
    return testing::ReadEncryptionOf(target, pool);
}

class GeneratedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
        if (testing::EncryptedCorpusEntries().empty()) GTEST_SKIP() << "corpus missing";
    }
};

TEST_F(GeneratedFilesTest, EveryMethodAndScriptAuthenticates) {
    const std::string longPassword = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += static_cast<char>('a' + i % 26);
        return s;
    }();
    // 200 characters, all but the first two UTF-8 bytes long: the first 127 bytes end on a
    // character boundary after 64 characters.
    std::string longMixed = "a";
    for (int i = 0; i < 199; ++i) longMixed += "\xc3\xa4";
    const std::vector<Generated> cases = {
        {"rc4-40", {"40"}, "user", "owner", 7},
        {"rc4-128", {"128", "--use-aes=n"}, "user", "owner", 8},
        {"aes-128", {"128", "--use-aes=y"}, "user", "owner", 12},
        {"aes-256-r5", {"256", "--force-R5"}, "user", "owner", 13},
        {"aes-256", {"256"}, "user", "owner", 15},
        {"rc4-128-latin1", {"128", "--use-aes=n"}, "caf\xc3\xa9", "\xc3\xa0 la carte", 8},
        {"cyrillic",
         {"256"},
         "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c",
         "\xd0\xb2\xd0\xbb\xd0\xb0\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb5\xd1\x86",
         15},
        {"chinese", {"256"}, "\xe5\xaf\x86\xe7\xa0\x81", "\xe4\xb8\xbb\xe4\xba\xba", 15},
        {"arabic-greek",
         {"256"},
         "\xd9\x83\xd9\x84\xd9\x85\xd8\xa9",
         "\xce\xba\xce\xbb\xce\xb5\xce\xb9\xce\xb4\xce\xaf",
         15},
        {"emoji", {"256"}, "\xf0\x9f\x94\x91key", "\xf0\x9f\x91\x91", 15},
        {"long-ascii", {"256"}, longPassword, "owner", 15, longPassword.substr(0, 127)},
        {"long-two-byte", {"256"}, longMixed, "owner", 15, longMixed.substr(0, 127)},
    };
    for (const auto& g : cases) {
        SCOPED_TRACE(g.name);
        TPDFStructure pool;
        const auto fixture = Make(g, pool);
        ASSERT_TRUE(fixture.ok) << fixture.error;
        const std::u16string user = Utf8ToUnicode(g.user);
        const std::u16string owner = Utf8ToUnicode(g.owner);
        for (const auto variant : {TPDFCryptVariant::Document, TPDFCryptVariant::Quick}) {
            TPDFSecurityHandler handler(variant);
            handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
            ASSERT_EQ(handler.EncryptionState(), 1);
            EXPECT_EQ(handler.MethodCode(), g.methodCode);
            EXPECT_TRUE(handler.AuthenticateUser(user));
            EXPECT_FALSE(handler.AuthenticateOwner(user));
            EXPECT_TRUE(handler.AuthenticateOwner(owner));
            EXPECT_FALSE(handler.AuthenticateUser(u""));
            EXPECT_FALSE(
                handler.AuthenticateUser(user.substr(0, std::min<size_t>(user.size() / 2, 60))));

            EXPECT_TRUE(handler.Authenticate(user));
            EXPECT_TRUE(handler.UserPassed());
            const std::string userKey = handler.FileKey();
            EXPECT_TRUE(handler.Authenticate(owner));
            EXPECT_TRUE(handler.OwnerPassed());
            EXPECT_EQ(handler.FileKey(), userKey);  // both unlock the same file key
            EXPECT_FALSE(handler.Authenticate(u"wrong"));
        }
        // The tool's encrypted page content decrypts under our per-object key to the
        // source's bytes, and nothing else does.
        TPDFSecurityHandler handler;
        handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
        ASSERT_TRUE(handler.Authenticate(user));
        // Object keys: n + 5 bytes (at most 16) of a digest, the file key itself for
        // AES-256, and none for the /Encrypt object.
        const size_t keyLength = std::min<size_t>(handler.FileKey().size() + 5, 16);
        if (IsAES256Method(handler.EncryptionMethod())) {
            EXPECT_EQ(handler.ComputeObjectKey(1, 0), handler.FileKey());
        } else {
            EXPECT_EQ(handler.ComputeObjectKey(1, 0).size(), keyLength);
            EXPECT_NE(handler.ComputeObjectKey(1, 0), handler.ComputeObjectKey(2, 0));
            EXPECT_NE(handler.ComputeObjectKey(1, 0), handler.ComputeObjectKey(1, 1));
        }
        ASSERT_NE(handler.EncryptObjectNumber(), 0u);
        EXPECT_EQ(handler.ComputeObjectKey(static_cast<int32_t>(handler.EncryptObjectNumber()), 0),
                  "");
        int found = 0;
        for (int32_t number = 1; number < 20; ++number) {
            TPDFStream* stream = testing::ReadStreamObject(
                testing::ScratchPath("generated-" + g.name + ".pdf"), number, pool);
            if (stream == nullptr) continue;
            handler.DecryptObject(handler.ComputeObjectKey(number, 0), stream);
            if (stream->RawData().find("(Potato) Tj") != std::string::npos) ++found;
        }
        EXPECT_EQ(found, 1);
    }
}

// An AES-256 file with a user password and an empty owner password: qpdf and pdfinfo open
// it with the empty password as its owner, and so does the loader. A file whose passwords
// are both empty opens as user only.
TEST_F(GeneratedFilesTest, EmptyAes256OwnerPasswordOpensAsOwner) {
    TPDFStructure pool;
    const auto fixture =
        Make({"aes-256-empty-owner", {"256", "--allow-insecure"}, "user", "", 15}, pool);
    ASSERT_TRUE(fixture.ok) << fixture.error;
    TPDFSecurityHandler handler;
    handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
    EXPECT_TRUE(handler.Authenticate(u""));
    EXPECT_TRUE(handler.OwnerPassed());
    EXPECT_FALSE(handler.UserPassed());
    EXPECT_TRUE(handler.IsDecrypting());
    EXPECT_TRUE(handler.Authenticate(u"user"));
    EXPECT_TRUE(handler.UserPassed());
    EXPECT_FALSE(handler.OwnerPassed());

    const auto open = Make({"aes-256-no-passwords", {"256", "--allow-insecure"}, "", "", 15}, pool);
    ASSERT_TRUE(open.ok) << open.error;
    TPDFSecurityHandler openHandler;
    openHandler.ReadEncryptDictionary(open.encrypt, open.fileId);
    EXPECT_TRUE(openHandler.Authenticate(u""));
    EXPECT_TRUE(openHandler.UserPassed());
    EXPECT_FALSE(openHandler.OwnerPassed());
}

TEST_F(GeneratedFilesTest, OwnerOnlyFileOpensAsUserWithEmptyPassword) {
    TPDFStructure pool;
    const auto fixture = Make({"rc4-owner-only", {"128", "--use-aes=n"}, "", "master", 8}, pool);
    ASSERT_TRUE(fixture.ok) << fixture.error;
    TPDFSecurityHandler handler;
    handler.ReadEncryptDictionary(fixture.encrypt, fixture.fileId);
    EXPECT_TRUE(handler.Authenticate(u""));
    EXPECT_TRUE(handler.UserPassed());
    EXPECT_FALSE(handler.OwnerPassed());
    EXPECT_TRUE(handler.Authenticate(u"master"));
    EXPECT_TRUE(handler.OwnerPassed());
    EXPECT_FALSE(handler.UserPassed());
    EXPECT_EQ(handler.SecurityInfo(1), 2);  // no user password needed
    EXPECT_EQ(handler.SecurityInfo(2), 2);  // the stored owner password passes
    EXPECT_EQ(handler.SecurityInfo(12), 3);
    EXPECT_EQ(handler.SecurityInfo(11), 2);
}

TEST_F(GeneratedFilesTest, UnsignedPermissionsGiveTheSameKey) {
    TPDFStructure pool;
    const auto fixture = Make({"rc4-128-p", {"128", "--use-aes=n"}, "user", "owner", 8}, pool);
    ASSERT_TRUE(fixture.ok) << fixture.error;
    auto* dict = PDFCast<TPDFDictionary>(PDFCast<TPDFIndRef>(fixture.encrypt)->Resolve());
    ASSERT_NE(dict, nullptr);
    const auto p = static_cast<double>(dict->GetInteger("P", 0));
    ASSERT_LT(p, 0);
    dict->SetValue("P", pool.NewNumber(p + 4294967296.0));
    TPDFSecurityHandler handler;
    handler.ReadEncryptDictionary(dict, fixture.fileId);
    EXPECT_TRUE(handler.Authenticate(u"user"));
}

TEST_F(GeneratedFilesTest, PermsOverridesADifferentP) {
    TPDFStructure pool;
    const auto fixture = Make(
        {"aes-256-perms", {"256", "--print=none", "--modify=none"}, "user", "owner", 15}, pool);
    ASSERT_TRUE(fixture.ok) << fixture.error;
    auto* dict = PDFCast<TPDFDictionary>(PDFCast<TPDFIndRef>(fixture.encrypt)->Resolve());
    ASSERT_NE(dict, nullptr);
    const int32_t truth = dict->GetInteger("P", 0);
    EXPECT_EQ(truth & 4, 0);                  // printing not allowed
    dict->SetValue("P", pool.NewNumber(-1));  // claims everything is allowed
    TPDFSecurityHandler handler(TPDFCryptVariant::Quick);
    handler.ReadEncryptDictionary(dict, fixture.fileId);
    EXPECT_EQ(handler.Settings().P, -1);
    ASSERT_TRUE(handler.Authenticate(u"user"));
    EXPECT_EQ(handler.Settings().P, truth);
    EXPECT_EQ(handler.SecurityInfo(3), 5);

    // A damaged /Perms changes nothing and does not fail the test.
    dict->SetValue("Perms", pool.NewString(std::string(16, 'x'), true));
    handler.ReadEncryptDictionary(dict, fixture.fileId);
    ASSERT_TRUE(handler.Authenticate(u"user"));
    EXPECT_EQ(handler.Settings().P, -1);
}

}  // namespace
}  // namespace tallowin
