#include "timeseries/TimeSeriesImport.h"

#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace kx {

namespace {
QChar firstChar(const QString& s) { return s.isEmpty() ? QChar() : s.front(); }

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A complete decimal number with "." as decimal mark: sign, digits with at most
// one mark (at least one digit), an optional exponent with digits.
bool isPlainDecimal(const QString& s)
{
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && isDigit(s[i])) ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        int e = 0;
        while (i < n && isDigit(s[i])) ++i, ++e;
        if (e == 0) return false;
    }
    return i == n;
}
}  // namespace

void TTimeSeriesImportReader::SetText(const QString& Text)
{
    SL.clear();
    const int n = int(Text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            SL << Text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && Text[i + 1] == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    if (start < n) SL << Text.mid(start);
}

void TTimeSeriesImportReader::Message(const QString& Text) const
{
    if (OnMessage) OnMessage(Text);
}

TFormatSettings TTimeSeriesImportReader::GetFormatSettings() const
{
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = firstChar(Setup.DecimalSeparator);
    fs.DateSeparator = firstChar(Setup.DateSeparator);
    fs.TimeSeparator = firstChar(Setup.TimeSeparator);
    const QString s = Setup.DateSeparator.left(1);
    const QString d = QStringLiteral("dd"), m = QStringLiteral("mm"), y = QStringLiteral("yyyy");
    switch (Setup.DateOrderIndex) {
    case 0: fs.ShortDateFormat = d + s + m + s + y; break;
    case 1: fs.ShortDateFormat = m + s + d + s + y; break;
    case 2: fs.ShortDateFormat = d + s + y + s + m; break;
    case 3: fs.ShortDateFormat = m + s + y + s + d; break;
    case 4: fs.ShortDateFormat = y + s + d + s + m; break;
    case 5: fs.ShortDateFormat = y + s + m + s + d; break;
    default: break;
    }
    fs.ShortTimeFormat = QStringLiteral("hh") + Setup.TimeSeparator.left(1) + QStringLiteral("nn");
    return fs;
}

QChar TTimeSeriesImportReader::FieldSeparator() const
{
    if (Setup.FieldSeparator == QLatin1String("SPACE")) return QLatin1Char(' ');
    if (Setup.FieldSeparator == QLatin1String("TAB")) return QLatin1Char('\t');
    return firstChar(Setup.FieldSeparator);
}

QStringList TTimeSeriesImportReader::SplitLine(const QString& Line, bool JoinDateTime) const
{
    if (Line.isEmpty()) return {};
    const QChar sep = FieldSeparator();
    QStringList f = sep.isNull() ? QStringList{Line} : Line.split(sep, Qt::KeepEmptyParts);
    if (JoinDateTime && Setup.SeparateDateTime && f.size() >= 2) {
        f[0] = f[0] + QLatin1Char(' ') + f[1];
        f.removeAt(1);
    }
    return f;
}

bool TTimeSeriesImportReader::ReadDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& FS,
                                           bool* Instant) const
{
    if (Instant) *Instant = false;
    TSourceTime iso;
    if (ReadIsoSourceTime(Text, iso) && iso.Instant) {
        Value = iso.Time;
        if (Instant) *Instant = true;
        return true;
    }
    // The run-time library's parser knows the orders D-M-Y, M-D-Y and Y-M-D
    // only (by the first letter of the format); the orders with the year in the
    // middle or the month last are brought into one of those first, so that
    // "2020-03-01" under Y-D-M is 3 January and not 1 March.
    const int order = Setup.DateOrderIndex;
    if (order >= 2 && order <= 4 && !FS.DateSeparator.isNull()) {
        const QString t = Text.trimmed();
        const int blank = int(t.indexOf(QLatin1Char(' ')));
        const QString date = blank < 0 ? t : t.left(blank);
        const QString rest = blank < 0 ? QString() : t.mid(blank);
        const QStringList p = date.split(FS.DateSeparator);
        if (p.size() != 3) return false;
        const QString s(FS.DateSeparator);
        // D-Y-M, M-Y-D and Y-D-M all become their format's first letter's
        // order by swapping the last two parts.
        return TryStrToDateTime(p[0] + s + p[2] + s + p[1] + rest, Value, FS);
    }
    return TryStrToDateTime(Text, Value, FS);
}

