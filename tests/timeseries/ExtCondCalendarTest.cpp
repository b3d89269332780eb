// The planning period and calendar of the external-conditions object: year and month
// indexes, the year counts, the texts and the meta information.
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/ProjectIDData.h"
#include "platform/rtl/DateUtils.h"

using namespace kx;
using namespace kx::test;

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

class ExtCondCalendar : public ExtCondProject {
protected:
    TAlt Period(TDateTime Start, TDateTime End)
    {
        TAlt a = AddAlternative();
        a.Cond().SetCalcStart(Start);
        a.Cond().SetCalcEnd(End);
        Refresh(a);
        return a;
    }
};

TEST(CalendarDifference, CountsLikeACalendarWithTheMonthEndRule)
{
    struct Case {
        TDateTime a, b;
        int years, months, days;
    } cases[] = {
        {D(2024, 3, 1), D(2025, 3, 1), 1, 0, 0},
        // The last day of a month is day 0 of the next: one day short of a year.
        {D(2024, 3, 1), D(2025, 2, 28), 0, 11, 27},
        {D(2023, 3, 1), D(2024, 2, 29), 0, 11, 28},
        {D(2024, 1, 31), D(2024, 2, 29), 0, 1, 0},
        {D(2023, 1, 31), D(2023, 2, 28), 0, 1, 0},
        {D(2024, 3, 15), D(2026, 3, 14), 1, 11, 27},
        {D(2024, 3, 15), D(2024, 3, 15), 0, 0, 0},
    };
    for (const Case& c : cases)
        for (bool swapped : {false, true}) {
            const TCalendarDiff d = swapped ? CalendarDifference(c.b, c.a) : CalendarDifference(c.a, c.b);
            EXPECT_EQ(d.Years, c.years) << DateToStr(c.a).toStdString() << " " << DateToStr(c.b).toStdString();
            EXPECT_EQ(d.Months, c.months) << DateToStr(c.a).toStdString() << " " << DateToStr(c.b).toStdString();
            EXPECT_EQ(d.Days, c.days) << DateToStr(c.a).toStdString() << " " << DateToStr(c.b).toStdString();
        }
    // The time of day plays no part.
    EXPECT_EQ(CalendarDifference(D(2024, 3, 1) + 0.9, D(2025, 3, 1) + 0.1).Years, 1);
}

TEST(CalendarForm, DayNumbersCountFrom1600)
{
    EXPECT_EQ(DateTimeToStDateTime(D(1600, 1, 1)), (TStDateTimeRec{0, 0}));
    EXPECT_EQ(DateTimeToStDateTime(EncodeDateTime(1600, 1, 2, 12, 0, 0, 0)), (TStDateTimeRec{1, 43200}));
    const TStDateTimeRec r = DateTimeToStDateTime(EncodeDateTime(2024, 3, 15, 6, 30, 0, 0));
    EXPECT_EQ(StDateToDateTime(r.D), D(2024, 3, 15));
    EXPECT_EQ(r.T, 6 * 3600 + 30 * 60);
}

TEST_F(ExtCondCalendar, YearsFromAMidMonthStartAndTheirClamp)
{
    TAlt a = Period(D(2024, 3, 15), D(2026, 3, 15));
    TExtCondCalc& c = a.Calc();
    EXPECT_EQ(c.MonthsInCalculationNew(), 25);
    EXPECT_EQ(c.YearSlotsInCalculation(), 3);
    EXPECT_EQ(c.YearsInCalculation(), 2);
    struct {
        TDateTime t;
        int year;
    } cases[] = {{D(2025, 2, 28), 0}, {D(2025, 3, 1), 1}, {D(2026, 3, 1), 2}, {D(2027, 6, 1), 2},
                 {D(2024, 2, 10), 0}, {D(2023, 2, 10), 0}, {D(2024, 3, 1), 0}, {EncodeDateTime(2025, 2, 28, 23, 59, 0, 0), 0}};
    for (const auto& k : cases) EXPECT_EQ(c.YearNdx(k.t), k.year) << DateTimeToStr(k.t).toStdString();
    EXPECT_EQ(c.YearNdxToTime(1), D(2025, 3, 15));

    // Started years: the start date is year 0, the day after it year 1.
    struct {
        TDateTime t;
        int year;
    } old[] = {{D(2024, 3, 15) + 0.75, 0}, {D(2024, 3, 16), 1}, {D(2025, 3, 15), 1}, {D(2025, 3, 16), 2}, {D(2031, 1, 1), 2}};
    for (const auto& k : old) EXPECT_EQ(c.YearNdxOld(k.t), k.year) << DateTimeToStr(k.t).toStdString();
}

