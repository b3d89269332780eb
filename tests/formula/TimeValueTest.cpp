// Time-value series: step semantics, insertion rules, traversal and lookup,
// extraction, the text form and the stored form against object streams written
// by Free Pascal's TWriter.
#include "formula/KVCTimeValue.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/ReferenceStreams.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iomanip>
#include <random>

using namespace kx;

namespace {

// 1 January 2024 plus hours and minutes, through the whole-millisecond helper.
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

std::vector<std::pair<TDateTime, double>> Points(const TTimeValue& tv)
{
    std::vector<std::pair<TDateTime, double>> r;
    for (int32_t i = 0; i < tv.Count(); ++i) r.emplace_back(tv.At(i).Time, tv.At(i).Value);
    return r;
}

template <class TExc>
void ExpectThrowMessage(const std::function<void()>& f, const char* text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const TExc& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String(text))) << e.Message().toStdString();
    }
}

class FormatScope {
public:
    explicit FormatScope(const TFormatSettings& fs) : FOld(FormatSettings()) { SetFormatSettings(fs); }
    ~FormatScope() { SetFormatSettings(FOld); }

private:
    TFormatSettings FOld;
};

}  // namespace

// ---- step function and insertion ------------------------------------------------------------

TEST(TimeValue, ValueIsTheStepInForceWithOneSecondTolerance)
{
    TTimeValue tv = Series({{At(0), 5}, {At(1), 7}});
    EXPECT_EQ(tv.Value(At(0, 30)), 5);
    EXPECT_EQ(tv.Value(IncMilliSecond(At(1), -500)), 7);   // within a second of the next point
    EXPECT_EQ(tv.Value(IncMilliSecond(At(1), -1001)), 5);
    EXPECT_EQ(tv.Value(At(500)), 7);
    EXPECT_EQ(tv.Value(At(-48)), 5);
    EXPECT_EQ(tv.Value(-3.0), 5);  // times <= 0 are taken as they are
    EXPECT_EQ(TTimeValue().Value(At(0)), 0);
}

// Times a second before a point, give or take up to 3 ms in steps of a tenth: the value in
// force at the time a second later rounded to the millisecond, as a search of every point
// finds it, asked in order (step by step, as a run asks) and at random.
TEST(TimeValue, ValueAroundASecondBeforeAPointIsTheRoundedLookUps)
{
    TTimeValue tv;
    std::vector<TDateTime> points;
    for (int h = 0; h < 48; ++h) points.push_back(IncMilliSecond(At(h), h % 3 == 0 ? 0 : 7 * h));
    for (size_t i = 0; i < points.size(); ++i) tv.InsertTimeValue(points[i], double(i));
    const auto expected = [&](TDateTime t) {
        const TDateTime later = IncMilliSecond(t, 1000);
        double v = 0;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] <= later) v = double(i);
        return v;
    };
    std::vector<TDateTime> asks;
    for (const TDateTime p : points)
        for (int tenth = -30; tenth <= 30; ++tenth)
            asks.push_back(p - 1.0 / SecsPerDay + tenth * 0.1 / MSecsPerDay);
    for (const TDateTime t : asks) ASSERT_EQ(tv.Value(t), expected(t)) << std::setprecision(17) << t;
    std::mt19937 rnd(7);
    std::shuffle(asks.begin(), asks.end(), rnd);
    for (const TDateTime t : asks) ASSERT_EQ(tv.Value(t), expected(t)) << std::setprecision(17) << t;
}

TEST(TimeValue, InsertReplacesAddsAndKeepsOrder)
{
    TTimeValue tv;
    tv.InsertTimeValue(At(2), 2);
    tv.InsertTimeValue(At(0), 0);
    tv.InsertTimeValue(At(1), 1);
    tv.InsertTimeValue(At(1), 10);  // replaces
    tv.InsertOrAddTimeValue(At(2), 5);
    tv.InsertOrAddTimeValue(IncMilliSecond(At(2), 1), 3);  // one millisecond later: a new point
    tv.InsertTimeValue(std::nan(""), 9);                  // no place in the order
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{
                              {At(0), 0}, {At(1), 10}, {At(2), 7}, {IncMilliSecond(At(2), 1), 3}}));
    EXPECT_EQ(tv.IndexOf(At(1)), 1);
    EXPECT_EQ(tv.IndexOf(At(1, 1)), -1);
    EXPECT_THROW(tv.At(4), EListError);
}

// A point found by a look-up and then overwritten or asked for again: the same index and
// the same replacement as a search from scratch, at the first, a middle and the last point.
TEST(TimeValue, APointJustLookedUpIsFoundAgainWhereItIs)
{
    for (const int32_t at : {0, 1, 3}) {
        TTimeValue tv = Series({{At(0), 0}, {At(1), 1}, {At(2), 2}, {At(3), 3}});
        EXPECT_EQ(tv.Value(At(at)), at);
        EXPECT_EQ(tv.IndexOf(At(at)), at);
        EXPECT_EQ(tv.Value(At(at)), at);
        tv.InsertTimeValue(At(at), 10 + at);
        EXPECT_EQ(tv.Count(), 4);
        EXPECT_EQ(tv.Value(At(at)), 10 + at);
        EXPECT_EQ(tv.IndexOf(IncMilliSecond(At(at), 1)), -1);
        EXPECT_EQ(tv.Value(At(at)), 10 + at);
        EXPECT_EQ(tv.IndexOf(IncMilliSecond(At(at), -1)), -1);
    }
}

