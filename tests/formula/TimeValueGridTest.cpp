// Series on a regular step grid keep values only. Each case builds the same points
// twice: appended in time order (on the grid where they allow it) and inserted from the
// last point backwards (every insertion in the middle, so the times are kept one by
// one, as before the grid); every reader must answer both the same, and both must store
// the same bytes. Series whose points all hold one value keep it once; built the same
// two ways, the one inserted backwards keeps its values one by one.
#include "formula/KVCTimeValue.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace kx;

namespace {

const TDateTime kStart = EncodeDate(2025, 1, 1);

struct TTwins {
    TTimeValue Grid, Kept;
};

TTwins Twins(const std::vector<std::pair<double, double>>& Points)
{
    TTwins w;
    for (const auto& [t, v] : Points) w.Grid.InsertTimeValue(t, v);
    for (size_t i = Points.size(); i-- > 0;) w.Kept.InsertTimeValue(Points[i].first, Points[i].second);
    return w;
}

std::vector<std::pair<double, double>> Steps(TDateTime From, int32_t N, int32_t Minutes)
{
    std::vector<std::pair<double, double>> p;
    for (int32_t i = 0; i < N; ++i) p.emplace_back(IncMinute(From, int64_t(i) * Minutes), std::sin(i * 0.37) * 100);
    return p;
}

QByteArray Stored(const TTimeValue& tv)
{
    TMemoryStream s;
    tv.StoreToStream(s);
    return QByteArray(static_cast<const char*>(s.Memory()), int(s.Size()));
}

// Every reader of both twins at the points, between them and outside them.
void ExpectSameReads(const TTimeValue& a, const TTimeValue& b)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (int32_t i = 0; i < a.Count(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(a.Times()[size_t(i)]), std::bit_cast<uint64_t>(b.Times()[size_t(i)])) << i;
        ASSERT_EQ(a.ValuesArray()[size_t(i)], b.ValuesArray()[size_t(i)]) << i;
    }
    EXPECT_EQ(Stored(a), Stored(b));
    EXPECT_EQ(a.DumpToString(), b.DumpToString());
    std::vector<double> probes = {std::nan(""), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity(), 0.0, -1.0};
    for (int32_t i = 0; i < a.Count(); ++i) {
        const double t = a.Times()[size_t(i)];
        for (double d : {0.0, -1e-9, 1e-9, 1.0 / 1440, -1.0 / 1440, 1.0 / 86400, 0.3}) probes.push_back(t + d);
    }
    for (double t : probes) {
        EXPECT_EQ(a.Value(t), b.Value(t)) << t;
        EXPECT_EQ(a.IndexOf(t), b.IndexOf(t)) << t;
        EXPECT_EQ(a.IsTimeValueFound(t), b.IsTimeValueFound(t)) << t;
        TDateTime ta = t, tb = t;
        double va = 0, vb = 0;
        bool fa = false, fb = false;
        int32_t ia = -7, ib = -7;
        a.GetTimeValueFound(ta, va, fa, ia);
        b.GetTimeValueFound(tb, vb, fb, ib);
        EXPECT_EQ(std::bit_cast<uint64_t>(ta), std::bit_cast<uint64_t>(tb)) << t;
        EXPECT_EQ(va, vb);
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(ia, ib);
    }
    if (a.Count() > 1) {
        const double t0 = a.Times().front(), t1 = a.Times().back();
        EXPECT_EQ(a.SumValue(t0, t1), b.SumValue(t0, t1));
        EXPECT_EQ(a.SumValue(t0 + 0.013, t1 - 0.2), b.SumValue(t0 + 0.013, t1 - 0.2));
        TTimeValueAr ea, eb;
        a.ExtractArray(ea, t0 + 0.1, t1 - 0.1);
        b.ExtractArray(eb, t0 + 0.1, t1 - 0.1);
        ASSERT_EQ(ea.size(), eb.size());
        for (size_t k = 0; k < ea.size(); ++k) EXPECT_EQ(ea[k].Time, eb[k].Time);
    }
}

