// Period copy of series (date and week repetition, index factors, inclusion
// window), daylight-saving and time-step adaptation, and the ISO week calendar
// the week repetition rests on, checked against Python's isocalendar.
#include "formula/KVCTimeValue.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <map>

using namespace kx;

namespace {

// Hourly 2019 with a distinct value per hour: day of year * 100 + hour.
TTimeValue Hourly2019()
{
    TTimeValue tv;
    const TDateTime start = EncodeDate(2019, 1, 1);
    for (int h = 0; h < 365 * 24; ++h) tv.InsertTimeValue(IncHour(start, h), (h / 24 + 1) * 100 + h % 24);
    return tv;
}

// The value the source gives at the same hour of another day.
double SourceAt(const TTimeValue& src, TDateTime day, int hour)
{
    return src.Value(IncHour(day, hour));
}

// A central European rule: daylight saving from the last Sunday of March 02:00
// to the last Sunday of October 03:00.
TTZI CentralEurope(int32_t daylightBias)
{
    TTZI z;
    z.Bias = -60;
    z.DaylightBias = daylightBias;
    z.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    z.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    return z;
}

struct TIsoYear {
    int year;
    int monday;
    int weeks;
};
const TIsoYear IsoYears[] = {
#include "tests/data/time_value/IsoWeekReference.inc"
};

}  // namespace

TEST(TimeValueCopy, IsoWeeksAgreeWithPythonIsocalendar)
{
    const int n = int(std::size(IsoYears));
    for (int k = 1; k + 1 < n; ++k) {
        const TIsoYear& y = IsoYears[k];
        ASSERT_EQ(WeeksInAYear(y.year), y.weeks) << y.year;
        for (int d = y.monday; d < IsoYears[k + 1].monday; ++d) {
            int weekYear = 0;
            const int week = WeekOfTheYear(d, weekYear);
            ASSERT_EQ(weekYear, y.year) << d;
            ASSERT_EQ(week, (d - y.monday) / 7 + 1) << d;
            ASSERT_EQ(DayOfTheWeek(d), (d - y.monday) % 7 + 1) << d;
        }
    }
}

TEST(TimeValueCopy, InsideTheSourceThePointsAreCopied)
{
    const TTimeValue src = Hourly2019();
    TTimeValue tv;
    const TDateTime b = IncMinute(EncodeDate(2019, 3, 1), 30), e = EncodeDate(2019, 3, 3);
    tv.CopyTimeSeries(src, false, b, e, 60, false, nullptr, 0, 0);
    EXPECT_EQ(tv.At(0).Time, b);
    EXPECT_EQ(tv.At(0).Value, SourceAt(src, EncodeDate(2019, 3, 1), 0));
    EXPECT_EQ(tv.Count(), 48);  // 00:30 and the hours up to 23:00 of the next day
    EXPECT_EQ(tv.OldVal(), SourceAt(src, EncodeDate(2019, 3, 2), 23));
}

TEST(TimeValueCopy, RepeatsByDateAndTheLeapDayRepeatsTheLastValue)
{
    const TTimeValue src = Hourly2019();
    TTimeValue tv;
    tv.CopyTimeSeries(src, false, EncodeDate(2021, 1, 1), EncodeDate(2025, 1, 1), 60, false, nullptr, 0, 0);
    for (int h : {0, 10, 23})
        EXPECT_EQ(tv.Value(IncHour(EncodeDate(2021, 3, 1), h)), SourceAt(src, EncodeDate(2019, 3, 1), h));
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2024, 12, 31), 5)), SourceAt(src, EncodeDate(2019, 12, 31), 5));
    // 29 February 2024 has no source day: the value of 28 February 23:00 holds.
    const double feb28 = SourceAt(src, EncodeDate(2019, 2, 28), 23);
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2024, 2, 29), 12)), feb28);
    EXPECT_EQ(tv.Value(EncodeDate(2024, 3, 1)), SourceAt(src, EncodeDate(2019, 3, 1), 0));

    // Days before the source are searched forwards from its start.
    tv.CopyTimeSeries(src, false, EncodeDate(2017, 6, 1), EncodeDate(2017, 6, 2), 60, false, nullptr, 0, 0);
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2017, 6, 1), 7)), SourceAt(src, EncodeDate(2019, 6, 1), 7));
}

