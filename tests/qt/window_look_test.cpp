// How the main window sits on the desktop: inside its screen at any scale, sharp images, the
// desktop's light or dark look, page 1 beside the facts, the repairs line, and a window that
// repaints while a save runs.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "app/qt/click_label.h"
#include "app/qt/main_window.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/skin.h"
#include "qt/qt_application.h"
#include "support/file_bytes.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"
#include "support/tool_runner.h"

namespace tallowin::qt {
namespace {

using testing::CorpusFile;

class WindowLookTest : public ::testing::Test {
  protected:
    void Show(const std::filesystem::path& path) {
        window.Logic().FileNameEditWndProc({{path.u16string()}});
    }
    // Page 1 is drawn off the window's thread: wait for it to come, or for a while.
    bool PictureArrives() {
        for (int i = 0; i < 100 && !window.imgPage->HasPicture(); ++i) QTest::qWait(50);
        return window.imgPage->HasPicture();
    }
    void ExpectInsideTheScreen() {
        const QRect available = window.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height()
            << " on " << available.width() << "x" << available.height();
    }

    // Before any widget.
    QApplication& application = testing::Application();
    testing::ScratchFolder folder;
    TMainWindow window;
};

// A PDF the engine reads and no page of which Poppler can draw: it has no page tree.
std::string FileWithoutPages() {
    testing::PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog >>");
    pdf.AddObject(2, "<< /Title (No pages) >>");
    testing::PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R /Info 2 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table));
    return pdf.Bytes();
}

TEST_F(WindowLookTest, StaysInsideItsScreenWithSharpImages) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ExpectInsideTheScreen();
    const QRect available = window.screen()->availableGeometry();
    const bool fits = available.width() >= 569 && available.height() >= 523;
    if (fits) {
        // The form's own size, no scroll bars: the look of scale 1 on a usual screen.
        EXPECT_EQ(window.size(), QSize(569, 523));
        EXPECT_FALSE(window.scroller->verticalScrollBar()->isVisible());
    } else {
        // All of the form is still there to scroll to.
        EXPECT_TRUE(window.scroller->verticalScrollBar()->isVisible() ||
                    window.scroller->horizontalScrollBar()->isVisible());
        EXPECT_EQ(window.form->size(), QSize(569, 523));
    }
    // Images drawn for the screen's pixels: sharp at 2x.
    const qreal ratio = window.devicePixelRatioF();
    const QPixmap help = window.imgHelp->pixmap();
    EXPECT_EQ(help.devicePixelRatio(), ratio);
    EXPECT_EQ(help.size(), (QSizeF(16, 16) * ratio).toSize());

    // Wider with page 1 beside the facts, and still inside.
    const auto path = CorpusFile("pypdf/002-trivial-libre-office-writer.pdf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing: " << path;
    Show(path);
    ASSERT_TRUE(PictureArrives());
    ExpectInsideTheScreen();
    EXPECT_GT(window.form->width(), 569);
}

TEST_F(WindowLookTest, FollowsTheDesktopsLightOrDarkPalette) {
    const QPalette light = QApplication::palette();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto backgroundLightness = [&] {
        return window.grab().toImage().pixelColor(QPoint(8, 290) * window.devicePixelRatio())
            .lightness();
    };
    EXPECT_GT(backgroundLightness(), 180);

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    ASSERT_TRUE(IsDarkPalette(dark));
    QApplication::setPalette(dark);
    QTest::qWait(50);
    EXPECT_LT(backgroundLightness(), 80);

    QApplication::setPalette(light);
    QTest::qWait(50);
    EXPECT_GT(backgroundLightness(), 180);
}

TEST_F(WindowLookTest, PageOneIsDrawnWithThePasswordAndOnlyWhenPopplerCan) {
    const auto plain = CorpusFile("pypdf/002-trivial-libre-office-writer.pdf");
    const auto locked = CorpusFile("pypdf/libreoffice-writer-password.pdf");
    if (!std::filesystem::exists(plain) || !std::filesystem::exists(locked))
        GTEST_SKIP() << "corpus missing";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Show(plain);
    // The facts are there at once; the picture follows.
    EXPECT_EQ(window.Label14->text(), "1 pages");
    ASSERT_TRUE(PictureArrives());
    const QImage page = window.imgPage->pixmap().toImage();
    EXPECT_LE(page.width(), TPageThumbnail::kBoxWidth * window.devicePixelRatio());
    EXPECT_LE(page.height(), TPageThumbnail::kBoxHeight * window.devicePixelRatio());
    EXPECT_TRUE(window.imgPage->isVisible());

    // A file with nothing to draw: no picture, and the window as without one.
    testing::WriteFileBytes(folder / "nopages.pdf", FileWithoutPages());
    Show(folder / "nopages.pdf");
    EXPECT_EQ(window.Edit2->text(), "No pages");
    QTest::qWait(300);
    EXPECT_FALSE(window.imgPage->HasPicture());
    EXPECT_FALSE(window.imgPage->isVisible());
    EXPECT_EQ(window.form->size(), QSize(569, 523));

    // An encrypted file is drawn with the password it was opened with.
    QTimer::singleShot(0, [] {
        auto* prompt = QApplication::activeModalWidget();
        ASSERT_NE(prompt, nullptr);
        auto* field = prompt->findChild<QLineEdit*>(QStringLiteral("EPwd"));
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("openpassword"));
        prompt->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    Show(locked);
    EXPECT_EQ(window.Logic().CurrentPassword(), u"openpassword");
    EXPECT_TRUE(PictureArrives());
}

TEST_F(WindowLookTest, TheRepairsLineMovesTheControlsBelowIt) {
    // A file whose cross-reference offset points nowhere: read by rebuilding the table.
    testing::PdfBuilder pdf("%PDF-1.4\n");
    pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    testing::PdfBuilder::TableOptions table;
    table.trailerEntries = "/Root 1 0 R";
    pdf.WriteStartXRef(pdf.WriteXRefTable(table) + 100000);
    testing::WriteFileBytes(folder / "damaged.pdf", pdf.Bytes());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int buttonsBefore = window.btnOpen->mapTo(window.form, QPoint(0, 0)).y();
    Show(folder / "damaged.pdf");
    EXPECT_TRUE(window.labRepairs->isVisible());
    EXPECT_TRUE(window.labRepairs->text().startsWith(QStringLiteral("Repaired: ")));
    const int shift = window.btnOpen->mapTo(window.form, QPoint(0, 0)).y() - buttonsBefore;
    EXPECT_GE(shift, window.labRepairs->height());
    // The whole line is shown, below the facts and above the lists.
    EXPECT_GE(window.labRepairs->height(),
              window.labRepairs->heightForWidth(window.labRepairs->width()));
    EXPECT_GE(window.labRepairs->y(), window.Label16->geometry().bottom());
    ExpectInsideTheScreen();
}

TEST_F(WindowLookTest, TheWindowRepaintsWhileASaveRuns) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    const auto mainThread = std::this_thread::get_id();
    bool offTheWindowsThread = false;
    window.RunWhileRepainting([&] {
        offTheWindowsThread = std::this_thread::get_id() != mainThread;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    EXPECT_TRUE(offTheWindowsThread);
    EXPECT_GE(ticks, 5);  // the event loop went on
}

}  // namespace
}  // namespace tallowin::qt