TEST(TimeValueGrid, ASeriesOnTheStepGridKeepsNoTimesAndReadsAsOneThatKeepsThem)
{
    for (const int32_t minutes : {1, 15, 60}) {
        TTwins w = Twins(Steps(kStart, 3000, minutes));
        EXPECT_TRUE(w.Grid.Times().OnGrid()) << minutes;
        EXPECT_EQ(w.Grid.Times().Kept(), nullptr);
        EXPECT_FALSE(w.Kept.Times().OnGrid());
        ExpectSameReads(w.Grid, w.Kept);
        // A copy, an assignment and a series read back from the stored bytes stay on it.
        TTimeValue copy(w.Grid);
        EXPECT_TRUE(copy.Times().OnGrid());
        TTimeValue read;
        const QByteArray bytes = Stored(w.Grid);
        read.ReadFromMemory(bytes.constData(), int32_t(bytes.size()));
        EXPECT_TRUE(read.Times().OnGrid());
        ExpectSameReads(read, w.Kept);
        // Appending the next period's points to a year's series keeps the grid.
        TTimeValue next;
        for (const auto& [t, v] : Steps(IncMinute(kStart, int64_t(3000) * minutes), 500, minutes))
            next.InsertTimeValue(t, v);
        w.Grid.AddTimeValue(next, nullptr);
        w.Kept.AddTimeValue(next, nullptr);
        EXPECT_TRUE(w.Grid.Times().OnGrid());
        ExpectSameReads(w.Grid, w.Kept);
    }
}

// The grid's times on whole minutes take the day's fraction from a table: every minute of
// the day, on days around the day zero and far from it, is the double of the division;
// grids of steps that are no whole minutes read as the series that kept their times.
TEST(TimeValueGrid, TimesOnWholeMinutesAreTheDoublesOfTheDivision)
{
    for (const int64_t day : {int64_t(DateDelta), int64_t(DateDelta) + 1, int64_t(DateDelta) + 45657,
                              int64_t(DateDelta) + 2958464}) {
        for (int32_t m = 0; m < 1440; ++m) {
            const int64_t ms = day * MSecsPerDay + int64_t(m) * 60000;
            const double made = double(int32_t(day - DateDelta)) + MinuteDayFractions[size_t(m)];
            ASSERT_EQ(std::bit_cast<uint64_t>(made), std::bit_cast<uint64_t>(MillisecondsToDateTime(ms)))
                << day << " " << m;
        }
    }
    for (const int64_t stepMs : {int64_t(30000), int64_t(90000), int64_t(1), int64_t(37 * 60000)}) {
        std::vector<std::pair<double, double>> points;
        const TDateTime from = IncMilliSecond(kStart, 7 * 60000 + (stepMs % 60000 ? 13 : 0));
        for (int32_t i = 0; i < 3000; ++i) points.emplace_back(IncMilliSecond(from, i * stepMs), i % 5);
        const TTwins w = Twins(points);
        EXPECT_TRUE(w.Grid.Times().OnGrid()) << stepMs;
        ExpectSameReads(w.Grid, w.Kept);
    }
}

// Blocks of points appended at once (the collation's flag series) join the grid point by
// point as far as they lie on it: a block with a time off the step in its middle keeps
// every time from there on, and reads as the series that kept them all along.
TEST(TimeValueGrid, BlocksAppendedAtOnceJoinTheGridAsFarAsTheyLieOnIt)
{
    for (const int32_t off : {-1, 0, 1, 700, 1999}) {
        std::vector<std::pair<double, double>> points = Steps(kStart, 2000, 15);
        if (off >= 0) points[size_t(off)].first = IncMilliSecond(points[size_t(off)].first, 1);
        std::vector<double> t, v;
        for (const auto& [a, b] : points) {
            t.push_back(a);
            v.push_back(b);
        }
        TTimeValue blocks;
        blocks.InsertTimeValues(t.data(), v.data(), 600);
        blocks.InsertTimeValues(t.data() + 600, v.data() + 600, t.size() - 600);
        const TTwins w = Twins(points);
        EXPECT_EQ(blocks.Times().OnGrid(), off < 0) << off;
        ExpectSameReads(blocks, w.Kept);
    }
}

