// The non-availability periods: the pattern table of the period test, the period
// test of calculation steps, the change times of every repetition inside a window
// (checked against the period test itself), the copy and the stored form.
#include "sites/NonAvailableTimesData.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {
namespace {

TDateTime NaAt(int Y, int M, int D, int H = 0, int N = 0)
{
    return EncodeDateTime(Y, M, D, H, N, 0, 0);
}

std::unique_ptr<TNonAvailableTimesData> OnePeriod(TDateTime S, TDateTime E, TNonAvailRepeatPattern P)
{
    auto n = std::make_unique<TNonAvailableTimesData>();
    n->SetPeriod(0, S, E, P);
    n->SetNonAvailPeriodsUsed(true);
    return n;
}

TEST(NonAvailability, PatternTable)
{
    struct TPatternCase {
        TNonAvailRepeatPattern Pattern;
        TDateTime S, E, DT;
        bool Expected;
    };
    // 2 August 2024 is a Friday; 5 August a Monday.
    const TPatternCase cases[] = {
        {rpNone, NaAt(2024, 5, 1), NaAt(2024, 5, 8), NaAt(2024, 5, 1), true},
        {rpNone, NaAt(2024, 5, 1), NaAt(2024, 5, 8), NaAt(2024, 5, 8), false},
        {rpEveryYear, NaAt(2023, 12, 20), NaAt(2024, 1, 5), NaAt(2026, 1, 2), true},
        {rpEveryYear, NaAt(2023, 12, 20), NaAt(2024, 1, 5), NaAt(2026, 12, 25), true},
        {rpEveryYear, NaAt(2023, 12, 20), NaAt(2024, 1, 5), NaAt(2026, 1, 6), false},
        {rpEveryYear, NaAt(2024, 2, 29), NaAt(2024, 3, 10), NaAt(2025, 2, 28), true},
        {rpEveryYear, NaAt(2024, 2, 29), NaAt(2024, 3, 10), NaAt(2025, 2, 27, 23, 59), false},
        {rpEveryYear, NaAt(2024, 6, 1), NaAt(2024, 6, 1), NaAt(2030, 11, 3), true},  // ends where it starts
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5), NaAt(2024, 7, 25), true},
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5), NaAt(2024, 7, 31, 12), true},
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5), NaAt(2024, 8, 4, 23), true},
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5), NaAt(2024, 8, 5), false},
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5), NaAt(2024, 8, 10), false},
        {rpMonthly, NaAt(2024, 1, 5), NaAt(2024, 1, 25), NaAt(2024, 9, 5), true},
        {rpMonthly, NaAt(2024, 1, 5), NaAt(2024, 1, 25), NaAt(2024, 9, 25), false},
        {rpWeekly, NaAt(2024, 8, 2, 18), NaAt(2024, 8, 5, 6), NaAt(2024, 9, 15, 12), true},  // a Sunday
        {rpWeekly, NaAt(2024, 8, 2, 18), NaAt(2024, 8, 5, 6), NaAt(2024, 9, 16, 6), false},  // Monday 06:00
        {rpWeekly, NaAt(2024, 8, 2, 18), NaAt(2024, 8, 5, 6), NaAt(2024, 9, 11, 12), false},
        {rpDaily, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6), NaAt(2025, 3, 3, 23, 30), true},
        {rpDaily, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6), NaAt(2025, 3, 3, 5, 59), true},
        {rpDaily, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6), NaAt(2025, 3, 3, 6), false},
        {rpDaily, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6), NaAt(2025, 3, 3, 12), false},
    };
    for (const TPatternCase& c : cases) {
        const auto holder = OnePeriod(c.S, c.E, c.Pattern);
        TNonAvailableTimesData& n = *holder;
        EXPECT_EQ(n.IsTimeInNonAvailPeriod(c.DT), c.Expected)
            << EnumInfo<TNonAvailRepeatPattern>().Name(c.Pattern).toStdString() << " "
            << FormatDateTime("yyyy-mm-dd hh:nn", c.DT).toStdString();
        n.SetNonAvailPeriodsUsed(false);
        EXPECT_FALSE(n.IsTimeInNonAvailPeriod(c.DT));
    }
    // A fresh object holds one empty period: never non-available, also when in force.
    TNonAvailableTimesData fresh;
    EXPECT_EQ(fresh.PeriodCount(), 1);
    EXPECT_EQ(fresh.GetRepeatFrequency(0), rpNone);
    EXPECT_EQ(fresh.GetRepeatFrequency(7), rpNone);
    fresh.SetNonAvailPeriodsUsed(true);
    EXPECT_FALSE(fresh.IsTimeInNonAvailPeriod(0));
    EXPECT_FALSE(fresh.IsTimeInNonAvailPeriod(NaAt(2024, 1, 1)));
}

