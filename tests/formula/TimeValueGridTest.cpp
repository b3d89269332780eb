// Series on a regular step grid keep values only. Each case builds the same points
// twice: appended in time order (on the grid where they allow it) and inserted from the
// last point backwards (every insertion in the middle, so the times are kept one by
// one, as before the grid); every reader must answer both the same, and both must store
// the same bytes.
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

}  // namespace