// Whatever takes a series off the grid leaves it reading as the series that kept its
// times all along; what keeps it on the grid is noted.
TEST(TimeValueGrid, ChangesOffTheGridReadAsTheSeriesThatKeptItsTimes)
{
    struct TCase {
        const char* Name;
        std::function<void(TTimeValue&)> Change;
        bool StaysOnGrid;
    };
    const double mid = IncMinute(kStart, 15 * 50);
    const TCase cases[] = {
        {"a point off the step", [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 7), 1); }, false},
        {"a point between two", [mid](TTimeValue& s) { s.InsertTimeValue(IncMinute(mid, 5), 2); }, false},
        {"a value overwritten", [mid](TTimeValue& s) { s.InsertTimeValue(mid, 3); }, true},
        {"a point in the middle deleted", [](TTimeValue& s) { s.DeleteAt(10); }, false},
        {"the last point deleted", [](TTimeValue& s) { s.DeleteAt(s.Count() - 1); }, true},
        {"a period in the middle deleted",
         [mid](TTimeValue& s) { s.DeletePeriod(mid, IncMinute(mid, 60), nullptr); }, false},
        {"the end cut off", [mid](TTimeValue& s) { s.DeletePeriod(mid, 1e9, nullptr); }, true},
        {"a period value", [mid](TTimeValue& s) { s.InsertPeriodValue(mid, IncMinute(mid, 90), 5); }, false},
        {"duplicates removed (none)", [](TTimeValue& s) { s.RemoveDublicatedValues(true); }, true},
        {"a time that is no whole millisecond",
         [](TTimeValue& s) { s.InsertTimeValue(s.Times().back() + 1e-10, 1); }, false},
    };
    for (const TCase& c : cases) {
        TTwins w = Twins(Steps(kStart, 200, 15));
        ASSERT_TRUE(w.Grid.Times().OnGrid());
        c.Change(w.Grid);
        c.Change(w.Kept);
        EXPECT_EQ(w.Grid.Times().OnGrid(), c.StaysOnGrid) << c.Name;
        ExpectSameReads(w.Grid, w.Kept);
        // Further appends on the step go on as before.
        for (int32_t i = 1; i <= 5; ++i) {
            const double t = IncMinute(w.Kept.Times().back(), 15);
            w.Grid.InsertTimeValue(t, i);
            w.Kept.InsertTimeValue(t, i);
        }
        ExpectSameReads(w.Grid, w.Kept);
    }
}

// Two points make a grid of their own; a series of changes (a fixed priority) keeps its
// change points, and one point alone, or times before the day zero, read as ever.
TEST(TimeValueGrid, FewPointsAndSeldomChangesReadAsEver)
{
    const std::vector<std::vector<std::pair<double, double>>> sets = {
        {{kStart, 1}},
        {{kStart, 1}, {kStart + 31, 2}},
        {{kStart, 1}, {kStart + 31, 2}, {kStart + 59, 3}, {kStart + 90, 4}},
        {{-2.25, 1}, {-2.0, 2}, {-1.75, 3}, {-1.5, 4}},
        {{-0.5, 1}, {0.0, 2}, {0.5, 3}},
    };
    for (const auto& points : sets) {
        const TTwins w = Twins(points);
        ExpectSameReads(w.Grid, w.Kept);
    }
    EXPECT_FALSE(Twins(sets[2]).Grid.Times().OnGrid());
}

// Points that all hold one value (bit for bit) keep it once, whichever way they come:
// appended one by one, as a block, from another series, as a copy, read back from the
// stored bytes. A series whose values differ only in the sign of a zero keeps them.
TEST(TimeValueOneValue, ASeriesOfOneValueKeepsItOnceAndReadsAsOneThatKeepsThemAll)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double value : {0.0, -0.0, 1.0, 27.125, nan}) {
        std::vector<std::pair<double, double>> points = Steps(kStart, 2000, 15);
        for (auto& p : points) p.second = value;
        TTwins w = Twins(points);
        EXPECT_TRUE(w.Grid.ValuesArray().OneValue()) << value;
        EXPECT_EQ(w.Grid.ValuesArray().Kept(), nullptr);
        EXPECT_FALSE(w.Kept.ValuesArray().OneValue());
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(w.Grid.ValuesArray()[i]), std::bit_cast<uint64_t>(value)) << i;
        if (!std::isnan(value)) ExpectSameReads(w.Grid, w.Kept);
        EXPECT_EQ(Stored(w.Grid), Stored(w.Kept));
        std::vector<double> t, v;
        for (const auto& [a, b] : points) {
            t.push_back(a);
            v.push_back(b);
        }
        TTimeValue blocks, added, read;
        blocks.InsertTimeValues(t.data(), v.data(), 700);
        blocks.InsertTimeValues(t.data() + 700, v.data() + 700, t.size() - 700);
        added.AddTimeValue(blocks, nullptr);
        const QByteArray bytes = Stored(w.Grid);
        read.ReadFromMemory(bytes.constData(), int32_t(bytes.size()));
        const TTimeValue copy(w.Grid);
        for (const TTimeValue* s : std::initializer_list<const TTimeValue*>{&blocks, &added, &read, &copy}) {
            EXPECT_TRUE(s->ValuesArray().OneValue()) << value;
            EXPECT_EQ(Stored(*s), Stored(w.Kept));
        }
    }
    std::vector<std::pair<double, double>> zeros = Steps(kStart, 100, 60);
    for (auto& p : zeros) p.second = 0.0;
    zeros[40].second = -0.0;
    const TTwins w = Twins(zeros);
    EXPECT_FALSE(w.Grid.ValuesArray().OneValue());
    EXPECT_TRUE(std::signbit(w.Grid.ValuesArray()[40]));
    EXPECT_EQ(Stored(w.Grid), Stored(w.Kept));
}

