// Files whose crypt filters leave some data plain: /StrF /Identity with encrypted streams, and
// files that encrypt only their attachments (/EFF with /AuthEvent /EFOpen). Both readers open
// them as the independent readers do, and a save keeps what was encrypted as it was stored.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"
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

const std::string kFileId = "0123456789abcdef";
const std::string kContent = "BT /F1 12 Tf (Hello) Tj ET";
const std::string kAttachment = "the attachment's own bytes\n";

// Catalog 1, pages 2, page 3 with content 5, /Info 4 with a plain title, /Encrypt 6; with an
// attachment, its embedded file stream 7 (stored as given) and the dictionary 8 that names
// it (/Type /Filespec).
std::string BuildFile(const std::string& encrypt, const std::string& storedContent,
                      const std::string& storedAttachment) {
    testing::PdfBuilder pdf("%PDF-1.6\n");
    const bool attached = !storedAttachment.empty();
    pdf.AddObject(1, std::string("<< /Type /Catalog /Pages 2 0 R") +
                         (attached ? " /Names << /EmbeddedFiles << /Names [(a.txt) 8 0 R] >> >>"
                                   : "") +
                         " >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R >>");
    pdf.AddObject(4, "<< /Title (Plain title) >>");
    pdf.AddStream(5, "", storedContent);
    pdf.AddObject(6, encrypt);
    if (attached) {
        // Named by its own crypt filter, as Acrobat writes attachments.
        pdf.AddStream(7,
                      " /Type /EmbeddedFile /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name "
                      "/StdCF >> null]",
                      storedAttachment);
        pdf.AddObject(8, "<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F 7 0 R >> >>");
    }
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Info 4 0 R /Encrypt 6 0 R /ID [" + HexString(kFileId) +
                             " " + HexString(kFileId) + "]";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

std::string Deflated(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
              Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// What each reader makes of the file with the password: the quick reader's title (or
// "refused"), the full loader's title (or "refused").
struct Readings {
    std::string quick;
    std::string full;
    int32_t methodCode = 0;
};

Readings ReadBoth(const std::string& path, const std::string& password) {
    Readings readings;
    TPDFLibrary library;
    const int32_t handle = library.QuickOpenFile(PathFromUtf8(path), Wide(password));
    readings.quick = handle == 0 ? "refused"
                                 : UnicodeToUtf8(library.QuickGetInformation(
                                       handle, QuickKey::kTitle));
    if (handle != 0) {
        readings.methodCode =
            std::stoi(UnicodeToUtf8(library.QuickGetInformation(handle, QuickKey::kEncryptionMethod)));
        library.QuickCloseFile(handle);
    }
    readings.full = library.LoadFromFile(PathFromUtf8(path), Wide(password)) == 1
                        ? UnicodeToUtf8(library.GetInformation(InformationKey::kTitle))
                        : "refused";
    return readings;
}

// pdfinfo's title, or "refused". (pdfinfo reads such files' strings, which are plain, but
// not their streams.)
std::string PeerTitle(const std::string& path, const std::string& password) {
    const testing::RunResult run = testing::Run({"pdfinfo", "-upw", password, path});
    const size_t at = run.output.find("Title:");
    if (run.status != 0 || at == std::string::npos) return "refused";
    const size_t start = run.output.find_first_not_of(' ', at + 6);
    return run.output.substr(start, run.output.find('\n', start) - start);
}

// qpdf's decoded data of a stream object, or "refused".
std::string PeerStream(const std::string& path, const std::string& password, int number) {
    const testing::RunResult run =
        testing::Run({"qpdf", "--password=" + password, "--show-object=" + std::to_string(number),
                      "--filtered-stream-data", path});
    return run.status == 0 || run.status == 3 ? run.output : "refused";
}

class CryptFilterFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::Run({"pdfinfo", "-v"}).status != 0 || !testing::HaveQpdf())
            GTEST_SKIP() << "pdfinfo or qpdf missing";
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    testing::ScratchFolder scratch_;
    std::string folder_ = scratch_.Path().string();
};

// Revision 4 with strings left plain (/StrF /Identity), streams under AESV2, the crypt
// filter's /Length in bytes, metadata plain and unusual permission bits.
TEST_F(CryptFilterFiles, PlainStringsWithEncryptedStreamsOpenWithTheUserPassword) {
    testing::THandOptions options;
    options.permissions = -1852;
    options.encryptMetadata = false;
    const THandEncryption hand(THandMethod::AES128, "user", "owner", kFileId, options);
    const std::string encrypt =
        "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 "
        "/AuthEvent /DocOpen >> >> /StmF /StdCF /StrF /Identity" +
        hand.PasswordEntries() + " >>";
    const std::string path = Write("r4-plain-strings.pdf",
                                   BuildFile(encrypt, hand.Encrypt(5, kContent), std::string()));
    ASSERT_EQ(PeerTitle(path, "user"), "Plain title") << "the fixture itself does not open";
    ASSERT_EQ(PeerStream(path, "user", 5), kContent) << "the fixture's stream is not as read";
    ASSERT_EQ(PeerStream(path, "wrong", 5), "refused");

    for (const char* password : {"user", "owner"}) {
        const Readings readings = ReadBoth(path, password);
        EXPECT_EQ(readings.quick, "Plain title") << password;
        EXPECT_EQ(readings.full, "Plain title") << password;
        EXPECT_EQ(readings.methodCode, 12) << password;
    }
    EXPECT_EQ(ReadBoth(path, "wrong").quick, "refused");
    EXPECT_EQ(ReadBoth(path, "wrong").full, "refused");

    // Saved with a new title: strings stay plain, the page's stream stays encrypted.
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(PathFromUtf8(path), u"user"), 1);
    library.SetInformation(InformationKey::kTitle, u"New title");
    const std::string saved = folder_ + "/r4-plain-strings-saved.pdf";
    ASSERT_EQ(library.SaveToFile(PathFromUtf8(saved)), 1);
    EXPECT_EQ(PeerTitle(saved, "user"), "New title");
    EXPECT_EQ(PeerStream(saved, "user", 5), kContent);
    EXPECT_EQ(PeerStream(saved, "wrong", 5), "refused");
}