// Adding a series gives what inserting its points one by one gives: appended as a block
// when they all follow the last point, merged otherwise.
TEST(TimeValue, AddTimeValueGivesThePointByPointInsertion)
{
    struct TCase {
        const char* Name;
        TTimeValue Target, Added;
    };
    const TCase cases[] = {
        {"into an empty series", TTimeValue{}, Series({{At(1), 1}, {At(2), -0.0}, {At(3), 3}})},
        {"after the last point", Series({{At(0), 5}, {At(1), 6}}), Series({{At(1, 1), 1}, {At(4), 2}})},
        {"from the last point on", Series({{At(0), 5}, {At(1), 6}}), Series({{At(1), 1}, {At(4), 2}})},
        {"between the points", Series({{At(0), 5}, {At(3), 6}}), Series({{At(1), 1}, {At(2), 2}, {At(5), 4}})},
        {"inside, on the last point and on", Series({{At(0), 5}, {At(3), 6}}),
         Series({{At(1), 1}, {At(2), 2}, {At(3), -0.0}, {At(4), 4}, {At(6), 7}})},
        {"all inside", Series({{At(0), 5}, {At(9), 6}}), Series({{At(1), 1}, {At(9), 2}})},
    };
    // Long series (more than one block of the rising check) after a first point on the last
    // one, before it, and after a gap.
    TTimeValue hourly;
    for (int64_t h = 0; h < 200; ++h) hourly.InsertTimeValue(At(h == 199 ? 300 : h), double(h) - 100.0);
    for (const double last : {At(0), At(-1), At(1, 30)}) {
        SCOPED_TRACE(last);
        TTimeValue added = Series({{At(-2), 5}, {last, 6}}), inserted = added;
        added.AddTimeValue(hourly, nullptr);
        for (int32_t i = 0; i < hourly.Count(); ++i) inserted.InsertTimeValue(hourly.At(i).Time, hourly.At(i).Value);
        EXPECT_EQ(added.Times(), inserted.Times());
        EXPECT_EQ(added.ValuesArray(), inserted.ValuesArray());
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTimeValue added = c.Target, inserted = c.Target;
        added.AddTimeValue(c.Added, nullptr);
        for (int32_t i = 0; i < c.Added.Count(); ++i) inserted.InsertTimeValue(c.Added.At(i).Time, c.Added.At(i).Value);
        EXPECT_EQ(added.Times(), inserted.Times());
        ASSERT_EQ(added.Count(), inserted.Count());
        for (int32_t i = 0; i < added.Count(); ++i)
            EXPECT_EQ(std::signbit(added.ValuesArray()[size_t(i)]), std::signbit(inserted.ValuesArray()[size_t(i)]));
        EXPECT_EQ(added.ValuesArray(), inserted.ValuesArray());
    }
}