// Whatever changes a series of one value leaves it reading as the series that kept its
// values all along; a change that writes the value it holds keeps it once.
TEST(TimeValueOneValue, ChangesReadAsTheSeriesThatKeptItsValues)
{
    struct TCase {
        const char* Name;
        std::function<void(TTimeValue&)> Change;
        bool StaysOne;
    };
    const double mid = IncMinute(kStart, 15 * 50);
    const TCase cases[] = {
        {"a different point appended",
         [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 15), 1); }, false},
        {"the same value appended", [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 15), 4); }, true},
        {"a value overwritten by another", [mid](TTimeValue& s) { s.InsertTimeValue(mid, 3); }, false},
        {"a value overwritten by itself", [mid](TTimeValue& s) { s.InsertTimeValue(mid, 4); }, true},
        {"a point between two", [mid](TTimeValue& s) { s.InsertTimeValue(IncMinute(mid, 5), 4); }, false},
        {"added to the point in force", [mid](TTimeValue& s) { s.AddToPointInForce(mid, 2); }, false},
        {"nothing added to it", [mid](TTimeValue& s) { s.AddToPointInForce(mid, 0); }, true},
        {"inserted or added", [mid](TTimeValue& s) { s.InsertOrAddTimeValue(mid, 1); }, false},
        {"a point in the middle deleted", [](TTimeValue& s) { s.DeleteAt(10); }, false},
        {"the last point deleted", [](TTimeValue& s) { s.DeleteAt(s.Count() - 1); }, true},
        {"a period deleted", [mid](TTimeValue& s) { s.DeletePeriod(mid, IncMinute(mid, 60), nullptr); }, false},
        {"the end cut off", [mid](TTimeValue& s) { s.DeletePeriod(mid, 1e9, nullptr); }, true},
        {"a period value", [mid](TTimeValue& s) { s.InsertPeriodValue(mid, IncMinute(mid, 90), 5); }, false},
        {"a number added to all", [](TTimeValue& s) { s.AddNumberToAll(0.1); }, true},
        {"all scaled", [](TTimeValue& s) { s.TimeSeriesScaling(1.7, -0.3); }, true},
        {"duplicates removed", [](TTimeValue& s) { s.RemoveDublicatedValues(true); }, true},
        {"cleared and refilled",
         [](TTimeValue& s) {
             const double t0 = s.Times().front();
             s.Clear();
             for (int32_t i = 0; i < 50; ++i) s.InsertTimeValue(IncMinute(t0, 15 * i), i % 7 == 3 ? 1 : 0);
         },
         false},
    };
    std::vector<std::pair<double, double>> points = Steps(kStart, 200, 15);
    for (auto& p : points) p.second = 4;
    for (const TCase& c : cases) {
        TTwins w = Twins(points);
        ASSERT_TRUE(w.Grid.ValuesArray().OneValue());
        c.Change(w.Grid);
        c.Change(w.Kept);
        EXPECT_EQ(w.Grid.ValuesArray().OneValue(), c.StaysOne) << c.Name;
        ExpectSameReads(w.Grid, w.Kept);
        for (int32_t i = 1; i <= 5; ++i) {
            const double t = IncMinute(w.Kept.Times().back(), 15);
            w.Grid.InsertTimeValue(t, i % 2);
            w.Kept.InsertTimeValue(t, i % 2);
        }
        ExpectSameReads(w.Grid, w.Kept);
    }
}