// Only the embedded file is encrypted, and its filter asks for the password when it is
// opened: the document opens without one, and a save keeps the attachment as stored.
TEST_F(CryptFilterFiles, AttachmentsOnlyOpenWithoutPasswordAndStayEncrypted) {
    for (const THandMethod method : {THandMethod::AES128, THandMethod::AES256}) {
        const bool aes256 = method == THandMethod::AES256;
        SCOPED_TRACE(aes256 ? "AES-256" : "AES-128");
        const THandEncryption hand(method, "attach", "owner", kFileId);
        const std::string encrypt =
            std::string("<< /Filter /Standard ") +
            (aes256 ? "/V 5 /R 6 /Length 256 /CF << /StdCF << /CFM /AESV3 /Length 32"
                    : "/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16") +
            " /AuthEvent /EFOpen >> >> /StmF /Identity /StrF /Identity /EFF /StdCF" +
            hand.PasswordEntries() + " >>";
        const std::string storedAttachment = hand.Encrypt(7, Deflated(kAttachment));
        const std::string name = aes256 ? "attachments-256" : "attachments-128";
        const std::string path =
            Write(name + ".pdf", BuildFile(encrypt, kContent, storedAttachment));
        ASSERT_EQ(PeerTitle(path, ""), "Plain title") << "the fixture itself does not open";
        ASSERT_EQ(PeerStream(path, "attach", 7), kAttachment)
            << "the fixture's attachment is not what the peer reads";

        const Readings readings = ReadBoth(path, "");
        EXPECT_EQ(readings.quick, "Plain title");
        EXPECT_EQ(readings.full, "Plain title");
        EXPECT_EQ(readings.methodCode,
                  (aes256 ? 15 : 12) + 100);  // attachments only
        EXPECT_EQ(ReadBoth(path, "attach").full, "Plain title");

        for (const char* password : {"", "attach"}) {
            TPDFLibrary library;
            ASSERT_EQ(library.LoadFromFile(PathFromUtf8(path), Wide(password)), 1);
            library.SetInformation(InformationKey::kTitle, u"New title");
            const std::string saved = folder_ + "/" + name + "-saved.pdf";
            ASSERT_EQ(library.SaveToFile(PathFromUtf8(saved)), 1);
            EXPECT_EQ(PeerTitle(saved, ""), "New title") << password;
            const std::string savedBytes = testing::ReadFileBytes(saved);
            EXPECT_NE(savedBytes.find("6 0 obj\n" + encrypt + "\nendobj"), std::string::npos)
                << "the /Encrypt dictionary changed";
            EXPECT_NE(savedBytes.find("stream\n" + storedAttachment + "\nendstream"),
                      std::string::npos)
                << "the attachment's stored bytes changed";
            EXPECT_EQ(PeerStream(saved, "attach", 7), kAttachment) << password;
        }
    }
}

}  // namespace
}  // namespace tallowin
