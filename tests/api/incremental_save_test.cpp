// Saving by appending an update: signatures stay valid as pdfsig judges them, the file's own
// bytes stay exactly as they were, the update reads back in the peers, the signature facts,
// and failures that leave the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/api/document_facts.h"
#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "support/library_fixture.h"
#include "support/signing.h"

namespace tallowin {
namespace {

using testing::EncryptWithQpdf;
using testing::OnePageFile;
using testing::QpdfCheckClean;
using testing::ReadFileBytes;
using testing::ScratchFolder;
using testing::TestSigner;
using testing::Wide;
using testing::WriteFileBytes;

constexpr int32_t kTitle = 2;
constexpr int32_t kAuthor = 1;

std::string Source() {
    return OnePageFile("", "/Title (Old title) /Author (Kept author) /Producer (Kept producer)");
}

// The source with its form kept directly in the catalog, holding a text field: a signer may
// leave such a form as it is and put the signature field on the page alone.
std::string SourceWithFormInCatalog() {
    return OnePageFile("/AcroForm << /Fields [5 0 R] >>",
                       "/Title (Old title) /Author (Kept author) /Producer (Kept producer)",
                       "[0 0 595.276 841.89]",
                       {{5, "<< /FT /Tx /T (Name) /V (Ann) /Subtype /Widget /Rect [0 0 0 0] >>"}});
}

// The source with every in-use table entry pointing nowhere: readers rebuild its table from
// the objects, and a signer appends its update after the damaged table.
std::string Damaged(std::string bytes) {
    for (size_t at = bytes.find(" 00000 n"); at != std::string::npos; at = bytes.find(" 00000 n", at + 1))
        bytes.replace(at - 10, 10, "0000000009");
    return bytes;
}

std::string SourceWithDamagedTable() { return Damaged(Source()); }

// How the file to sign is made from the plain source: as it is, in object streams with a
// cross-reference stream, encrypted by qpdf, with its form in the catalog, or with a
// damaged table.
enum class Form { Plain, ObjectStreams, Rc4, Aes256, FormInCatalog, DamagedTable, DamagedWithForm };

struct SignedCase {
    const char* name;
    Form form;
    int signatures;
};

class IncrementalSave : public ::testing::TestWithParam<SignedCase> {
  protected:
    // The file as the test signs it, or empty when a tool failed.
    std::filesystem::path Prepare(Form form, const std::string& password) {
        const auto plain = folder_.Write("plain.pdf", Source());
        const auto prepared = folder_ / "prepared.pdf";
        bool made = true;
        switch (form) {
            case Form::Plain:
                return plain;
            case Form::FormInCatalog:
                return folder_.Write("form.pdf", SourceWithFormInCatalog());
            case Form::DamagedTable:
                return folder_.Write("damaged.pdf", SourceWithDamagedTable());
            case Form::DamagedWithForm:
                return folder_.Write("damaged-form.pdf", Damaged(SourceWithFormInCatalog()));
            case Form::ObjectStreams:
                made = testing::Run({"qpdf", "--object-streams=generate", plain.string(), prepared.string()})
                           .status == 0;
                break;
            case Form::Rc4:
                made = EncryptWithQpdf(plain, prepared, password, "owner", 128);
                break;
            case Form::Aes256:
                made = EncryptWithQpdf(plain, prepared, password, "owner", 256);
                break;
        }
        return made ? prepared : std::filesystem::path();
    }

    ScratchFolder folder_;
};

TEST_P(IncrementalSave, KeepsEverySignatureValidAndTheSignedBytes) {
    const SignedCase& param = GetParam();
    TestSigner signer;
    ASSERT_TRUE(signer.Ready());
    const std::string password =
        param.form == Form::Rc4 || param.form == Form::Aes256 ? "user" : "";
    std::filesystem::path current = Prepare(param.form, password);
    ASSERT_FALSE(current.empty());
    for (int i = 1; i <= param.signatures; ++i) {
        const auto next = folder_ / ("signed" + std::to_string(i) + ".pdf");
        ASSERT_TRUE(signer.Sign(current, next, "Signature" + std::to_string(i), password));
        current = next;
    }
    ASSERT_EQ(signer.Verify(current, password).valid, param.signatures);
    const std::string signedBytes = ReadFileBytes(current);

    {
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(current), testing::Wide(password)), 1);
        const TDocumentFacts facts = SelectedDocumentFacts(library);
        EXPECT_EQ(facts.signatures, param.signatures);
        EXPECT_EQ(facts.certification, 0);
        EXPECT_TRUE(facts.Signed());
        ASSERT_EQ(library.SetInformation(kTitle, u"New title \u00e9"), 1);
        ASSERT_EQ(library.SaveIncrementalToFile(Wide(current)), 1) << library.ErrorCode();
    }

