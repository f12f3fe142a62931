// The picture of page 1 when it is no longer wanted: a drawing under way is stopped at
// Poppler's next check, so closing the window (or showing another file) does not wait for a
// slow page to be drawn to its end.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "app/qt/page_thumbnail.h"
#include "qt/qt_application.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin::qt {
namespace {

using testing::PdfBuilder;

// A page of forms within forms: each level draws the one below it ten times, so the page
// holds ten million fills from a file of a few hundred bytes.
std::string SlowPage() {
    constexpr int kLevels = 7;
    PdfBuilder pdf;
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                     "/Resources << /XObject << /F 5 0 R >> >> >>");
    pdf.AddStream(4, "", "/F Do\n");
    std::string fills;
    for (int i = 0; i < 10; ++i) fills += std::to_string(i) + " 0 500 800 re f\n";
    for (int level = 0; level < kLevels; ++level) {
        const int number = 5 + level;
        std::string entries = "/Type /XObject /Subtype /Form /BBox [0 0 595 842]";
        std::string content = fills;
        if (level + 1 < kLevels) {
            entries += " /Resources << /XObject << /F " + std::to_string(number + 1) + " 0 R >> >>";
            content.clear();
            for (int i = 0; i < 10; ++i) content += "/F Do\n";
        }
        pdf.AddStream(number, entries, content);
    }
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    return pdf.Bytes();
}

std::string PlainPage() {
    PdfBuilder pdf;
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    return pdf.Bytes();
}

class PageThumbnailTest : public ::testing::Test {
  protected:
    PageThumbnailTest() {
        testing::Application();
        slow = QString::fromStdString(folder.Write("slow.pdf", SlowPage()).string());
        plain = QString::fromStdString(folder.Write("plain.pdf", PlainPage()).string());
    }
    // Until the drawing is on its page (the file open, Poppler drawing).
    static bool WaitUntilRendering(const TPageDrawing& drawing) {
        for (int i = 0; i < 1200 && !drawing.Rendering(); ++i) QTest::qWait(25);
        return drawing.Rendering();
    }

    testing::ScratchFolder folder;
    QString slow;
    QString plain;
};

TEST_F(PageThumbnailTest, ClosingStopsTheDrawingInsteadOfWaitingForIt) {
    auto* thumbnail = new TPageThumbnail;
    thumbnail->Draw(slow, QString());
    const std::shared_ptr<const TPageDrawing> drawing = thumbnail->CurrentDrawing();
    ASSERT_TRUE(WaitUntilRendering(*drawing));
    delete thumbnail;
    // The drawing has ended (the window waits for that), but not by drawing the page out.
    EXPECT_TRUE(drawing->StopRequested());
    EXPECT_FALSE(drawing->Rendering());
    EXPECT_FALSE(drawing->Completed());
}

TEST_F(PageThumbnailTest, AnotherFileStopsTheEarlierDrawing) {
    TPageThumbnail thumbnail;
    thumbnail.Draw(slow, QString());
    const std::shared_ptr<const TPageDrawing> first = thumbnail.CurrentDrawing();
    ASSERT_TRUE(WaitUntilRendering(*first));
    thumbnail.Draw(plain, QString());
    EXPECT_TRUE(first->StopRequested());
    for (int i = 0; i < 1200 && !thumbnail.HasPicture(); ++i) QTest::qWait(25);
    EXPECT_TRUE(thumbnail.HasPicture());
    EXPECT_TRUE(thumbnail.CurrentDrawing()->Completed());
    EXPECT_FALSE(first->Completed());
}

}  // namespace
}  // namespace tallowin::qt
