// The window's skin: the style sheet <name>.qss in a folder; the window's own skin is compiled
// in as a Qt resource (kSkinFolder). Without it the window keeps the plain style.
#pragma once

#include <QString>

class QApplication;

namespace tallowin::qt {

// The resource folder the skins are compiled into.
inline constexpr const char* kSkinFolder = ":/tallowin";

// Returns whether the skin was found and switched on for the whole application (so message
// boxes and dialogs share it).
bool ApplySkin(QApplication& application, const QString& skinName, const QString& folder);

}  // namespace tallowin::qt
