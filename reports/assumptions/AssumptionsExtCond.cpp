// The external-conditions chapter: planning period, holidays, weather series with their
// monthly statistics, and the indexes with their annual changes.
#include "reports/assumptions/AssumptionsForm.h"

#include "document/ProjectIDDataCalc.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoReportPrint.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
const QString kTabE = QStringLiteral("\t");

QString Num(const QString& AFormat, double AValue) { return Format(AFormat, {AValue}); }

// False as well when no project calculator exists or it holds no data yet, so callers need no
// check of their own.
bool OperationModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->OperationModuleSelected();
}

// A day and month written into the pattern by their numbers (for dates no calendar has).
QString HolidayByNumbers(int32_t Day, int32_t Month, const QString& Pattern)
{
    // Copies the pattern and swaps each run of d or m for a number: a single letter gives it
    // unpadded, two or more give two digits. Day 31 and month 2 become "31-02" with "dd-mm" and
    // "31/2" with "d/m". A run such as "mmm" also gives digits, not a month name.
    QString out;
    for (qsizetype i = 0; i < Pattern.size();) {
        const QChar c = Pattern[i].toLower();
        if (c == QLatin1Char('d') || c == QLatin1Char('m')) {
            qsizetype n = 1;
            while (i + n < Pattern.size() && Pattern[i + n].toLower() == c) ++n;
            const int32_t v = c == QLatin1Char('d') ? Day : Month;
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
        } else {
            out += Pattern[i++];
        }
    }
    return out;
}
}  // namespace

// Turns the short date format into one without a year. "dd-mm-yyyy" with separator "-" becomes
// "dd-mm" plus two trailing blanks, and "yyyy-mm-dd" becomes "mm-dd".
QString TTAssumptionsForm::DayMonthPattern(const QString& ShortDateFormat, QChar DateSeparator)
{
    // The four-digit year becomes three blanks instead of vanishing, because the blanks mark which
    // separator stood next to the year. The steps below look for a blank beside a separator and
    // remove that pair.
    QString p = ShortDateFormat;
    if (const qsizetype at = p.indexOf(QStringLiteral("yyyy"), 0, Qt::CaseInsensitive); at >= 0)
        p.replace(at, 4, QStringLiteral("   "));
    else if (const qsizetype at2 = p.indexOf(QStringLiteral("yy"), 0, Qt::CaseInsensitive); at2 >= 0)
        p.remove(at2, 2);
    // Handles a year in front: "   -mm-dd" loses the blank and the separator at index 2 and
    // becomes "  mm-dd".
    if (const qsizetype at = p.indexOf(QString(QLatin1Char(' ')) + DateSeparator); at >= 0) p.remove(at, 2);
    // Handles a year at the end: "dd-mm-   " loses the separator and one blank at index 5.
    if (const qsizetype at = p.indexOf(QString(DateSeparator) + QLatin1Char(' ')); at >= 0) p.remove(at, 2);
    // Drops what is left of a leading year. Blanks at the end stay in the pattern.
    qsizetype lead = 0;
    while (lead < p.size() && p[lead].unicode() <= 32) ++lead;
    return p.mid(lead);
}

// Tries a common year first, then a leap year, and last the bare numbers. 24 December passes at
// once, 29 February passes with year 4, and 30 February fits neither and is written by its
// numbers.
QString TTAssumptionsForm::HolidayText(int32_t Day, int32_t Month, const QString& Pattern)
{
    TDateTime d = 0;
    if (TryEncodeDate(1, Month, Day, d)) return FormatDateTime(Pattern, d);
    // 29 February exists in a leap year; the pattern shows no year, so any leap year does.
    if (TryEncodeDate(4, Month, Day, d)) return FormatDateTime(Pattern, d);
    return HolidayByNumbers(Day, Month, Pattern);
}

