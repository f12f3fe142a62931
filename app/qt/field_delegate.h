// The cell editor of a field table: a date and time editor for dates, a line edit for every
// other value. A date comes back in ISO 8601 with the zone it had ("2024-05-01T10:30:00+02:00").
#pragma once

#include <QDateTime>
#include <QStyledItemDelegate>
#include <functional>

namespace tallowin::qt {

// The item data role that marks a cell holding a date.
inline constexpr int kDateRole = Qt::UserRole + 1;
// The text an editor starts from where the cell shows more than its value ("(number) 3").
inline constexpr int kEditTextRole = Qt::UserRole + 2;

// A date as a field table shows it (2024/05/01 10:30:00 +02:00, or "UTC") read back, or a date
// as typed or stored (ISO 8601 or a PDF date, by the reader every face uses); invalid when it
// is none of these.
QDateTime ParseShownDate(const QString& text);
// ISO 8601 with the date's zone: "Z" for UTC, "+02:00", nothing for a date without a zone.
QString IsoDateText(const QDateTime& date);

class TFieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

}  // namespace tallowin::qt