TEST(TimeValueCopy, RepeatsByWeekAndWeekday)
{
    const TTimeValue src = Hourly2019();
    TTimeValue tv;
    tv.CopyTimeSeries(src, false, EncodeDate(2020, 12, 28), EncodeDate(2021, 3, 15), 60, true, nullptr, 0, 0);
    // Monday of week 10 of 2021 is 8 March; of 2019, 4 March.
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2021, 3, 8), 9)), SourceAt(src, EncodeDate(2019, 3, 4), 9));
    // Saturday 2 January 2021 lies in week 53 (of 2020), which 2019 lacks: week 1.
    ASSERT_EQ(WeekOfTheYear(EncodeDate(2021, 1, 2)), 53);
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2021, 1, 2), 14)), SourceAt(src, EncodeDate(2019, 1, 5), 14));
    // Thursday 31 December 2020, week 53, takes week 52.
    EXPECT_EQ(tv.Value(IncHour(EncodeDate(2020, 12, 31), 3)), SourceAt(src, EncodeDate(2019, 12, 26), 3));
}

// Every day of three years after and two before the source against a plain
// linear search, as the repetition by week is described.
TEST(TimeValueCopy, WeekRepetitionAgreesWithLinearSearch)
{
    TTimeValue src;
    const TDateTime s0 = EncodeDate(2019, 1, 1), s1 = EncodeDate(2019, 12, 31);
    for (TDateTime d = s0; d <= s1; d += 1) src.InsertTimeValue(d, d - s0 + 1);
    auto search = [&](int week, int weekday, TDateTime from, int dir, TDateTime lo, TDateTime hi) {
        for (TDateTime s = from + dir;; s += dir) {
            if (WeekOfTheYear(s) == week && DayOfTheWeek(s) == weekday && lo <= s && s <= hi) return s;
            if ((dir > 0 && s > hi) || (dir < 0 && s < lo)) return -1.0;
        }
    };
    TTimeValue tv;
    const TDateTime b = EncodeDate(2017, 1, 1), e = EncodeDate(2023, 1, 1);
    tv.CopyTimeSeries(src, false, b, e, 1440, true, nullptr, 0, 0);
    double last = NoTimeValue;
    for (TDateTime day = b; day < e; day += 1) {
        if (day >= s0 && day <= s1) {
            last = day - s0 + 1;
            continue;
        }
        const int dir = day < s1 ? 1 : -1;
        const int week = WeekOfTheYear(day), weekday = DayOfTheWeek(day);
        double s = search(week, weekday, dir > 0 ? s0 - 1 : s1 + 1, dir, s0, s1);
        if (s < 0 && (week == 1 || week == 52 || week == 53)) {
            const int second = week == 1 ? 2 : (week == 52 ? 1 : (weekday >= 5 ? 1 : 52));
            s = search(second, weekday, day + 1, dir, s0, s1);
        }
        if (s >= 0)
            last = s - s0 + 1;
        else if (last == NoTimeValue || DayOf(day) == 1)
            last = 365;
        ASSERT_EQ(tv.Value(IncHour(day, 12)), last) << FormatDateTime(QStringLiteral("yyyy-mm-dd"), day).toStdString();
    }
}

TEST(TimeValueCopy, ConstantSourceGivesOnePoint)
{
    TTimeValue src;
    src.InsertTimeValue(EncodeDate(2019, 5, 5), 42);
    TTimeValue tv;
    tv.CopyTimeSeries(src, false, EncodeDate(2021, 1, 1), EncodeDate(2022, 1, 1), 60, false, nullptr, 0, 0);
    ASSERT_EQ(tv.Count(), 1);
    EXPECT_EQ(tv.At(0).Time, EncodeDate(2021, 1, 1));
    EXPECT_EQ(tv.At(0).Value, 42);
    EXPECT_EQ(tv.LastDate(), EncodeDate(2022, 1, 1));

    TTimeValue empty;
    tv.CopyTimeSeries(empty, false, 1, 2, 60, false, nullptr, 0, 0);
    EXPECT_EQ(tv.Count(), 0);
    EXPECT_EQ(tv.OldVal(), NoTimeValue);

    // Copying a series onto itself works on a copy taken first.
    TTimeValue self = Hourly2019();
    self.CopyTimeSeries(self, false, EncodeDate(2019, 2, 1), EncodeDate(2019, 2, 2), 60, false, nullptr, 0, 0);
    EXPECT_EQ(self.Count(), 24);
}

