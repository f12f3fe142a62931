// Streams the loader decodes for a purpose stop where the purpose ends: a compressed XMP
// packet at one byte past the largest packet read, an information value stored as a stream
// at the largest text shown, an object stream where object text could reach. Each fixture
// inflates to 600 MiB from about 600 KB; decoded whole, it took gigabytes and seconds.
#include <gtest/gtest.h>

#include <string>

#include "engine/document/document.h"
#include "engine/document/xmp_metadata.h"
#include "engine/filters/decode_limit.h"
#include "engine/objects/object.h"
#include "engine/structure/object_stream.h"
#include "support/pdf_builder.h"

namespace tallowin {
namespace {

constexpr std::size_t kBombMiB = 600;

std::string FileWithStreams(const std::string& xmp, const std::string& title) {
    testing::PdfBuilder pdf("%PDF-1.5\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>");
    pdf.AddStream(4, " /Type /Metadata /Subtype /XML /Filter /FlateDecode", xmp);
    pdf.AddStream(5, " /Filter /FlateDecode", title);
    pdf.AddObject(6, "<< /Title 5 0 R >>");
    testing::PdfBuilder::TableOptions options;
    options.trailerEntries = "/Root 1 0 R /Info 6 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(options));
    return pdf.Bytes();
}

TEST(DecodeBomb, StreamsDecodedForAPurposeStopAtItsLimit) {
    const std::string bomb = testing::FlateBomb(kBombMiB);
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    // Object 11 stands 600 MiB into the stream, after object 10.
    const std::string table = "10 0 11 629145630  ";
    const std::string objects = testing::FlateBomb(kBombMiB, ' ', table + "(ten)");

    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(FileWithStreams(bomb, bomb), u""), kLoadOk);
    // Too large a packet is kept as it is, which a prefix one byte past the limit tells.
    EXPECT_EQ(document.GetMetadataText().size(), TPDFLibraryXMP::kMaxPacketSize + 1);
    ASSERT_NE(document.XMP, nullptr);
    EXPECT_TRUE(document.XMP->PacketKept());
    EXPECT_LE(document.GetInfoText("Title").size(), kMaxDecodedTextSize);

    TPDFStructure pool;
    auto* stream =
        pool.NewStream(PDFCast<TPDFDictionary>(pool.ParseText(
                           "<< /Type /ObjStm /N 2 /First 19 /Filter /FlateDecode >>")),
                       objects);
    const auto objectStream = TPDFObjectStream::FromStream(stream);
    ASSERT_NE(objectStream, nullptr);
    std::string bytes;
    ASSERT_TRUE(objectStream->ObjectBytes(10, 0, bytes));
    EXPECT_EQ(bytes, "(ten)");
    // Object 11 lies past anything object text inflates to: the decode stops short of it.
    objectStream->ObjectBytes(11, 1, bytes);
    EXPECT_LE(objectStream->HeldBytes(), 2 * StructureDecodeLimit(objects.size()));
}

}  // namespace
}  // namespace tallowin
