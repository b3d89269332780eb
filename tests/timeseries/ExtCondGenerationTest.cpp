// Generation of time-series functions on the calculation grid (constants, tables,
// two-way tables, cycles, errors) and the collation of series per calculation year
// with their monthly and annual means.
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/KXSetup.h"
#include "foundation/GridClock.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "document/ProjectIDData.h"

#include <cmath>
#include <map>

using namespace kx;
using kx::test::ExtCondProject;

namespace {

TDateTime GenDay(int y, int m, int d) { return EncodeDate(y, m, d); }
TDateTime GenAt(int y, int m, int d, int h, int min = 0) { return EncodeDateTime(y, m, d, h, min, 0, 0); }

class SeriesGeneration : public ExtCondProject {
protected:
    void SetUp() override
    {
        ExtCondProject::SetUp();
        SetFormatSettings(TFormatSettings::EnUS());
        A = AddAlternative();
        Period(GenDay(2024, 1, 1), GenDay(2025, 1, 1));
        Pid = &AddProjectID(A, true);
        Pid->SetCalcPeriodLengthMinutes(60);
    }
    void Period(TDateTime Start, TDateTime End)
    {
        A.Cond().SetCalcStart(Start);
        A.Cond().SetCalcEnd(End);
        Refresh(A);
    }
    TExtCondWeather& Function(const QString& Name, const QString& Symbol, const QString& Formula)
    {
        TExtCondWeather& w = AddSeries(*A.Functions, Name, Symbol);
        w.SetWeatherDataType(wdtTSFunctions);
        w.WeatherData().Clear();
        w.SetFuncFormular(Formula);
        Refresh(A);
        return w;
    }
    // The points of a series as (time, value) pairs.
    static std::vector<std::pair<TDateTime, double>> Points(const TTimeValue& T)
    {
        std::vector<std::pair<TDateTime, double>> p;
        for (int32_t i = 0; i < T.Count(); ++i) p.emplace_back(T.At(i).Time, T.At(i).Value);
        return p;
    }
    TAlt A;
    TProjectID* Pid = nullptr;
};

using TPointList = std::vector<std::pair<TDateTime, double>>;

TEST_F(SeriesGeneration, FormulasOnTheGridStoreOnlyValueChanges)
{
    TExtCondCalc& c = A.Calc();
    const TDateTime jan1 = GenDay(2024, 1, 1), jan2 = GenDay(2024, 1, 2);
    struct {
        const char* formula;
        TDateTime begin, end;
        TPointList points;
    } cases[] = {
        // A constant costs two points, at the window's ends.
        {"3", jan1, GenDay(2024, 2, 1), {{jan1, 3}, {GenDay(2024, 2, 1), 3}}},
        {"3\t5", jan1, jan2, {{jan1, 3.5}, {jan2, 3.5}}},
        // A stretch of equal values keeps its first point; the last grid point stays.
        {"IFF(HOUR(_)<12;1;2)", jan1, jan2, {{jan1, 1}, {GenAt(2024, 1, 1, 12), 2}, {jan2, 1}}},
        {"IFF(HOUR(_)<12;1;2)", jan1, GenAt(2024, 1, 1, 18), {{jan1, 1}, {GenAt(2024, 1, 1, 12), 2}, {GenAt(2024, 1, 1, 18), 2}}},
        // No grid point fits: the value at the calculation start and end.
        {"7", jan1, -1, {{jan1, 7}, {GenDay(2025, 1, 1), 7}}},
        // An evaluation error at the first point leaves the series empty.
        {"TSMean(4711;0;1)", jan1, jan2, {}},
        {"1+", jan1, jan2, {}},
    };
    for (const auto& k : cases) {
        TTimeValue ts;
        ts.InsertTimeValue(1, 99);  // replaced
        c.GenerateFunctionTSNew(nullptr, QString::fromLatin1(k.formula), ts, k.begin, k.end, false, false);
        EXPECT_EQ(Points(ts), k.points) << k.formula;
    }
    // Hour by hour over a day: every hour changes the value.
    TTimeValue hours;
    c.GenerateFunctionTSNew(nullptr, "HOUR(_)", hours, jan1, jan2, false, false);
    ASSERT_EQ(hours.Count(), 25);
    EXPECT_EQ(hours.At(23).Value, 23);
    EXPECT_EQ(hours.At(24).Time, jan2);
    // The window defaults to the calculation year; the step follows the project.
    Pid->SetCalcPeriodLengthMinutes(15);
    TTimeValue quarter;
    c.GenerateFunctionTSNew(nullptr, "MINUTE(_)", quarter, 0, jan1 + 1.0 / 24, false, false);
    EXPECT_EQ(Points(quarter), (TPointList{{jan1, 0}, {GenAt(2024, 1, 1, 0, 15), 15}, {GenAt(2024, 1, 1, 0, 30), 30},
                                           {GenAt(2024, 1, 1, 0, 45), 45}, {GenAt(2024, 1, 1, 1), 0}}));
}

TEST_F(SeriesGeneration, AnAlternativesObjectKeepsItsOwnGrid)
{
    // Another alternative with a quarter-hour step is current: A's object still lays
    // A's hourly grid.
    TAlt other = AddAlternative();
    AddProjectID(other, true).SetCalcPeriodLengthMinutes(15);
    TTimeValue ts;
    A.Calc().GenerateFunctionTSNew(nullptr, "MINUTE(_)+HOUR(_)", ts, GenDay(2024, 1, 1), GenAt(2024, 1, 1, 2), false,
                                   false);
    EXPECT_EQ(Points(ts), (TPointList{{GenDay(2024, 1, 1), 0}, {GenAt(2024, 1, 1, 1), 1}, {GenAt(2024, 1, 1, 2), 2}}));
}

TEST_F(SeriesGeneration, TheTradingModuleLaysItsGridOverTheExtendedPeriod)
{
    SetSettings(std::make_unique<TKXSettings>());
    struct TDropSettings {
        ~TDropSettings() { SetSettings(nullptr); }
    } drop;
    Settings()->MainApplication = maKaloriMARKT;
    Pid->SetExtendTSDays(1);
    TTimeValue ts;
    // Whatever the window asked for: the calculation start, then the period with a day
    // before and after it.
    A.Calc().GenerateFunctionTSNew(nullptr, "DAY(_)", ts, GenDay(2024, 6, 1), GenDay(2024, 6, 2), false, false);
    EXPECT_EQ(ts.Times().front(), GenDay(2023, 12, 31));
    EXPECT_EQ(ts.Times().back(), GenDay(2025, 1, 2));
    EXPECT_EQ(ts.Value(GenAt(2024, 6, 1, 5)), 1);
    // A constant is evaluated on the whole grid as well, not only at its ends.
    A.Calc().GenerateFunctionTSNew(nullptr, "4", ts, GenDay(2024, 6, 1), GenDay(2024, 6, 2), false, false);
    EXPECT_EQ(Points(ts), (TPointList{{GenDay(2023, 12, 31), 4}, {GenDay(2025, 1, 2), 4}}));
    // The trading history: the calculation start, then the window from the whole day
    // of its begin on a quarter-hour grid.
    A.Calc().GenerateFunctionTSNew(nullptr, "MONTH(_)*100+MINUTE(_)", ts, GenAt(2024, 6, 1, 5), GenDay(2024, 6, 3),
                                   false, true);
    EXPECT_EQ(ts.Times().front(), GenDay(2024, 1, 1));
    EXPECT_EQ(ts.At(1).Time, GenDay(2024, 6, 1));
    EXPECT_EQ(ts.At(2).Time, GenAt(2024, 6, 1, 0, 15));
    EXPECT_EQ(ts.At(2).Value, 615);
    EXPECT_EQ(ts.Times().back(), GenDay(2024, 6, 3));
}

TEST_F(SeriesGeneration, ConversionTablesAndTheTwoWayTable)
{
    TExtCondWeather& w = Function("Converted", "CONV", "5");
    w.SetTSFConversionType(tsfcConvTable);
    TConversionItem& r0 = w.Conversiontable().Add();
    r0.SetConvInput(0);
    r0.SetConvOutput(100);
    TConversionItem& r1 = w.Conversiontable().Add();
    r1.SetConvInput(10);
    r1.SetConvOutput(200);
    TExtCondCalc& c = A.Calc();
    const TDateTime b = GenDay(2024, 1, 1), e = GenDay(2024, 1, 2);
    struct {
        const char* formula;
        double value;
    } cases[] = {{"5", 150}, {"-1", 100}, {"12", 200}, {"10", 200}, {"0", 100}, {"2\t5", 125}};
    for (const auto& k : cases) {
        w.SetFuncFormular(QString::fromLatin1(k.formula));
        TTimeValue ts;
        c.GenerateFunctionTSNew(&w, QString(), ts, b, e, false, false);
        ASSERT_EQ(ts.Count(), 2) << k.formula;
        EXPECT_DOUBLE_EQ(ts.At(0).Value, k.value) << k.formula;
    }
    // Without the item the formula's own value: no conversion.
    TTimeValue plain;
    c.GenerateFunctionTSNew(nullptr, "12", plain, b, e, false, false);
    EXPECT_EQ(plain.At(0).Value, 12);

    // Two-way table: the second formula runs along row 0, the first along column 0;
    // the cells hold x + y.
    w.SetFuncFormular2ParamChecked(true);
    w.SetFuncFormular2Param("4");
    w.SetFuncFormular("50");
    TDoubleMat m(3, 3);
    m.SetItem(0, 0, -2147483647);
    m.SetItem(0, 1, 0), m.SetItem(0, 2, 10);
    m.SetItem(1, 0, 0), m.SetItem(2, 0, 100);
    m.SetItem(1, 1, 0), m.SetItem(1, 2, 10), m.SetItem(2, 1, 100), m.SetItem(2, 2, 110);
    w.SetBiInterPolMat(m);
    TTimeValue two;
    c.GenerateFunctionTSNew(&w, QString(), two, b, e, false, false);
    ASSERT_GE(two.Count(), 1);
    EXPECT_DOUBLE_EQ(two.At(0).Value, 54);
}

TEST_F(SeriesGeneration, CyclePeriodsByPriorityWithHolidays)
{
    A.Cond().SetHolyDaysType(hdtDanish);
    TExtCondWeather& w = Function("Tariff", "TARIFF", "0");
    w.SetTSFConversionType(tsfcCycle);
    w.PeriodNames() = {"Peak", "Shoulder", "Base"};
    w.PeriodValuesSL() = {"3", "2", "1"};
    TPrioType& peak = w.Periods().Add();
    peak.SetName("Peak");
    peak.SetDayStart(0), peak.SetDayEnd(4);
    peak.SetTimeStart(8.0 / 24), peak.SetTimeEnd(20.0 / 24);
    TPrioType& shoulder = w.Periods().Add();
    shoulder.SetName("Shoulder");
    shoulder.SetDayStart(0), shoulder.SetDayEnd(6);
    shoulder.SetTimeStart(6.0 / 24), shoulder.SetTimeEnd(22.0 / 24);
    shoulder.SetHolyDaysStatus(hdsHDUncond);
    TTimeValue ts;
    // Monday 1 January 2024 (New Year, a Danish holiday) to Monday 8 January.
    A.Calc().GenerateFunctionTSNew(&w, QString(), ts, GenDay(2024, 1, 1), GenDay(2024, 1, 8), false, false);
    struct {
        TDateTime t;
        double value;
    } cases[] = {
        {GenAt(2024, 1, 1, 10), 2},  // the holiday has no peak
        {GenAt(2024, 1, 2, 10), 3},  {GenAt(2024, 1, 2, 7), 2}, {GenAt(2024, 1, 2, 23), 1},
        {GenAt(2024, 1, 2, 20), 2},  // the peak ends at 20:00
        {GenAt(2024, 1, 6, 10), 2},  // Saturday: no peak
        {GenAt(2024, 1, 6, 3), 1},   {GenDay(2024, 1, 8), 1},
    };
    for (const auto& k : cases) EXPECT_EQ(ts.Value(k.t), k.value) << DateTimeToStr(k.t).toStdString();
    EXPECT_EQ(ts.Times().back(), GenDay(2024, 1, 8));
}

TEST_F(SeriesGeneration, AnnualCollationFromAMidMonthStart)
{
    // 15 March 2024 to 15 March 2025: 13 months, two year slots from 1 March.
    Period(GenDay(2024, 3, 15), GenDay(2025, 3, 15));
    TExtCondWeather& w = Function("Months", "MONTHS", "MONTH(_)");
    TExtCondCalc& c = A.Calc();
    c.CollateTS(&w, true, 0, 0, false, false);
    ASSERT_EQ(w.YearSlotCount(), 2);
    const TTimeValue* y0 = w.GetACalcWeatherData(0);
    const TTimeValue* y1 = w.GetACalcWeatherData(1);
    ASSERT_TRUE(y0 && y1);
    EXPECT_EQ(y0->Times().front(), GenDay(2024, 3, 1));
    EXPECT_EQ(y0->Times().back(), GenDay(2025, 3, 1));
    EXPECT_EQ(y1->Times().front(), GenDay(2025, 3, 1));
    EXPECT_EQ(y1->Times().back(), GenDay(2026, 3, 1));
    EXPECT_DOUBLE_EQ(w.MTSMean().GetItem(0), 3);   // March 2024
    EXPECT_DOUBLE_EQ(w.MTSMean().GetItem(11), 2);  // February 2025
    EXPECT_DOUBLE_EQ(w.MTSMean().GetItem(12), 3);  // March 2025
    // The year from 1 March 2024: each month's number weighted by its hours.
    double sum = 0, hours = 0;
    for (int k = 0; k < 12; ++k) {
        const TDateTime from = IncMonth(GenDay(2024, 3, 1), k), to = IncMonth(from, 1);
        sum += MonthOf(from) * (to - from) * 24;
        hours += (to - from) * 24;
    }
    EXPECT_NEAR(w.ATSMean().GetItem(0), sum / hours, 1e-9);
    EXPECT_FALSE(w.IsConstant);
    // The collated series of a function spans both years; its raw data are the values.
    EXPECT_EQ(w.CalcWeatherData().Times().front(), GenDay(2024, 3, 1));
    EXPECT_EQ(w.CalcWeatherData().Times().back(), GenDay(2026, 3, 1));
    EXPECT_EQ(w.WeatherData().Count(), w.CalcWeatherData().Count());
    EXPECT_GT(w.ACalcTSLastUpdatedDt, 0);

    // A constant formula: two points a year, marked constant.
    TExtCondWeather& k = Function("Three", "THREE", "3");
    c.CollateTS(&k, true, 0, 0, false, false);
    EXPECT_TRUE(k.IsConstant);
    EXPECT_EQ(Points(*k.GetACalcWeatherData(0)), (TPointList{{GenDay(2024, 3, 1), 3}, {GenDay(2025, 3, 1), 3}}));
    // A function whose formula fails keeps what it had.
    TExtCondWeather& bad = Function("Bad", "BAD", "1+");
    bad.CalcWeatherData().InsertTimeValue(GenDay(2024, 3, 1), 5);
    c.CollateTS(&bad, true, 0, 0, false, false);
    EXPECT_EQ(bad.CalcWeatherData().Count(), 1);
    EXPECT_EQ(bad.GetACalcWeatherData(0), nullptr);
}

TEST_F(SeriesGeneration, ExtensionDaysWidenTheYearButNotTheMeans)
{
    Pid->SetExtendTSDays(2);
    TExtCondWeather& w = Function("Days", "DAYS", "DAY(_)");
    TExtCondCalc& c = A.Calc();
    c.CollateTS(&w, true, 0, 0, false, false);
    const TTimeValue* y0 = w.GetACalcWeatherData(0);
    ASSERT_TRUE(y0);
    // Two days before the year and two after its end.
    EXPECT_EQ(y0->Times().front(), GenDay(2023, 12, 30));
    EXPECT_EQ(y0->Times().back(), GenDay(2025, 1, 3));
    EXPECT_EQ(y0->Value(GenAt(2025, 1, 2, 12)), 2);
    // Each month is averaged over the calendar month, the year over 2024.
    EXPECT_NEAR(w.MTSMean().GetItem(0), 16, 1e-9);    // 1 .. 31 January
    EXPECT_NEAR(w.MTSMean().GetItem(1), 15, 1e-9);    // 1 .. 29 February
    EXPECT_NEAR(w.MTSMean().GetItem(11), 16, 1e-9);   // December
    double sum = 0;
    for (int m = 1; m <= 12; ++m) {
        const int days = DaysInAMonth(2024, m);
        sum += days * (days + 1) / 2.0;
    }
    EXPECT_NEAR(w.ATSMean().GetItem(0), sum / 366, 1e-9);

    // The market module adds the strategy's days ahead after the year.
    Pid->SetMarketModuleSelected(true);
    ExtCondServices().OptiDaysAhead = [] { return 3; };
    c.CollateTS(&w, true, 0, 0, false, false);
    EXPECT_EQ(w.GetACalcWeatherData(0)->Times().back(), GenDay(2025, 1, 6));
    EXPECT_EQ(w.GetACalcWeatherData(0)->Times().front(), GenDay(2023, 12, 30));
    // One window without the annual slots: the period with its extensions.
    c.CollateTS(&w, false, 0, 0, false, false);
    EXPECT_EQ(w.CalcWeatherData().Times().front(), GenDay(2023, 12, 30));
    EXPECT_EQ(w.CalcWeatherData().Times().back(), GenDay(2025, 1, 6));
}

TEST_F(SeriesGeneration, PlainSeriesOnTheGridAndTheirAsynchrony)
{
    TExtCondWeather& p = AddSeries(*A.Series, "Outside", "TAMB");
    p.WeatherData().Clear();
    p.WeatherData().InsertTimeValue(GenDay(2024, 1, 1), 4);
    Refresh(A);
    TExtCondCalc& c = A.Calc();
    c.CollateTS(&p, true, 0, 0, false, false);
    EXPECT_TRUE(p.IsConstant);
    ASSERT_TRUE(p.GetACalcWeatherData(0));
    EXPECT_EQ(p.GetACalcWeatherData(0)->Value(GenAt(2024, 7, 1, 12)), 4);
    EXPECT_DOUBLE_EQ(p.MTSMean().GetItem(6), 4);
    EXPECT_DOUBLE_EQ(p.ATSMean().GetItem(0), 4);

    // Scaled values: value x gradient + offset.
    p.WeatherData().InsertTimeValue(GenDay(2024, 6, 1), 6);
    p.SetScalingFlag(true);
    p.SetScalingGradient(2);
    p.SetScalingOffset(1);
    c.CollateTS(&p, true, 0, 0, false, false);
    EXPECT_FALSE(p.IsConstant);
    EXPECT_EQ(p.GetACalcWeatherData(0)->Value(GenAt(2024, 3, 1, 12)), 9);
    EXPECT_EQ(p.GetACalcWeatherData(0)->Value(GenAt(2024, 7, 1, 12)), 13);

    // On the 60-minute grid: 00:00, 01:00, 01:30 is off the grid; half past every
    // hour is on it (measured from the first stamp).
    const int ndx = c.UIDToNdxWeather(p.UniqueID());
    p.WeatherData().Clear();
    for (TDateTime t : {GenAt(2024, 1, 1, 0), GenAt(2024, 1, 1, 1), GenAt(2024, 1, 1, 1, 30)}) p.WeatherData().InsertTimeValue(t, 1);
    EXPECT_TRUE(c.TestAsync(ndx));
    p.WeatherData().Clear();
    for (int h = 0; h < 5; ++h) p.WeatherData().InsertTimeValue(GenAt(2024, 1, 1, h, 30), h);
    EXPECT_FALSE(c.TestAsync(ndx));
    p.WeatherData().InsertTimeValue(GenAt(2024, 1, 1, 5, 45), 1);
    EXPECT_TRUE(c.TestAsync(ndx));
    EXPECT_FALSE(c.TestAsync(-1));
    // Gaps of whole hours stay on the grid; a point off it after a gap does not.
    p.WeatherData().Clear();
    for (int h : {0, 3, 4, 9}) p.WeatherData().InsertTimeValue(GenAt(2024, 1, 1, h), h);
    EXPECT_FALSE(c.TestAsync(ndx));
    p.WeatherData().InsertTimeValue(GenAt(2024, 1, 1, 12, 10), 1);
    EXPECT_TRUE(c.TestAsync(ndx));
    // Several at once: each series' own answer, none for an index without a series.
    EXPECT_EQ(c.TestAsync(std::vector<int32_t>{-1, ndx, -1}), (std::vector<char>{0, 1, 0}));
    // A regular series is off the grid where its step is no multiple of the hour, kept on
    // a grid of its own or time by time (a point put into its middle and taken out again).
    struct TStepCase {
        int Minutes;
        bool Off;
    };
    for (const TStepCase k : {TStepCase{15, true}, {30, true}, {45, true}, {60, false}, {90, true}, {120, false},
                              {1440, false}})
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(k.Minutes * 10 + kept);
            p.WeatherData().Clear();
            for (int i = 0; i < 6; ++i)
                p.WeatherData().InsertTimeValue(IncMinute(GenAt(2024, 1, 1, 0, 30), int64_t(i) * k.Minutes), i);
            if (kept) {
                p.WeatherData().InsertTimeValue(IncMinute(GenAt(2024, 1, 1, 0, 30), k.Minutes + 7), 9);
                p.WeatherData().DeleteAt(2);
            }
            ASSERT_EQ(p.WeatherData().Count(), 6);
            ASSERT_EQ(p.WeatherData().Times().OnGrid(), !kept);
            EXPECT_EQ(c.TestAsync(ndx), k.Off);
        }
}

