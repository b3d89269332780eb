// Series of many points: appends and growth, the stored form written and read
// in blocks, and the period copy that reads its source in place and appends
// whole days. Each fast path is compared with the general path (the value codec
// item by item, insertion point by point) on the same data, including the data
// where they could part: out-of-order and repeated times, other item forms,
// cut streams, copies into themselves and into used targets.
#include "formula/KVCTimeValue.h"
#include "tests/support/TestSupport.h"

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <typeinfo>

using namespace kx;

namespace {

// Points with their bit patterns, so that NaN values and signed zeros compare.
std::vector<std::pair<uint64_t, uint64_t>> Bits(const TTimeValue& tv)
{
    std::vector<std::pair<uint64_t, uint64_t>> r;
    r.reserve(size_t(tv.Count()));
    for (int32_t i = 0; i < tv.Count(); ++i)
        r.emplace_back(std::bit_cast<uint64_t>(tv.Times()[size_t(i)]),
                       std::bit_cast<uint64_t>(tv.ValuesArray()[size_t(i)]));
    return r;
}

// Irregular times: steps from a millisecond to two days, so that some days have
// no point and times fall off the minute grid.
TTimeValue Irregular(int32_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(1, 5);
    TTimeValue tv;
    TDateTime t = EncodeDate(2023, 12, 30);
    for (int32_t i = 0; i < n; ++i) {
        tv.InsertTimeValue(t, double(rng() % 1000) / 8 - 40);
        switch (step(rng)) {
        case 1: t = IncMilliSecond(t, 1 + rng() % 900); break;
        case 2: t = IncMinute(t, 15); break;
        case 3: t = IncMinute(t, 60); break;
        case 4: t = IncMinute(t, 1 + rng() % 180); break;
        default: t = IncHour(t, rng() % 8 == 0 ? 48 : 5); break;
        }
    }
    return tv;
}

// ---- the general path: the value codec item by item, insertion point by point ----

QByteArray GeneralStore(const TTimeValue& tv)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteString(QStringLiteral("TTimeValue"));
    w.WriteInteger(tv.PageSize());
    w.WriteBoolean(false);
    w.WriteListBegin();
    for (int32_t i = 0; i < tv.Count(); ++i) {
        w.WriteInteger(i);
        w.WriteFloat(tv.Times()[size_t(i)]);
        w.WriteFloat(tv.ValuesArray()[size_t(i)]);
    }
    w.WriteListEnd();
    return s.Bytes();
}

QByteArray Store(const TTimeValue& tv)
{
    TMemoryStream s;
    tv.StoreToStream(s);
    return s.Bytes();
}

// A stream that lends no bytes of its own: every byte goes through Write.
class TWriteOnlyThrough : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override { return FInner.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return FInner.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FInner.Seek(offset, origin); }
    int64_t Size() const override { return FInner.Size(); }
    void SetSize(int64_t newSize) override { FInner.SetSize(newSize); }
    QByteArray Bytes() const { return FInner.Bytes(); }

private:
    TMemoryStream FInner;
};

// The stored bytes through a stream without room, and as a binary property's tail of a
// stream that holds something before it.
QByteArray StoreThrough(const TTimeValue& tv)
{
    TWriteOnlyThrough s;
    tv.StoreToStream(s);
    return s.Bytes();
}

QByteArray StoreAsTail(const TTimeValue& tv)
{
    TMemoryStream host;
    host.WriteBuffer("before", 6);
    TTailStream tail(host);
    tv.StoreToStream(tail);
    return host.Bytes().mid(6);
}

// What loading gives: the points, and the class and message of the error.
struct TLoaded {
    TTimeValue Series;
    std::string Error;
};

