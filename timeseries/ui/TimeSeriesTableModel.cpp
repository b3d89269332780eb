/*
 * Holds a time series' lines (time, value, tag bits) for a Qt table view and turns typed text back
 * into times and numbers. A cell edit enters through setData, which parses it, stores it, sets the
 * changed bit in the line's Tags, then emits dataChanged for the views and LineEdited for
 * listeners. SetLines replaces and sorts the lines, while later edits and insertions leave the row
 * order as it is. Dates are shown by DateText and read by ParseTypedDateTime, both using the
 * current format settings.
 */
#include "timeseries/ui/TimeSeriesTableModel.h"

#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// A month given by its name, as the settings show it or in English, 1..12; 0: none.
int MonthOfName(const QString& Name, const TFormatSettings& FS)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    // The settings' names are tried first, so they win if a name also exists in English with
    // another meaning.
    for (const TFormatSettings* f : {&FS, &en})
        for (int m = 0; m < 12; ++m)
            if (Name.compare(f->ShortMonthNames[size_t(m)], Qt::CaseInsensitive) == 0 ||
                Name.compare(f->LongMonthNames[size_t(m)], Qt::CaseInsensitive) == 0)
                return m + 1;
    return 0;
}

}  // namespace

// Tries the settings' own format first, so an ambiguous text such as 01/02/2025 is read as the
// settings order it. The two patterns are only a fallback for text that format refuses.
bool TTimeSeriesTableModel::ParseTypedDateTime(const QString& Text, TDateTime& Value)
{
    const TFormatSettings& fs = FormatSettings();
    if (TryStrToDateTime(Text, Value, fs)) return true;
    // The table's own display with a month name ("1 Feb 2025 00:00:00", as a locale such
    // as C shows dates), and ISO dates; each with an optional time.
    static const QRegularExpression named(QStringLiteral(
        R"(^(\d{1,2})[ ./-]+([^\d\s./-]+)[ ./-]+(\d{4})(?:[ T]+(\d{1,2})[:.](\d{2})(?:[:.](\d{2}))?)?$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    int y = 0, mo = 0, d = 0;
    QRegularExpressionMatch m = named.match(Text);
    // Both patterns keep hour, minute and second in groups 4 to 6, so only the date parts are read
    // per branch.
    if (m.hasMatch()) {
        d = m.captured(1).toInt();
        mo = MonthOfName(m.captured(2), fs);
        y = m.captured(3).toInt();
    } else if ((m = iso.match(Text)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return false;
    }
    // An unknown month name arrives as 0 and fails here. A missing time gives empty captures,
    // which toInt turns into 0: "1 Feb 2025" becomes day 1, month 2, year 2025 at 00:00:00.
    return mo > 0 && TryEncodeDateTime(y, mo, d, m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0,
                                       Value);
}

TTimeSeriesTableModel::TTimeSeriesTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int TTimeSeriesTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FLines.size());
}

int TTimeSeriesTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TTimeSeriesTableModel::DateText(TDateTime Value)
{
    const TFormatSettings& fs = FormatSettings();
    // A time with a fraction, such as 45689.5 (noon), is returned as it stands; 45689.0 gets the
    // zero time appended below, so midnight lines look like the rest.
    QString text = DateTimeToStr(Value, fs);
    // Whole days: DateTimeToStr leaves the time out.
    if (Value - std::floor(Value) == 0.0) {
        const QString sep(fs.TimeSeparator);
        text += QStringLiteral(" 00") + sep + QStringLiteral("00") + sep + QStringLiteral("00");
    }
    return text;
}

QVariant TTimeSeriesTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FLines.size())) return {};
    const TTimeValueRec& line = FLines[size_t(index.row())];
    // Bit 2 of Tags is the changed mark; the other bits are left alone throughout this class.
    const bool changed = (line.Tags & 2) != 0;
    switch (index.column()) {
    case colNum:
        if (role == Qt::DisplayRole) return index.row() + 1;
        break;
    case colDate:
        if (role == Qt::DisplayRole || role == Qt::EditRole) return DateText(line.Time);
        break;
    case colValue:
        if (role == Qt::DisplayRole) return FloatToStrF(line.Value, ffFixed, 15, 4, FormatSettings());
        // The editor starts from FloatToStr instead of the four displayed decimals, so 0.123456
        // shows as 0.1235 but isn't cut to that when the edit is committed.
        if (role == Qt::EditRole) return FloatToStr(line.Value, FormatSettings());
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case colValueChanged:
        if (role == Qt::CheckStateRole) return changed ? Qt::Checked : Qt::Unchecked;
        break;
    default:
        break;
    }
    return {};
}

