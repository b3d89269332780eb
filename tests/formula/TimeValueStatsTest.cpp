// Statistics, scaling, mean profiles and resampling of time-value series.
#include "formula/KVCTimeValue.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

using namespace kx;

namespace {

TDateTime At(int64_t hours, int64_t minutes = 0)
{
    return IncMinute(EncodeDate(2024, 1, 1), hours * 60 + minutes);
}

TTimeValue Series(std::initializer_list<std::pair<TDateTime, double>> pts)
{
    TTimeValue tv;
    for (const auto& [t, v] : pts) tv.InsertTimeValue(t, v);
    return tv;
}

TDateTime OneDay(TDateTime v, int32_t n)
{
    return IncDay(v, n);
}

}  // namespace

// Series to check statistics on: an hourly grid, irregular points (one value not a
// number, one infinite), one point and none.
struct TStatSeries {
    TTimeValue Grid, Irregular, One, None;
    TStatSeries()
    {
        std::mt19937 rng(5);
        for (int h = 0; h < 500; ++h) Grid.InsertTimeValue(At(h), double(rng() % 17) - 4);
        TDateTime t = At(0);
        for (int i = 0; i < 500; ++i) {
            const double v = i == 321 ? std::nan("") : i == 123 ? -INFINITY : double(rng() % 23) / 4 - 2;
            Irregular.InsertTimeValue(t, v);
            t = IncMinute(t, 1 + int64_t(rng() % 150));
        }
        One.InsertTimeValue(At(7), 3);
    }
    std::vector<TTimeValue*> All() { return {&Grid, &Irregular, &One, &None}; }
};

// Spans inside, over either end, beyond the last point, reversed, of no length, from or
// to 0 (the first or the last point) and to NaN.
const std::pair<TDateTime, TDateTime> StatSpans[] = {
    {At(3, 20), At(40, 10)}, {At(-5), At(12)}, {At(480), At(900)}, {At(1000), At(1200)}, {At(40), At(3)},
    {At(17), At(17)},        {0, At(30)},      {At(30), 0},        {At(10), std::nan("")}, {At(150), At(400)}};

// A span's sum is that of the points Values lays out for it, taken in their order.
TEST(TimeValueStats, SumValueIsTheSumOverTheSpansPoints)
{
    TStatSeries series;
    ASSERT_TRUE(series.Grid.Times().OnGrid());
    const auto oracle = [](const TTimeValue& tv, TDateTime b, TDateTime e) {
        TTimeValue pts;
        tv.Values(pts, b, e);
        double sum = 0;
        for (size_t k = 0; k + 1 < size_t(pts.Count()); ++k)
            sum += pts.ValuesArray()[k] * (pts.Times()[k + 1] - pts.Times()[k]) * 24;
        return sum;
    };
    for (const TTimeValue* tv : series.All())
        for (const auto& [b, e] : StatSpans) {
            SCOPED_TRACE(testing::Message() << tv->Count() << " points, " << b << " to " << e);
            EXPECT_EQ(std::bit_cast<uint64_t>(tv->SumValue(b, e)), std::bit_cast<uint64_t>(oracle(*tv, b, e)));
        }
}

// An extreme is the value in force at the start against every point after it up to the
// end, the first value not finite ending the walk; the traversal stands where it ended.
TEST(TimeValueStats, ExtremesWalkThePointsToTheEnd)
{
    TStatSeries series;
    const auto oracle = [](const TTimeValue& tv, TDateTime b, TDateTime e, bool max, int32_t& index) {
        const int32_t n = tv.Count();
        if (e == 0) e = tv.Times()[size_t(n - 1)];
        const auto& times = tv.Times();
        int32_t i = 0;
        if (b != 0) i = std::max(int32_t(std::upper_bound(times.begin(), times.end(), b) - times.begin()) - 1, 0);
        double r = tv.ValuesArray()[size_t(i)];
        for (++i; i < n && times[size_t(i)] <= e; ++i) {
            const double v = tv.ValuesArray()[size_t(i)];
            if (!std::isfinite(v)) break;
            r = max ? (r > v ? r : v) : (r < v ? r : v);
        }
        index = i;
        return i < n && times[size_t(i)] <= e ? tv.ValuesArray()[size_t(i)] : r;
    };
    for (TTimeValue* tv : series.All()) {
        if (tv->Count() == 0) continue;
        for (const auto& [b, e] : StatSpans)
            for (const bool max : {false, true}) {
                SCOPED_TRACE(testing::Message() << tv->Count() << " points, " << b << " to " << e << ", max " << max);
                int32_t index = -1;
                const double expected = oracle(*tv, b, e, max, index);
                EXPECT_EQ(std::bit_cast<uint64_t>(max ? tv->MaxValue(b, e) : tv->MinValue(b, e)),
                          std::bit_cast<uint64_t>(expected));
                EXPECT_EQ(tv->CurrentIndex(), index);
            }
    }
}

