// Shared look of the windows: the form font and small icon labels.
#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tallowin::qt {

// Registers the banner and icons; every window calls it before using them.
void LoadResources();
// Tahoma at a 12-pixel height; the system substitutes a similar face where Tahoma is missing.
QFont WindowFont();
// A 16 by 16 label showing an icon from the resources.
QLabel* IconLabel(QWidget* parent, const QString& resource);

}  // namespace tallowin::qt
