// The table of the time-series editor: one row per dated value, kept in a flat
// array so that a quarter-hourly year (35,040 rows) is shown and edited without
// one widget or item object per cell.
#pragma once

#include "formula/KVCTimeValue.h"

#include <QtCore/QAbstractTableModel>

namespace kx {

class TTimeSeriesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colNum, colDate, colValue, colValueChanged, ColumnCount };

    explicit TTimeSeriesTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row, sorted ascending by time (equal times keep their order).
    // The changed mark of a row is Tags 2.
    void SetLines(TTimeValueAr Lines);
    const TTimeValueAr& Lines() const { return FLines; }
    const TTimeValueRec& Line(int Row) const { return FLines[size_t(Row)]; }
    void InsertLine(int Row, const TTimeValueRec& Line);
    // Removes the rows (any order, duplicates allowed).
    void RemoveLines(std::vector<int> Rows);
    void SetChangedMark(int Row, bool Checked);
    void ClearChangedMarks();

    QString ValueCaption;
    // The date column's caption, naming the clock of its times.
    QString DateCaption = QStringLiteral("Date");

    // The date column's text: the locale's date and long time, the time left
    // out by the platform at midnight written as 00:00:00 all the same.
    static QString DateText(TDateTime Value);
    // A typed date and time: the format settings' form, the table's own display (month
    // names included) or ISO "yyyy-mm-dd", each with an optional time.
    static bool ParseTypedDateTime(const QString& Text, TDateTime& Value);

signals:
    // A date, value or changed mark was edited in the table.
    void LineEdited();

private:
    TTimeValueAr FLines;
};

}  // namespace kx