TEST(TimeValue, InsertTimeValuesGivesThePointByPointInsertion)
{
    const double nan = std::nan("");
    struct TCase {
        const char* Name;
        TTimeValue Target;
        std::vector<double> Times, Values;
    };
    const TCase cases[] = {
        {"nothing", Series({{At(0), 5}}), {}, {}},
        {"into an empty series", TTimeValue{}, {At(1), At(2), At(3)}, {1, -0.0, 3}},
        {"after the last point", Series({{At(0), 5}, {At(1), 6}}), {At(1, 1), At(4)}, {1, 2}},
        {"from the last point on", Series({{At(0), 5}, {At(1), 6}}), {At(1), At(4)}, {1, 2}},
        {"between the points", Series({{At(0), 5}, {At(3), 6}}), {At(1), At(2), At(5)}, {1, 2, 4}},
        {"a time twice", Series({{At(0), 5}}), {At(1), At(2), At(2), At(3)}, {1, 2, 7, 3}},
        {"falling times", TTimeValue{}, {At(3), At(1), At(2)}, {3, 1, 2}},
        {"a time without a place", Series({{At(0), 5}}), {At(1), nan, At(2)}, {1, 9, 2}},
        {"the first time without a place", TTimeValue{}, {nan, At(2)}, {9, 2}},
        // A series on the hours' grid takes the times that go on with it as a block.
        {"on the grid, then off it", Series({{At(0), 5}, {At(1), 6}}), {At(2), At(3), At(3, 30), At(5)}, {1, 2, 3, 4}},
        {"on the grid, then falling", Series({{At(0), 5}, {At(1), 6}}), {At(2), At(3), At(1), At(4)}, {1, 2, 3, 4}},
        {"on the grid, then a time twice", Series({{At(0), 5}, {At(1), 6}}), {At(2), At(3), At(3), At(4)},
         {1, 2, -0.0, 4}},
        {"on the grid, then no place", Series({{At(0), 5}, {At(1), 6}}), {At(2), nan, At(3)}, {1, 9, 2}},
        {"a grid started, then falling", TTimeValue{}, {At(1), At(2), At(3), At(0)}, {1, 2, 3, 4}},
        {"a time twice first", TTimeValue{}, {At(1), At(1), At(2)}, {1, 2, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTimeValue block = c.Target, inserted = c.Target;
        block.InsertTimeValues(c.Times.data(), c.Values.data(), c.Times.size());
        for (size_t i = 0; i < c.Times.size(); ++i) inserted.InsertTimeValue(c.Times[i], c.Values[i]);
        EXPECT_EQ(block.Times(), inserted.Times());
        ASSERT_EQ(block.Count(), inserted.Count());
        for (int32_t i = 0; i < block.Count(); ++i)
            EXPECT_EQ(std::signbit(block.ValuesArray()[size_t(i)]), std::signbit(inserted.ValuesArray()[size_t(i)]));
        EXPECT_EQ(block.ValuesArray(), inserted.ValuesArray());
        EXPECT_EQ(block.Times().OnGrid(), inserted.Times().OnGrid());
        // The series answers look-ups as the one built point by point does.
        for (const double t : {At(0), At(1), At(2, 30), At(5)}) EXPECT_EQ(block.Value(t), inserted.Value(t));
    }
}

// Bit patterns of a series' times and values, to compare two series to the last bit.
std::vector<uint64_t> Bits(const TTimeValue& tv)
{
    std::vector<uint64_t> r;
    for (const double t : tv.Times()) r.push_back(std::bit_cast<uint64_t>(t));
    for (const double v : tv.ValuesArray()) r.push_back(std::bit_cast<uint64_t>(v));
    return r;
}

// An insert with a cursor gives InsertTimeValue's points wherever the cursor points: on
// the place, just before it, far off, outside the series or at its ends.
TEST(TimeValue, InsertWithACursorGivesInsertTimeValuesPoints)
{
    const double nan = std::nan("");
    const TTimeValue grid = Series({{At(0), 0}, {At(1), 1}, {At(2), 2}, {At(3), 3}, {At(4), 4}});
    struct TCase {
        const char* Name;
        TTimeValue Target;
        double Time;
        int32_t Cursor, Place;  // Place: the cursor after the insert (-2: unchanged)
    };
    const TCase cases[] = {
        {"on the place", grid, At(2), 2, 2},
        {"just before the place", grid, At(2), 1, 2},
        {"between points, cursor before", grid, At(2, 30), 2, 3},
        {"between points, cursor on the place", grid, At(2, 30), 3, 3},
        {"a cursor two before", grid, At(3), 1, 3},
        {"a cursor after the place", grid, At(1), 3, 1},
        {"a cursor past the end", grid, At(1), 5, 1},
        {"a cursor far past the end", grid, At(1), INT32_MAX, 1},
        {"a cursor below -1", grid, At(1), -7, 1},
        {"a cursor of -1 and the first place", grid, At(0), -1, 0},
        {"before the first point", grid, At(-1), 0, 0},
        {"before the first point, cursor -1", grid, At(-1), -1, 0},
        {"on the last point", grid, At(4), 4, 4},
        {"after the last point", grid, At(5), 1, 5},
        {"into an empty series", TTimeValue{}, At(1), 3, 0},
        {"a time without a place", grid, nan, 2, -2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const double v : {7.5, -0.0}) {
            TTimeValue cursored = c.Target, inserted = c.Target;
            int32_t cursor = c.Cursor;
            cursored.InsertTimeValueAt(c.Time, v, cursor);
            inserted.InsertTimeValue(c.Time, v);
            EXPECT_EQ(Bits(cursored), Bits(inserted));
            EXPECT_EQ(cursor, c.Place == -2 ? c.Cursor : c.Place);
            for (const double t : {At(-1), At(1), At(2, 30), At(5)}) EXPECT_EQ(cursored.Value(t), inserted.Value(t));
        }
    }
    // A walk along rising times, with a point missing on the way and the cursor kept.
    TTimeValue walked = Series({{At(0), 0}, {At(1), 1}, {At(3), 3}, {At(4), 4}}), inserted = walked;
    int32_t cursor = -1;
    for (int64_t h = -1; h <= 6; ++h) {
        walked.InsertTimeValueAt(At(h), 10.0 + double(h), cursor);
        inserted.InsertTimeValue(At(h), 10.0 + double(h));
        EXPECT_EQ(walked.Times()[size_t(cursor)], At(h));
    }
    EXPECT_EQ(Bits(walked), Bits(inserted));
}

// A sum at the point in force is what a look-up followed by an insert at the time found
// makes: at the time itself, between points, before the first, after the last, on an
// empty series (a negative zero added to nothing gives 0).
TEST(TimeValue, AddToThePointInForceIsTheLookUpAndInsert)
{
    const double nan = std::nan("");
    const TTimeValue grid = Series({{At(0), 1}, {At(2), -0.0}, {At(4), 3}});
    struct TCase {
        const char* Name;
        TTimeValue Target;
        double Time;
    };
    const TCase cases[] = {
        {"at a point", grid, At(2)},        {"between points", grid, At(3)},
        {"before the first", grid, At(-1)}, {"after the last", grid, At(9)},
        {"empty", TTimeValue{}, At(1)},     {"empty, no time", TTimeValue{}, nan},
        {"no time", grid, nan},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const double add : {2.25, -0.0, 0.0, nan}) {
            TTimeValue summed = c.Target, composed = c.Target;
            summed.AddToPointInForce(c.Time, add);
            TDateTime t = c.Time;
            double value = 0;
            bool found = false;
            int32_t index = -1;
            composed.GetTimeValueFound(t, value, found, index);
            if (composed.Count() == 0) t = c.Time;
            composed.InsertTimeValue(t, add + value);
            EXPECT_EQ(Bits(summed), Bits(composed)) << add;
            for (const double q : {At(-1), At(1), At(3), At(9)})
                EXPECT_EQ(std::bit_cast<uint64_t>(summed.Value(q)), std::bit_cast<uint64_t>(composed.Value(q)));
            // With a cursor anywhere (on the point before, on the point, far off): the same sum.
            for (const int32_t from : {INT32_MIN, -7, -1, 0, 1, 2, 3, INT32_MAX - 1, INT32_MAX}) {
                TTimeValue cursored = c.Target;
                int32_t cursor = from;
                cursored.AddToPointInForceAt(c.Time, add, cursor);
                EXPECT_EQ(Bits(cursored), Bits(composed)) << add << " from " << from;
            }
        }
    }
    // Step after step at rising times, as the groups' year series take their sums, with
    // and without a cursor.
    TTimeValue summed = grid, composed = grid, cursored = grid;
    int32_t cursor = -2;
    for (int64_t h = 0; h <= 5; ++h) {
        cursored.AddToPointInForceAt(At(h), 0.1 * double(h), cursor);
        EXPECT_EQ(cursored.Times()[size_t(cursor)], At(h - h % 2));
        summed.AddToPointInForce(At(h), 0.1 * double(h));
        TDateTime t = At(h);
        double value = 0;
        bool found = false;
        int32_t index = -1;
        composed.GetTimeValueFound(t, value, found, index);
        composed.InsertTimeValue(t, 0.1 * double(h) + value);
    }
    EXPECT_EQ(Bits(summed), Bits(composed));
    EXPECT_EQ(Bits(cursored), Bits(composed));
}

// Several series read at one time with the look-up's second made once answer what each
// one's Value answers, also where the second is not made (an empty series first, times at
// or before zero, no time) and where making it fails (the failure comes at the same series).
TEST(TimeValue, SeriesReadAtOneTimeAnswerTheirValues)
{
    const TTimeValue empty;
    const TTimeValue grid = Series({{At(0), 1}, {At(1), 2}, {At(2), 3}});
    // A point within the second after the time counts as lying at it.
    const TTimeValue close = Series({{At(0), 4}, {IncMilliSecond(At(1), 999), 5}, {IncMilliSecond(At(1), 1001), 6}});
    const TTimeValue early = Series({{-2.5, 7}, {0.0, -0.0}, {0.75, 8}});
    const std::vector<const TTimeValue*> order = {&empty, &grid, &close, &early, &empty, &grid};
    const double nan = std::nan("");
    for (const double t : {At(1), At(1, 30), At(-5), 0.0, -0.0, -1.0, 0.5, nan, 1e300, -1e300}) {
        SCOPED_TRACE(t);
        TTimeValue::TLookUp at(t);
        for (const TTimeValue* s : order) {
            double one = 0, shared = 0;
            bool oneThrew = false, sharedThrew = false;
            try {
                one = s->Value(t);
            } catch (...) {
                oneThrew = true;
            }
            try {
                shared = s->Value(at);
            } catch (...) {
                sharedThrew = true;
            }
            EXPECT_EQ(oneThrew, sharedThrew);
            EXPECT_EQ(std::bit_cast<uint64_t>(one), std::bit_cast<uint64_t>(shared));
        }
    }
}

TEST(TimeValue, InsertPeriodValueSetsThePeriodAndResumesTheOldStep)
{
    TTimeValue tv = Series({{At(9), 1}, {At(11), 2}, {At(13), 4}});
    EXPECT_TRUE(tv.InsertPeriodValue(At(10), At(12), 3));
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{
                              {At(9), 1}, {At(10), 3}, {At(12), 2}, {At(13), 4}}));

    TTimeValue empty;
    empty.InsertPeriodValue(At(1), At(2), 8);
    EXPECT_EQ(Points(empty), (std::vector<std::pair<TDateTime, double>>{{At(1), 8}, {At(2), 0}}));

    // A point exactly at the end keeps its value; a start before the first point
    // keeps the first point even inside the period.
    TTimeValue edge = Series({{At(5), 1}, {At(6), 2}, {At(8), 4}});
    edge.InsertPeriodValue(At(4), At(8), 9);
    EXPECT_EQ(Points(edge), (std::vector<std::pair<TDateTime, double>>{{At(4), 9}, {At(5), 1}, {At(8), 4}}));
}