// Finds how many decimals, 0 to 3, the series needs so that none of its values loses a digit
// within the first three. An empty series gives 0.
int32_t TTAssumptionsForm::TimeValueDecimals(TTimeValue& TV)
{
    int32_t result = 0;
    TDateTime t = 0;
    double v = 0;
    for (bool ok = TV.First(t, v); ok; ok = TV.Next(t, v)) {
        // Decimal k counts when rounding to k places differs from rounding to k - 1 places. For
        // 1.25, k = 3 compares 1250 with 1250, then k = 2 compares 125 with 120, so the value
        // needs 2. A value of 1.0004 needs none, since its fourth decimal is not looked at.
        for (int32_t k = 3; k >= 1; --k) {
            // nearbyint rounds halves to the even integer in the default rounding mode.
            const double a = std::nearbyint(v * std::pow(10.0, k));
            const double b = 10 * std::nearbyint(v * std::pow(10.0, k - 1));
            if (a != b) {
                result = std::max(result, k);
                break;
            }
        }
        // Three is the upper limit, so the remaining points cannot change the result.
        if (result == 3) break;
    }
    return result;
}

// Writes one row per calendar month and one for the whole series. Each row goes out twice, as
// tabbed text on the canvas and as cells closed by CommitLine, so a change to one must be made to
// the other.
void TTAssumptionsForm::PrintMonthlyStatistics(TReportCanvas& C, TTimeValue& TV, bool WeekBasis, bool WithoutNote)
{
    TDateTime first = 0, last = 0;
    double v = 0;
    if (!TV.First(first, v) || !TV.Last(last, v)) {
        // Nothing to take months from: say so instead of inventing a period.
        C.Print(kTabE + QStringLiteral("No values"));
        C.NewLine();
        AddCell(QStringLiteral("No values"));
        CommitLine();
        return;
    }
    // One format serves every row, taken from the data and not from the statistics. A series of
    // whole numbers therefore shows its averages without decimals too.
    const QString fmt = QStringLiteral("%.") + QString::number(TimeValueDecimals(TV)) + QStringLiteral("n");
    C.Print(QStringLiteral("\t\tAverage\tMinimum\tMaximum"));
    C.NewLine();
    AddCell(QString());
    AddCell(QStringLiteral("Average"));
    AddCell(QStringLiteral("Minimum"));
    AddCell(QStringLiteral("Maximum"));
    CommitLine();
    uint16_t y = 0, mo = 0, d = 0;
    DecodeDate(first, y, mo, d);
    // Months are counted from the first of the month, even when the series begins in the middle of
    // it.
    TDateTime m = EncodeDate(y, mo, 1);
    // The month ends 0.0001 day, about 9 seconds, before the next one starts, so that a value at
    // midnight of the next first is not counted in both months.
    TDateTime e = IncMonth(m, 1) - 0.0001;
    do {
        NewReportPageIfNeeded(C, 1);
        const double a = TV.MeanValue(m, e), lo = TV.MinValuePer(m, e), hi = TV.MaxValuePer(m, e);
        // The loop runs up to 0.0001 day past the last point, but figures are written just for a
        // month that starts no later than that point.
        if (m <= last) {
            const QString month = FormatDateTime(QStringLiteral("mmmm, yyyy"), m);
            C.Print(kTabE + month + kTabE + Num(fmt, a) + kTabE + Num(fmt, lo) + kTabE + Num(fmt, hi));
            AddCell(month);
            AddCell(Num(fmt, a));
            AddCell(Num(fmt, lo));
            AddCell(Num(fmt, hi));
        }
        C.NewLine();
        CommitLine();
        m = IncMonth(m, 1);
        // Derived from m again, not by moving e: a month added to 31 January gives 28 February,
        // and the next one would then end on 28 March.
        e = IncMonth(m, 1) - 0.0001;
    } while (m <= last + 0.0001);
    // Taken over the points' own span, from first to last. The average is thus not the mean of the
    // monthly averages, which would give short and long months the same weight.
    const double a = TV.MeanValue(first, last), lo = TV.MinValuePer(first, last), hi = TV.MaxValuePer(first, last);
    C.SetBold(true);
    C.Print(kTabE + QStringLiteral("All Period") + kTabE + Num(fmt, a) + kTabE + Num(fmt, lo) + kTabE + Num(fmt, hi));
    C.SetBold(false);
    C.NewLine();
    AddCell(QStringLiteral("All Period"));
    AddCell(Num(fmt, a));
    AddCell(Num(fmt, lo));
    AddCell(Num(fmt, hi));
    CommitLine();
    if (!WithoutNote) {
        const QString note =
            QStringLiteral("Time series moved on ") + (WeekBasis ? QStringLiteral("week basis") : QStringLiteral("date basis"));
        C.Print(kTabE + note);
        C.NewLine();
        AddCell(note);
        CommitLine();
    }
}