bool TTimeSeriesTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= int(FLines.size())) return false;
    TTimeValueRec& line = FLines[size_t(index.row())];
    const int col = index.column();
    if (col == colValueChanged && role == Qt::CheckStateRole) {
        // Ticking by hand can also clear the mark. SetChangedMark emits dataChanged itself, so
        // only LineEdited is left to send.
        SetChangedMark(index.row(), value.toInt() == Qt::Checked);
        emit LineEdited();
        return true;
    }
    if (role != Qt::EditRole) return false;
    if (col == colDate) {
        // Parsed into a local, so a refused text can't touch the line's time.
        TDateTime t = 0;
        const QString typed = value.toString().trimmed();
        if (!ParseTypedDateTime(typed, t)) {
            // Said, not dropped without a word; the line keeps its time.
            axsShowMessage(QStringLiteral("\"%1\" is not a date and time. Type it as the table shows it (%2) or as "
                                          "yyyy-mm-dd hh:nn.")
                               .arg(typed, DateText(line.Time)));
            return false;
        }
        // The line stays on its row even if its new time belongs elsewhere; moving it here would
        // invalidate the index being edited.
        line.Time = t;
    } else if (col == colValue) {
        double v = 0;
        if (!TryStrToFloat(value.toString().trimmed(), v, FormatSettings())) return false;
        line.Value = v;
    } else {
        return false;
    }
    // Editing a date or a value marks the line as changed.
    line.Tags |= 2;
    // The whole row is announced because the mark's cell changes along with the edited one.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit LineEdited();
    return true;
}

QVariant TTimeSeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case colNum: return QStringLiteral("#");
    case colDate: return DateCaption;
    case colValue: return ValueCaption;
    default: return QString();
    }
}

Qt::ItemFlags TTimeSeriesTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == colDate || index.column() == colValue) f |= Qt::ItemIsEditable;
    if (index.column() == colValueChanged) f |= Qt::ItemIsUserCheckable;
    return f;
}

void TTimeSeriesTableModel::SetLines(TTimeValueAr Lines)
{
    beginResetModel();
    FLines = std::move(Lines);
    // Sorting inside the reset keeps views from seeing unsorted rows; the stable sort leaves lines
    // with equal times in their given order.
    std::stable_sort(FLines.begin(), FLines.end(),
                     [](const TTimeValueRec& a, const TTimeValueRec& b) { return a.Time < b.Time; });
    endResetModel();
}

void TTimeSeriesTableModel::InsertLine(int Row, const TTimeValueRec& Line)
{
    // Out-of-range rows go to the nearest end: with 5 lines, -1 inserts at the front and 9
    // appends. The caller picks the row that fits the time order.
    Row = std::clamp(Row, 0, int(FLines.size()));
    beginInsertRows(QModelIndex(), Row, Row);
    FLines.insert(FLines.begin() + Row, Line);
    endInsertRows();
}

void TTimeSeriesTableModel::RemoveLines(std::vector<int> Rows)
{
    // The run search below needs ascending, unique numbers; a duplicate would break a run and
    // remove its row number twice.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    // From the end, in runs, so each removal keeps the earlier rows' numbers.
    for (auto it = Rows.rbegin(); it != Rows.rend();) {
        // Rows 5, 2, 3 are sorted to 2, 3, 5 and go as 5..5, then 2..3, each run with one
        // begin/end pair.
        const int last = *it;
        int first = last;
        ++it;
        while (it != Rows.rend() && *it == first - 1) {
            first = *it;
            ++it;
        }
        if (first < 0 || last >= int(FLines.size())) continue;
        beginRemoveRows(QModelIndex(), first, last);
        FLines.erase(FLines.begin() + first, FLines.begin() + last + 1);
        endRemoveRows();
    }
}

// Row must be a valid line number, since it isn't checked here; setData checks it before calling.
void TTimeSeriesTableModel::SetChangedMark(int Row, bool Checked)
{
    TTimeValueRec& line = FLines[size_t(Row)];
    line.Tags = Checked ? (line.Tags | 2) : (line.Tags & ~2);
    const QModelIndex i = index(Row, colValueChanged);
    emit dataChanged(i, i);
}

void TTimeSeriesTableModel::ClearChangedMarks()
{
    for (TTimeValueRec& line : FLines) line.Tags &= ~2;
    // With no lines there is no valid index to announce. LineEdited isn't emitted, so clearing the
    // marks doesn't count as an edit.
    if (!FLines.empty()) emit dataChanged(index(0, colValueChanged), index(int(FLines.size()) - 1, colValueChanged));
}

}  // namespace kx