    const std::string saved = ReadFileBytes(current);
    ASSERT_GT(saved.size(), signedBytes.size());
    EXPECT_EQ(saved.compare(0, signedBytes.size(), signedBytes), 0);
    const auto verdict = signer.Verify(current, password);
    EXPECT_EQ(verdict.signatures, param.signatures) << verdict.output;
    EXPECT_EQ(verdict.valid, param.signatures) << verdict.output;

    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(Wide(current), testing::Wide(password)), 1);
    EXPECT_EQ(reloaded.GetInformation(kTitle), u"New title \u00e9");
    EXPECT_EQ(reloaded.GetInformation(kAuthor), u"Kept author");
    EXPECT_EQ(SelectedDocumentFacts(reloaded).signatures, param.signatures);
    // A damaged table stays damaged under the update: qpdf repairs it as before and finds
    // the update's trailer and information dictionary.
    if (param.form == Form::DamagedTable || param.form == Form::DamagedWithForm) {
        const auto trailer = testing::Run({"qpdf", "--show-object=trailer", current.string()});
        const size_t info = trailer.output.find("/Info ");
        ASSERT_NE(info, std::string::npos) << trailer.output;
        const std::string number = trailer.output.substr(info + 6, trailer.output.find(' ', info + 6) - info - 6);
        const auto title = testing::Run({"qpdf", "--show-object=" + number, current.string()});
        EXPECT_NE(title.output.find("New title"), std::string::npos) << title.output;
        return;
    }
    std::string check;
    EXPECT_TRUE(QpdfCheckClean(current.string(), password, &check)) << check;
    EXPECT_TRUE(reloaded.GetRepairs().empty());
    const auto pdfinfo = testing::Run({"pdfinfo", "-upw", password, current.string()});
    EXPECT_NE(pdfinfo.output.find("New title"), std::string::npos) << pdfinfo.output;
}

INSTANTIATE_TEST_SUITE_P(
    SignedFiles, IncrementalSave,
    ::testing::Values(SignedCase{"ClassicTable", Form::Plain, 1},
                      SignedCase{"CrossReferenceStream", Form::ObjectStreams, 1},
                      SignedCase{"Rc4", Form::Rc4, 1}, SignedCase{"Aes256", Form::Aes256, 1},
                      SignedCase{"SignedTwice", Form::Plain, 2},
                      SignedCase{"FormInCatalog", Form::FormInCatalog, 1},
                      SignedCase{"FormInCatalogSignedTwice", Form::FormInCatalog, 2},
                      SignedCase{"DamagedTable", Form::DamagedTable, 1},
                      SignedCase{"DamagedTableWithFormInCatalog", Form::DamagedWithForm, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncrementalSaveCertified, ReadsTheLevelAndKeepsTheCertification) {
    TestSigner signer;
    ASSERT_TRUE(signer.Ready());
    ScratchFolder folder;
    const auto plain = folder.Write("plain.pdf", Source());
    for (int level = 1; level <= 3; ++level) {
        const auto certified = folder / ("certified" + std::to_string(level) + ".pdf");
        ASSERT_TRUE(signer.Certify(plain, certified, level));
        ASSERT_EQ(signer.Verify(certified).valid, 1);
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(certified), u""), 1);
        const TDocumentFacts facts = SelectedDocumentFacts(library);
        EXPECT_EQ(facts.certification, level);
        EXPECT_EQ(facts.signatures, 1);
        ASSERT_EQ(library.SetInformation(kTitle, u"Certified and changed"), 1);
        ASSERT_EQ(library.SaveIncrementalToFile(Wide(certified)), 1);
        const auto verdict = signer.Verify(certified);
        EXPECT_EQ(verdict.valid, 1) << level << verdict.output;
    }
}