// Room taken for a year's series is written into when its values vary and given back
// while they are one; room asked for is made only once they vary.
TEST(TimeValueOneValue, RoomIsHeldOnlyByValuesKeptOneByOne)
{
    for (const bool varies : {false, true}) {
        std::vector<double> times, values;
        times.reserve(5000);
        values.reserve(5000);
        const double* room = values.data();
        TTimeValue s;
        s.TakeRoom(times, values);
        for (const auto& [t, v] : Steps(kStart, 3000, 15)) s.InsertTimeValue(t, varies ? v : 0.0);
        s.ReleaseIdleRoom();
        if (varies) {
            ASSERT_NE(s.ValuesArray().Kept(), nullptr);
            EXPECT_EQ(s.ValuesArray().Kept()->data(), room);
        } else {
            EXPECT_TRUE(s.ValuesArray().OneValue());
            EXPECT_EQ(s.ValuesArray().capacity(), SIZE_MAX);
        }
        EXPECT_EQ(s.Count(), 3000);
        // Values that vary later get the room asked for at once.
        TTimeValue later;
        later.Reserve(4000);
        for (int32_t i = 0; i < 3000; ++i) later.InsertTimeValue(IncMinute(kStart, 15 * i), i < 2999 ? 0.0 : 2.5);
        ASSERT_NE(later.ValuesArray().Kept(), nullptr);
        EXPECT_GE(later.ValuesArray().Kept()->capacity(), 4000u);
        EXPECT_EQ(later.ValuesArray()[2998], 0.0);
        EXPECT_EQ(later.ValuesArray()[2999], 2.5);
    }
}

// Values that are all 0 and 1 (a unit's operation, start and stop flags) keep a byte
// each, whichever way they come (one by one, as blocks, from another series, as a copy,
// read back from the stored bytes), and read as the series that kept them as doubles.
TEST(TimeValueFlags, ZerosAndOnesKeepAByteEachAndReadAsDoubles)
{
    std::vector<std::pair<double, double>> points = Steps(kStart, 3000, 15);
    for (size_t i = 0; i < points.size(); ++i) points[i].second = (i / 7) % 3 == 0 ? 1.0 : 0.0;
    const TTwins w = Twins(points);
    EXPECT_TRUE(w.Grid.ValuesArray().Flags());
    EXPECT_EQ(w.Grid.ValuesArray().Kept(), nullptr);
    EXPECT_NE(w.Kept.ValuesArray().Kept(), nullptr);
    ExpectSameReads(w.Grid, w.Kept);
    EXPECT_EQ(std::vector<double>(w.Grid.ValuesArray()), std::vector<double>(w.Kept.ValuesArray()));
    std::vector<double> t, v;
    for (const auto& [a, b] : points) {
        t.push_back(a);
        v.push_back(b);
    }
    // Blocks whose first holds one value only, then the flags from the second block on.
    TTimeValue blocks, added, read;
    blocks.InsertTimeValues(t.data(), v.data(), 5);
    blocks.InsertTimeValues(t.data() + 5, v.data() + 5, t.size() - 5);
    added.AddTimeValue(blocks, nullptr);
    const QByteArray bytes = Stored(w.Grid);
    read.ReadFromMemory(bytes.constData(), int32_t(bytes.size()));
    const TTimeValue copy(w.Grid);
    for (const TTimeValue* s : std::initializer_list<const TTimeValue*>{&blocks, &added, &read, &copy}) {
        EXPECT_TRUE(s->ValuesArray().Flags());
        ExpectSameReads(*s, w.Kept);
    }
}

// Room taken for a year's series stays while its values are flags: a running total that
// starts 0, 1, 2 writes into it; a series that stays flags gives it back at the period's end.
TEST(TimeValueFlags, RoomTakenIsKeptWhileFlagsAndGivenBackAtTheEnd)
{
    for (const bool total : {false, true}) {
        std::vector<double> times, values;
        values.reserve(5000);
        const double* room = values.data();
        TTimeValue s;
        s.TakeRoom(times, values);
        for (int32_t i = 0; i < 3000; ++i) s.InsertTimeValue(IncMinute(kStart, 15 * i), total ? i : i % 2);
        s.ReleaseIdleRoom();
        EXPECT_EQ(s.ValuesArray().Flags(), !total);
        if (total) {
            ASSERT_NE(s.ValuesArray().Kept(), nullptr);
            EXPECT_EQ(s.ValuesArray().Kept()->data(), room);
            EXPECT_EQ(s.ValuesArray()[2999], 2999.0);
        } else {
            EXPECT_EQ(s.ValuesArray()[2999], 1.0);
            // Given back, the room is made again once the values are doubles.
            s.InsertTimeValue(IncMinute(kStart, 15 * 3000), 2.5);
            ASSERT_NE(s.ValuesArray().Kept(), nullptr);
            EXPECT_GE(s.ValuesArray().Kept()->capacity(), 5000u);
            EXPECT_EQ(s.ValuesArray()[2999], 1.0);
        }
    }
}

