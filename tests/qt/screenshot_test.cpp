// Writes a picture of the main window showing a real PDF with the skin on, for people to
// look at: <build>/artifacts/main-window.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QTest>

#include "app/qt/main_window.h"
#include "app/qt/skin.h"
#include "qt/qt_application.h"

namespace tallowin::qt {
namespace {

TEST(Screenshot, MainWindowWithAFile) {
    QApplication& application = testing::Application();
    const auto path = testing::CorpusFile("pypdf/GeoTopo-komprimiert.pdf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing: " << path;

    ASSERT_TRUE(ApplySkin(application, QStringLiteral("VeldmoorSkin"),
                          QStringLiteral(TALLOWIN_SOURCE_DIR "/app/qt")));
    {
        TMainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Logic().FileNameEditWndProc({{path.u16string()}});
        QApplication::processEvents();

        const QString folder = QStringLiteral(TALLOWIN_BINARY_DIR "/artifacts");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QPixmap picture = window.grab();
        EXPECT_EQ(picture.size(), QSize(569, 523) * picture.devicePixelRatio());
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/main-window.png")));
    }
    application.setStyleSheet(QString());
}

}  // namespace
}  // namespace tallowin::qt