// A project in Danish time calculates on the zone's standard time: an hourly series in
// standard time lies on the grid hour for hour through both clock changes, as it does in
// a project in UTC; one marked as in daylight saving time comes back from summer time.
TEST_F(SeriesGeneration, TheGridRunsInTheProjectZonesStandardTime)
{
    TExtCondWeather& standard = AddSeries(*A.Series, "Spot", "SPOT");
    TExtCondWeather& summer = AddSeries(*A.Series, "Metered", "METER");
    standard.WeatherData().Clear();
    summer.WeatherData().Clear();
    const int hours = 366 * 24;
    for (int h = 0; h < hours; ++h) {
        standard.WeatherData().InsertTimeValue(IncHour(GenDay(2024, 1, 1), h), h);
        summer.WeatherData().InsertTimeValue(IncHour(GenDay(2024, 1, 1), h), h);
    }
    summer.SetIsInDaylightSaving(true);
    for (const char* zone : {"UTC", "Romance Standard Time"}) {
        SCOPED_TRACE(zone);
        TTZIPersistent rule;
        rule.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QString::fromLatin1(zone)));
        A.Cond().SetTimeZone(QString::fromLatin1(zone));
        A.Cond().SetTimeZoneInfo(rule);
        Refresh(A);
        const bool danish = rule.TimeZoneInfo().DaylightBias != 0;
        TExtCondCalc& c = A.Calc();
        c.CollateTS(&standard, true, 0, 0, false, false);
        c.CollateTS(&summer, true, 0, 0, false, false);
        const TTimeValue& s = *standard.GetACalcWeatherData(0);
        const TTimeValue& m = *summer.GetACalcWeatherData(0);
        // The standard-time series, hour by hour over the spring and autumn days and July.
        for (TDateTime day : {GenDay(2024, 3, 31), GenDay(2024, 7, 1), GenDay(2024, 10, 27)})
            for (int h = 0; h < 24; ++h) {
                const TDateTime t = IncHour(day, h);
                ASSERT_EQ(s.Value(t), std::round((t - GenDay(2024, 1, 1)) * 24)) << h;
            }
        // Summer-time stamps: 13:00 on 1 July is 12:00 standard time in Denmark.
        EXPECT_EQ(m.Value(GenAt(2024, 7, 1, 12)), std::round((GenAt(2024, 7, 1, 12) - GenDay(2024, 1, 1)) * 24) + (danish ? 1 : 0));
        EXPECT_EQ(m.Value(GenAt(2024, 1, 15, 12)), std::round((GenAt(2024, 1, 15, 12) - GenDay(2024, 1, 1)) * 24));
    }
}

