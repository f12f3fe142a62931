// What every window of the program does the same way: the password prompt, the busy cursor,
// work that runs while the window repaints, a size that fits the screen, and the colour of a
// problem's text.
#pragma once

#include <QColor>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tallowin::qt {

// The password prompt for a file; the typed password after OK, nothing otherwise.
std::optional<std::u16string> AskPassword(QWidget* parent, const std::u16string& fileName,
                                          bool rejected);
// The open dialog for PDF files, one or several; none when the user cancels. `filter` is
// "Description|*.ext"; the dialog starts in `folder` (empty: the toolkit's choice).
std::vector<std::u16string> RunOpenFilesDialog(QWidget* parent, const std::string& filter,
                                               const std::u16string& folder);
void SetBusyCursor(bool busy);
// Runs `work` to its end off the window's thread; paint and timer events go on meanwhile, the
// user's input waits.
void RunRepainting(const std::function<void()>& work);
// Called by the work of RunRepainting, on its thread: shows text with a Cancel button over
// parent until the work ends; from then on the user's input goes to that message (the rest
// of the program still waits). Cancel calls cancel on the window's thread.
void ShowCancellableWait(QWidget* parent, const std::string& text, std::function<void()> cancel);
// Gives a resizable window its natural size where the screen has room for it, else the room
// there is, and centres it on its screen (or its parent's).
void FitDialog(QWidget& window, QSize natural);
// Red, readable on the light and on the dark skin.
QColor ProblemColour();

}  // namespace tallowin::qt