TEST(TimeValue, AddArrayWithTimesAtTheEndShiftsValuesAndRoundsToMidnight)
{
    TTimeValueAr a(4);
    a[0] = {At(0), 1, 0, 0};
    a[1] = {At(1), 2, 0, 0};
    a[2] = {At(23, 59), 3, 0, 0};
    a[3] = {At(25), 4, 0, 0};
    TTimeValue tv;
    tv.AddArray(a, true, true, nullptr);
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{At(0), 2}, {At(1), 3}, {At(24), 4}}));
    EXPECT_EQ(a[2].Time, At(24));  // in the caller's array

    // TVDoNotAdd: elements where it is 1 are left out.
    TTimeValue mask = Series({{At(0), 0}, {At(1), 1}, {At(2), 0}});
    TTimeValueAr b = {{At(0), 5, 0, 0}, {At(1), 6, 0, 0}, {At(2), 7, 0, 0}};
    TTimeValue tv2;
    tv2.AddArray(b, false, false, &mask);
    EXPECT_EQ(Points(tv2), (std::vector<std::pair<TDateTime, double>>{{At(0), 5}, {At(2), 7}}));
}

TEST(TimeValue, AddChangedArrayMarksChangedSteps)
{
    TTimeValueAr a = {{At(0), 1, 0, 0}, {At(1), 1, 2, 0}, {At(2), 1, 2, 0}, {At(4), 1, 1, 0}};
    TTimeValue tv;
    tv.AddChangedArray(a, 60);
    // (2 h, 0) from the first change is overwritten by the second change's 1.
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{
                              {At(0), 0}, {At(1), 1}, {At(2), 1}, {At(3), 0}}));
}

