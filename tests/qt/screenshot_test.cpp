// Writes pictures of the windows showing real PDF files with the skin on, light and dark, for
// people to look at: <build>/artifacts/main-window-<scale>x.png, properties-<scale>x.png and
// several-files-<scale>x.png, each also as -dark.png. scripts/screenshots.sh makes them at
// scales 1 and 2.
#include <gtest/gtest.h>

#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/field_store.h"
#include "app/qt/files_window.h"
#include "app/qt/main_window.h"
#include "app/qt/properties_dialog.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/skin.h"
#include "qt/field_windows_support.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

// Starts from the given palette and overrides only these six roles, so roles such as Highlight
// keep their light values; Window and Button share one dark grey, and every text role one light
// grey.
QPalette DarkPalette(QPalette palette) {
    const QColor window(0x2b, 0x2b, 0x2b), text(0xe8, 0xe8, 0xe8), base(0x1e, 0x1e, 0x1e);
    for (const auto& [role, color] :
         {std::pair{QPalette::Window, window}, std::pair{QPalette::WindowText, text},
          std::pair{QPalette::Base, base}, std::pair{QPalette::Text, text},
          std::pair{QPalette::Button, window}, std::pair{QPalette::ButtonText, text}})
        palette.setColor(role, color);
    return palette;
}

// Saves `window` as <artifacts>/<name>-<scale>x.png, then with the dark palette as -dark.png.
void SaveLightAndDark(QWidget& window, const QString& name) {
    // The macro is a string literal joined to the suffix at compile time; mkpath also succeeds
    // when the folder already exists.
    const QString folder = QStringLiteral(TALLOWIN_BINARY_DIR "/artifacts");
    ASSERT_TRUE(QDir().mkpath(folder));
    // QString::number drops a zero fraction, so a ratio of 2.0 gives a stem ending in
    // properties-2x, and 1.5 gives properties-1.5x.
    const QString stem = folder + QLatin1Char('/') + name + QLatin1Char('-') +
                         QString::number(window.devicePixelRatioF()) + QStringLiteral("x");
    const QPalette light = QApplication::palette();
    // The waits let queued layout, paint and palette-change events run before each grab; the first
    // is longer because the window may only just have been shown.
    QTest::qWait(300);
    EXPECT_TRUE(window.grab().save(stem + QStringLiteral(".png")));
    QApplication::setPalette(DarkPalette(light));
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(stem + QStringLiteral("-dark.png")));
    // The light palette is put back so later grabs and tests start from it.
    QApplication::setPalette(light);
    QTest::qWait(100);
}

TEST(Screenshot, FieldWindowsWithFiles) {
    QApplication& application = testing::Application();
    testing::ScratchFolder folder;
    const auto pdfa = testing::WritableCopy(folder, "pypdf/crazyones-pdfa.pdf", "crazyones-pdfa.pdf");
    const auto geo = testing::WritableCopy(folder, "pypdf/GeoTopo-komprimiert.pdf", "GeoTopo.pdf");
    const auto trivial =
        testing::WritableCopy(folder, "pypdf/002-trivial-libre-office-writer.pdf", "trivial.pdf");
    // An empty path from WritableCopy is taken as a missing corpus file.
    if (pdfa.empty() || geo.empty() || trivial.empty()) GTEST_SKIP() << "corpus missing";
    // A file named .pdf that is not one, so the picture shows how an unreadable row looks.
    testing::WriteFileBytes(folder / "notes.pdf", "plain notes, not a PDF file\n");
    ASSERT_TRUE(ApplySkin(application, QStringLiteral("VeldmoorSkin"),
                          QStringLiteral(TALLOWIN_SOURCE_DIR "/app/qt")));
    {
        // The windows live in this block, so they are destroyed before the skin is switched back
        // below.
        TMainWindow owner;  // the skin follows the palette through the main window
        TPropertiesDialog properties(&owner, app::FactsFieldStore(), pdfa.u16string(), u"", 0);
        ASSERT_TRUE(properties.Logic().Load());
        // A refused edit, to show how a problem looks on its row.
        QTableWidget& table = *properties.grdFields;
        // Every row is scanned; if none is named Trapped, nothing changes and the picture shows no
        // refused edit.
        for (int r = 0; r < table.rowCount(); ++r) {
            if (table.item(r, TPropertiesDialog::ColField)->text() == QStringLiteral("Trapped"))
                table.item(r, TPropertiesDialog::ColValue)->setText(QStringLiteral("Perhaps"));
        }
        // Save is pressed before the dialog is shown, so the picture holds the outcome of that
        // attempt.
        properties.btnSave->click();
        properties.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&properties));
        SaveLightAndDark(properties, QStringLiteral("properties"));

        TFilesWindow files(app::FactsFieldStore());
        files.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
        // Four rows: three corpus copies and the file that is not a PDF.
        files.Logic().AddFiles({pdfa.u16string(), geo.u16string(), trivial.u16string(),
                                (folder / "notes.pdf").u16string()});
        files.Logic().ApplyToRows(2, u"Records Office", {0, 1});
        // The save comes between the two edits, so the change to row 2 is made after it.
        files.Logic().btnSaveClick();
        files.Logic().ApplyToRows(0, u"Survey of the coast", {2});
        SaveLightAndDark(files, QStringLiteral("several-files"));
    }
    // Puts back the skin from kSkinFolder for the other tests, once the windows above are gone.
    ApplySkin(application, QStringLiteral("VeldmoorSkin"), QString::fromLatin1(kSkinFolder));
}

TEST(Screenshot, MainWindowWithAFile) {
    QApplication& application = testing::Application();
    const auto path = testing::CorpusFile("pypdf/GeoTopo-komprimiert.pdf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing: " << path;

    ASSERT_TRUE(ApplySkin(application, QStringLiteral("VeldmoorSkin"),
                          QStringLiteral(TALLOWIN_SOURCE_DIR "/app/qt")));
    // Taken after the skin is applied, so restoring it returns to the palette that was in place
    // with the skin on.
    const QPalette light = QApplication::palette();
    {
        TMainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Logic().FileNameEditWndProc({{path.u16string()}});
        // Polls up to 100 times at 50 ms, about five seconds, for the page picture that is drawn
        // off the window's thread.
        for (int i = 0; i < 100 && !window.imgPage->HasPicture(); ++i) QTest::qWait(50);
        EXPECT_TRUE(window.imgPage->HasPicture());
        // The window widens for the picture; let the window system settle its new size.
        QTest::qWait(300);

        const QString folder = QStringLiteral(TALLOWIN_BINARY_DIR "/artifacts");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString stem = folder + QStringLiteral("/main-window-") +
                             QString::number(window.devicePixelRatioF()) + QStringLiteral("x");
        const QPixmap picture = window.grab();
        // grab works in device pixels: a 500x400 window at ratio 2 must give a 1000x800 picture.
        EXPECT_EQ(picture.size(), window.size() * picture.devicePixelRatio());
        EXPECT_TRUE(picture.save(stem + QStringLiteral(".png")));

        // The same light-then-dark order as SaveLightAndDark, with shorter waits.
        QApplication::setPalette(DarkPalette(light));
        QTest::qWait(50);
        EXPECT_TRUE(window.grab().save(stem + QStringLiteral("-dark.png")));
        QApplication::setPalette(light);
        QTest::qWait(50);
    }
    // Back to the compiled-in skin the other tests see.
    ApplySkin(application, QStringLiteral("VeldmoorSkin"), QString::fromLatin1(kSkinFolder));
}

}  // namespace
}  // namespace tallowin::qt