// Times asked one after the other (the latest answer kept) get the year of the same
// time asked alone: every 7 minutes over the first day of a year, the last millisecond
// and the half milliseconds around each midnight, backwards too, and every 5 hours
// from before the start to after the end.
TEST_F(ExtCondCalendar, YearsOfTimesInARowAreThoseOfEachTimeAlone)
{
    TAlt a = Period(D(2024, 3, 15), D(2026, 3, 15));
    TExtCondCalc& c = a.Calc();
    std::vector<TDateTime> times;
    for (TDateTime t = D(2024, 1, 1); t < D(2027, 6, 1); t += 5 / 24.0) times.push_back(t);
    for (const TDateTime day : {D(2025, 2, 27), D(2025, 2, 28), D(2025, 3, 1), D(2026, 2, 28), D(2026, 3, 1)}) {
        for (int m = 0; m < 24 * 60; m += 7) times.push_back(day + m / 1440.0);
        for (const double ms : {-1.0, -0.5, -0.49, 0.0, 0.49, 0.5, 1.0})
            times.push_back(day + 1 + ms * OneMillisecond);
    }
    const size_t n = times.size();
    for (size_t i = 0; i < n; ++i) times.push_back(times[n - 1 - i]);
    std::vector<int32_t> inARow, alone;
    for (const TDateTime t : times) inARow.push_back(c.YearNdx(t));
    for (const TDateTime t : times) {
        (void)c.YearNdx(D(2031, 7, 7));  // another day in between: nothing kept helps
        alone.push_back(c.YearNdx(t));
    }
    EXPECT_EQ(inARow, alone);
    EXPECT_EQ(c.YearNdx(D(2025, 3, 1) - 0.25 * OneMillisecond), 1) << "rounds to the next day";
    EXPECT_EQ(c.YearNdx(D(2025, 3, 1) - 2 * OneMillisecond), 0);
}

TEST_F(ExtCondCalendar, TheYearClampFollowsTheEndOfTheLastRefresh)
{
    TAlt a = Period(D(2024, 3, 15), D(2026, 3, 15));
    a.Cond().SetCalcEnd(D(2027, 3, 15));
    EXPECT_EQ(a.Calc().YearNdx(D(2027, 3, 1)), 2);  // not refreshed: the previous end still bounds
    // A change that does not look later than the previous refresh (same millisecond)
    // is taken by the next refresh all the same.
    a.Cond().SetModifiedTime(0);
    Refresh(a);
    EXPECT_EQ(a.Calc().YearNdx(D(2027, 3, 1)), 3);
    EXPECT_EQ(a.Calc().YearNdx(D(2028, 3, 1)), 3);
    EXPECT_EQ(a.Calc().CalcEndTimeSt(), DateTimeToStDateTime(D(2027, 3, 15)));
}

TEST_F(ExtCondCalendar, MonthsCountCalendarMonthsFromTheStart)
{
    TAlt a = Period(D(2024, 1, 1), D(2025, 1, 1));
    TExtCondCalc& c = a.Calc();
    struct {
        TDateTime t;
        int month;
    } cases[] = {{EncodeDateTime(2024, 1, 31, 23, 0, 0, 0), 0},
                 {D(2024, 2, 1), 1},
                 {D(2023, 12, 31), -1},
                 {D(2027, 3, 5), 38},
                 {D(2024, 3, 1), 2}};
    for (const auto& k : cases) EXPECT_EQ(c.MonthNdx(k.t), k.month) << DateTimeToStr(k.t).toStdString();
    EXPECT_EQ(TExtCondCalc::MonthNdxToYearNdx(-1), 0);
    EXPECT_EQ(TExtCondCalc::MonthNdxToYearNdx(23), 1);
    EXPECT_EQ(c.MonthNdxToTime(13), D(2025, 2, 1));
}