TEST(TimeValue, RemoveDublicatedValuesKeepsRunEnds)
{
    auto make = [] {
        TTimeValue tv;
        const double v[] = {1, 1, 1, 2, 2, 3};
        for (int h = 0; h < 6; ++h) tv.InsertTimeValue(At(h), v[h]);
        return tv;
    };
    TTimeValue loose = make();
    loose.RemoveDublicatedValues(false);
    EXPECT_EQ(Points(loose), (std::vector<std::pair<TDateTime, double>>{
                                 {At(0), 1}, {At(2), 1}, {At(3), 2}, {At(4), 2}, {At(5), 3}}));
    TTimeValue strict = make();
    strict.RemoveDublicatedValues(true);
    EXPECT_EQ(Points(strict), (std::vector<std::pair<TDateTime, double>>{{At(0), 1}, {At(3), 2}, {At(5), 3}}));
}

TEST(TimeValue, SetTimeseriesChangedComparesWithTolerance)
{
    TTimeValue tv = Series({{At(0), 1}, {At(1), 2}});
    TTimeValue same = Series({{At(0), 1 + 1e-14}, {At(1), 2}});
    EXPECT_FALSE(tv.SetTimeseriesChanged(same));
    TTimeValue longer = Series({{At(0), 1}, {At(1), 2}, {At(2), 3}});
    EXPECT_TRUE(tv.SetTimeseriesChanged(longer));
    EXPECT_EQ(tv.Count(), 3);
    TTimeValueAr ar = {{At(0), 4, 0, 0}};
    EXPECT_TRUE(tv.SetTimeseriesChanged(ar));
    EXPECT_FALSE(tv.SetTimeseriesChanged(ar));
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{At(0), 4}}));
}

TEST(TimeValue, DeletePeriodIsInclusiveAndSparesProtectedPoints)
{
    TTimeValue tv;
    for (int h = 0; h < 6; ++h) tv.InsertTimeValue(At(h), h);
    TTimeValue keep = Series({{At(0), 0}, {At(3), 1}, {At(4), 0}});
    tv.DeletePeriod(At(1), At(4), &keep);
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{At(0), 0}, {At(3), 3}, {At(5), 5}}));
    tv.DeletePeriod(At(0), At(5), nullptr);
    EXPECT_EQ(tv.Count(), 0);
}

// ---- traversal and lookup -------------------------------------------------------------------