// The headings take their numbers from Pnum and Snum, so Snum has to be set before the section
// that prints with it: 1 for the time series, 2 for the indexes.
void TTAssumptionsForm::PrintExternalConditions(TReportCanvas& C)
{
    PrintNumberedHeading(C, QStringLiteral("External Conditions"), 1, Pnum, Snum);
    Chapter(QStringLiteral("External Conditions"));
    PrintPlanningPeriod(C);
    PrintHolidays(C);
    Snum = 1;
    PrintWeatherTimeseries(C);
    Snum = 2;
    PrintIndexes(C);
}

void TTAssumptionsForm::PrintPlanningPeriod(TReportCanvas& C)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    C.NewLine();
    AddLine(QString());
    C.SetTab(C.SectionLeft() + 5, pjLeft, 40);
    C.SetTab(kTabAfterPrevious, pjLeft, 25);
    // The end is taken just under a second earlier, so that an end at midnight is shown as the day
    // before. An end of 1 January 2025 00:00 reads 31-12-2024 23:59, or 12/2024 in the short form.
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime() - 0.00001;
    if (OperationModule()) {
        // The second "mm" follows "hh" and so means minutes, while the first means the month.
        const QString pattern = QStringLiteral("dd-mm-yyyy  hh:mm");
        C.SetBold(true);
        C.Print(kTabE + QStringLiteral("Calculations starts:"));
        C.SetBold(false);
        C.Print(kTabE + FormatDateTime(pattern, start));
        C.NewLine();
        AddCell(QStringLiteral("Calculations starts:"));
        AddCell(FormatDateTime(pattern, start));
        CommitLine();
        C.SetBold(true);
        C.Print(kTabE + QStringLiteral("Calculations ends:"));
        C.SetBold(false);
        C.Print(kTabE + FormatDateTime(pattern, end));
        C.NewLine();
        C.NewLine();
        AddCell(QStringLiteral("Calculations ends:"));
        AddCell(FormatDateTime(pattern, end));
    } else {
        const QString period =
            FormatDateTime(QStringLiteral("mm/yyyy"), start) + QStringLiteral(" - ") + FormatDateTime(QStringLiteral("mm/yyyy"), end);
        C.SetBold(true);
        C.Print(kTabE + QStringLiteral("Planning period:  "));
        C.SetBold(false);
        C.Print(kTabE + period);
        C.NewLine();
        C.NewLine();
        AddCell(QStringLiteral("Planning period:  "));
        AddCell(period);
    }
    // Closes the row that both branches leave open: the end time in one, the period in the other.
    CommitLine();
    AddLine(QString());
}

