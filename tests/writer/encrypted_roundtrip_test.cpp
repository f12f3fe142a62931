// Encrypted documents keep their encryption when saved: the same passwords open the saved
// file in an independent reader, and its strings read the same. Fixtures are made by qpdf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/document/document.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;

// One encryption setting for qpdf: its name, which also names the fixture file, the arguments that
// follow both passwords (each ending in "--", which closes qpdf's encryption options), and the
// owner password.
struct Method {
    const char* name;
    std::vector<std::string> qpdfArgs;  // after --encrypt user owner
    std::string owner;
};

TEST(EncryptedRoundTrip, EveryMethodOpensWithTheSamePasswords) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf missing: encrypted round trip NOT tested";
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    // A one-page plain file whose /Info title is the text looked for after decryption.
    testing::PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 5 0 R >>");
    pdf.AddObject(4, "<< /Title (Secret title) >>");
    pdf.AddStream(5, "", "BT /F1 12 Tf (Hello) Tj ET");
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Info 4 0 R";
    const int64_t xref = pdf.WriteXRefTable(options);
    pdf.WriteStartXRef(xref);
    const std::string plain = folder + "/plain.pdf";
    std::ofstream(plain, std::ios::binary) << pdf.Bytes();

    // Key lengths and AES choices cover RC4 and AES at each size, plus AES-128 with cleartext
    // metadata; two owners are non-ASCII byte strings.
    const Method methods[] = {
        {"rc4-40", {"40", "--"}, "owner"},
        {"rc4-128",
         {"128", "--use-aes=n", "--"},
         "\xC3\x9C"
         "ber"},
        {"aes-128", {"128", "--use-aes=y", "--"}, "owner"},
        // Unicode passwords of any script only where the method defines them (UTF-8).
        {"aes-256", {"256", "--"}, "\xD0\xB2\xD0\xBB\xD0\xB0\xD0\xB4\xE6\x97\xA5"},
        {"aes-128-clear-metadata", {"128", "--use-aes=y", "--cleartext-metadata", "--"}, "o"},
    };
    const std::string user = "us\xC3\xA9r";  // "usér": beyond ASCII
    for (const Method& method : methods) {
        const std::string source = folder + "/" + method.name + ".pdf";
        const std::string& owner = method.owner;
        // --allow-weak-crypto lets qpdf write the RC4 methods.
        std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", user, owner};
        args.insert(args.end(), method.qpdfArgs.begin(), method.qpdfArgs.end());
        args.push_back(plain);
        args.push_back(source);
        const testing::RunResult made = testing::Run(args);
        // qpdf exits with 3 when it succeeds with warnings, which still yields a usable fixture.
        ASSERT_TRUE(made.status == 0 || made.status == 3) << method.name << made.output;
        const std::string bytes = ReadFileBytes(source);

        TPDFDocument wrong;
        EXPECT_EQ(wrong.LoadFromBytes(bytes, u"wrong"), kLoadBadPassword) << method.name;
        // The empty password is refused too, so opening really needs the user password.
        EXPECT_EQ(wrong.LoadFromBytes(bytes, u""), kLoadBadPassword) << method.name;

        // Both the user and the owner password must open the file and decrypt the title.
        for (const std::string& password : {user, owner}) {
            TPDFDocument document;
            ASSERT_EQ(document.LoadFromBytes(bytes, PathFromUtf8(password)), kLoadOk)
                << method.name << " " << password;
            auto* info = PDFCast<TPDFDictionary>(
                document.Resolve(document.Trailer->GetValue("Info", false)));
            ASSERT_NE(info, nullptr);
            auto* title = PDFCast<TPDFString>(document.Resolve(info->GetValue("Title", false)));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->Value(), "Secret title") << method.name;

            // Both passwords write the same output path, so the second save replaces the first.
            const std::string out = folder + "/" + method.name + "-saved.pdf";
            ASSERT_TRUE(SaveDocumentToFile(document, PathFromUtf8(out))) << method.name;
            std::string report;
            // qpdf opens the save with the password that opened the source, showing encryption and
            // passwords were kept.
            EXPECT_TRUE(testing::QpdfCheckClean(out, password, &report)) << method.name << report;
            const std::string decrypted = out + ".plain";
            // Decrypting with --qdf and object streams disabled leaves the title written
            // literally, so a plain byte search finds it.
            testing::Run({"qpdf", "--password=" + password, "--decrypt", "--qdf",
                          "--object-streams=disable", out, decrypted});
            EXPECT_NE(ReadFileBytes(decrypted).find("(Secret title)"), std::string::npos)
                << method.name;
            // The document in memory stays plain after the save.
            EXPECT_EQ(title->Value(), "Secret title") << method.name;
            TPDFDocument again;
            // The engine reads back its own save under the same password rules as the source.
            EXPECT_EQ(again.LoadFromBytes(ReadFileBytes(out), u"wrong"), kLoadBadPassword);
            EXPECT_EQ(again.LoadFromBytes(ReadFileBytes(out), PathFromUtf8(password)), kLoadOk);
        }
    }
}

}  // namespace
}  // namespace tallowin
