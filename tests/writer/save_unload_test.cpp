// A save parses the streams nobody had loaded only while it writes them: afterwards they are
// unloaded again (their data freed), what was loaded before stays as it was, and the next
// save and the next access read the same bytes from the file again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/writer/document_writer.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin {
namespace {

const std::string kImage = "image bytes \x01\x02 stream\n endstream-like text";

// Catalog, one page, its content stream, an image whose /Length names another object, and
// an object stream holding /Info, listed by a cross-reference stream.
std::string Fixture() {
    testing::PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R "
                  "/Resources << /XObject << /Im0 5 0 R >> >> >>");
    pdf.AddStream(4, "", "BT /F1 12 Tf (Hello) Tj ET");
    pdf.AddObject(5,
                  "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Length 6 0 R "
                  "/DecodeParms << /Colors [1 2] >> >>\nstream\n" +
                      kImage + "\nendstream");
    pdf.AddObject(6, std::to_string(kImage.size()));
    pdf.AddObjectStream(7, {{8, "<< /Title (Title) >>"}});
    testing::PdfBuilder::StreamOptions options;
    options.entries = "/Root 1 0 R /Info 8 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefStream(9, options));
    return pdf.Bytes();
}

// The image's slot, found through the page without loading it.
TPDFIndObj* ImageSlot(TPDFDocument& document) {
    auto* kids = PDFCast<TPDFArray>(document.GetPagesRoot()->GetValue("Kids", true));
    auto* page =
        kids != nullptr ? PDFCast<TPDFDictionary>(document.Resolve(kids->Item(0))) : nullptr;
    if (page == nullptr) return nullptr;
    auto* resources = PDFCast<TPDFDictionary>(document.Resolve(page->GetValue("Resources", false)));
    auto* objects =
        resources != nullptr
            ? PDFCast<TPDFDictionary>(document.Resolve(resources->GetValue("XObject", false)))
            : nullptr;
    auto* image =
        objects != nullptr ? PDFCast<TPDFIndRef>(objects->GetValue("Im0", false)) : nullptr;
    return image != nullptr ? document.FindObject(image->RefObjectNumber) : nullptr;
}

std::string Save(TPDFDocument& document) {
    TPDFMemoryStream out;
    EXPECT_TRUE(WriteDocument(document, out));
    return out.TakeBytes();
}

TEST(SaveUnload, UntouchedStreamsAreUnloadedAndSavesRepeat) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(Fixture(), u""), kLoadOk);
    TPDFIndObj* contents = document.FindObject(4);
    TPDFIndObj* image = ImageSlot(document);
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->Loaded);
    // Loaded and edited before the save: kept as it is, pointer and edit included.
    auto* held = PDFCast<TPDFStream>(contents->FetchValue());
    ASSERT_NE(held, nullptr);
    held->SetStreamData("BT (Edited) Tj ET");

    const std::string first = Save(document);
    EXPECT_FALSE(image->Loaded);
    EXPECT_EQ(contents->FetchValue(), held);
    EXPECT_NE(first.find("BT (Edited) Tj ET"), std::string::npos);
    EXPECT_NE(first.find(kImage), std::string::npos);

    EXPECT_EQ(Save(document), first);
    auto* reread = PDFCast<TPDFStream>(image->FetchValue());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->RawData(), kImage);
    // Loaded by the caller now: the save keeps it, and still writes the same bytes.
    EXPECT_EQ(Save(document), first);
    EXPECT_EQ(image->FetchValue(), reread);
    auto* info =
        PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false)));
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->GetValue("Title", false), nullptr);
}

// Unloaded streams of an encrypted document are decrypted again when next read.
TEST(SaveUnload, EncryptedStreamsDecryptAgainAfterASave) {
    if (!testing::HaveQpdf()) GTEST_SKIP() << "qpdf missing: encrypted unload NOT tested";
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    const std::string plain = folder + "/plain.pdf";
    const std::string encrypted = folder + "/rc4.pdf";
    std::ofstream(plain, std::ios::binary) << Fixture();
    const testing::RunResult made =
        testing::Run({"qpdf", "--allow-weak-crypto", "--encrypt", "u", "o", "128", "--use-aes=n",
                      "--", "--object-streams=disable", "--compress-streams=n", plain, encrypted});
    ASSERT_TRUE(made.status == 0 || made.status == 3) << made.output;

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(testing::ReadFileBytes(encrypted), u"u"), kLoadOk);
    TPDFIndObj* image = ImageSlot(document);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->Loaded);
    // RC4 is deterministic: equal saves mean every object was encrypted from the same bytes.
    const std::string first = Save(document);
    EXPECT_FALSE(image->Loaded);
    EXPECT_EQ(Save(document), first);
    auto* stream = PDFCast<TPDFStream>(image->FetchValue());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->RawData(), kImage);
}

}  // namespace
}  // namespace tallowin