// Danish holidays give a single line and entered holidays a table. Any other type, or an empty
// list, prints nothing.
void TTAssumptionsForm::PrintHolidays(TReportCanvas& C)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const THolyDaysType type = ext->HolyDaysType();
    if (type == hdtDanish) {
        C.SetBold(true);
        C.PrintLeft(QStringLiteral("Using danish holidays"), C.SectionLeft() + 5);
        C.SetBold(false);
        C.NewLine();
        C.NewLine();
        AddLine(QStringLiteral("Using danish holidays"));
        AddLine(QString());
        return;
    }
    THolyDayColl& days = ext->HolyDays();
    if (type != hdtInput || days.Count() == 0) return;
    // Asks for room for the whole list and its heading at once, counting also the entries that are
    // skipped below.
    NewReportPageIfNeeded(C, days.Count() + 3);
    C.ClearTabs();
    C.SetTab(C.SectionLeft() + 5, pjLeft, 25);
    C.SetTab(kTabAfterPrevious, pjLeft, 25);
    C.SetBold(true);
    C.Print(QStringLiteral("\tHolidays\tDate"));
    C.SetBold(false);
    C.NewLine();
    AddCell(QStringLiteral("Holidays"));
    AddCell(QStringLiteral("Date"));
    CommitLine();
    const TFormatSettings& fs = FormatSettings();
    const QString pattern = DayMonthPattern(fs.ShortDateFormat, fs.DateSeparator);
    for (int32_t i = 0; i < days.Count(); ++i) {
        const THolyDay& h = days.Items(i);
        // An entry without a day or a month is left out of both outputs.
        if (h.Day() <= 0 || h.Month() <= 0) continue;
        const QString date = HolidayText(h.Day(), h.Month(), pattern);
        C.Print(kTabE + h.Name() + kTabE + date);
        C.NewLine();
        AddCell(h.Name());
        AddCell(date);
        CommitLine();
    }
}

// The section heading comes before the check of the calculator, so it is printed even when there
// are no series to show.
void TTAssumptionsForm::PrintWeatherTimeseries(TReportCanvas& C)
{
    NewReportPageIfNeeded(C, 17);
    PrintNumberedHeading(C, QStringLiteral("Timeseries"), 2, Pnum, Snum);
    C.NewLine();
    AddLine(QString());
    C.ClearTabs();
    SetTabsForTabsType(C, 9);
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        if (!w) continue;
        NewReportPageIfNeeded(C, 15);
        C.SetBold(true);
        C.Println(kTabE + ext->WeatherName(i));
        AddLine(ext->WeatherName(i));
        C.Println(kTabE + QStringLiteral("Symbol:") + ext->GetWeatherSymbol(i));
        C.Println(QStringLiteral("\t\t[") + ext->GetWeatherUnit(i) + QLatin1Char(']'));
        AddCell(QString());
        AddCell(QStringLiteral("Symbol:") + ext->GetWeatherSymbol(i));
        AddCell(QLatin1Char('[') + ext->GetWeatherUnit(i) + QLatin1Char(']'));
        CommitLine();
        C.SetBold(false);
        // A series made by functions is shown by its calculated values and without the note on how
        // it was moved; an entered series is shown by its own data with that note.
        if (w->WeatherDataType() == wdtTSFunctions) {
            if (TTimeValue* calc = ext->GetACalcWeatherData(0, i)) {
                PrintMonthlyStatistics(C, *calc, w->UseWeekConservation(), true);
            } else {
                // PrintMonthlyStatistics takes a reference, so a missing calculation is passed as
                // an empty series and comes out as "No values".
                TTimeValue none;
                PrintMonthlyStatistics(C, none, w->UseWeekConservation(), true);
            }
        } else {
            PrintMonthlyStatistics(C, w->WeatherData(), w->UseWeekConservation(), false);
            C.NewLine();
            AddLine(QString());
        }
    }
}