TLoaded GeneralLoad(const QByteArray& bytes)
{
    TLoaded out;
    TMemoryStream s(bytes);
    TReader r(s);
    try {
        r.ReadString();
        r.ReadInteger();
        r.ReadBoolean();
        r.ReadListBegin();
        while (!r.EndOfList()) {
            r.ReadInt64();
            const double t = r.ReadFloat();
            const double v = r.ReadFloat();
            // A time no date can have is a damaged stream.
            if (!(t >= MinDateTime && t <= MaxDateTime))
                throw EReadError(QStringLiteral("A series point's time %1 lies outside the years 100 to 9999").arg(t, 0, 'g', 17));
            // Each time once: a repeated one would take an earlier point's place.
            if (out.Series.IndexOf(t) >= 0)
                throw EStoredValueError(QStringLiteral("the stored point %1 repeats the time %2 of an earlier point")
                                            .arg(out.Series.Count())
                                            .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), t)));
            out.Series.InsertTimeValue(t, v);
        }
        r.ReadListEnd();
    } catch (const Exception& e) {
        out.Error = std::string(typeid(e).name()) + ": " + e.Message().toStdString();
    }
    return out;
}

TLoaded Load(const QByteArray& bytes)
{
    TLoaded out;
    out.Series.InsertTimeValue(1, 1);  // loading replaces the content
    TMemoryStream s(bytes);
    try {
        out.Series.LoadFromStream(s);
    } catch (const Exception& e) {
        out.Error = std::string(typeid(e).name()) + ": " + e.Message().toStdString();
    }
    return out;
}

void ExpectSameLoad(const QByteArray& bytes, const char* what)
{
    const TLoaded fast = Load(bytes), general = GeneralLoad(bytes);
    EXPECT_EQ(fast.Error, general.Error) << what;
    EXPECT_EQ(Bits(fast.Series), Bits(general.Series)) << what;
}

}  // namespace

// ---- growth and insertion -------------------------------------------------------------

// Far beyond the size where the arrays move to huge-page blocks: appends, inserts
// between points and at equal times (the later value wins) give what an ordered
// map gives, and copies keep every point.
TEST(TimeValueBlocks, InsertsInAnyOrderAgreeWithAnOrderedMap)
{
    const int32_t n = 560000;
    TTimeValue tv;
    std::map<double, double> ref;
    const TDateTime start = EncodeDate(2030, 1, 1);
    for (int32_t i = 0; i < n; ++i) {
        const TDateTime t = IncMinute(start, int64_t(i) * 15);
        tv.InsertTimeValue(t, i);
        ref[t] = i;
    }
    std::mt19937 rng(5);
    for (int k = 0; k < 120; ++k) {
        const int64_t minute = int64_t(rng() % uint32_t(n)) * 15 + (k % 2 ? 7 : 0);  // between or on a point
        const TDateTime t = IncMinute(start, minute);
        tv.InsertTimeValue(t, -k);
        ref[t] = -k;
    }
    tv.InsertTimeValue(IncMinute(start, -30), 0.5);  // before the first point
    ref[IncMinute(start, -30)] = 0.5;
    ASSERT_EQ(size_t(tv.Count()), ref.size());
    size_t i = 0;
    for (const auto& [t, v] : ref) {
        ASSERT_EQ(tv.Times()[i], t) << i;
        ASSERT_EQ(tv.ValuesArray()[i], v) << i;
        ++i;
    }
    const TTimeValue copy(tv);
    TTimeValue assigned;
    assigned.InsertTimeValue(1, 1);
    assigned = tv;
    EXPECT_EQ(Bits(copy), Bits(tv));
    EXPECT_EQ(Bits(assigned), Bits(tv));
}

// ---- stored form ------------------------------------------------------------------------------

// Sizes around the running index's tag changes and the block size, irregular
// times with gaps, and values that need every branch of the extended codec.
TEST(TimeValueBlocks, StoredBytesEqualTheGeneralCodec)
{
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::infinity(),
                          -0.0,
                          std::numeric_limits<double>::denorm_min(),
                          1e300,
                          1.0 / 3,
                          -2.5e-310};
    // From 30 000 points a memory stream's series is encoded in chunks side by side.
    for (int32_t n : {0, 1, 127, 128, 129, 680, 700, 29999, 32767, 32768, 32769, 40000, 100001}) {
        SCOPED_TRACE(n);
        TTimeValue tv = Irregular(n, uint32_t(n));
        for (int32_t i = 0; i < n; i += 97) tv.InsertTimeValue(tv.Times()[size_t(i)], odd[size_t(i) % std::size(odd)]);
        const QByteArray bytes = Store(tv);
        ASSERT_EQ(bytes, GeneralStore(tv));
        EXPECT_EQ(StoreThrough(tv), bytes);
        EXPECT_EQ(StoreAsTail(tv), bytes);
        EXPECT_EQ(bytes.size(), tv.GetMemoryDumpSize());
        ExpectSameLoad(bytes, "round trip");
        EXPECT_EQ(Bits(Load(bytes).Series), Bits(tv));
    }
}

