// Conversions between the window logic's texts (UTF-16, UTF-8) and QString.
#pragma once

#include <QString>
#include <string>

namespace tallowin::qt {

inline QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}
inline QString Utf8ToQString(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::u16string FromQString(const QString& text) {
    return text.toStdU16String();
}

// "Description|*.ext|Other|*.a;*.b" as Qt name filters ("Description (*.ext);;Other (*.a *.b)").
// Patterns are matched case-sensitively on Linux, so each gets its upper-case twin: a file
// named REPORT.PDF must be offered as well.
QString ToNameFilters(const std::string& filter);

}  // namespace tallowin::qt