TEST(TimeValue, TraversalAndLookupOnEmptyAndFilledSeries)
{
    TTimeValue empty;
    TDateTime t = 42;
    double v = 3;
    EXPECT_FALSE(empty.First(t, v));
    EXPECT_FALSE(empty.Last(t, v));
    EXPECT_FALSE(empty.Next(t, v));
    EXPECT_EQ(t, 42);
    bool found = true;
    int32_t idx = 7;
    empty.GetTimeValueFound(t, v, found, idx);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(idx, 7);
    EXPECT_FALSE(empty.IsTimeValueFound(At(0)));

    TTimeValue tv = Series({{At(0), 1}, {At(1), 2}, {At(2), 3}});
    ASSERT_TRUE(tv.First(t, v));
    ASSERT_TRUE(tv.Next(t, v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(tv.Next(t, v));
    EXPECT_FALSE(tv.Next(t, v));
    ASSERT_TRUE(tv.Last(t, v));
    ASSERT_TRUE(tv.Prev(t, v));
    EXPECT_EQ(t, At(1));

    t = At(1);
    EXPECT_TRUE(tv.NextTimeValue(t, v));
    EXPECT_EQ(t, At(2));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(tv.NextTimeValue(t, v));  // the last point
    t = At(1, 30);
    EXPECT_FALSE(tv.NextTimeValue(t, v));
    EXPECT_EQ(v, 0);

    t = At(1, 30);
    tv.GetTimeValueFound(t, v, found, idx);
    EXPECT_FALSE(found);
    EXPECT_EQ(t, At(1));
    EXPECT_EQ(idx, 1);
    t = At(-5);
    EXPECT_EQ(tv.GetTimeIndex(t, v), 0);  // before the first point: the first point
    EXPECT_EQ(v, 1);

    EXPECT_TRUE(tv.IsTimeValueFound(At(1) + 0.2 / MSecsPerDay));  // same millisecond
    EXPECT_FALSE(tv.IsTimeValueFound(IncMilliSecond(At(1), 1)));
}

// The lookup remembers where it was; any order of queries must agree with a
// plain binary search.
TEST(TimeValue, LookupsInAnyOrderAgreeWithBinarySearch)
{
    TTimeValue tv;
    for (int h = 0; h < 8760; ++h) tv.InsertTimeValue(At(h), h);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> minute(-120, 8760 * 60 + 120);
    std::vector<TDateTime> queries;
    for (int i = 0; i < 5000; ++i) queries.push_back(At(0, minute(rng)));
    for (int m = 0; m < 3000; ++m) queries.push_back(At(0, m * 7));
    for (TDateTime q : queries) {
        const auto& times = tv.Times();
        const TDateTime shifted = q > 0 ? IncMilliSecond(q, 1000) : q;
        const int32_t i = std::max<int32_t>(
            int32_t(std::upper_bound(times.begin(), times.end(), shifted) - times.begin()) - 1, 0);
        ASSERT_EQ(tv.Value(q), tv.ValuesArray()[size_t(i)]) << q;
    }
}

// ---- extraction and sub-series ------------------------------------------------------------------

TEST(TimeValue, ExtractionForms)
{
    TTimeValue tv = Series({{At(0), 2}, {At(1), 4}, {At(2), 8}});
    TTimeValueAr a;
    tv.ExtractArray(a, At(1), At(2));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].Value, 4);
    tv.ExtractArray(a, At(1) + 0.3 / MSecsPerDay, At(3));  // same millisecond as the start
    EXPECT_EQ(a.size(), 2u);

    TTimeValue changed = Series({{At(0), 0}, {At(1), 1}, {At(2), 0}});
    tv.ExtractArray(a, changed);
    EXPECT_EQ(a[0].Tags, 0);
    EXPECT_EQ(a[1].Tags, 2);

    tv.ExtractArrayPercentage(a);
    EXPECT_EQ(a[0].Value, 25);
    EXPECT_EQ(a[2].Value, 100);
    TTimeValue flat = Series({{At(0), 3}, {At(1), 3}});
    flat.ExtractArrayPercentage(a);
    EXPECT_EQ(a[0].Value, 100);
    EXPECT_EQ(a[1].Value, 100);

    TStDateTimeValueAr st;
    tv.ExtractStArray(st);
    EXPECT_EQ(st[1].Time, 3600);
    EXPECT_EQ(st[0].Date, int32_t(EncodeDate(2024, 1, 1) - EncodeDate(1600, 1, 1)));
    TTimeValue back;
    back.AddStArray(st, true);
    EXPECT_EQ(Points(back), Points(tv));

    TDateTimeAr ct = {1.0};
    tv.ChangeTimes(At(1), 0, ct);
    EXPECT_EQ(ct, (TDateTimeAr{1.0, At(1), At(2)}));
}

