/*
 * Turns a "Description|patterns" string into Qt's name-filter syntax by walking its parts in
 * pairs, trimming each pattern and adding an upper-case twin.
 */
#include "app/qt/qt_text.h"

#include <QStringList>

namespace tallowin::qt {

QString ToNameFilters(const std::string& filter) {
    const QStringList parts = Utf8ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // i + 1 < size takes whole pairs only; "PDF|*.pdf|All" has three parts, so "All" is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << pattern.trimmed();
            if (pattern.trimmed().toUpper() != pattern.trimmed())
                patterns << pattern.trimmed().toUpper();
        }
        patterns.removeDuplicates();
        // Qt takes the patterns from the last parentheses of each filter.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // "PDF files (*.pdf)" becomes "PDF files" before the rebuilt list is appended, so the
        // patterns are not shown twice.
        if (open >= 0) description = description.left(open).trimmed();
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace tallowin::qt