void TTAssumptionsForm::PrintIndexes(TReportCanvas& C)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const TDateTime calcStart = ext->CalcStartTime(), calcEnd = ext->CalcEndTime();
    uint16_t sy = 0, sm = 0, sd = 0, ey = 0, em = 0, ed = 0;
    DecodeDate(calcStart, sy, sm, sd);
    DecodeDate(calcEnd, ey, em, ed);
    // Moves to January of the year after the start, keeping the day: a start on 1 March 2024 adds
    // 10 months and a start on 1 January 2024 adds 12, and both give 1 January 2025.
    const TDateTime firstChange = IncMonth(calcStart, 13 - sm);
    NewReportPageIfNeeded(C, 5);
    PrintNumberedHeading(C, QStringLiteral("Indexes"), 2, Pnum, Snum);
    SetTabsForTabsType(C, 0);
    C.NewLine();
    AddLine(QString());
    // Without indexes the section ends here, and the tables of annual changes are not printed.
    if (ext->IndexCount() <= 0) {
        SetTabsForTabsType(C, 1);
        C.Print(kTabE + QStringLiteral("No INDEXES is defined"));
        C.NewLine();
        C.NewLine();
        AddLine(QStringLiteral("No INDEXES is defined"));
        AddLine(QString());
        return;
    }
    C.SetBold(true);
    C.Println(kTabE + QStringLiteral("Annual changes:"));
    C.SetBold(false);
    AddLine(QStringLiteral("Annual changes:"));
    for (int32_t i = 0; i < ext->IndexCount(); ++i) {
        TIndexData* index = ext->GetIndexData(i);
        if (!index) continue;
        C.Print(kTabE + ext->IndexName(i));
        C.NewLine();
        AddLine(ext->IndexName(i));
        SetTabsForTabsType(C, 9);
        TTimeValue& values = index->Indexvalues();
        TDateTime t = 0;
        double v = 0;
        // Read before the heading row is written, because a constant increase shows its first
        // value in that row.
        bool more = values.First(t, v);
        const TIndexType type = index->IndexType();
        switch (type) {
        case itConstAnnualIncrease:
            C.Print(QStringLiteral("\tAnnual increase\t") + Num(QStringLiteral("%4.2n"), v) + QLatin1Char('%'));
            AddCell(QString());
            AddCell(QStringLiteral("Annual increase"));
            AddCell(Num(QStringLiteral("%4.2n"), v) + QLatin1Char('%'));
            break;
        case itAnnualIncrease:
            C.Print(QStringLiteral("\tYear\t%"));
            AddCell(QString());
            AddCell(QStringLiteral("Year"));
            AddCell(QStringLiteral("%"));
            break;
        case itIndex:
            C.Print(QStringLiteral("\tMonth/Year\tIndex"));
            AddCell(QString());
            AddCell(QStringLiteral("Month/Year"));
            AddCell(QStringLiteral("Index"));
            break;
        }
        C.NewLine();
        CommitLine();
        // The first point is already in t and v and is written here. A constant increase has shown
        // it above, so it gets no dated row.
        if (more && type != itConstAnnualIncrease) {
            const QString date = FormatDateTime(type == itIndex ? QStringLiteral("mmmm,yyyy") : QStringLiteral("yyyy"), t);
            C.Print(kTabE + date + kTabE + Num(QStringLiteral("%4.2n"), v));
            AddCell(QString());
            AddCell(date);
            AddCell(Num(QStringLiteral("%4.2n"), v));
        }
        C.NewLine();
        CommitLine();
        // Continues with the second point. Testing more first keeps Next from being called after
        // First found nothing.
        for (more = more && values.Next(t, v); more; more = values.Next(t, v)) {
            NewReportPageIfNeeded(C, 5);
            const QString date = FormatDateTime(type == itIndex ? QStringLiteral("mmmm,yyyy") : QStringLiteral("yyyy"), t);
            C.Print(kTabE + date + kTabE + Num(QStringLiteral("%4.2n"), v));
            C.NewLine();
            AddCell(QString());
            AddCell(date);
            AddCell(Num(QStringLiteral("%4.2n"), v));
            CommitLine();
        }
        C.NewLine();
        AddLine(QString());
    }
    C.NewLine();
    AddLine(QString());
    int32_t y = sy;
    TDateTime d = firstChange;
    // Counts the calendar years including the end year, which gets no column. From 2020 to 2045 n
    // is 26, then 16, 6 and -4, giving tables from 2020, 2030 and 2040. From 2020 to 2030 n falls
    // from 11 to 1 and one table is enough.
    int32_t n = int32_t(ey) - int32_t(sy) + 1;
    do {
        // Room for the title, the row of years and one row per index, so that a table is not
        // split.
        NewReportPageIfNeeded(C, ext->IndexCount() + 2);
        PrintIndexAnnualChanges(C, y, d);
        // 120 months go with the 10 years added to y: d must stay in the January that follows year
        // y, or the figures would stand under the wrong years.
        d = IncMonth(d, 120);
        y += 10;
        n -= 10;
    } while (n > 1);
    C.ClearTabs();
    C.NewLine();
    C.NewLine();
    AddLine(QString());
}