// Series on a grid of steps (whose times are made, not kept): on whole minutes from a
// date and off them, and steps from before the day zero (kept); with values of many kinds, flags and one
// value; short ones and long ones encoded in chunks.
TEST(TimeValueBlocks, StoredBytesOfGridSeriesEqualTheGeneralCodec)
{
    struct TGrid {
        TDateTime Start;
        int64_t StepMs;
    };
    const TGrid grids[] = {{EncodeDate(2030, 1, 1), 3600000},
                           {EncodeDate(2029, 12, 31) + 0.75, 15 * 60000},
                           {EncodeDate(2030, 1, 1) + 1.0 / 86400, 90000},
                           {-2.5, 3600000}};
    for (const TGrid& g : grids)
        for (int32_t n : {2, 700, 29999, 30000, 40001})
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(testing::Message() << g.Start << " " << g.StepMs << " " << n << " " << kind);
                TTimeValue tv;
                for (int32_t i = 0; i < n; ++i) {
                    const double v = kind == 0 ? std::sin(i) * 1e3 : kind == 1 ? double(i % 3 == 1) : 4.25;
                    tv.InsertTimeValue(IncMilliSecond(g.Start, int64_t(i) * g.StepMs), v);
                }
                // Before the day zero the times and the values are kept one by one.
                ASSERT_EQ(tv.Times().OnGrid(), g.Start > 0);
                ASSERT_EQ(tv.ValuesArray().Flags(), kind == 1 && g.Start > 0);
                ASSERT_EQ(tv.ValuesArray().OneValue(), kind == 2 && g.Start > 0);
                const QByteArray bytes = Store(tv);
                ASSERT_EQ(bytes, GeneralStore(tv));
                EXPECT_EQ(StoreThrough(tv), bytes);
            }
}

// Streams of any item form the codec reads: integer tags of every width for the
// running index, times and values as integers, singles, doubles, currencies or
// extended floats, times out of order, repeated (refused) and (at the end) NaN; long
// enough to cross many blocks, so that every form also meets a block's end.
TEST(TimeValueBlocks, LoadAgreesWithTheGeneralCodecOnEveryItemForm)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        TMemoryStream s;
        TWriter w(s);
        w.WriteString(QStringLiteral("TTimeValue"));
        w.WriteInteger(10000);
        w.WriteBoolean(true);
        w.WriteListBegin();
        auto writeNumber = [&](double x, int form) {
            switch (form) {
            case 0: w.WriteInteger(int64_t(std::floor(x))); break;
            case 1: w.WriteSingle(float(x)); break;
            case 2: w.WriteDouble(x); break;
            case 3: w.WriteCurrency(int64_t(std::floor(x * 10000))); break;
            default: w.WriteFloat(x); break;  // the writer's own form, most items
            }
        };
        TDateTime t = 45000, first = 0;
        for (int i = 0; i < 4000; ++i) {
            const int kind = int(rng() % 16);
            const int64_t index = kind == 0 ? int64_t(rng()) : (kind == 1 ? int64_t(rng() % 70000) - 200 : i);
            w.WriteInteger(index);
            t += double(rng() % 100) / 96;
            double time = t;
            // Out of order, between the times of the items before.
            if (kind == 2 || kind == 3) time = t - double(rng() % 50) - 1.0 / 1000 * double(1 + rng() % 500);
            // No place in the order, nor a date, or the time of the first item again: refused,
            // so the last item only, after every form.
            if (i == 0) first = time;
            if (i == 3999) time = seed == 3 ? first : std::numeric_limits<double>::quiet_NaN();
            writeNumber(time, kind >= 5 && kind <= 8 ? kind - 5 : 4);
            writeNumber(double(rng() % 100000) / 7 - 5000, kind >= 9 && kind <= 12 ? kind - 9 : 4);
        }
        w.WriteListEnd();
        ExpectSameLoad(s.Bytes(), "mixed forms");
    }
}