// A series with its own time zone is moved from that zone's clock onto the project zone's
// standard time: by (series bias - project bias), and back from summer time where the
// series is marked as in it. Hours of the move of a stamp, in winter and in summer.
TEST_F(SeriesGeneration, ASeriesOwnZoneMovesItOntoTheProjectsStandardTime)
{
    const struct {
        const char* Project;
        const char* Series;
        int Winter, Summer, SummerMarked;
    } cases[] = {
        {"Romance Standard Time", "Romance Standard Time", 0, 0, -1},
        {"Romance Standard Time", "UTC", 1, 1, 1},
        {"Romance Standard Time", "Eastern Standard Time", 6, 6, 5},
        {"Romance Standard Time", "Tokyo Standard Time", -8, -8, -8},
        {"Eastern Standard Time", "Eastern Standard Time", 0, 0, -1},
        {"Eastern Standard Time", "Romance Standard Time", -6, -6, -7},
        {"Eastern Standard Time", "UTC", -5, -5, -5},
        {"UTC", "Romance Standard Time", -1, -1, -2},
        {"UTC", "UTC", 0, 0, 0},
    };
    TExtCondWeather& w = AddSeries(*A.Series, "Foreign", "FOREIGN");
    w.WeatherData().Clear();
    const TDateTime first = GenDay(2024, 1, 1);
    for (int h = 0; h < 366 * 24; ++h) w.WeatherData().InsertTimeValue(IncHour(first, h), h);
    const auto rule = [](const char* Zone) {
        TTZIPersistent r;
        r.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QString::fromLatin1(Zone)));
        return r;
    };
    // The move of the stamp that lands on grid hour T.
    const auto moveAt = [&](TDateTime T) {
        const TTimeValue& y = *w.GetACalcWeatherData(0);
        return int(std::lround((T - first) * 24 - y.Value(T)));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Project << " <- " << c.Series);
        A.Cond().SetTimeZone(QString::fromLatin1(c.Project));
        A.Cond().SetTimeZoneInfo(rule(c.Project));
        w.SetTimeZone(QString::fromLatin1(c.Series));
        w.SetTimeZoneInfo(rule(c.Series));
        for (const bool marked : {false, true}) {
            w.SetIsInDaylightSaving(marked);
            Refresh(A);
            A.Calc().CollateTS(&w, true, 0, 0, false, false);
            EXPECT_EQ(moveAt(GenAt(2024, 1, 15, 12)), c.Winter) << "marked " << marked;
            EXPECT_EQ(moveAt(GenAt(2024, 7, 1, 12)), marked ? c.SummerMarked : c.Summer) << "marked " << marked;
        }
    }
}