// Prints up to ten years of changes, one column per year and one row per index. FirstChange must
// lie in the year after FirstYear. The calculator is used without a null check, which PrintIndexes
// has already made.
void TTAssumptionsForm::PrintIndexAnnualChanges(TReportCanvas& C, int32_t FirstYear, double FirstChange)
{
    TExtCondCalc* ext = GetExtCondCalc();
    uint16_t endYear = 0, em = 0, ed = 0;
    DecodeDate(ext->CalcEndTime(), endYear, em, ed);
    // The column of a year compares the following January with its own, so the last column is the
    // year before the end year. A period within one calendar year gives no year columns, just the
    // index names.
    const int32_t lastYear = std::min(FirstYear + 9, int32_t(endYear) - 1);
    C.SetBold(true);
    C.Print(kTabE + QStringLiteral("Annual changes"));
    C.NewLine();
    AddLine(QStringLiteral("Annual changes"));
    SetTabsForTabsType(C, 2);
    C.Print(kTabE);
    // Two empty cells stand above the empty cell and the name that begin each index row, so the
    // years line up with their figures.
    AddCell(QString());
    AddCell(QString());
    for (int32_t y = FirstYear; y <= lastYear; ++y) {
        C.Print(kTabE + Format(QStringLiteral("%4d"), {y}));
        AddCell(Format(QStringLiteral("%4d"), {y}));
    }
    C.NewLine();
    CommitLine();
    C.SetBold(false);
    for (int32_t i = 0; i < ext->IndexCount(); ++i) {
        TIndexData* index = ext->GetIndexData(i);
        if (!index) continue;
        NewReportPageIfNeeded(C, 10);
        // Must come before the IndexValue calls for this index, so that they find values for the
        // current calculation period.
        index->CalculateIndexValues(ext->CalcStartTime(), ext->CalcEndTime());
        C.Print(kTabE + ext->IndexName(i));
        AddCell(QString());
        AddCell(ext->IndexName(i));
        // Each index starts again at the first change date of this table.
        TDateTime d = FirstChange;
        for (int32_t y = FirstYear; y <= lastYear; ++y) {
            const double before = ext->IndexValue(index->UniqueID(), IncMonth(d, -12));
            // A zero value a year earlier allows no ratio. "Undef" still fills the column, which
            // keeps the later years in their places.
            if (before != 0) {
                // The change in percent over twelve months: 103 after 100 gives (1.03 - 1) * 100,
                // shown as 3.0%.
                const double p = (ext->IndexValue(index->UniqueID(), d) / before - 1) * 100;
                const QString text = Num(QStringLiteral("%4.1n"), p) + QLatin1Char('%');
                C.Print(kTabE + text);
                AddCell(text);
            } else {
                C.Print(QStringLiteral("\tUndef"));
                AddCell(QStringLiteral("Undef"));
            }
            // Moves on with y after "Undef" as well, so date and column stay together.
            d = IncMonth(d, 12);
        }
        C.NewLine();
        CommitLine();
    }
    C.NewLine();
    AddLine(QString());
}

}  // namespace kx
