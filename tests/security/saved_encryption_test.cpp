// Encrypted files that no tool here writes, built by hand, loaded, edited and saved: the
// saved file opens in pikepdf with the same passwords and reads as the source did, apart
// from the new title.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/writer/document_writer.h"
#include "security/hand_encryption.h"
#include "security/hex.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::HexString;
using testing::THandEncryption;
using testing::THandMethod;

// Prints, separated by spaces: whether the file is encrypted, the title, the subject bytes in hex
// (empty when absent), and the first content stream's decoded bytes in hex. A password error
// prints "denied" and exits 0, so Read does not treat it as an error.
constexpr const char* kRead = R"PY(
import sys, pikepdf
try:
    pdf = pikepdf.open(sys.argv[1], password=sys.argv[2])
except pikepdf.PasswordError:
    print('denied'); sys.exit(0)
info = pdf.docinfo
contents = pdf.pages[0].Contents
first = contents[0] if isinstance(contents, pikepdf.Array) else contents
print(pdf.is_encrypted, str(info.get('/Title', '')), bytes(info.get('/Subject', b'')).hex(),
      first.read_bytes().hex())
)PY";

const std::string kContent = "BT /F1 12 Tf (Hello) Tj ET";

// One page whose first content stream (object 5; loading adds a second) and /Info strings (object
// 4) are stored as given, /Encrypt as object 6, and /ID only when fileId is not empty.
std::string EncryptedFile(const THandEncryption& encryption, const std::string& fileId,
                          const std::string& infoEntries, const std::string& storedContent) {
    // Objects are written as given. The caller encrypts strings and stream data with the object
    // numbers used here, 4 and 5.
    testing::PdfBuilder pdf("%PDF-1.6\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R >>");
    pdf.AddObject(4, "<< " + infoEntries + " >>");
    pdf.AddStream(5, "", storedContent);
    pdf.AddObject(6, encryption.Dictionary());
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Info 4 0 R /Encrypt 6 0 R";
    if (!fileId.empty())
        options.trailerEntries += " /ID [" + HexString(fileId) + " " + HexString(fileId) + "]";
    // The table's offset becomes the startxref value.
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

class SavedEncryption : public ::testing::Test {
  protected:
    void SetUp() override {
        python_ = testing::PikepdfPython();
        // GTEST_SKIP in SetUp keeps the test body from running.
        if (python_.empty()) GTEST_SKIP() << "pikepdf missing: saved encryption NOT checked";
    }

    std::string Read(const std::string& path, const std::string& password) const {
        const testing::RunResult run = testing::Run({python_, "-c", kRead, path, password});
        // A non-zero exit is prefixed with "ERROR ", so it can never equal an expected line.
        return run.status == 0 ? run.output : "ERROR " + run.output;
    }

    // Loads the file with the password, sets the title and saves; the saved file's path.
    std::string LoadEditSave(const std::string& name, const std::string& bytes) const {
        const std::string source = folder_ + "/" + name + ".pdf";
        // Also writes the untouched source, so the tests can check that pikepdf opens the fixture
        // before judging the saved file.
        std::ofstream(source, std::ios::binary) << bytes;
        TPDFDocument document;
        // Uses EXPECT rather than ASSERT: a failure is reported, the save still runs, and the
        // caller always gets a path.
        EXPECT_EQ(document.LoadFromBytes(bytes, u"user"), kLoadOk) << name;
        EXPECT_EQ(document.EncryptionState(), kEncryptionSupported) << name;
        document.SetInfoText("Title", u"New title");
        const std::string saved = folder_ + "/" + name + "-saved.pdf";
        EXPECT_TRUE(SaveDocumentToFile(document, PathFromUtf8(saved))) << name;
        return saved;
    }

    std::string python_;
    testing::ScratchFolder scratch_;
    // Initialised from scratch_, which is declared first and therefore constructed first; swapping
    // the two members would read a folder not yet built.
    std::string folder_ = scratch_.Path().string();
};

// The AES entries sit at indices 2 and 3, and the padding test picks them by position.
const struct {
    const char* name;
    THandMethod method;
} kMethods[] = {
    {"rc4-40", THandMethod::RC4_40},
    {"rc4-128", THandMethod::RC4_128},
    {"aes-128", THandMethod::AES128},
    {"aes-256", THandMethod::AES256},
};

TEST_F(SavedEncryption, FileWithoutIdStaysEncryptedUnderItsPasswords) {
    for (const auto& m : kMethods) {
        SCOPED_TRACE(m.name);
        // The empty file id matches EncryptedFile writing no /ID.
        const THandEncryption encryption(m.method, "user", "owner", "");
        const std::string bytes =
            EncryptedFile(encryption, "", "/Title " + HexString(encryption.Encrypt(4, "Old")),
                          encryption.Encrypt(5, kContent));
        const std::string contentHex = testing::ToHex(kContent);
        const std::string saved = LoadEditSave(std::string("no-id-") + m.name, bytes);
        // With no /Subject in the fixture, the subject field is empty hex, so two spaces follow
        // "Old".
        ASSERT_EQ(Read(folder_ + "/no-id-" + m.name + ".pdf", "user"),
                  "True Old  " + contentHex + "\n")
            << "the fixture itself does not open";
        // Both passwords must give the new title and the same content.
        for (const char* password : {"user", "owner"})
            EXPECT_EQ(Read(saved, password), "True New title  " + contentHex + "\n") << password;
        EXPECT_EQ(Read(saved, "wrong"), "denied\n");
        // No warning either: the /ID written is a valid one.
        const testing::RunResult check =
            testing::Run({"qpdf", "--password=user", "--check", saved});
        // qpdf exits 3 on warnings, so a status of 0 means the check found none.
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

TEST_F(SavedEncryption, AesDataWithoutValidPaddingKeepsWhatOtherReadersSee) {
    const std::string fileId = testing::FromHex("6d13ec752b8422dfa3dfcf91d3b5367d");
    // Last bytes that are not padding: a value above 16, zero, and 3 after unequal bytes.
    const std::string endings[] = {"X", std::string(1, '\0'), "\x01\x02\x03"};
    // Only the AES methods are tested here.
    for (const auto& m : {kMethods[2], kMethods[3]}) {
        for (const std::string& ending : endings) {
            SCOPED_TRACE(std::string(m.name) + " ending " + testing::ToHex(ending));
            const THandEncryption encryption(m.method, "user", "owner", fileId);
            // kContent is 26 bytes. With "X" as the ending it gets 5 spaces and ends at exactly 32
            // bytes, two AES blocks; the subject fills one 16-byte block.
            const std::string content =
                kContent + std::string(32 - kContent.size() - ending.size(), ' ') + ending;
            const std::string subject = std::string(16 - ending.size(), 's') + ending;
            // The subject and content go through EncryptUnpadded, while the title goes through
            // Encrypt.
            const std::string bytes =
                EncryptedFile(encryption, fileId,
                              "/Title " + HexString(encryption.Encrypt(4, "Old")) + " /Subject " +
                                  HexString(encryption.EncryptUnpadded(4, subject)),
                              encryption.EncryptUnpadded(5, content));
            const std::string name =
                std::string("padding-") + m.name + "-" + testing::ToHex(ending);
            const std::string saved = LoadEditSave(name, bytes);
            // The peer keeps every decrypted byte; so must the saved file.
            ASSERT_EQ(Read(folder_ + "/" + name + ".pdf", "user"),
                      "True Old " + testing::ToHex(subject) + " " + testing::ToHex(content) + "\n");
            EXPECT_EQ(Read(saved, "user"), "True New title " + testing::ToHex(subject) + " " +
                                               testing::ToHex(content) + "\n");
        }
    }
}

}  // namespace
}  // namespace tallowin