TEST(TimeValueStats, ExtremesCountTheValueInForceAtTheStart)
{
    TTimeValue a = Series({{At(10), 5}, {At(11), 3}, {At(12), 4}, {At(13), 9}});
    TTimeValue b = Series({{At(10), 5}, {At(11), 3}, {At(12), 8}, {At(13), 1}});
    struct {
        TTimeValue* tv;
        TDateTime from, to;
        double max, min;
    } cases[] = {
        {&a, At(10, 30), At(12), 5, 3},
        {&a, At(11), At(12), 4, 3},
        {&a, At(11), At(13), 9, 3},  // a point exactly at the end counts
        {&b, At(11, 30), At(12, 30), 8, 3},
        {&a, 0, 0, 9, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tv->MaxValue(c.from, c.to), c.max);
        EXPECT_EQ(c.tv->MinValue(c.from, c.to), c.min);
    }
    TTimeValue withNan = Series({{At(0), 1}, {At(1), std::nan("")}, {At(2), 7}});
    EXPECT_TRUE(std::isnan(withNan.MaxValue(At(0), At(2))));
    EXPECT_EQ(TTimeValue().MaxValue(0, 0), 0);

    TDateTime at = 0;
    TTimeValue c = Series({{At(0), 9}, {At(1), 3}, {At(2), 4}});
    EXPECT_EQ(c.MaxValuePer(At(0), At(3), at), 9);
    EXPECT_EQ(at, At(0));
    TTimeValue d = Series({{At(0), 2}, {At(1), 6}, {At(2), 6}, {At(3), 1}});
    EXPECT_EQ(d.MaxValuePer(At(0), At(3), at), 6);
    EXPECT_EQ(at, At(2));  // the latest point of the maximum
    // The end is one second short of 03:00, but its value is read with the
    // lookup's one-second tolerance, so the point at 03:00 counts.
    EXPECT_EQ(d.MinValuePer(At(1), At(3)), 1);
    EXPECT_EQ(d.MinValuePer(At(1), IncMilliSecond(At(3), -1)), 6);
}

// The extreme over a span is that of the points Values lays out for it (the span one
// second short at its end, which lies on a point where the span ends a second after it),
// the latest of equal ones giving its time.
TEST(TimeValueStats, ExtremesPerSpanAreThoseOfTheSpansPoints)
{
    TStatSeries s;
    std::vector<std::pair<TDateTime, TDateTime>> spans(std::begin(StatSpans), std::end(StatSpans));
    for (const TTimeValue* tv : s.All())
        for (int32_t i = 5; i < tv->Count(); i += 97) spans.emplace_back(At(2), IncMilliSecond(tv->At(i).Time, MSecsPerSec));
    for (TTimeValue* tv : s.All())
        for (const auto& [from, to] : spans)
            for (const bool max : {true, false}) {
                SCOPED_TRACE(testing::Message() << tv->Count() << " points, " << from << " to " << to << " " << max);
                TDateTime at = -1;
                const double got = max ? tv->MaxValuePer(from, to, at) : tv->MinValuePer(from, to);
                if (tv->Count() == 0) {
                    EXPECT_EQ(got, 0);
                    continue;
                }
                TTimeValue pts;
                tv->Values(pts, from, IncMilliSecond(to, -MSecsPerSec));
                double want = pts.At(0).Value;
                TDateTime wantAt = pts.At(0).Time;
                for (int32_t k = 1; k < pts.Count(); ++k) {
                    const double v = pts.At(k).Value;
                    want = max ? (want > v ? want : v) : (want < v ? want : v);
                    if (v == want) wantAt = pts.At(k).Time;
                }
                EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want));
                if (max) {
                    EXPECT_EQ(std::bit_cast<uint64_t>(at), std::bit_cast<uint64_t>(wantAt));
                }
            }
}

