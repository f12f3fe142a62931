// The window's skin: the style sheet <name>.qss in a folder, or <name>.dark.qss when the
// desktop's palette is dark; the window's own skin is compiled in as a Qt resource
// (kSkinFolder). Without it the window keeps the plain style.
#pragma once

#include <QString>

class QApplication;
class QPalette;

namespace tallowin::qt {

// The resource folder the skins are compiled into.
inline constexpr const char* kSkinFolder = ":/tallowin";

// Light text on a darker window: the desktop asks for a dark look.
bool IsDarkPalette(const QPalette& palette);

// Returns whether the skin was found and switched on for the whole application (so message
// boxes and dialogs share it). The variant follows the application's palette; call it again
// when that palette changes.
bool ApplySkin(QApplication& application, const QString& skinName, const QString& folder);

}  // namespace tallowin::qt