// Each thread keeps the month of its last answer: at every step of a walk, at the last
// milliseconds of a month (where the date's rounding moves into the next) and after the
// start moved, the answers are the calendar's.
TEST_F(ExtCondCalendar, MonthsKeptBetweenCallsAnswerAsTheCalendar)
{
    for (const TDateTime start : {D(2024, 1, 15), D(2024, 3, 1)}) {
        TAlt a = Period(start, D(2025, 3, 1));
        TExtCondCalc& c = a.Calc();
        const auto calendar = [&](TDateTime t) {
            return t < start ? -1 : 12 * (YearOf(t) - YearOf(start)) + (MonthOf(t) - MonthOf(start));
        };
        for (TDateTime t = D(2023, 12, 20); t < D(2025, 2, 10); t = IncMinute(t, 67))
            ASSERT_EQ(c.MonthNdx(t), calendar(t)) << DateTimeToStr(t).toStdString();
        for (const TDateTime monthEnd : {D(2024, 2, 1), D(2024, 4, 1), D(2025, 1, 1)}) {
            EXPECT_EQ(c.MonthNdx(monthEnd - 10), calendar(monthEnd - 10));  // the month is kept
            for (const double ms : {5.0, 1.0, 0.6, 0.4, 0.1}) {
                const TDateTime t = monthEnd - ms * OneMillisecond;
                EXPECT_EQ(c.MonthNdx(t), calendar(t)) << ms << " ms before " << DateTimeToStr(monthEnd).toStdString();
            }
        }
        EXPECT_EQ(c.MonthNdx(start - OneMillisecond), -1);
        EXPECT_EQ(c.MonthNdx(start), 0);
    }
}

TEST_F(ExtCondCalendar, YearsInCalculationRoundsAndCorrects)
{
    struct {
        TDateTime end;
        int years;
        int yearSlots;
    } cases[] = {{D(2025, 1, 1), 1, 1}, {D(2025, 1, 15), 2, 2}, {D(2024, 12, 1), 1, 1}, {D(2026, 7, 1), 3, 3},
                 {D(2024, 1, 2), 1, 1}};
    for (const auto& k : cases) {
        TAlt a = Period(D(2024, 1, 1), k.end);
        EXPECT_EQ(a.Calc().YearsInCalculation(), k.years) << DateToStr(k.end).toStdString();
        EXPECT_EQ(a.Calc().YearSlotsInCalculation(), k.yearSlots) << DateToStr(k.end).toStdString();
    }
}

TEST_F(ExtCondCalendar, WithoutExternalConditionsEverythingCountsFromZero)
{
    TKVMain& m = KVMainList().Add();
    SetCurrentKVMain(&m);
    TExtCondCalc& c = *GetExtCondCalc();
    c.UpdateInternalData(0, 0);
    EXPECT_EQ(c.GetData(), nullptr);
    EXPECT_EQ(c.CalcStartTime(), 0);
    EXPECT_EQ(c.CalcEndTime(), 0);
    EXPECT_EQ(c.MonthsInCalculationNew(), 0);
    EXPECT_EQ(c.YearSlotsInCalculation(), 1);
    EXPECT_EQ(c.MonthNdx(D(2024, 1, 1)), 12 * (2024 - 1899) + (1 - 12));  // from 30 December 1899
    EXPECT_FALSE(c.DateIsHolyday(D(2024, 12, 25)));
    EXPECT_TRUE(c.TimeZone().isEmpty());
    EXPECT_THROW(c.HolyDays(), Exception);
    c.FillMetaInformation();  // nothing to describe, and no failure
}

TEST_F(ExtCondCalendar, TextsHolidaysAndWeekends)
{
    TAlt a = Period(D(2024, 3, 1), D(2025, 3, 1));
    TFormatSettings fs = FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    SetFormatSettings(fs);
    EXPECT_EQ(a.Calc().StartTimeStr(0), QStringLiteral("03.2024 - 02.2025"));
    // A last year cut short ends at its last calculated month; the end is exclusive.
    for (auto [end, text] : {std::pair{D(2026, 1, 1), "07.2025 - 12.2025"}, std::pair{D(2026, 1, 15), "07.2025 - 01.2026"},
                             std::pair{D(2026, 7, 1), "07.2025 - 06.2026"}, std::pair{D(2027, 3, 1), "07.2025 - 06.2026"}}) {
        TAlt b = Period(D(2024, 7, 1), end);
        EXPECT_EQ(b.Calc().StartTimeStr(1), QString::fromLatin1(text)) << text;
    }

    for (int day : {6, 7}) EXPECT_TRUE(TExtCondCalc::DateIsWeekend(D(2024, 1, day))) << day;
    EXPECT_FALSE(TExtCondCalc::DateIsWeekend(D(2024, 1, 8)));
    a.Cond().SetHolyDaysType(hdtDanish);
    EXPECT_TRUE(a.Calc().DateIsHolyday(D(2024, 12, 25)));
    EXPECT_TRUE(a.Calc().DateIsWeekendOrHolyday(D(2024, 12, 25)));
    EXPECT_FALSE(a.Calc().DateIsWeekendOrHolyday(D(2024, 12, 27)));
    EXPECT_TRUE(a.Calc().DateIsWeekendOrHolyday(D(2024, 12, 28)));
    EXPECT_EQ(a.Calc().HolyDaysType(), hdtDanish);
    EXPECT_EQ(a.Calc().TimeZone(), a.Cond().TimeZone());
}

