/*
 * Converts demand profiles between time series points, table rows and clipboard text, and supplies
 * helpers for monthly amounts, formulas, temperature symbols and season dates. A profile point is
 * placed by a key: a day number from 2 (Monday) to 8 (Sunday) plus the time as a fraction of a
 * day. Points are turned into keys, split into day and time for the rows, and joined again when
 * the rows become a series.
 */
#include "editors/DemandProfiles.h"

#include "document/ConversionUnits.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Rounds down rather than towards zero, so the result is never negative: -0.25 gives 0.75.
double FracOf(double X)
{
    return X - std::floor(X);
}

// Empty cells are kept, so a blank field does not shift the columns after it.
QStringList PasteWords(const QString& Line)
{
    static const QRegularExpression sep(QStringLiteral("[;\\t]"));
    return Line.split(sep);
}

// A time of day as text: "hh:mm" and "hh:mm:ss" in any locale, else the locale's rule.
bool ParseTimeOfDay(const QString& Text, double& Time, const TFormatSettings& Fs)
{
    // A dot also separates, so "7:30" and "7.30" both give 27000 / 86400 = 0.3125. Text of this
    // shape with a value out of range, such as "24:00", is refused without trying the locale's
    // rule.
    static const QRegularExpression hm(QStringLiteral("^(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?$"));
    const QString t = Text.trimmed();
    const QRegularExpressionMatch m = hm.match(t);
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt(), n = m.captured(2).toInt(), s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (h < 24 && n < 60 && s < 60) {
            Time = (h * 3600.0 + n * 60.0 + s) / 86400.0;
            return true;
        }
        return false;
    }
    TDateTime v = 0;
    if (!TryStrToTime(t, v, Fs)) return false;
    Time = FracOf(v);
    return true;
}