TEST(TimeValueStats, IntegralsMeansAndCounts)
{
    TTimeValue tv = Series({{At(0), 10}, {At(1), 20}});
    EXPECT_NEAR(tv.SumValue(At(0), At(2)), 30, 1e-6);  // hours from day differences
    EXPECT_NEAR(tv.MeanValue(At(0), At(2)), 15, 1e-6);
    EXPECT_NEAR(tv.SumValue(At(0, 30), At(1, 30)), 15, 1e-6);
    EXPECT_EQ(tv.MeanValue(At(1), At(1)), 20);
    EXPECT_EQ(tv.SumValue(0, 0), 0);
    TTimeValue hourly = Series({{At(0), 1}, {At(1), 2}, {At(2), 3}});
    EXPECT_NEAR(hourly.Total(), 6, 1e-6);
    EXPECT_EQ(TTimeValue().Total(), 0);

    TTimeValue u = Series({{At(0), 1}, {At(1), 2}, {At(2), 1}, {At(3), std::nan("")}, {At(4), 0}, {At(5), -0.0}});
    EXPECT_EQ(u.UniqueValuesCount(), 4);
    EXPECT_EQ(u.LastValueGreatherThan(1.5), At(1));
    EXPECT_EQ(u.LastValueGreatherThan(5), 0);
}

TEST(TimeValueStats, PercentilesOfSortedSamples)
{
    std::vector<double> values(100);
    for (int i = 0; i < 100; ++i) values[size_t(i)] = i;
    std::shuffle(values.begin(), values.end(), std::mt19937(3));
    TTimeValue tv;
    for (int i = 0; i < 100; ++i) tv.InsertTimeValue(At(i), values[size_t(i)]);
    EXPECT_EQ(tv.PctValueHourly(At(0), At(100), 10, 60), (TArOfDouble{89, 99, 8, 0}));
    EXPECT_EQ(tv.PctValueHourly(At(0), At(0), 10, 60), (TArOfDouble{0, 0, 0, 0}));  // no sample
}

TEST(TimeValueStats, LastMaxValueInMonthFindsTheLatestStep)
{
    TTimeValue tv;
    const TDateTime feb = EncodeDate(2024, 2, 1);
    for (int h = 0; h < 29 * 24; ++h) tv.InsertTimeValue(IncHour(feb, h), h % 24 == 5 ? 50 : 1);
    const TTimeValueRec r = tv.LastMaxValueInMonth(EncodeDate(2024, 1, 1), 1, 60);
    EXPECT_EQ(r.Value, 50);
    EXPECT_EQ(r.Time, IncHour(EncodeDate(2024, 2, 29), 5));
}

TEST(TimeValueStats, WeeklyMeansAverageEachWeekdayOfThePeriod)
{
    // Each day's value is its day of month, so a weekday's profile is the mean
    // of its dates.
    TTimeValue tv;
    const TDateTime feb = EncodeDate(2024, 2, 1);
    for (int h = 0; h < 29 * 24; ++h) tv.InsertTimeValue(IncHour(feb, h), h / 24 + 1);
    tv.InsertTimeValue(EncodeDate(2024, 3, 1), 1);
    std::unique_ptr<TTimeValue> w(tv.WeeklyMeans(feb, EncodeDate(2024, 3, 1), &IncMonth, nullptr));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Count(), 29 * 24);
    EXPECT_NEAR(w->Value(IncHour(EncodeDate(2024, 2, 12), 7)), (5 + 12 + 19 + 26) / 4.0, 1e-6);   // Mondays
    EXPECT_NEAR(w->Value(IncHour(EncodeDate(2024, 2, 29), 23)), (1 + 8 + 15 + 22 + 29) / 5.0, 1e-6);  // Thursdays

    std::unique_ptr<TTimeValue> d(tv.DailyMeans(feb, EncodeDate(2024, 3, 1), &IncMonth, nullptr));
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->Value(IncHour(feb, 3)), 15, 1e-6);  // mean of 1 .. 29
    EXPECT_EQ(tv.DailyMeans(feb, feb, &IncMonth, nullptr), nullptr);
}

// A period without a day of data would divide by Round(n / 24) = 0: such a
// period gets no profile instead of infinite values.
TEST(TimeValueStats, ProfilePeriodsWithoutDataGetNoProfile)
{
    TTimeValue tv;
    const TDateTime jan3 = EncodeDate(2024, 1, 3);
    for (int h = 0; h < 48; ++h) tv.InsertTimeValue(IncHour(jan3, h), h % 24);
    std::unique_ptr<TTimeValue> d(tv.DailyMeans(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 5), &OneDay, nullptr));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Count(), 48);  // only the days with data
    EXPECT_EQ(d->At(0).Time, jan3);
    for (int32_t i = 0; i < d->Count(); ++i) EXPECT_TRUE(std::isfinite(d->At(i).Value));
    EXPECT_NEAR(d->Value(IncHour(jan3, 30)), 6, 1e-6);

    // A period shorter than a week: weekdays that do not occur get nothing.
    TTimeValue target;
    TTimeValue* w = tv.WeeklyMeans(jan3, IncDay(jan3, 2), &OneDay, &target);
    EXPECT_EQ(w, &target);
    for (int32_t i = 0; i < target.Count(); ++i) EXPECT_TRUE(std::isfinite(target.At(i).Value));
}