TEST(TimeValueCopy, IndexFactorAndInclusionWindow)
{
    TTimeValue src;
    const TDateTime s0 = EncodeDate(2019, 1, 1);
    for (int h = 0; h < 365 * 24; ++h) src.InsertTimeValue(IncHour(s0, h), 10);
    TTimeValue index;
    index.InsertTimeValue(s0, 100);
    index.InsertTimeValue(EncodeDate(2021, 1, 1), 150);
    const TDateTime until = EncodeDate(2021, 7, 1);
    for (bool byWeek : {false, true}) {
        SCOPED_TRACE(byWeek);
        TTimeValue tv;
        // A negative IncludedFrom is the index base and no lower limit.
        tv.CopyTimeSeries(src, false, EncodeDate(2021, 1, 1), EncodeDate(2022, 1, 1), 60, byWeek, &index, -s0, until);
        EXPECT_EQ(tv.Value(IncHour(EncodeDate(2021, 3, 10), 5)), 15);
        EXPECT_EQ(tv.Value(IncHour(until, 5)), 0);
        EXPECT_EQ(tv.Value(EncodeDate(2021, 12, 31)), 0);
    }
    // Inside the source's own dates the factor is 1.
    TTimeValue inside;
    inside.CopyTimeSeries(src, false, EncodeDate(2019, 3, 1), EncodeDate(2019, 3, 2), 60, false, &index, -s0, 0);
    EXPECT_EQ(inside.Value(IncHour(EncodeDate(2019, 3, 1), 5)), 10);
    // A zero base index gives 0.
    TTimeValue zero;
    zero.InsertTimeValue(s0, 0);
    EXPECT_EQ(src.IndexFactor(s0, EncodeDate(2021, 1, 1), &zero, 0, 0), 0);
    TTimeValue scaled;
    scaled.CopyTimeSeries(src, false, EncodeDate(2021, 1, 1), EncodeDate(2021, 1, 2), CentralEurope(-60),
                          CentralEurope(-60), 60, false, nullptr, 0, 0, true, 2, 1);
    EXPECT_EQ(scaled.Value(IncHour(EncodeDate(2021, 1, 1), 3)), 21);
}