TEST_F(ExtCondCalendar, FirstIndexDateIsTheEarliestOfStartDemandsAndEconomy)
{
    TAlt a = Period(D(2024, 3, 1), D(2025, 3, 1));
    EXPECT_EQ(a.Calc().FirstCalcIndexDateTime(), D(2024, 3, 1));
    ExtCondServices().FirstDemandDate = [] { return D(2024, 1, 1); };
    ExtCondServices().EconomyFirstIndexDate = [] { return D(2023, 6, 1); };
    EXPECT_EQ(a.Calc().FirstCalcIndexDateTime(), D(2023, 6, 1));
}

TEST_F(ExtCondCalendar, MetaInformationOfThePlanningPeriod)
{
    struct Case {
        TDateTime start, end;
        bool operation;
        int years;
        const char* text;
    } cases[] = {
        {D(2024, 1, 1), D(2024, 2, 1), true, 1, "0 month(s) and 30 day(s) and 23 hours(s)"},
        {D(2024, 1, 1), EncodeDateTime(2024, 3, 15, 12, 0, 0, 0), true, 1, "2 month(s) and 14 day(s) and 11 hours(s)"},
        {D(2024, 1, 1), D(2026, 7, 1), false, 2, ""},  // 2.49 years round to 2; no text outside operation
        {D(2024, 1, 1), D(2024, 1, 5), false, 1, ""},
    };
    for (const Case& k : cases) {
        TAlt a = Period(k.start, k.end);
        TProjectID& pid = AddProjectID(a, k.operation);
        pid.ProjMetaInfo().Data.PlanningPeriodStr = QStringLiteral("old");
        a.Calc().FillMetaInformation();
        const TProjMetaInformationData& m = pid.ProjMetaInfo().Data;
        EXPECT_EQ(m.StartPlanPeriod, k.start);
        EXPECT_EQ(m.EndPlanPeriod, k.end);
        EXPECT_EQ(m.NumOfYears, k.years) << k.text;
        EXPECT_EQ(m.PlanningPeriodStr, QString::fromLatin1(k.text));
    }
}

TEST_F(ExtCondCalendar, ChangeTimesOfTheYearSeriesInTheWindow)
{
    TAlt a = Period(D(2024, 1, 1), D(2026, 1, 1));
    auto& w1 = *static_cast<TExtCondWeather*>(AddNode(*a.Series, "TExtCondWeather", "A").BaseData());
    auto& w2 = *static_cast<TExtCondWeather*>(AddNode(*a.Series, "TExtCondWeather", "B").BaseData());
    Refresh(a);
    for (TExtCondWeather* w : {&w1, &w2}) {
        auto y1 = std::make_unique<TTimeValue>();
        for (int d : {1, 5, 9}) y1->InsertTimeValue(D(2025, 1, d), d);
        w->SetACalcWeatherData(1, std::move(y1));
    }
    TDateTimeAr ct;
    a.Calc().ChangeTimes(D(2025, 1, 2), D(2025, 1, 9), ct);
    EXPECT_EQ(ct, (TDateTimeAr{D(2025, 1, 5), D(2025, 1, 5)}));
    ct.clear();
    a.Calc().WeatherChangeTimes(0, D(2025, 1, 1), 0, ct);
    EXPECT_EQ(ct.size(), 3u);
    a.Calc().ChangeTimes(D(2024, 1, 1), D(2024, 2, 1), ct);  // no year-0 series: nothing
    EXPECT_EQ(ct.size(), 3u);
}

}  // namespace