bool TTimeSeriesImportReader::HasDateLine() const
{
    const TFormatSettings fs = GetFormatSettings();
    TDateTime t = 0;
    for (const QString& line : SL) {
        if (line.isEmpty()) continue;
        const QStringList f = SplitLine(line, false);
        if (!f.isEmpty() && ReadDateTime(f[0], t, fs)) return true;
    }
    return false;
}

int32_t TTimeSeriesImportReader::ReadHeaderLines()
{
    const TFormatSettings fs = GetFormatSettings();
    metaLineCount = 0;
    int32_t widest = 0;
    TDateTime t = 0;
    double v = 0;
    for (int i = 0; i < SL.size(); ++i) {
        if (SL[i].isEmpty()) continue;
        const QStringList f = SplitLine(SL[i], true);
        bool data = f.size() >= 2 && ReadDateTime(f[0], t, fs);
        for (int j = 1; data && j < f.size(); ++j)
            data = f[j].trimmed().isEmpty() || TryStrToFloat(f[j], v, fs);
        if (data) break;
        metaLineCount = i;
        widest = std::max(widest, int32_t(f.size()));
        if (i > maxRecordCount) break;
    }
    MetaDataArr.clear();
    for (int i = 0; i <= metaLineCount && i < SL.size(); ++i) MetaDataArr.push_back(SplitLine(SL[i], true));
    return widest + 1;
}

void TTimeSeriesImportReader::ReadDataRows(bool whole)
{
    const TFormatSettings fs = GetFormatSettings();
    const int32_t lastIndex = int32_t(SL.size()) - 1;
    const int32_t last = whole ? lastIndex : std::min(maxRecordCount, lastIndex);
    const int32_t redraw = std::max(lastIndex / 100, 1);
    if (OnProgress) OnProgress(0, lastIndex);
    QStringList duplicates;
    std::vector<TDatedRow> rows;
    BadLines.clear();
    bool blankSeen = false, dated = false;
    TDateTime t = 0;
    double v = 0;
    const auto bad = [this](int32_t Line, const QString& What) {
        BadLines << QStringLiteral("line %1: %2").arg(Line + 1).arg(What);
    };
    for (int32_t k = 0; k <= last - metaLineCount; ++k) {
        const int32_t line = metaLineCount + k;
        const QStringList f = SplitLine(SL[line], true);
        bool instant = false;
        const bool hasDate = !f.isEmpty() && ReadDateTime(f[0], t, fs, &instant);
        if (f.size() < 2 || !hasDate) {
            // Lines above the first dated one are headings; below it a line that is
            // not blank and is passed over is named.
            const bool blank = std::all_of(f.begin(), f.end(), [](const QString& x) { return x.trimmed().isEmpty(); });
            if (hasDate) bad(line, QStringLiteral("no value after the date \"%1\"").arg(SL[line].trimmed()));
            else if (dated && !blank) bad(line, QStringLiteral("no date in \"%1\"").arg(SL[line].trimmed()));
            if (hasDate) dated = true;
            continue;
        }
        dated = true;
        QStringList values;
        for (int j = 1; j < f.size(); ++j) {
            const QString& field = f[j];
            if (field.trimmed().isEmpty()) {
                if (Setup.BlankToZero) {
                    values << QStringLiteral("0");
                } else {
                    values << QString();
                    hasMissingData = true;
                    blankSeen = true;
                }
            } else if (TryStrToFloat(field, v, fs)) {
                values << field;
            } else {
                bad(line, QStringLiteral("\"%1\" is not a number").arg(field));
            }
        }
        TSourceTime iso;
        const TDateTime written = instant && ReadIsoSourceTime(f[0], iso) ? iso.Written : t;
        rows.push_back({t, k, std::move(values), instant, written});
        if (OnProgress && k % redraw == 0) OnProgress(k, lastIndex);
    }
    ToStandardTime(rows);
    bool clockRepeat = false;
    for (TDatedRow& r : rows) {
        if (TimeSeriesFormats.count(r.Time)) {
            duplicates << QString::number(r.Row);
            // Clocks leave summer time early on a Sunday morning (March/April in the south,
            // September to November in the north).
            const int month = MonthOf(r.Time);
            clockRepeat = clockRepeat || (!r.Instant && DayOfTheWeek(r.Time) == DaySunday && HourOf(r.Time) < 4 &&
                                          (month == 3 || month == 4 || (month >= 9 && month <= 11)));
        }
        else if (!r.Values.isEmpty()) TimeSeriesFormats.emplace(r.Time, std::move(r.Values));
    }
    if (!duplicates.isEmpty()) {
        QString text =
            QStringLiteral("Detected duplicate(s) date at %1, didn't include").arg(duplicates.join(QStringLiteral(", ")));
        // A repeated hour is what a local clock shows when its summer time ends: the
        // project's zone then is not the file's.
        if (clockRepeat && SourceClock == TSourceClock::LocalClock && !ZoneHasSummerTime(ClockChangeZone))
            text += QStringLiteral(
                        "\nThe times repeat an hour, as a clock does when summer time ends, but the project's time "
                        "zone (%1) has no summer time. Set the project's time zone under Project Setup > "
                        "External Conditions, or choose the file's clock above.")
                        .arg(GridClockName(ClockChangeZone));
        Message(text);
    }
    if (ReportBadLines && !BadLines.isEmpty()) Message(BadLinesMessage());
    if (blankSeen && !ImportClicked)
        Message(QStringLiteral(
            "Blank values were detected while reading data, note these may cause errors in data seperations"));
}

