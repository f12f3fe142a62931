/*
 * Edits the cells of a field table. A cell marked with kDateRole gets a QDateTimeEdit, and any
 * other cell gets the default editor, which starts from kEditTextRole when that role is set. A
 * date travels from the shown text through ParseShownDate into the editor. The editor shows the
 * wall-clock fields as UTC, so Qt converts nothing, while the zone kind and offset wait beside it
 * as dynamic properties. setModelData reads those properties back, rebuilds the date in its own
 * zone and writes it to the model as ISO 8601 text through IsoDateText. It relies on setEditorData
 * having run first on the same editor.
 */
#include "app/qt/field_delegate.h"

#include <QDateTimeEdit>
#include <QLineEdit>

#include "facts/document_fields.h"

namespace tallowin::qt {

namespace {

// A dash pattern for the editor only. The slash form shown in the table is read separately by
// ParseShownDate.
constexpr const char* kEditorFormat = "yyyy-MM-dd HH:mm:ss";
// The editor shows the wall-clock time as written; the zone rides along beside it.
constexpr const char* kZoneProperty = "zone";
// Seconds east of UTC. Read back only when kZoneProperty holds Qt::OffsetFromUTC.
constexpr const char* kOffsetProperty = "offset";

}  // namespace

// The first 19 characters are tried as the table's form and the rest as its zone. For example,
// "2024/05/01 10:30:00 -05:30" gives hours 5 and minutes 30, so seconds = -(18000 + 1800) =
// -19800.
QDateTime ParseShownDate(const QString& text) {
    const QString trimmed = text.trimmed();
    // "2024/05/01 10:30:00", then "UTC", "+02:00" or nothing.
    const QDateTime local = QDateTime::fromString(trimmed.left(19), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (local.isValid()) {
        const QString zone = trimmed.mid(19).trimmed();
        if (zone.isEmpty()) return local;
        if (zone == QLatin1String("UTC")) return QDateTime(local.date(), local.time(), Qt::UTC);
        // Only the exact form sign, two digits, colon, two digits is taken. "+2" or "CET" after a
        // readable date falls through to the invalid result.
        if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':') {
            bool hoursOk = false;
            bool minutesOk = false;
            const int hours = zone.mid(1, 2).toInt(&hoursOk);
            const int minutes = zone.mid(4, 2).toInt(&minutesOk);
            if (hoursOk && minutesOk && hours < 24 && minutes < 60) {
                const int seconds = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
                return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, seconds);
            }
        }
        // A readable table date with an unknown zone is not passed on to the other reader; it is
        // simply invalid.
        return {};
    }
    // Any other text is a date as typed or stored, read as every other date is.
    const auto iso = facts::IsoDateOfUserDate(trimmed.toStdU16String());
    // No date found by the shared reader gives an invalid QDateTime, which callers test with
    // isValid.
    if (!iso) return {};
    return QDateTime::fromString(QString::fromStdU16String(*iso), Qt::ISODate);
}

// The sign is taken from the offset and the digits from its absolute value. For example, -19800
// seconds gives 330 minutes, which becomes "-05:30". Any leftover seconds of an offset are
// dropped. A local-time date gets no suffix at all.
QString IsoDateText(const QDateTime& date) {
    const QString stamp = date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    switch (date.timeSpec()) {
        case Qt::UTC:
            return stamp + QLatin1Char('Z');
        case Qt::OffsetFromUTC: {
            const int offset = date.offsetFromUtc();
            const int minutes = std::abs(offset) / 60;
            return stamp + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
                   QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
        default:
            return stamp;
    }
}

// The date editor is chosen only when kDateRole is true. Any other cell, including one without the
// role, gets the ordinary editor.
QWidget* TFieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    if (!index.data(kDateRole).toBool()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new QDateTimeEdit(parent);
    editor->setObjectName(QStringLiteral("dateEditor"));
    editor->setDisplayFormat(QString::fromLatin1(kEditorFormat));
    editor->setCalendarPopup(true);
    editor->setAccessibleName(QStringLiteral("Date and time"));
    return editor;
}

void TFieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* dateEditor = qobject_cast<QDateTimeEdit*>(editor);
    if (dateEditor == nullptr) {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // A line edit starts from the bare value when kEditTextRole is set, rather than from the
        // decorated display text.
        if (line != nullptr && index.data(kEditTextRole).isValid())
            line->setText(index.data(kEditTextRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    QDateTime date = ParseShownDate(index.data(Qt::EditRole).toString());
    // An empty or unreadable date starts from now, in the desktop's zone.
    if (!date.isValid()) {
        // The seconds are truncated so that the value matches the editor's seconds-only format.
        // Giving now a fixed offset means that it is saved back with an explicit "+hh:mm".
        const QDateTime now = QDateTime::currentDateTime();
        date = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()),
                         Qt::OffsetFromUTC, now.offsetFromUtc());
    }
    dateEditor->setProperty(kZoneProperty, static_cast<int>(date.timeSpec()));
    dateEditor->setProperty(kOffsetProperty, date.offsetFromUtc());
    // In UTC spec the editor applies no daylight-saving or local conversion, so the shown fields
    // equal the stored wall-clock time.
    dateEditor->setTimeSpec(Qt::UTC);
    dateEditor->setDateTime(QDateTime(date.date(), date.time(), Qt::UTC));
}

void TFieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* dateEditor = qobject_cast<QDateTimeEdit*>(editor);
    if (dateEditor == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Only the date and time fields are used; the editor's UTC spec is replaced by the remembered
    // zone.
    const QDateTime shown = dateEditor->dateTime();
    const auto zone = static_cast<Qt::TimeSpec>(dateEditor->property(kZoneProperty).toInt());
    const QDateTime date =
        zone == Qt::OffsetFromUTC
            ? QDateTime(shown.date(), shown.time(), Qt::OffsetFromUTC,
                        dateEditor->property(kOffsetProperty).toInt())
            : QDateTime(shown.date(), shown.time(), zone == Qt::UTC ? Qt::UTC : Qt::LocalTime);
    model->setData(index, IsoDateText(date), Qt::EditRole);
}

}  // namespace tallowin::qt
