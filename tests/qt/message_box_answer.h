// Answers the next modal dialog of the application from a timer, as a user would, and
// records what it showed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace tallowin::testing {

// Runs `act` on the modal widget of type T once one is up; gives up after about five seconds.
template <typename T>
void WhenModalIsUp(std::function<void(T&)> act, int triesLeft = 250) {
    QTimer::singleShot(triesLeft == 250 ? 0 : 20, [act = std::move(act), triesLeft]() mutable {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(*modal);
        } else if (triesLeft > 0) {
            WhenModalIsUp<T>(std::move(act), triesLeft - 1);
        } else {
            ADD_FAILURE() << "no dialog came up";
        }
    });
}

struct TBoxAnswer {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString title;
    QString text;
    bool shown = false;
};

// Presses `button` in the next message box.
inline void AnswerNextBox(QMessageBox::StandardButton button, TBoxAnswer& seen) {
    WhenModalIsUp<QMessageBox>([button, &seen](QMessageBox& box) {
        seen.shown = true;
        seen.icon = box.icon();
        seen.buttons = box.standardButtons();
        seen.defaultButton = box.standardButton(box.defaultButton());
        seen.title = box.windowTitle();
        seen.text = box.text();
        QAbstractButton* pressed = box.button(button);
        if (pressed == nullptr) {
            ADD_FAILURE() << "no such button on: " << box.text().toStdString();
            pressed = box.escapeButton();
        }
        pressed->click();
    });
}

// Hands the next file dialog to `look` and cancels it.
inline void CancelNextFileDialog(std::function<void(QFileDialog&)> look) {
    WhenModalIsUp<QFileDialog>([look = std::move(look)](QFileDialog& dialog) {
        look(dialog);
        dialog.reject();
    });
}

}  // namespace tallowin::testing