QString TTimeSeriesImportReader::BadLinesMessage() const
{
    // A long list is cut, but its length is always told.
    constexpr qsizetype shown = 20;
    QString text = QStringLiteral("Error passing value(s):\n") + BadLines.mid(0, shown).join(QLatin1Char('\n'));
    if (BadLines.size() > shown) text += QStringLiteral("\n... and %1 more").arg(BadLines.size() - shown);
    return text;
}

bool TTimeSeriesImportReader::ReadMatrixNumber(const QString& Text, double& Value) const
{
    QString s = Text.trimmed();
    const QChar dec = firstChar(Setup.DecimalSeparator);
    if (!dec.isNull() && dec != QLatin1Char('.')) {
        const int at = int(s.indexOf(dec));
        if (at >= 0) s[at] = QLatin1Char('.');
    }
    if (!isPlainDecimal(s)) return false;
    return TryStrToFloat(s, Value, TFormatSettings::Invariant());
}

void TTimeSeriesImportReader::ReadMatrixRows()
{
    // Fields are split on the chosen field separator, ";" and TAB, a run of
    // them counting as one; "." and "-" stay inside the fields so that signs,
    // decimal marks and dates survive.
    const QChar chosen = FieldSeparator();
    const auto words = [chosen](const QString& line) {
        QStringList w;
        const int n = int(line.size());
        int i = 0;
        const auto delim = [chosen](QChar c) {
            return c == QLatin1Char(';') || c == QLatin1Char('\t') || (!chosen.isNull() && c == chosen);
        };
        while (i < n) {
            while (i < n && delim(line[i])) ++i;
            const int start = i;
            while (i < n && !delim(line[i])) ++i;
            if (i > start) w << line.mid(start, i - start);
        }
        return w;
    };
    if (SL.isEmpty()) return;
    const QStringList first = words(SL[0]);
    int32_t j = 0;
    double v = 0;
    while (j < first.size() && !ReadMatrixNumber(first[j], v)) ++j;
    const TFormatSettings& locale = FormatSettings();
    // Each line is a day of the file's clock: on the local clock the spring day holds 23
    // hours' values and the autumn day 25, all stepped on from the day's start on the grid.
    auto dayOf = [&](const QStringList& w, int32_t k, TDateTime& Day) {
        try {
            Day = StrToDateTime(w.isEmpty() ? QString() : w[0].trimmed(), locale);
            return true;
        } catch (const Exception& e) {
            Message(QStringLiteral("Invalid date format in row %1. Expected format: %2. Error: %3")
                        .arg(k + 1)
                        .arg(locale.ShortDateFormat, e.Message()));
            return false;
        }
    };
    const int32_t firstCount = int32_t(first.size()) - j;
    int32_t m = firstCount;
    {
        TDateTime day = 0, start = 0;
        if (!dayOf(first, 0, day)) return;
        const int32_t hours = DayOnGrid(day, SourceClock, ClockChangeZone, start);
        if (hours > 0 && firstCount * 24 % hours == 0) m = firstCount * 24 / hours;
    }
    if (m != 24 && m != 48 && m != 96) {
        Message(QStringLiteral("Invalid number of values in row %1: %2 found, expected 24, 48 or 96.").arg(1).arg(firstCount));
        return;
    }
    struct TMatrixValue {
        TDateTime Time;
        double Value;
        int32_t Row;
    };
    std::vector<TMatrixValue> pairs;
    pairs.reserve(size_t(m) * size_t(SL.size()));
    // Whole milliseconds from the day's start: after m steps the day's end exactly.
    const int64_t stepMs = m == 24 ? 3600000 : m == 48 ? 1800000 : 900000;
    for (int32_t k = 0; k < SL.size(); ++k) {
        const QStringList w = words(SL[k]);
        TDateTime t0 = 0, start = 0;
        if (!dayOf(w, k, t0)) return;
        const int32_t hours = DayOnGrid(t0, SourceClock, ClockChangeZone, start);
        const int32_t count = m * hours / 24;
        // 24 hours' values on a clock-change day are of another clock: refused, not shifted.
        if (hours != 24 && int32_t(w.size()) - j != count) {
            Message(QStringLiteral("Invalid number of values in row %1: %2 found, expected %3 (%4 has %5 hours on the "
                                   "local clock; times in \"%6\" read days of 24 hours).")
                        .arg(k + 1)
                        .arg(int32_t(w.size()) - j)
                        .arg(count)
                        .arg(w[0].trimmed())
                        .arg(hours)
                        .arg(SourceClockName(TSourceClock::StandardTime)));
            return;
        }
        const int64_t startMs = DateTimeToMilliseconds(start);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t word = j + i;  // 0-based; its column is word + 1
            const QString text = word < w.size() ? w[word] : QString();
            if (!ReadMatrixNumber(text, v)) {
                Message(QStringLiteral(
                            "Invalid numeric value in row %1, column %2: \"%3\". Please ensure it is a valid number.")
                            .arg(k + 1)
                            .arg(word + 1)
                            .arg(text));
                return;
            }
            pairs.push_back({MillisecondsToDateTime(startMs + stepMs * i), v, k + 1});
        }
    }
    // The texts are written with the set-up's decimal mark, with which the
    // editor reads them back.
    TFormatSettings out = locale;
    const QChar dec = firstChar(Setup.DecimalSeparator);
    if (!dec.isNull()) out.DecimalSeparator = dec;
    // A time met twice (a day repeated) keeps its first value; the rows of the
    // repeats are reported as the dated rows report theirs.
    QStringList duplicateRows;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto [it, added] = TimeSeriesFormats.try_emplace(pairs[i].Time);
        if (added) {
            it->second = QStringList{FloatToStr(pairs[i].Value, out)};
        } else {
            const QString row = QString::number(pairs[i].Row);
            if (!duplicateRows.contains(row)) duplicateRows << row;
        }
    }
    if (!duplicateRows.isEmpty())
        Message(QStringLiteral("Detected duplicate(s) date at %1, didn't include").arg(duplicateRows.join(QStringLiteral(", "))));
}

void TTimeSeriesImportReader::ToStandardTime(std::vector<TDatedRow>& Rows)
{
    // Times with an offset are instants; the others are in the chosen clock, in their order
    // (the autumn's repeated hour is told by a time going back).
    std::vector<TSourceTime> times;
    times.reserve(Rows.size());
    for (const TDatedRow& r : Rows) times.push_back({r.Time, r.Instant ? r.Written : r.Time, r.Instant});
    MoveText = SourceTimesOntoGrid(times, SourceClock, ClockChangeZone).Text;
    for (size_t i = 0; i < Rows.size(); ++i) Rows[i].Time = times[i].Time;
}

int32_t TTimeSeriesImportReader::CompareImportTimes(TDateTime a, TDateTime b)
{
    return RoundSaturating<int32_t>((a - b) * 10000.0);
}

}  // namespace kx