// Whatever changes a series of flags leaves it reading as the series that kept doubles: a
// value that is neither 0 nor 1 (a -0 too: it would read back as +0) and any change but an
// append, a flag written over a point or a cut end make the values doubles.
TEST(TimeValueFlags, ChangesReadAsTheSeriesThatKeptDoubles)
{
    struct TCase {
        const char* Name;
        std::function<void(TTimeValue&)> Change;
        bool StaysFlags;
    };
    const double mid = IncMinute(kStart, 15 * 50);
    const TCase cases[] = {
        {"a flag appended", [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 15), 1); }, true},
        {"another value appended", [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 15), 2.5); },
         false},
        {"a -0 appended", [](TTimeValue& s) { s.InsertTimeValue(IncMinute(s.Times().back(), 15), -0.0); }, false},
        {"a flag written over a point", [mid](TTimeValue& s) { s.InsertTimeValue(mid, 1); }, true},
        {"another value written over a point", [mid](TTimeValue& s) { s.InsertTimeValue(mid, 0.5); }, false},
        {"added to the point in force", [mid](TTimeValue& s) { s.AddToPointInForce(mid, 3); }, false},
        {"nothing added to it", [mid](TTimeValue& s) { s.AddToPointInForce(mid, 0); }, true},
        {"a point in the middle deleted", [](TTimeValue& s) { s.DeleteAt(10); }, false},
        {"the end cut off", [mid](TTimeValue& s) { s.DeletePeriod(mid, 1e9, nullptr); }, true},
        {"a number added to all", [](TTimeValue& s) { s.AddNumberToAll(0.1); }, false},
        {"all scaled", [](TTimeValue& s) { s.TimeSeriesScaling(1.7, -0.3); }, false},
        {"cleared and refilled",
         [](TTimeValue& s) {
             const double t0 = s.Times().front();
             s.Clear();
             for (int32_t i = 0; i < 50; ++i) s.InsertTimeValue(IncMinute(t0, 15 * i), i % 7 == 3 ? 1 : 0);
         },
         true},
    };
    std::vector<std::pair<double, double>> points = Steps(kStart, 200, 15);
    for (size_t i = 0; i < points.size(); ++i) points[i].second = i % 5 == 1 ? 1.0 : 0.0;
    for (const TCase& c : cases) {
        TTwins w = Twins(points);
        ASSERT_TRUE(w.Grid.ValuesArray().Flags());
        c.Change(w.Grid);
        c.Change(w.Kept);
        EXPECT_EQ(w.Grid.ValuesArray().Flags(), c.StaysFlags) << c.Name;
        ExpectSameReads(w.Grid, w.Kept);
        for (int32_t i = 1; i <= 5; ++i) {
            const double t = IncMinute(w.Kept.Times().back(), 15);
            w.Grid.InsertTimeValue(t, i == 4 ? -0.0 : i % 2);
            w.Kept.InsertTimeValue(t, i == 4 ? -0.0 : i % 2);
        }
        EXPECT_FALSE(w.Grid.ValuesArray().Flags()) << c.Name;
        EXPECT_TRUE(std::signbit(w.Grid.ValuesArray()[size_t(w.Grid.Count() - 2)])) << c.Name;
        ExpectSameReads(w.Grid, w.Kept);
    }
}