// The stamps a window writes into a series (GridToStampTimes: a paste's or a command file's
// grid times on the series' own clock) are where the collation reads them back: every grid
// hour of 2024 on its own value, in Copenhagen, New York and Tokyo projects, for series of
// the project's zone, of UTC and of another zone, marked as in summer time or not. A local
// clock repeats the autumn's hour: that stamp holds one value, and its hours are left out.
TEST_F(SeriesGeneration, StampsWrittenOnASeriesClockAreCollatedBackOntoTheirGridHours)
{
    const auto rule = [](const char* Zone) {
        TTZIPersistent r;
        r.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QString::fromLatin1(Zone)));
        return r;
    };
    TExtCondWeather& w = AddSeries(*A.Series, "Foreign", "FOREIGN");
    const TDateTime first = GenDay(2024, 1, 1);
    const int hours = 366 * 24;
    for (const char* project : {"Romance Standard Time", "Eastern Standard Time", "Tokyo Standard Time"})
        for (const char* series : {"", "UTC", "Romance Standard Time", "Tokyo Standard Time"})
            for (const bool marked : {false, true}) {
                SCOPED_TRACE(testing::Message() << project << " <- " << (*series ? series : "own") << " marked " << marked);
                A.Cond().SetTimeZone(QString::fromLatin1(project));
                A.Cond().SetTimeZoneInfo(rule(project));
                w.SetTimeZone(QString::fromLatin1(series));
                if (*series) w.SetTimeZoneInfo(rule(series));
                w.SetIsInDaylightSaving(marked);
                const TTZI grid = A.Cond().TimeZoneInfo().TimeZoneInfo();
                std::vector<double> stamps;
                for (int h = 0; h < hours; ++h) stamps.push_back(IncHour(first, h));
                GridToStampTimes(stamps, SeriesSourceZone(w, grid), grid);
                std::map<int64_t, int> uses;
                for (double t : stamps) ++uses[DateTimeToMilliseconds(t)];
                w.WeatherData().Clear();
                for (int h = 0; h < hours; ++h) w.WeatherData().InsertTimeValue(stamps[size_t(h)], h);
                Refresh(A);
                A.Calc().CollateTS(&w, true, 0, 0, false, false);
                const TTimeValue& y = *w.GetACalcWeatherData(0);
                int checked = 0;
                for (int h = 1; h + 1 < hours; ++h) {
                    if (uses[DateTimeToMilliseconds(stamps[size_t(h)])] > 1 || uses[DateTimeToMilliseconds(stamps[size_t(h - 1)])] > 1)
                        continue;
                    ASSERT_EQ(y.Value(IncHour(first, h)), h) << FormatDateTime("yyyy-mm-dd hh:nn", IncHour(first, h)).toStdString();
                    ++checked;
                }
                EXPECT_GT(checked, hours - 30);
            }
}