TEST(NonAvailability, PeriodTestUsesStartAndOneSecondBeforeTheEnd)
{
    auto p = OnePeriod(NaAt(2024, 5, 1, 10), NaAt(2024, 5, 1, 14), rpNone);
    TNonAvailableTimesData& n = *p;
    EXPECT_TRUE(n.IsPeriodInNonAvailPeriod(NaAt(2024, 5, 1, 14) - 1.0 / 86400, NaAt(2024, 5, 1, 15) - 1.0 / 86400));
    EXPECT_FALSE(n.IsPeriodInNonAvailPeriod(NaAt(2024, 5, 1, 9), NaAt(2024, 5, 1, 10)));
    EXPECT_TRUE(n.IsPeriodInNonAvailPeriod(NaAt(2024, 5, 1, 9), NaAt(2024, 5, 1, 11)));
    n.SetRepeatEveryYear(0, true);
    EXPECT_TRUE(n.GetRepeatEveryYear(0));
    EXPECT_TRUE(n.IsPeriodInNonAvailPeriod(NaAt(2027, 5, 1, 13), NaAt(2027, 5, 1, 14)));
}

TEST(NonAvailability, ChangeTimesOfEveryRepetition)
{
    // A yearly period stored within the first of three years: six boundaries.
    TDateTimeAr ct;
    OnePeriod(NaAt(2024, 6, 1), NaAt(2024, 7, 1), rpEveryYear)->ChangeTimes(NaAt(2024, 1, 1), NaAt(2027, 1, 1), ct);
    EXPECT_EQ(ct, (TDateTimeAr{NaAt(2024, 6, 1), NaAt(2024, 7, 1), NaAt(2025, 6, 1), NaAt(2025, 7, 1), NaAt(2026, 6, 1),
                               NaAt(2026, 7, 1)}));
    // Stored after the window, the period still repeats inside it.
    ct.clear();
    OnePeriod(NaAt(2030, 6, 1), NaAt(2030, 7, 1), rpEveryYear)->ChangeTimes(NaAt(2024, 1, 1), NaAt(2025, 1, 1), ct);
    EXPECT_EQ(ct, (TDateTimeAr{NaAt(2024, 6, 1), NaAt(2024, 7, 1)}));

    // A weekly period: every week's start and end inside the window, not only the stored ones.
    ct.clear();
    OnePeriod(NaAt(2024, 8, 2, 18), NaAt(2024, 8, 5, 6), rpWeekly)
        ->ChangeTimes(NaAt(2024, 9, 1), NaAt(2024, 9, 22), ct);
    EXPECT_EQ(ct, (TDateTimeAr{NaAt(2024, 9, 2, 6), NaAt(2024, 9, 6, 18), NaAt(2024, 9, 9, 6), NaAt(2024, 9, 13, 18),
                               NaAt(2024, 9, 16, 6), NaAt(2024, 9, 20, 18)}));

    // Boundaries on the window's edges are not inside it; a time met twice is kept once.
    ct.clear();
    auto twoPeriods = OnePeriod(NaAt(2024, 3, 1), NaAt(2024, 3, 10), rpNone);
    TNonAvailableTimesData& two = *twoPeriods;
    two.SetPeriod(1, NaAt(2024, 3, 10), NaAt(2024, 3, 20), rpNone);
    two.ChangeTimes(NaAt(2024, 3, 1), NaAt(2024, 3, 20), ct);
    EXPECT_EQ(ct, TDateTimeAr{NaAt(2024, 3, 10)});
    // The list is not looked at: appended to what the caller had.
    TDateTimeAr kept{NaAt(1999, 1, 1)};
    two.SetNonAvailPeriodsUsed(false);
    two.ChangeTimes(NaAt(2024, 1, 1), NaAt(2025, 1, 1), kept);
    EXPECT_EQ(kept.size(), 4u);
}