TEST(TimeValue, ValuesAndCyclicValuesForTheCopy)
{
    TTimeValue tv = Series({{At(0), 1}, {At(2), 2}, {At(4), 3}});
    TTimeValue d;
    tv.Values(d, At(1), At(3));
    EXPECT_EQ(Points(d), (std::vector<std::pair<TDateTime, double>>{{At(1), 1}, {At(2), 2}, {At(3), 2}}));

    // Before the first point the series is read cyclically: the last value.
    tv.ValuesForCopyTimeSeries(d, At(-1), At(2));
    EXPECT_EQ(Points(d), (std::vector<std::pair<TDateTime, double>>{{At(-1), 3}, {At(0), 1}, {At(2), 2}}));
    // The point in force before TimeBegin is included.
    tv.ValuesForCopyTimeSeries(d, At(3), At(5));
    EXPECT_EQ(Points(d), (std::vector<std::pair<TDateTime, double>>{
                             {At(2), 2}, {At(3), 2}, {At(4), 3}, {At(5), 3}}));
}

// ---- text form -------------------------------------------------------------------------------------

TEST(TimeValue, DumpToStringReadsBackInEitherDecimalMark)
{
    TTimeValue tv = Series({{45292.5, 3.25}, {45293, -1e-5}});
    {
        FormatScope de(TFormatSettings::DaDK());
        const QString text = tv.DumpToString();
        EXPECT_EQ(text, QStringLiteral("45292,5#3,25;45293#-1E-5;"));
        TTimeValue back;
        back.ReadFromString(text);  // the trailing ";" is no element
        EXPECT_EQ(Points(back), Points(tv));
    }
    FormatScope us(TFormatSettings::EnUS());
    EXPECT_EQ(tv.DumpToString(), QStringLiteral("45292.5#3.25;45293#-1E-5;"));
    TTimeValue back;
    back.ReadFromString(QStringLiteral(" 45292,5#3.25 ; 45293#-1E-5"));
    EXPECT_EQ(Points(back), Points(tv));
    back.ReadFromString(QString());
    EXPECT_EQ(back.Count(), 0);

    QStringList lines;
    tv.DumpToClipboard(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1/1/2024 12:00:00 PM\t3.25"), QStringLiteral("1/2/2024\t-1E-5")}));
    EXPECT_EQ(tv.DumpToClipboardText(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST(TimeValue, ReadFromStringFailuresKeepThePointsBefore)
{
    FormatScope us(TFormatSettings::EnUS());
    TTimeValue tv;
    ExpectThrowMessage<EListError>([&] { tv.ReadFromString(QStringLiteral("1#2;;3#4")); }, "List index out of bounds (0)");
    EXPECT_EQ(tv.Count(), 1);
    ExpectThrowMessage<EListError>([&] { tv.ReadFromString(QStringLiteral("1#2;5")); }, "List index out of bounds (1)");
    ExpectThrowMessage<EConvertError>([&] { tv.ReadFromString(QStringLiteral("1#2;3#x4")); },
                                      "'x4' is not a valid floating point value");
    EXPECT_EQ(Points(tv), (std::vector<std::pair<TDateTime, double>>{{1, 2}}));
}

// ---- stored form ---------------------------------------------------------------------------------------

namespace {

QByteArray ReadReference(const QString& name)
{
    return test::ReadReference(QStringLiteral("time_value"), name);
}

// The reference files' owner property "Demand" holds the series.
QByteArray OwnerStream(TPersistent& obj)
{
    return test::OwnerStream(obj, QStringLiteral("Demand"));
}

void LoadOwnerStream(const QByteArray& bytes, TPersistent& obj)
{
    test::LoadOwnerStream(bytes, obj, QStringLiteral("Demand"));
}

}  // namespace

TEST(TimeValueStream, StoredFormEqualsFreePascalReference)
{
    TTimeValue one = Series({{45292, 5}});
    double third = 1;
    third /= 3;
    TTimeValue odd = Series({{-1.25, 7},
                             {45292, 0.1},
                             {45292.25, -1e300},
                             {45292.5, third},
                             {45292.75, 0},
                             {45293, std::numeric_limits<double>::infinity()}});
    TTimeValue p200;
    for (int i = 0; i < 200; ++i) p200.InsertTimeValue(45292 + i * 0.25, i + 0.5);
    const std::pair<const char*, TTimeValue*> cases[] = {{"OnePoint.bin", &one}, {"OddValues.bin", &odd},
                                                         {"Points200.bin", &p200}};
    for (const auto& [file, tv] : cases) {
        SCOPED_TRACE(file);
        const QByteArray ref = ReadReference(QLatin1String(file));
        ASSERT_FALSE(ref.isEmpty());
        EXPECT_EQ(OwnerStream(*tv).toHex(' '), ref.toHex(' '));
        TTimeValue back;
        back.InsertTimeValue(1, 1);  // reading replaces the content
        LoadOwnerStream(ref, back);
        EXPECT_EQ(Points(back), Points(*tv));

        // The memory dump is the binary property's payload.
        const int32_t size = tv->GetMemoryDumpSize();
        QByteArray buf(size, '\0');
        EXPECT_EQ(tv->StoreToMemory(buf.data(), size), size);
        EXPECT_EQ(tv->StoreToMemory(buf.data(), size - 1), -2);
        EXPECT_TRUE(ref.contains(buf));
        TTimeValue mem;
        EXPECT_EQ(mem.ReadFromMemory(buf.constData(), size), 1);
        EXPECT_EQ(Points(mem), Points(*tv));
    }
    TTimeValue empty;
    EXPECT_EQ(OwnerStream(empty).toHex(' '), ReadReference(QStringLiteral("Empty.bin")).toHex(' '));
}

TEST(TimeValueStream, MemoryDumpSizeAcrossIntegerTagBoundaries)
{
    TTimeValue tv;
    for (int n : {0, 1, 128, 129, 32768, 32769, 40000}) {
        while (tv.Count() < n) tv.InsertTimeValue(tv.Count(), 1);
        TMemoryStream s;
        tv.StoreToStream(s);
        EXPECT_EQ(tv.GetMemoryDumpSize(), s.Size()) << n;
    }
}

TEST(TimeValueStream, WrongClassAndTruncatedStreamsFail)
{
    TTimeValue tv = Series({{1, 1}, {2, 2}, {3, 3}});
    TMemoryStream s;
    tv.StoreToStream(s);
    const QByteArray bytes = s.Bytes();

    QByteArray other = bytes;
    other.replace(QByteArray("TTimeValue"), QByteArray("TDoubleArX"));
    TTimeValue a;
    EXPECT_THROW(a.ReadFromMemory(other.constData(), int32_t(other.size())), EStContainerError);

    // A truncated stream keeps the points read so far.
    TTimeValue b;
    const int32_t cut = int32_t(bytes.size()) - 12;
    EXPECT_THROW(b.ReadFromMemory(bytes.constData(), cut), EStreamError);
    EXPECT_EQ(Points(b), (std::vector<std::pair<TDateTime, double>>{{1, 1}, {2, 2}}));

    // Doubles and integers are accepted as point values.
    TMemoryStream d;
    TWriter w(d);
    w.WriteString(QStringLiteral("TTimeValue"));
    w.WriteInteger(500);
    w.WriteBoolean(false);
    w.WriteListBegin();
    w.WriteInteger(0);
    w.WriteDouble(45000.5);
    w.WriteInteger(12);
    w.WriteListEnd();
    TTimeValue c;
    c.ReadFromMemory(d.Memory(), int32_t(d.Size()));
    EXPECT_EQ(Points(c), (std::vector<std::pair<TDateTime, double>>{{45000.5, 12}}));
    EXPECT_EQ(c.PageSize(), 500);
}

// Only the stored form's real end ends its points: a damaged byte that reads as the list's
// end, or a time met before, once cut the series without a word (the points after it were
// dropped, or one took the other's place); the read fails naming the point, in the series'
// own data and as a binary value of its owner's stream.
TEST(TimeValueStream, AListEndBeforeTheEndOrARepeatedTimeFailsNamingThePoint)
{
    TTimeValue tv;
    for (int i = 0; i < 300; ++i) tv.InsertTimeValue(45292 + i / 24.0, i);
    TMemoryStream s;
    tv.StoreToStream(s);
    const QByteArray bytes = s.Bytes();
    // Point 200's index (03 c8 00) and the time of point 10 as point 11's.
    const qsizetype point200 = bytes.indexOf(QByteArray::fromHex("03c80005"));
    const qsizetype point10 = bytes.indexOf(QByteArray::fromHex("020a05")), point11 = bytes.indexOf(QByteArray::fromHex("020b05"));
    ASSERT_GT(point200, 0);
    QByteArray repeated = bytes;
    repeated.replace(point11 + 2, 11, bytes.mid(point10 + 2, 11));
    const struct {
        const char* What;
        QByteArray Bytes;
        const char* Error;
    } cases[] = {
        {"a point's index tag made 0", QByteArray(bytes).replace(point200, 1, QByteArray(1, '\0')),
         "the stored list breaks off after 200 points: its end at byte 4889 of 7390 is followed by 2500 bytes of data"},
        {"the last point's index tag made 0", QByteArray(bytes).replace(bytes.lastIndexOf(QByteArray::fromHex("032b0105")), 1, QByteArray(1, '\0')),
         "the stored list breaks off after 299 points"},
        {"a time met before", repeated, "the stored point 11 repeats the time 2024-01-01 10:00:00.000 of an earlier point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTimeValue back;
        try {
            back.ReadFromMemory(c.Bytes.constData(), int32_t(c.Bytes.size()));
            ADD_FAILURE() << "read";
        } catch (const EStoredValueError& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.Error))) << e.Message().toStdString();
        }
        // As the owner's binary value: the key names itself in front.
        TTimeValue owned;
        const QByteArray stream = OwnerStream(tv);
        QByteArray damaged = stream;
        damaged.replace(stream.indexOf(bytes), bytes.size(), c.Bytes);
        try {
            LoadOwnerStream(damaged, owned);
            ADD_FAILURE() << "read in its owner";
        } catch (const EStoredValueError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Error))) << e.Message().toStdString();
        }
    }
}