// The integral of flags takes only the intervals of their ones: over any window (at points,
// between them, before the first and after the last, across a day) it is, to the bit, the
// integral of the same values kept as doubles, on the grid and off it.
TEST(TimeValueFlags, IntegralsOverAnyWindowAreThoseOfTheDoubles)
{
    for (const bool onGrid : {true, false}) {
        std::vector<std::pair<double, double>> points = Steps(kStart, 400, 15);
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].second = i % 37 == 3 || i % 41 == 0 || (i > 150 && i < 160) ? 1.0 : 0.0;
            // Off the grid: a point seven minutes late in every day.
            if (!onGrid && i % 96 == 50) points[i].first = IncMinute(points[i].first, 7);
        }
        const TTwins w = Twins(points);
        ASSERT_TRUE(w.Grid.ValuesArray().Flags());
        ASSERT_EQ(w.Grid.Times().OnGrid(), onGrid);
        ASSERT_NE(w.Kept.ValuesArray().Kept(), nullptr);
        const double first = points.front().first, last = points.back().first;
        std::vector<double> ends = {first - 1, first, last, last + 0.5, 0.0};
        for (size_t i = 0; i < points.size(); i += 13) {
            ends.push_back(points[i].first);
            ends.push_back(points[i].first + 1.0 / 86400);
            ends.push_back(points[i].first - 0.004);
        }
        for (double a : ends)
            for (double b : ends)
                ASSERT_EQ(std::bit_cast<uint64_t>(w.Grid.SumValue(a, b)), std::bit_cast<uint64_t>(w.Kept.SumValue(a, b)))
                    << onGrid << " " << a << " " << b;
    }
}

// Series added one after another (a year's month by month) read as the points inserted
// one by one, whatever the values and times of either: one value, flags, doubles, on the
// grid or off it.
TEST(TimeValueGrid, SeriesAddedOneAfterAnotherReadAsThePointsInsertedOneByOne)
{
    struct TKind {
        const char* Name;
        double (*Value)(size_t);
    };
    const TKind kinds[] = {
        {"zeros", [](size_t) { return 0.0; }},
        {"one value", [](size_t) { return 2.5; }},
        {"flags", [](size_t i) { return i % 3 == 1 ? 1.0 : 0.0; }},
        {"doubles", [](size_t i) { return std::sin(double(i)) * 10; }},
    };
    for (const bool onGrid : {true, false})
        for (const TKind& a : kinds)
            for (const TKind& b : kinds) {
                std::vector<std::pair<double, double>> points = Steps(kStart, 300, 60);
                for (size_t i = 0; i < points.size(); ++i) {
                    points[i].second = i < 120 ? a.Value(i) : b.Value(i);
                    if (!onGrid && i % 50 == 10) points[i].first = IncMinute(points[i].first, 1);
                }
                TTimeValue year, month;
                for (size_t i = 0; i < 120; ++i) year.InsertTimeValue(points[i].first, points[i].second);
                for (size_t i = 120; i < points.size(); ++i) month.InsertTimeValue(points[i].first, points[i].second);
                year.AddTimeValue(month, nullptr);
                const TTwins w = Twins(points);
                SCOPED_TRACE(std::string(a.Name) + " then " + b.Name + (onGrid ? " on the grid" : " off it"));
                ExpectSameReads(year, w.Kept);
                const TTimeValue copy(year);
                ExpectSameReads(copy, w.Kept);
            }
}

// One row of times into several series at once reads as the row inserted into each on its
// own: on the grid, off it, falling (inserted one by one) and into a series that had points.
TEST(TimeValueGrid, ARowOfTimesIntoSeveralSeriesReadsAsIntoEachOnItsOwn)
{
    struct TCase {
        const char* Name;
        double (*Time)(int32_t);
    };
    const TCase cases[] = {
        {"on the grid", [](int32_t i) { return IncMinute(kStart, 60 * int64_t(i)); }},
        {"off it", [](int32_t i) { return IncMinute(kStart, 60 * int64_t(i) + (i % 9 == 4 ? 1 : 0)); }},
        {"falling", [](int32_t i) { return IncMinute(kStart, 60 * int64_t(100 - i)); }},
        {"rising after a fall", [](int32_t i) { return IncMinute(kStart, 60 * int64_t(i < 3 ? 2 - i : i)); }},
    };
    for (const TCase& c : cases)
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (earlier ? ", the second series with points" : ""));
            std::vector<double> times, a, b, d;
            for (int32_t i = 0; i < 100; ++i) {
                times.push_back(c.Time(i));
                a.push_back(i % 4 == 1 ? 1.0 : 0.0);
                b.push_back(std::cos(i * 0.3));
                d.push_back(i % 7 == 0 ? 1.0 : 0.0);
            }
            TTimeValue sa, sb, sd, ea, eb, ed;
            if (earlier)
                for (TTimeValue* s : {&sb, &eb}) s->InsertTimeValue(IncMinute(kStart, -90), 5);
            TTimeValue::InsertTimeValuesInto({{&sa, a.data()}, {&sb, b.data()}, {&sd, d.data()}}, times.data(),
                                             times.size());
            ea.InsertTimeValues(times.data(), a.data(), times.size());
            eb.InsertTimeValues(times.data(), b.data(), times.size());
            ed.InsertTimeValues(times.data(), d.data(), times.size());
            ExpectSameReads(sa, ea);
            ExpectSameReads(sb, eb);
            ExpectSameReads(sd, ed);
            EXPECT_EQ(sd.Times().OnGrid(), ed.Times().OnGrid());
        }
}

}  // namespace