// Between two neighbouring change times the period test never changes its answer, so
// a calculation step checked at its ends sees every period.
TEST(NonAvailability, ChangeTimesBoundEveryChangeOfThePeriodTest)
{
    struct TBoundCase {
        TNonAvailRepeatPattern Pattern;
        TDateTime S, E;
    };
    const TBoundCase cases[] = {
        {rpDaily, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6)},
        {rpDaily, NaAt(2024, 1, 1, 8, 15), NaAt(2024, 1, 1, 9, 45)},
        {rpWeekly, NaAt(2024, 8, 2, 18), NaAt(2024, 8, 5, 6)},
        {rpMonthly, NaAt(2024, 1, 25), NaAt(2024, 2, 5)},
        {rpMonthly, NaAt(2024, 1, 30, 12), NaAt(2024, 1, 31, 6)},  // past the end of short months
        {rpMonthly, NaAt(2024, 1, 31, 12), NaAt(2024, 2, 3)},
        {rpEveryYear, NaAt(2023, 12, 20), NaAt(2024, 1, 5)},
        {rpEveryYear, NaAt(2024, 2, 29), NaAt(2024, 3, 2)},
    };
    const TDateTime from = NaAt(2025, 1, 1), to = NaAt(2025, 5, 1);
    for (const TBoundCase& c : cases) {
        const auto p = OnePeriod(c.S, c.E, c.Pattern);
        const TNonAvailableTimesData& n = *p;
        TDateTimeAr ct;
        n.ChangeTimes(from, to, ct);
        ASSERT_FALSE(ct.empty()) << int(c.Pattern);
        size_t next = 0;
        bool previous = n.IsTimeInNonAvailPeriod(from);
        for (TDateTime t = IncMinute(from, 15); t < to; t = IncMinute(t, 15)) {
            const bool now = n.IsTimeInNonAvailPeriod(t);
            while (next < ct.size() && ct[next] < t) ++next;
            const bool boundaryHere = next < ct.size() && SameDateTime(ct[next], t);
            if (now != previous) {
                EXPECT_TRUE(boundaryHere)
                    << int(c.Pattern) << " " << FormatDateTime("yyyy-mm-dd hh:nn", t).toStdString();
            }
            previous = now;
        }
    }
}

TEST(NonAvailability, CopyAndStoredForm)
{
    TKVBaseData owner;
    TNonAvailableTimesData n(&owner);
    n.SetPeriod(0, NaAt(2024, 5, 1), NaAt(2024, 5, 8), rpNone);
    n.SetPeriod(1, NaAt(2024, 1, 1, 22), NaAt(2024, 1, 2, 6), rpDaily);
    n.SetNonAvailPeriodsUsed(true);
    TNonAvailableTimesData copy;
    copy.Assign(n);
    EXPECT_EQ(copy.DataOwner(), &owner);
    EXPECT_EQ(copy.PeriodCount(), 2);
    EXPECT_EQ(copy.PeriodEnd(1), NaAt(2024, 1, 2, 6));
    EXPECT_THROW(owner.Assign(n), Exception);

    TNonAvailableTimesData back;
    ReadStreamedInto(StreamedBytes(n), back);
    EXPECT_TRUE(back.NonAvailPeriodsUsed());
    ASSERT_EQ(back.PeriodCount(), 2);
    EXPECT_EQ(back.GetRepeatFrequency(1), rpDaily);
    EXPECT_EQ(back.PeriodStart(1), NaAt(2024, 1, 1, 22));
    EXPECT_TRUE(back.IsTimeInNonAvailPeriod(NaAt(2024, 9, 9, 23)));
}

}  // namespace
}  // namespace kx::test