// A cut or damaged stream fails with the same error as the general codec and
// keeps the same points: cuts inside the last items, around the first block
// boundary, and damaged tags in the middle of a block.
TEST(TimeValueBlocks, CutAndDamagedStreamsFailLikeTheGeneralCodec)
{
    const TTimeValue tv = Irregular(1500, 9);
    const QByteArray bytes = Store(tv);
    std::vector<int> cuts;
    for (int c = int(bytes.size()) - 60; c < int(bytes.size()); ++c) cuts.push_back(c);
    for (int c = 16384 - 30; c < 16384 + 30; ++c) cuts.push_back(c);
    for (int c : {0, 5, 14, 17, 18, 19, 20}) cuts.push_back(c);  // inside the header and the first item
    for (int c : cuts) ExpectSameLoad(bytes.left(c), ("cut at " + std::to_string(c)).c_str());

    const int itemStart = int(bytes.indexOf('\x01')) + 1;  // after vaList
    const int second = itemStart + 2 + 22;                   // the second item's index tag
    for (const auto& [offset, byte] : std::vector<std::pair<int, char>>{
             {second, '\x07'},          // an identifier where the index belongs
             {second + 2, '\x00'},      // the list ends inside an item
             {second + 2, '\x0F'},      // a single: the rest is misread, as the general codec does
             {8000, '\x11'},            // somewhere in a block
             {int(bytes.size()) - 1, '\x05'}}) {  // no list end
        QByteArray damaged = bytes;
        damaged[offset] = byte;
        ExpectSameLoad(damaged, ("damaged at " + std::to_string(offset)).c_str());
    }
}

// ---- period copy --------------------------------------------------------------------------------

namespace {

// The copy of the source's own days, point by point: each day starts with the
// value in force at midnight, then the source's points of that day; values
// outside [from, to) become 0.
TTimeValue CopiedDays(const TTimeValue& src, TDateTime firstDay, TDateTime endDay, TDateTime from, TDateTime to)
{
    auto factor = [&](TDateTime t) { return t < from || t >= to ? 0.0 : 1.0; };
    TTimeValue out;
    const auto& T = src.Times();
    const auto& V = src.ValuesArray();
    for (TDateTime c = firstDay; c < endDay; c += 1) {
        size_t i = size_t(std::upper_bound(T.begin(), T.end(), c) - T.begin());
        i = i > 0 ? i - 1 : 0;
        out.InsertTimeValue(c, V[i] * factor(T[i]));
        for (size_t k = i + 1; k < T.size() && T[k] < c + 1; ++k) out.InsertTimeValue(T[k], V[k] * factor(T[k]));
    }
    return out;
}

struct TCopyCase {
    const char* name;
    double beginDays;  // from the source's first day
    double endDays;    // from the source's last time
    bool byWeek;
};

}  // namespace

// A quarter-hourly grid of n points whose values repeat in runs (a run of equal values
// is kept as one).
TTimeValue QuarterHourly(int32_t n)
{
    TTimeValue tv;
    for (int32_t i = 0; i < n; ++i)
        tv.InsertTimeValue(IncMinute(EncodeDate(2024, 3, 1), 15 * int64_t(i)), double((i / 40) % 7) - 2.5);
    return tv;
}

