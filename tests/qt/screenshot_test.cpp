// Writes pictures of the main window showing a real PDF and its first page with the skin on,
// light and dark, for people to look at: <build>/artifacts/main-window-<scale>x.png and
// main-window-<scale>x-dark.png. scripts/screenshots.sh makes them at scales 1 and 2.
#include <gtest/gtest.h>

#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include "app/qt/main_window.h"
#include "app/qt/page_thumbnail.h"
#include "app/qt/skin.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

QPalette DarkPalette(QPalette palette) {
    const QColor window(0x2b, 0x2b, 0x2b), text(0xe8, 0xe8, 0xe8), base(0x1e, 0x1e, 0x1e);
    for (const auto& [role, color] :
         {std::pair{QPalette::Window, window}, std::pair{QPalette::WindowText, text},
          std::pair{QPalette::Base, base}, std::pair{QPalette::Text, text},
          std::pair{QPalette::Button, window}, std::pair{QPalette::ButtonText, text}})
        palette.setColor(role, color);
    return palette;
}

TEST(Screenshot, MainWindowWithAFile) {
    QApplication& application = testing::Application();
    const auto path = testing::CorpusFile("pypdf/GeoTopo-komprimiert.pdf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing: " << path;

    ASSERT_TRUE(ApplySkin(application, QStringLiteral("VeldmoorSkin"),
                          QStringLiteral(TALLOWIN_SOURCE_DIR "/app/qt")));
    const QPalette light = QApplication::palette();
    {
        TMainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Logic().FileNameEditWndProc({{path.u16string()}});
        for (int i = 0; i < 100 && !window.imgPage->HasPicture(); ++i) QTest::qWait(50);
        EXPECT_TRUE(window.imgPage->HasPicture());
        // The window widens for the picture; let the window system settle its new size.
        QTest::qWait(300);

        const QString folder = QStringLiteral(TALLOWIN_BINARY_DIR "/artifacts");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString stem = folder + QStringLiteral("/main-window-") +
                             QString::number(window.devicePixelRatioF()) + QStringLiteral("x");
        const QPixmap picture = window.grab();
        EXPECT_EQ(picture.size(), window.size() * picture.devicePixelRatio());
        EXPECT_TRUE(picture.save(stem + QStringLiteral(".png")));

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