// A walk over a period's steps answers as Value at each time, on the grid and off it, at
// rising times, at times a second or less before a point (where Value's rounding moves
// the time onto the point), going back, jumping far ahead and at times no walk can tell.
TEST(TimeValueWalk, AnswersAsValueAtEveryTime)
{
    const double second = 1.0 / 86400, ms = second / 1000;
    std::vector<std::pair<double, double>> uneven = Steps(kStart, 50, 60);
    uneven[10].first += 0.4 * second;  // a point off the grid, part of a second late
    uneven[20].first += 7 * ms;
    uneven.push_back({IncMinute(kStart, 60 * 24 * 9), 42.0});  // far after the others
    std::vector<TTimeValue> series;
    for (const auto& points : {Steps(kStart, 24 * 40, 60), Steps(kStart, 96 * 3, 15), uneven}) {
        TTwins w = Twins(points);
        series.push_back(std::move(w.Grid));
        series.push_back(std::move(w.Kept));
    }
    series.emplace_back();                          // empty
    series.emplace_back().InsertTimeValue(kStart, 3);  // one point
    std::vector<double> times;
    for (int32_t k = -3; k < 24 * 12; ++k) times.push_back(IncMinute(kStart, int64_t(k) * 15));
    for (int32_t k = 0; k < 60; ++k)
        for (double d : {-second, -0.999 * second, -0.5 * second, -2 * ms, -ms, 0.0, ms, 0.6 * second})
            times.push_back(IncMinute(kStart, int64_t(k) * 60) + d);
    for (double t : {IncMinute(kStart, 600), IncMinute(kStart, 60), IncMinute(kStart, 61), IncMinute(kStart, 60 * 24 * 20),
                     IncMinute(kStart, 60 * 24 * 9) - 0.2 * second, IncMinute(kStart, 60 * 24 * 9), IncMinute(kStart, 30),
                     std::nan(""), 0.0, -1.0, 4e6, std::numeric_limits<double>::infinity()})
        times.push_back(t);
    for (size_t s = 0; s < series.size(); ++s) {
        TTimeValue::TValueWalk walk;
        for (size_t i = 0; i < times.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(walk.Value(series[s], times[i])),
                      std::bit_cast<uint64_t>(series[s].Value(times[i])))
                << "series " << s << ", time " << i;
    }
    // One walk over several series in turn.
    TTimeValue::TValueWalk walk;
    for (size_t i = 0; i < times.size(); ++i)
        for (const TTimeValue& tv : series)
            ASSERT_EQ(std::bit_cast<uint64_t>(walk.Value(tv, times[i])), std::bit_cast<uint64_t>(tv.Value(times[i])))
                << i;
}

// The change times of a window are the points in it, however the window lies: 0 for an
// open end, a window outside the points, reversed or NaN.
TEST(TimeValueGrid, ChangeTimesAreThePointsOfTheWindow)
{
    TTwins w = Twins(Steps(kStart, 96, 60));
    const double h = 1.0 / 24, nan = std::nan("");
    const std::pair<double, double> windows[] = {
        {0, 0},           {kStart + 10 * h, 0},   {0, kStart + 10 * h}, {kStart + 10.5 * h, kStart + 20 * h},
        {kStart - 5, kStart + 1}, {kStart + 200 * h, 0}, {kStart + 20 * h, kStart + 10 * h}, {nan, 0},
        {0, nan},         {kStart + 95 * h, kStart + 96 * h}};
    for (const TTimeValue* tv : {&w.Grid, &w.Kept})
        for (const auto& [from, to] : windows) {
            TDateTimeAr expected{-1.0}, got{-1.0};  // appended to what is there
            for (int32_t i = 0; i < tv->Count(); ++i) {
                const double t = tv->Times()[size_t(i)];
                if ((from == 0 || from <= t) && (to == 0 || t < to)) expected.push_back(t);
            }
            tv->ChangeTimes(from, to, got);
            EXPECT_EQ(got, expected) << from << " " << to;
        }
}