// Unsigned files of each kind take an update too; the page and everything loading touched
// by its own rules stay out of it.
TEST(IncrementalSaveUnsigned, AppendsOnlyWhatChanged) {
    ScratchFolder folder;
    const auto plain = folder.Write("plain.pdf", Source());
    const auto streams = folder / "streams.pdf";
    ASSERT_EQ(testing::Run({"qpdf", "--object-streams=generate", plain.string(), streams.string()}).status, 0);
    const auto encrypted = folder / "encrypted.pdf";
    ASSERT_TRUE(EncryptWithQpdf(plain, encrypted, "user", "owner", 128, true));
    for (const auto& [file, password] :
         {std::pair{plain, std::string()}, std::pair{streams, std::string()},
          std::pair{encrypted, std::string("user")}}) {
        const std::string before = ReadFileBytes(file);
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(file), Wide(password)), 1);
        EXPECT_FALSE(SelectedDocumentFacts(library).Signed());
        ASSERT_EQ(library.SetInformation(kAuthor, u"Appended author"), 1);
        ASSERT_EQ(library.SaveIncrementalToFile(Wide(file)), 1);
        const std::string after = ReadFileBytes(file);
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << file;
        const std::string update = after.substr(before.size());
        EXPECT_EQ(update.find("/Type /Page "), std::string::npos) << update;
        EXPECT_EQ(update.find("/Type/Page "), std::string::npos) << update;
        std::string check;
        EXPECT_TRUE(QpdfCheckClean(file.string(), password, &check)) << file << check;
        TPDFLibrary reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(Wide(file), Wide(password)), 1);
        EXPECT_EQ(reloaded.GetInformation(kAuthor), u"Appended author");
        EXPECT_EQ(reloaded.GetInformation(kTitle), u"Old title");
    }
}

// A save that changes nothing appends nothing: an empty section would be no table at all.
TEST(IncrementalSaveUnsigned, NothingChangedAppendsNothing) {
    ScratchFolder folder;
    const auto file = folder.Write(
        "source.pdf", OnePageFile("", "/Title (Old title) /ModDate (D:19990101000000+01'00')"));
    const std::string before = ReadFileBytes(file);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
    ASSERT_EQ(library.SetInformation(kTitle, u"Old title"), 1);
    ASSERT_EQ(library.SetInformation(InformationKey::kModDate, u"D:19990101000000+01'00'"), 1);
    ASSERT_EQ(library.SaveIncrementalToFile(Wide(file)), 1);
    EXPECT_EQ(ReadFileBytes(file), before);
}

// A save to another path: the source's bytes and the update there, the source as it was.
TEST(IncrementalSaveUnsigned, ToAnotherPathLeavesTheSource) {
    ScratchFolder folder;
    const auto source = folder.Write("source.pdf", Source());
    const std::string before = ReadFileBytes(source);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(source), u""), 1);
    ASSERT_EQ(library.SetInformation(kTitle, u"Elsewhere"), 1);
    ASSERT_EQ(library.SaveIncrementalToFile(Wide(folder / "out.pdf")), 1);
    EXPECT_EQ(ReadFileBytes(source), before);
    const std::string out = ReadFileBytes(folder / "out.pdf");
    EXPECT_EQ(out.compare(0, before.size(), before), 0);
    TPDFLibrary reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(Wide(folder / "out.pdf"), u""), 1);
    EXPECT_EQ(reloaded.GetInformation(kTitle), u"Elsewhere");
}

// Runs the append in a child process under a file size limit just above the file's size,
// so that the write fails part-way; 0 when the save reported the failure.
int FailedAppendInChild(TPDFLibrary& library, const std::filesystem::path& file) {
    const pid_t child = fork();
    if (child == 0) {
        const auto size = static_cast<rlim_t>(std::filesystem::file_size(file) + 100);
        rlimit limit{size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(library.SaveIncrementalToFile(Wide(file)) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(IncrementalSaveFailure, LeavesTheFileAsItWas) {
    ScratchFolder folder;
    const auto file = folder.Write("source.pdf", Source());
    const std::string before = ReadFileBytes(file);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
    ASSERT_EQ(library.SetInformation(kTitle, std::u16string(20000, u't')), 1);
    // The write stops past the limit; the bytes written before it are cut off again.
    EXPECT_EQ(FailedAppendInChild(library, file), 0);
    EXPECT_EQ(ReadFileBytes(file), before);

    // Changed on disk since it was loaded: not appended to.
    WriteFileBytes(file, before + "\n% another program's update\n");
    EXPECT_EQ(library.SaveIncrementalToFile(Wide(file)), 0);
    EXPECT_EQ(library.ErrorCode(), kErrorSaveFailed);
    EXPECT_EQ(ReadFileBytes(file), before + "\n% another program's update\n");
}

TEST(IncrementalSaveFailure, NeedsTheFilesOwnCrossReferenceChain) {
    ScratchFolder folder;
    std::string damaged = Source();
    damaged.replace(damaged.rfind("startxref"), 9, "startxrex");
    const auto file = folder.Write("damaged.pdf", damaged);
    TPDFLibrary library;
    ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
    ASSERT_FALSE(library.GetRepairs().empty());
    ASSERT_EQ(library.SetInformation(kTitle, u"Changed"), 1);
    EXPECT_EQ(library.SaveIncrementalToFile(Wide(file)), 0);
    EXPECT_EQ(library.SaveFailure(), SaveFailureReason::kNoChainToExtend);
    EXPECT_EQ(ReadFileBytes(file), damaged);
}

}  // namespace
}  // namespace tallowin
