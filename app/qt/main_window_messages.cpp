// Message boxes of the window logic, drawn as Qt message boxes owned by the main window.
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/qt_text.h"

namespace tallowin::qt {

// Turns Windows-style MB_ flags into a modal QMessageBox and returns the matching ID code. Icon
// bits and button bits are read separately through their masks; unknown values get no icon and a
// lone OK.
int32_t TMainWindow::MessageBox(const std::string& text, const std::string& caption,
                                uint32_t flags) {
    QMessageBox box(this);
    box.setWindowTitle(Utf8ToQString(caption));
    box.setText(Utf8ToQString(text));
    switch (flags & app::MB_ICONMASK) {
        case app::MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case app::MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case app::MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case app::MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
    }
    // The order of these pairs matters: the default button is chosen by position, and the last
    // pair gives both the Escape answer and the fallback result.
    std::vector<std::pair<QMessageBox::StandardButton, int32_t>> buttons;
    switch (flags & app::MB_BUTTONMASK) {
        case app::MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, app::IDOK}, {QMessageBox::Cancel, app::IDCANCEL}};
            break;
        case app::MB_YESNO:
            buttons = {{QMessageBox::Yes, app::IDYES}, {QMessageBox::No, app::IDNO}};
            break;
        case app::MB_SAVEDISCARDCANCEL:
            // Save answers IDYES and Discard answers IDNO, so callers can test a
            // save-before-closing question like a yes/no one.
            buttons = {{QMessageBox::Save, app::IDYES},
                       {QMessageBox::Discard, app::IDNO},
                       {QMessageBox::Cancel, app::IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, app::IDOK}};
    }
    QMessageBox::StandardButtons standard;
    for (const auto& [button, code] : buttons) standard |= button;
    box.setStandardButtons(standard);
    // For MB_YESNO | MB_DEFBUTTON2 the index is 1, so No is the default. On a single-OK box the
    // size check keeps it at 0.
    const size_t defaultIndex = (flags & app::MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[defaultIndex].first);
    // Escape answers Cancel where there is one, OK on a plain box and No on a yes/no box.
    box.setEscapeButton(buttons.back().first);
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& [button, code] : buttons) {
        if (button == pressed) return code;
    }
    // A close that matches no listed button returns the last entry's code, the same answer as
    // Escape.
    return buttons.back().second;
}
}  // namespace tallowin::qt