TEST(TimeValueStats, ScalingAccumulationAndResampling)
{
    TTimeValue tv = Series({{At(0), 1}, {At(1), 2}});
    tv.TimeSeriesScaling(2, 1);
    tv.AddNumberToAll(1);
    tv.MulNumberToAll(0.5);
    EXPECT_EQ(tv.At(0).Value, 2);
    EXPECT_EQ(tv.At(1).Value, 3);

    TTimeValue acc = Series({{At(-1), 10}});
    tv.ConvertToAccumulated(acc, 2);
    EXPECT_EQ(acc.Value(At(0)), 14);
    EXPECT_EQ(acc.Value(At(1)), 20);

    TTimeValue day = Series({{At(0), 1}, {At(12), 2}});
    TTimeValue r;
    r.InsertTimeValue(5, 5);
    day.ResampleInto(r, At(0), At(24), 15);
    ASSERT_EQ(r.Count(), 96);
    EXPECT_EQ(r.At(95).Time, At(23, 45));
    EXPECT_EQ(r.At(48).Value, 2);
}

// A running total continued from the points a series kept is, bit for bit, the total
// summed from its first point: month by month with the extra days of a month replaced by
// the next, and made anew where the kept points do not match the total's.
TEST(TimeValueStats, ContinuedAccumulationEqualsTheSumFromTheFirstPoint)
{
    const double factor = 0.1;  // no exact binary fraction: every addition rounds
    const auto value = [](int32_t h) { return 0.37 + 0.013 * (h % 17) + 1e-7 * h; };
    TTimeValue series, continued;
    // Periods of 100 hours, each with 30 hours beyond its end that the next rewrites.
    for (int32_t start = 0; start < 600; start += 100) {
        const auto& times = series.Times();
        const int32_t kept = int32_t(std::lower_bound(times.begin(), times.end(), At(start)) - times.begin());
        for (int32_t h = start; h < start + 130; ++h) series.InsertTimeValue(At(h), value(h) + start);
        series.ContinueAccumulated(continued, factor, kept);
        TTimeValue whole;
        series.ConvertToAccumulated(whole, factor);
        ASSERT_EQ(continued.Count(), whole.Count()) << start;
        for (int32_t i = 0; i < whole.Count(); ++i) {
            ASSERT_EQ(continued.At(i).Time, whole.At(i).Time) << start << " " << i;
            ASSERT_EQ(std::bit_cast<uint64_t>(continued.At(i).Value), std::bit_cast<uint64_t>(whole.At(i).Value))
                << start << " " << i;
        }
    }
    // Kept points whose times the total does not hold: the total is made anew.
    TTimeValue other = Series({{At(-5), 100}, {At(0), 100}});
    series.ContinueAccumulated(other, factor, 2);
    TTimeValue whole;
    series.ConvertToAccumulated(whole, factor);
    ASSERT_EQ(other.Count(), whole.Count());
    EXPECT_EQ(other.At(whole.Count() - 1).Value, whole.At(whole.Count() - 1).Value);
    EXPECT_EQ(other.At(0).Time, series.At(0).Time);
}

TEST(TimeValueStats, SumTimeValuesOnTheCalculationGrid)
{
    TTimeValue a = Series({{At(0), 1}, {At(2), 3}});
    TTimeValue b = Series({{At(0, 30), 10}});
    TTimeValue target;
    SumTimeValues(target, {&a, &b}, At(0), At(3), 60);
    // Grid points carry the sums, the extra point time of b keeps 0.
    EXPECT_EQ(target.Value(At(0)), 11);
    EXPECT_EQ(target.Value(At(0, 30)), 0);
    EXPECT_EQ(target.Value(At(1)), 11);
    EXPECT_EQ(target.Value(At(2)), 13);
    EXPECT_EQ(target.Value(At(3)), 13);

    // The old content of the target is added.
    SumTimeValues(target, {&a}, At(0), At(2), 60);
    EXPECT_EQ(target.Value(At(0)), 12);
    EXPECT_EQ(target.Value(At(1)), 12);
}