TEST(TimeValueCopy, DaylightSavingPeriodBounds)
{
    const TTZI ce = CentralEurope(-60);
    TTZI none;
    const TDateTime a = IncHour(EncodeDate(2024, 3, 31), 2);
    const TDateTime b = IncHour(EncodeDate(2024, 10, 27), 3);
    EXPECT_FALSE(IsInDaylightSavingPeriod(a, ce, none));
    EXPECT_TRUE(IsInDaylightSavingPeriod(IncSecond(a, 1), ce, none));
    EXPECT_TRUE(IsInDaylightSavingPeriod(IncSecond(b, -1), ce, none));
    EXPECT_FALSE(IsInDaylightSavingPeriod(b, ce, none));
    EXPECT_FALSE(IsInDaylightSavingPeriod(EncodeDate(2024, 7, 1), none, none));

    // Without a rule of its own the zone takes the fallback's, moved by the
    // bias difference and starting one second early.
    TTZI plain;
    plain.Bias = 0;
    plain.DaylightBias = -60;
    const TDateTime d = IncMinute(a, 60);  // A - (Bias(fallback) - Bias) = A + 60 min
    EXPECT_FALSE(IsInDaylightSavingPeriod(IncSecond(d, -2), plain, ce));
    EXPECT_TRUE(IsInDaylightSavingPeriod(IncSecond(d, -1), plain, ce));

    EXPECT_EQ(NthDayOfWeekInMonth(2024, 3, 1, 5), EncodeDate(2024, 3, 31));
    EXPECT_EQ(NthDayOfWeekInMonth(2024, 3, 6, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(NthDayOfWeekInMonth(2024, 3, 1, 6), 0);
    EXPECT_EQ(NthDayOfWeekInMonth(2024, 13, 1, 1), 0);
}

TEST(TimeValueCopy, DaylightShiftMovesSummerPointsOnly)
{
    TTimeValue tv;
    const TDateTime jan = EncodeDate(2024, 1, 10), jul = EncodeDate(2024, 7, 10);
    tv.InsertTimeValue(jan, 1);
    tv.InsertTimeValue(jul, 2);
    tv.InsertTimeValue(EncodeDate(2024, 12, 1), 3);

    TTimeValue same = tv;
    same.ModifyDayLigth(CentralEurope(-60), CentralEurope(-60));
    EXPECT_EQ(same.Times(), tv.Times());

    TTZI proj = CentralEurope(0);
    TTimeValue moved = tv;
    moved.ModifyDayLigth(CentralEurope(-60), proj);
    EXPECT_EQ(moved.Times(), (std::vector<double>{jan, IncMinute(jul, -60), EncodeDate(2024, 12, 1)}));

    // Through the period copy, with a bias change as well.
    TTimeValue src;
    for (int h = 0; h < 366 * 24; ++h) src.InsertTimeValue(IncHour(EncodeDate(2024, 1, 1), h), h);
    TTZI from = CentralEurope(-60), to = CentralEurope(0);
    to.Bias = -120;
    TTimeValue copy;
    copy.CopyTimeSeries(src, false, EncodeDate(2024, 1, 2), EncodeDate(2024, 12, 1), from, to, 60, false, nullptr,
                        0, 0, false, 1, 0);
    // Winter: the source's 04:00 (UTC+1) is 05:00 in UTC+2; in summer the source's wall
    // clock is UTC+2 itself.
    EXPECT_EQ(copy.Value(IncHour(EncodeDate(2024, 2, 1), 5)), src.Value(IncHour(EncodeDate(2024, 2, 1), 4)));
    EXPECT_EQ(copy.Value(IncHour(jul, 5)), src.Value(IncHour(jul, 5)));
}

// The step adaptation fills every step between the first and the last point: a point
// far beyond any planning period (a damaged time) is refused instead of filling to it,
// before any memory is spent; 200 years are still adapted.
TEST(TimeValueCopy, StepAdaptationRefusesASpanBeyond200Years)
{
    const TDateTime d = EncodeDate(2025, 1, 1);
    TTimeValue far;
    far.InsertTimeValue(d, 1);
    far.InsertTimeValue(EncodeDate(2300, 1, 1), 2);
    try {
        far.ModifyToRespectTimeStep(1, -1);
        FAIL() << "adapted " << far.Count() << " points";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "The series runs from 2025-01-01 00:00 to 2300-01-01 00:00: more than 200 years at steps of 60 minutes");
    }
    EXPECT_EQ(far.Count(), 2) << "the series keeps its points";
    // A copy that has to adapt (two points) ends the same way.
    TTimeValue copy;
    EXPECT_THROW(copy.CopyTimeSeries(far, false, d, IncHour(d, 48), 60, false, nullptr, 0, 0), ERangeError);

    TTimeValue long_;
    long_.InsertTimeValue(d, 1);
    long_.InsertTimeValue(EncodeDate(2224, 1, 1), 2);
    long_.ModifyToRespectTimeStep(24, -1);
    EXPECT_GT(long_.Count(), 72000);
}

TEST(TimeValueCopy, StepAdaptationTakesTimeWeightedMeans)
{
    TTimeValue tv;
    const TDateTime d = EncodeDate(2024, 1, 1);
    tv.InsertTimeValue(d, 0);
    tv.InsertTimeValue(IncMinute(d, 30), 4);
    tv.InsertTimeValue(IncHour(d, 2), 8);
    TTimeValue step = tv;
    step.ModifyToRespectTimeStep(1, -1);
    ASSERT_EQ(step.Count(), 4);
    EXPECT_NEAR(step.At(0).Value, 2, 1e-9);
    EXPECT_EQ(step.At(1).Time, IncHour(d, 1));
    EXPECT_NEAR(step.At(1).Value, 4, 1e-9);
    EXPECT_NEAR(step.At(2).Value, 8, 1e-9);
    EXPECT_EQ(step.At(3).Time, IncMilliSecond(IncHour(d, 3), -864));
    EXPECT_EQ(step.At(3).Value, 8);

    // A step that rounds to zero minutes would never advance: nothing changes.
    TTimeValue zero = tv;
    zero.ModifyToRespectTimeStep(0.001, -1);
    EXPECT_EQ(zero.Times(), tv.Times());

    // A two-point source is adapted to the calculation step before the copy.
    TTimeValue two;
    two.InsertTimeValue(d, 1);
    two.InsertTimeValue(IncHour(d, 48), 3);
    TTimeValue copy;
    copy.CopyTimeSeries(two, false, d, IncHour(d, 48), 60, false, nullptr, 0, 0);
    EXPECT_EQ(copy.Count(), 48);
    EXPECT_NEAR(copy.Value(IncHour(d, 47)), 1, 1e-9);
}