// A Danish project and UTC data in a series of its own zone UTC: the 8,784 hours of 2024
// each on its own grid hour, an hour after the UTC stamp all year; the autumn's two
// 02:00 of the wall clock (UTC 00:00 and 01:00) are 01:00 and 02:00 standard time.
TEST_F(SeriesGeneration, UtcDataInASeriesOfZoneUtcLandsOnTheDanishGridHourByHour)
{
    TTZIPersistent dk, utc;
    dk.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("Romance Standard Time")));
    utc.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("UTC")));
    A.Cond().SetTimeZone(QStringLiteral("Romance Standard Time"));
    A.Cond().SetTimeZoneInfo(dk);
    TExtCondWeather& w = AddSeries(*A.Series, "Spot UTC", "SPOTUTC");
    w.WeatherData().Clear();
    const TDateTime first = GenDay(2024, 1, 1);
    const int hours = 366 * 24;
    for (int h = 0; h < hours; ++h) w.WeatherData().InsertTimeValue(IncHour(first, h), h);
    w.SetTimeZone(QStringLiteral("UTC"));
    w.SetTimeZoneInfo(utc);
    Refresh(A);
    A.Calc().CollateTS(&w, true, 0, 0, false, false);
    const TTimeValue& y = *w.GetACalcWeatherData(0);
    for (int h = 1; h < hours; ++h) ASSERT_EQ(y.Value(IncHour(first, h)), h - 1) << h;
    EXPECT_EQ(y.Value(GenAt(2024, 10, 27, 1)), (GenDay(2024, 10, 27) - first) * 24);
    EXPECT_EQ(y.Value(GenAt(2024, 10, 27, 2)), (GenDay(2024, 10, 27) - first) * 24 + 1);
}

