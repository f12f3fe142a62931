// One QApplication for all Qt tests, on the offscreen platform unless told otherwise.
#pragma once

#include <QApplication>
#include <QString>
#include <filesystem>
#include <string>

namespace tallowin::testing {

inline QApplication& Application() {
    static int argc = 1;
    static char name[] = "test_qt";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing Qt down among the static destructors at exit crashes.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

inline std::filesystem::path CorpusFile(const std::string& name) {
    return std::filesystem::path(TALLOWIN_CORPUS_DIR) / name;
}

}  // namespace tallowin::testing