// The days inside the source, copied as blocks, equal the point-by-point copy;
// with an inclusion window the factor is taken per point. A grid's days copied whole
// stay a grid.
TEST(TimeValueBlocks, CopiedDaysEqualPointByPointInsertion)
{
    const TTimeValue irregular = Irregular(6000, 21), grid = QuarterHourly(9000);
    ASSERT_TRUE(grid.Times().OnGrid());
    struct TWindow {
        TDateTime from, to;
    };
    for (const TTimeValue* source : {&irregular, &grid}) {
        SCOPED_TRACE(source == &grid ? "grid" : "irregular");
        const TTimeValue& src = *source;
        const TDateTime first = src.Times().front(), last = src.Times().back();
        const TDateTime firstDay = std::trunc(first), lastDay = std::trunc(last);
        for (const TWindow w : {TWindow{0, 0}, TWindow{firstDay + 3.3, lastDay - 2.6}}) {
            SCOPED_TRACE(w.from);
            // Day by day over every day of the source and one day beyond its last point.
            TTimeValue copy;
            copy.CopyTimeSeries(src, false, firstDay, last + 1, 60, false, nullptr, w.from, w.to);
            const TTimeValue ref = CopiedDays(src, firstDay, lastDay + 1, w.from, w.to == 0 ? NoTimeValue : w.to);
            // The day after the last is repeated: compare the days before it.
            std::vector<std::pair<uint64_t, uint64_t>> got = Bits(copy);
            const auto& times = copy.Times();
            got.resize(size_t(std::lower_bound(times.begin(), times.end(), lastDay + 1) - times.begin()));
            EXPECT_EQ(got, Bits(ref));
            if (source == &grid && w.to == 0) {
                EXPECT_TRUE(copy.Times().OnGrid());
            }

            // Inside the source: from a time between points to one before the last.
            const TDateTime b = IncMinute(first, 2000), e = IncMinute(last, -3000);
            TTimeValue inside;
            inside.CopyTimeSeries(src, false, b, e, 60, false, nullptr, w.from, w.to);
            TTimeValue expected;
            const double to = w.to == 0 ? NoTimeValue : w.to;
            auto f = [&](TDateTime t) { return t < w.from || t >= to ? 0.0 : 1.0; };
            bool found = false;
            int32_t at = 0;
            TDateTime tb = b;
            double vb = 0;
            src.GetTimeValueFound(tb, vb, found, at);
            expected.InsertTimeValue(b, vb * f(tb));
            for (int32_t k = at + 1; k < src.Count() && src.Times()[size_t(k)] < e; ++k)
                expected.InsertTimeValue(src.Times()[size_t(k)],
                                         src.ValuesArray()[size_t(k)] * f(src.Times()[size_t(k)]));
            EXPECT_EQ(Bits(inside), Bits(expected));
        }
    }
}

// The same copy gives the same series (points, last value, dates) whether the
// target is new, was used before (longer, with later times), is the source
// itself, or the source is read through a copy (a clock change of no effect);
// periods inside the source, overlapping its start or end, and outside it.
TEST(TimeValueBlocks, CopyDoesNotDependOnTheTargetOrWhereTheSourceIsRead)
{
    const TTimeValue src = Irregular(3000, 33);
    const TDateTime first = src.Times().front(), last = src.Times().back();
    const TCopyCase cases[] = {{"inside", 0.4, -1.3, false},           {"whole days", 0, 1, false},
                               {"over the start", -40, -3, false},     {"over the end", 2, 45, false},
                               {"over both ends by week", -9, 20, true}, {"after the source", 400, 800, true},
                               {"from long before the start", -500, -300, false}};
    TTZI noEffect;
    noEffect.Bias = 2147483647;
    TTZI project;  // a different bias: the source is copied and then moved by nothing
    project.Bias = 0;
    for (const TCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime b = std::trunc(first) + c.beginDays, e = last + c.endDays;
        TTimeValue fresh;
        fresh.CopyTimeSeries(src, false, b, e, 60, c.byWeek, nullptr, 0, 0);
        ASSERT_GT(fresh.Count(), 0);

        TTimeValue used = Irregular(9000, 2);
        used.InsertTimeValue(e + 900, 1);
        used.CopyTimeSeries(src, false, b, e, 60, c.byWeek, nullptr, 0, 0);

        TTimeValue self(src);
        self.CopyTimeSeries(self, false, b, e, 60, c.byWeek, nullptr, 0, 0);

        TTimeValue viaCopy;
        viaCopy.CopyTimeSeries(src, false, b, e, noEffect, project, 60, c.byWeek, nullptr, 0, 0, false, 1, 0);

        for (const TTimeValue* other : {&used, &self, &viaCopy}) {
            EXPECT_EQ(Bits(*other), Bits(fresh));
            EXPECT_EQ(std::bit_cast<uint64_t>(other->OldVal()), std::bit_cast<uint64_t>(fresh.OldVal()));
            EXPECT_EQ(other->FirstDate(), fresh.FirstDate());
            EXPECT_EQ(other->LastDate(), fresh.LastDate());
        }
    }
}