bool IsDayName(const QString& Word, const TFormatSettings& Fs)
{
    for (int i = 0; i < 7; ++i)
        if (Word.compare(Fs.LongDayNames[size_t(i)], Qt::CaseInsensitive) == 0 ||
            Word.compare(Fs.ShortDayNames[size_t(i)], Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

// Sunday (index 0) is not searched for: it falls through to 8, as does any unknown name.
int ProfileDayNumber(const QString& LongDayName, const TFormatSettings& Fs)
{
    for (int i = 1; i < 7; ++i)
        if (LongDayName.trimmed().compare(Fs.LongDayNames[size_t(i)], Qt::CaseInsensitive) == 0) return i + 1;
    return 8;
}

QString ProfileDayName(int DayNumber, const TFormatSettings& Fs)
{
    // Day numbers 2 .. 7 are Monday .. Saturday (index 1 .. 6), 8 is Sunday (index 0).
    const int at = DayNumber >= 2 && DayNumber <= 7 ? DayNumber - 1 : 0;
    return Fs.LongDayNames[size_t(at)];
}

// A weekly row on Wednesday (4) at 06:00 gets 4.25. Daily rows all share ProfileMonday, so only
// their time tells them apart.
double ProfileRowKey(bool Weekly, int DayNumber, double TimeOfDay)
{
    return (Weekly ? DayNumber : ProfileMonday) + TimeOfDay;
}

// Adding 7 moves Sunday from 1 to 8, behind Saturday: Sunday noon becomes 1 + 0.5 + 7 = 8.5.
double ProfileKeyOfPoint(double Time, bool Weekly)
{
    if (!Weekly) return ProfileMonday + FracOf(Time);
    const int dow = DayOfWeek(Time);  // Sunday 1 .. Saturday 7
    return dow + FracOf(Time) + (dow == 1 ? 7 : 0);
}

// The small allowance lifts a key that rounding left just below a whole day: 2.9999999999 counts
// as day 3, not as the end of day 2.
int ProfileKeyDay(double Key)
{
    return int(std::floor(Key + 1e-9));
}

// For a key lifted to the next day by ProfileKeyDay the difference is slightly negative; it is
// clamped to midnight.
double ProfileKeyTime(double Key)
{
    return std::max(0.0, Key - ProfileKeyDay(Key));
}

// Each point is weighted by its position, so the order counts as well as the values. One point at
// 2.5 with value 100 gives 1 * (2500 + 1) = 2501. Different profiles can share a sum;
// SameProfilePoints compares the points themselves.
double ProfileChecksum(const TTimeValue& Profile)
{
    double sum = 0;
    const auto& t = Profile.Times();
    const auto& v = Profile.ValuesArray();
    for (size_t i = 0; i < t.size(); ++i) sum += double(i + 1) * (t[i] * 1000.0 + v[i] / 100.0);
    return sum;
}

bool SameProfilePoints(const TTimeValue& A, const TTimeValue& B)
{
    return A.Times() == B.Times() && A.ValuesArray() == B.ValuesArray();
}

// Spreads the demand evenly over the days of the twelve months from the month of From. Rows are
// indexed by calendar month, not by distance from the start. From April 2023 the span has 366
// days, so 3660 gives 10 a day and row 1 (February 2024) gets 290.
std::array<double, 12> DistributeByDays(double Demand, TDateTime From)
{
    std::array<double, 12> rows{};
    const TDateTime first = StartOfTheMonth(From);
    const TDateTime end = IncMonth(first, 12);
    const int days = DaysBetween(end, first);
    if (days <= 0) return rows;
    const double perDay = Demand / days;
    for (TDateTime m = first; m < end; m = IncMonth(m, 1)) rows[size_t(MonthOf(m) - 1)] = perDay * DaysInMonth(m);
    return rows;
}

// True only for a small gap, as rounding leaves: amounts of 99.5 against a demand of 100 qualify,
// 98 does not. A sum of zero or less never does.
bool MonthlyAmountsNeedCorrection(const TSingleAr& Amounts, double Demand)
{
    double sum = 0;
    for (int32_t m = 0; m < Amounts.Count(); ++m) sum += double(Amounts.GetItem(m));
    const double diff = std::abs(sum - Demand);
    return sum > 0 && diff > 0.01 && diff < 1.0;
}

// With symbol T and reference 20, a positive correlation gives Max(T(_)-20;0), any other
// Max(20-T(_);0). Both texts go into one arg call, so a percent mark inside the first is not taken
// for a placeholder.
QString LinearDependencyFormula(const QString& Symbol, const QString& ReferenceText, TTempCorrelation Correlation)
{
    const QString ambient = Symbol + QStringLiteral("(_)");
    const QString pattern = QStringLiteral("Max(%1-%2;0)");
    return Correlation == corrPositive ? pattern.arg(ambient, ReferenceText) : pattern.arg(ReferenceText, ambient);
}

// The stored formula holds a tab where the decimal separator belongs, which keeps it independent
// of the locale. DemandFormulaFromEdit reverses this and turns every occurrence of the separator
// into a tab.
QString DemandFormulaToEdit(const QString& Stored, const TFormatSettings& Fs)
{
    QString s = Stored;
    return s.replace(QLatin1Char('\t'), Fs.DecimalSeparator);
}

QString DemandFormulaFromEdit(const QString& Shown, const TFormatSettings& Fs)
{
    QString s = Shown;
    return s.replace(Fs.DecimalSeparator, QLatin1Char('\t'));
}

std::vector<TProfileRow> ProfileRowsOf(const TTimeValue& Profile, bool Weekly)
{
    std::vector<TProfileRow> rows;
    const auto& t = Profile.Times();
    const auto& v = Profile.ValuesArray();
    for (size_t i = 0; i < t.size(); ++i) {
        const double key = ProfileKeyOfPoint(t[i], Weekly);
        rows.push_back({ProfileKeyDay(key), ProfileKeyTime(key), v[i]});
    }
    // Sorting is needed because the key can change the order: a Sunday point that came first moves
    // to the end. Rows with equal keys keep their series order.
    std::stable_sort(rows.begin(), rows.end(), [](const TProfileRow& a, const TProfileRow& b) { return a.Key() < b.Key(); });
    return rows;
}

// The keys themselves become the times of the series, so the original dates are not kept.
TTimeValue ProfileOfRows(const std::vector<TProfileRow>& Rows)
{
    TTimeValue tv;
    for (const TProfileRow& r : Rows) tv.InsertTimeValue(r.Key(), r.Ratio);
    return tv;
}

QString ProfileTimeText(double TimeOfDay, const TFormatSettings& Fs)
{
    // Rounds to the nearest minute; the remainder wraps 23:59:40, which rounds to 1440, to 00:00
    // instead of 24:00.
    const int minutes = int(std::lround(TimeOfDay * 1440.0)) % 1440;
    return QStringLiteral("%1%2%3")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(Fs.TimeSeparator)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString ProfileCopyText(const std::vector<TProfileRow>& Rows, bool Weekly, const TFormatSettings& Fs)
{
    QStringList lines;
    for (const TProfileRow& r : Rows) {
        QStringList cells;
        if (Weekly) cells << ProfileDayName(r.Day, Fs);
        cells << ProfileTimeText(r.Time, Fs) << FloatToStr(r.Ratio, Fs);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Reads the column order that ProfileCopyText writes. Returns false only when the day column does
// not fit the kind of profile, and then Rows is empty. Blank text succeeds with no rows.
bool ParseProfilePaste(const QString& Text, bool Weekly, std::vector<TProfileRow>& Rows, QString& Error,
                       const TFormatSettings& Fs)
{
    Rows.clear();
    Error.clear();
    static const QRegularExpression eol(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = Text.split(eol);
    // Blank lines (the clipboard's last line end among them) add no rows.
    lines.removeIf([](const QString& L) { return L.trimmed().isEmpty(); });
    if (lines.isEmpty()) return true;
    // The first line alone decides whether the text has a day column; later lines are not checked.
    const bool dayFound = IsDayName(PasteWords(lines.first()).value(0).trimmed(), Fs);
    if (Weekly && !dayFound) {
        Error = QLatin1String(PasteDailyIntoWeeklyText);
        return false;
    }
    if (!Weekly && dayFound) {
        Error = QLatin1String(PasteWeeklyIntoDailyText);
        return false;
    }
    for (const QString& line : lines) {
        const QStringList w = PasteWords(line);
        TProfileRow row;
        int at = 0;
        if (Weekly) {
            row.Day = 2;
            const QString day = w.value(0).trimmed().toLower();
            for (int i = 0; i < 7; ++i)
                if (day == Fs.LongDayNames[size_t(i)].toLower()) row.Day = i == 0 ? 8 : i + 1;
            at = 1;
        }
        // The time cell is at index 0 for daily and 1 for weekly text, with the ratio right after
        // it. Missing or unreadable cells count as 0 and do not stop the paste.
        if (!ParseTimeOfDay(w.value(at), row.Time, Fs)) row.Time = 0;
        double ratio = 0;
        if (!TryStrToFloat(w.value(at + 1).trimmed(), ratio, Fs)) ratio = 0;
        row.Ratio = ratio;
        Rows.push_back(row);
    }
    return true;
}

// A weather series counts as a temperature when its unit matches the text or key of an entry in
// the temperature unit list. The first match in weather order wins; without one the result is
// empty.
QString FirstTemperatureSymbol()
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TUnitSelectionList* units = FindUnitSelectionList(QStringLiteral("cboTemperatureRep"));
    if (!ext || !units) return {};
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        const QString symbol = ext->GetWeatherSymbol(i), unit = ext->GetWeatherUnit(i).trimmed();
        if (symbol.isEmpty() || unit.isEmpty()) continue;
        for (const TUnitListItem& u : units->Items)
            if (u.Text.compare(unit, Qt::CaseInsensitive) == 0 || u.ObjectKey.compare(unit, Qt::CaseInsensitive) == 0)
                return symbol;
    }
    return {};
}

// Acts only on a temperature-dependent demand that has no symbol yet. If no temperature series
// exists, the weather dependence is switched off rather than left without a symbol.
void SetupNewDemand(TKVBaseData* Item, TKVSubData*, void*)
{
    auto* d = dynamic_cast<TDemandData*>(Item);
    if (!d || !d->WeatherDependend() || d->DaylyWeatherRatios() != dwrTempDep) return;
    if (!d->OutDoorTempSymbol().isEmpty()) return;
    const QString symbol = FirstTemperatureSymbol();
    if (symbol.isEmpty())
        d->SetWeatherDependend(false);
    else
        d->SetOutDoorTempSymbol(symbol);
}

// Accepts two numbers, or one number and a month name, in either order: "15 Mar" and "Mar 15" both
// give 15 March 2000. Any other mix, such as a date with a year, leaves the month at 0 and fails.
bool ParseSeasonDate(const QString& Text, TDateTime& Date, const TFormatSettings& Fs)
{
    static const QRegularExpression parts(QStringLiteral("(\\d+)|([^\\d\\s.,/\\-]+)"));
    QStringList numbers, words;
    for (auto it = parts.globalMatch(Text.trimmed()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.capturedLength(1) > 0 ? numbers : words) << m.captured(0);
    }
    int day = 0, month = 0;
    if (numbers.size() == 2 && words.isEmpty()) {
        // Two bare numbers are ambiguous, so the locale's season format decides: "3/4" is 4 March
        // when the month comes first, otherwise 3 April.
        const bool monthFirst = SeasonDateFormat(Fs).startsWith(QLatin1Char('m'));
        day = numbers[monthFirst ? 1 : 0].toInt();
        month = numbers[monthFirst ? 0 : 1].toInt();
    } else if (numbers.size() == 1 && words.size() == 1) {
        day = numbers[0].toInt();
        for (int m = 0; m < 12 && month == 0; ++m)
            if (words[0].compare(Fs.ShortMonthNames[size_t(m)], Qt::CaseInsensitive) == 0 ||
                words[0].compare(Fs.LongMonthNames[size_t(m)], Qt::CaseInsensitive) == 0)
                month = m + 1;
    }
    // The fixed year 2000 is a leap year, so 29 February is accepted.
    return month > 0 && TryEncodeDate(2000, month, day, Date);
}

}  // namespace kx