TEST_F(SeriesGeneration, FunctionsReadTheirPrecedentsYearSeries)
{
    TExtCondWeather& p = AddSeries(*A.Series, "Outside", "TAMB");
    p.WeatherData().Clear();
    p.WeatherData().InsertTimeValue(GenDay(2024, 1, 1), 4);
    p.WeatherData().InsertTimeValue(GenDay(2024, 7, 1), 10);
    p.WeatherData().InsertTimeValue(GenDay(2025, 1, 1), 10);
    TExtCondWeather& f = Function("Double", "DOUBLE", "TAMB(_)*2");
    TExtCondCalc& c = A.Calc();
    c.CollateTS(&p, true, 0, 0, false, false);
    c.CollateTS(&f, true, 0, 0, false, false);
    const TTimeValue* y0 = f.GetACalcWeatherData(0);
    ASSERT_TRUE(y0);
    EXPECT_EQ(y0->Value(GenAt(2024, 3, 1, 5)), 8);
    EXPECT_EQ(y0->Value(GenAt(2024, 8, 1, 5)), 20);
    // Two points a change: the start, the step to 20 and the end.
    EXPECT_EQ(y0->Count(), 3);
    // A demand update reads the whole-period series.
    TTimeValue demand;
    c.GenerateFunctionTSNew(nullptr, "TAMB(_)+1", demand, GenDay(2024, 6, 30), GenDay(2024, 7, 2), true, false);
    EXPECT_EQ(demand.Value(GenAt(2024, 7, 1, 6)), 11);
}

}  // namespace
