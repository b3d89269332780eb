// Block bids: where a block is cut at the crossings of its price by the prognosis, the
// collection's split, merge, amount at a time, deletes and period copy.
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "trading/DayAheadBlockBids.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace {

const TDateTime Day = EncodeDate(2025, 3, 5);

TDateTime H(int Hour) { return IncHour(Day, Hour); }

// An hourly prognosis from the day's start.
TTimeValue Prices(const std::vector<double>& Values)
{
    TTimeValue tv;
    for (size_t i = 0; i < Values.size(); ++i) tv.InsertTimeValue(H(int(i)), Values[i]);
    return tv;
}

std::vector<int> HoursOf(const TSplitPoints& Points)
{
    std::vector<int> hours;
    for (TDateTime p : Points) hours.push_back(int(HoursBetween(Day, p)));
    return hours;
}

struct TCutCase {
    const char* What;
    int Hours;  // the block runs from 00:00 for that many hours, price 50
    std::vector<double> Prognosis;
    std::vector<int> Cuts;
};

TEST(BlockBidSplit, CutsWhereThePrognosisCrossesThePriceKeepingThreeHoursASide)
{
    const std::vector<double> flat(12, 40);
    const TCutCase cases[] = {
        {"a block of five hours is never cut", 5, {40, 60, 60, 40, 40}, {}},
        {"a block of seven hours is cut once", 7, {40, 40, 40, 60, 60, 60, 60}, {3}},
        {"a prognosis touching the price makes no crossing", 12, {40, 40, 40, 50, 60, 60, 60, 60, 50, 40, 40, 40}, {}},
        {"no crossing", 12, flat, {}},
        // The block before the first crossing is too short: that marker moves later.
        {"crossings at hours 2 and 8", 12, {40, 40, 60, 60, 60, 60, 60, 60, 40, 40, 40, 40}, {3, 8}},
        // Equally near on both sides: the later marker moves later, twice.
        {"crossings one hour apart, equally near", 12, {40, 40, 40, 40, 40, 60, 40, 40, 40, 40, 40, 40}, {5, 8}},
        // Hour 5 nearer the price: its marker moves earlier first.
        {"crossings one hour apart, the first nearer", 12, {40, 40, 40, 40, 40, 52, 40, 40, 40, 40, 40, 40}, {4, 7}},
        // Neither neighbour can give up an hour: the marker goes, the other is moved.
        {"crossings one hour apart, no room", 7, {40, 40, 40, 60, 40, 40, 40}, {3}},
    };
    for (const TCutCase& c : cases) {
        TDayAheadBlockBids bids;
        TDayAheadBlockBidItem& b = bids.Add(50, 5, H(0), H(c.Hours), 0, false);
        TSplitPoints points{H(99)};
        EXPECT_EQ(b.Split2(Prices(c.Prognosis), -1, points), !c.Cuts.empty()) << c.What;
        EXPECT_EQ(HoursOf(points), c.Cuts) << c.What;
        // The balance price given explicitly is the same as the block's own.
        EXPECT_EQ(b.Split2(Prices(c.Prognosis), 50, points), !c.Cuts.empty()) << c.What;
        EXPECT_EQ(b.EndTime(), H(c.Hours)) << c.What;  // the bid is not changed
    }
}

TEST(BlockBidSplit, ABlockShorterThanAnHourAndTheOlderRule)
{
    TDayAheadBlockBids bids;
    TSplitPoints points;
    TDayAheadBlockBidItem& shortBid = bids.Add(50, 5, H(0), IncMinute(H(0), 59), 0, false);
    EXPECT_FALSE(shortBid.Split2(Prices({40, 60}), -1, points));
    EXPECT_FALSE(shortBid.Split(Prices({40, 60}), 50, points));
    // The older rule pushes a mark that lies too near the start later, hour by hour.
    TDayAheadBlockBidItem& b = bids.Add(50, 5, H(0), H(8), 0, false);
    EXPECT_TRUE(b.Split(Prices({40, 60, 60, 60, 60, 60, 60, 60}), 50, points));
    EXPECT_EQ(HoursOf(points), std::vector<int>{3});
    // It takes the balance price as given: -1 is no price of the block.
    EXPECT_FALSE(b.Split(Prices({40, 60, 60, 60, 60, 60, 60, 60}), -1, points));
}

TEST(BlockBids, SplitReplacesEachBlockByItsSegmentsAtTheEnd)
{
    TDayAheadBlockBids bids;
    const TTimeValue prognosis = Prices({40, 40, 60, 60, 60, 60, 60, 60, 40, 40, 40, 40});
    const uint32_t high = bids.Add(100, 7, H(0), H(12), 0, false).UID();  // never crossed
    const uint32_t split = bids.Add(50, 5, H(0), H(12), 0, true).UID();   // converted
    // The period arguments do not matter: every bid is looked at.
    EXPECT_TRUE(bids.Split(H(20), H(21), prognosis, -1));
    ASSERT_EQ(bids.Count(), 4);
    EXPECT_EQ(bids.GetItems(0).UID(), high);
    EXPECT_EQ(bids.GetItem(split), nullptr);
    const int bounds[][2] = {{0, 3}, {3, 8}, {8, 12}};
    for (int i = 0; i < 3; ++i) {
        const TDayAheadBlockBidItem& p = bids.GetItems(i + 1);
        EXPECT_EQ(p.StartTime(), H(bounds[i][0]));
        EXPECT_EQ(p.EndTime(), H(bounds[i][1]));
        EXPECT_EQ(p.Price(), 50);
        EXPECT_EQ(p.Amount(), 5);
        EXPECT_FALSE(p.ConvertedToNoPrice());
    }
    EXPECT_FALSE(bids.Split(0, 0, prognosis, -1));
}

TEST(BlockBids, MergeSumsEqualBlocksOfThePeriodIntoTheFirst)
{
    TDayAheadBlockBids bids;
    const uint32_t first = bids.Add(50, 10, H(0), H(6), 0, false).UID();
    bids.Add(50, 20, H(0), H(6), 0, false);
    bids.Add(60, 1, H(0), H(6), 0, false);    // another price
    bids.Add(50, 99, H(0), H(6), 0, true);    // converted: left alone
    bids.Add(50, 30, H(0), H(6), 0, false);
    bids.Add(50, 2, H(20), H(26), 0, false);  // ends after the period
    bids.Add(50, 3, H(20), H(26), 0, false);
    bids.Merge(H(0), H(24));
    ASSERT_EQ(bids.Count(), 5);
    EXPECT_EQ(bids.GetItems(0).UID(), first);
    EXPECT_EQ(bids.GetItems(0).Amount(), 60);
    EXPECT_EQ(bids.GetItems(1).Amount(), 1);
    EXPECT_EQ(bids.GetItems(2).Amount(), 99);
    EXPECT_EQ(bids.GetItems(3).Amount(), 2);
    EXPECT_EQ(bids.GetItems(4).Amount(), 3);
}

TEST(BlockBids, AmountAtATimeCountsTheBlocksThatCoverIt)
{
    TDayAheadBlockBids bids;
    EXPECT_EQ(bids.GetAmount(H(10)), 0);
    bids.Add(50, 4, H(10), H(13), 0, false);
    bids.Add(50, 2, H(7), H(10), 0, false);
    bids.Add(50, 100, H(10), H(13), 0, true);  // converted: not counted
    const struct {
        TDateTime At;
        double Amount;
    } cases[] = {
        {H(10), 4},
        {IncSecond(H(10), -1), 4},  // a second early still counts
        {IncMinute(H(13), -1), 4},
        {H(13), 0},
        {IncSecond(H(10), -2), 2},
        {H(7), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(bids.GetAmount(c.At), c.Amount) << DateTimeToStr(c.At).toStdString();
}

TEST(BlockBids, PeriodDeleteAndCopyTreatABlockRunningPastTheEndDifferently)
{
    TDayAheadBlockBids bids;
    const uint32_t inDay = bids.Add(50, 1, H(2), H(5), 0, false).UID();
    const uint32_t pastEnd = bids.Add(50, 2, H(20), H(27), 0, false).UID();
    const uint32_t converted = bids.Add(50, 3, H(6), H(9), 0, true).UID();
    const uint32_t before = bids.Add(50, 4, H(-3), H(1), 0, false).UID();

    TDayAheadBlockBids dest;
    const uint32_t kept = dest.Add(1, 1, 0, 1, 0, false).UID();
    bids.CopyItemsInPeriod(H(0), H(24), dest);
    // From the last bid to the first, UIDs kept, the destination not cleared.
    ASSERT_EQ(dest.Count(), 4);
    EXPECT_EQ(dest.GetItems(0).UID(), kept);
    EXPECT_EQ(dest.GetItems(1).UID(), converted);
    EXPECT_EQ(dest.GetItems(2).UID(), pastEnd);
    EXPECT_EQ(dest.GetItems(3).UID(), inDay);
    EXPECT_EQ(dest.GetItems(2).EndTime(), H(27));

    bids.DeleteAllInPeriod(H(0), H(24));
    ASSERT_EQ(bids.Count(), 2);
    EXPECT_EQ(bids.GetItems(0).UID(), pastEnd);
    EXPECT_EQ(bids.GetItems(1).UID(), before);
}

TEST(BlockBids, DeleteAllAfterSparesTheStartsTheExcludeListMarks)
{
    for (bool withList : {false, true}) {
        TDayAheadBlockBids bids;
        bids.Add(50, 1, H(2), H(5), 0, false);
        bids.Add(50, 2, H(8), H(11), 0, true);
        bids.Add(50, 3, H(12), H(15), 0, false);
        bids.Add(50, 4, IncSecond(H(8), -1), H(9), 0, false);  // within the second's tolerance
        TTimeValue exclude;
        exclude.InsertTimeValue(H(0), 0);
        exclude.InsertTimeValue(H(12), 1);
        exclude.InsertTimeValue(H(13), 0);
        bids.DeleteAllAfter(H(8), withList ? &exclude : nullptr);
        ASSERT_EQ(bids.Count(), withList ? 2 : 1);
        EXPECT_EQ(bids.GetItems(0).Amount(), 1);
        if (withList) {
            EXPECT_EQ(bids.GetItems(1).Amount(), 3);
        }
    }
}

TEST(BlockBids, IdentitiesIndexAndCopies)
{
    TDayAheadBlockBids bids;
    TDayAheadBlockBidItem& drawn = bids.Add(50, 1, H(0), H(3), 0, false);
    TDayAheadBlockBidItem& given = bids.Add(50, 1, H(0), H(3), 17, false);
    EXPECT_EQ(given.UID(), 17u);
    EXPECT_LE(drawn.UID(), 2147483646u);
    EXPECT_EQ(bids.Add(given).UID(), 17u);
    EXPECT_EQ(bids.GetItem(17), &bids.GetItems(1));  // the first of equal UIDs
    bids.DeleteFromUID(17);
    EXPECT_EQ(bids.Count(), 2);
    EXPECT_EQ(bids.GetItems(1).UID(), 17u);
    bids.DeleteFromUID(4711);
    EXPECT_EQ(bids.Count(), 2);
    EXPECT_THROW(bids.GetItems(2), EListError);
    EXPECT_THROW(bids.GetItems(-1), EListError);

    // Copying is of the whole record; onto another class it fails.
    TDayAheadBlockBidItem copy;
    copy.Assign(bids.GetItems(1));
    EXPECT_EQ(copy.UID(), 17u);
    EXPECT_EQ(copy.EndTime(), H(3));
    TDayAheadBlockBids other;
    other.Assign(bids);
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.GetItems(0).UID(), drawn.UID());
    EXPECT_THROW(copy.Assign(bids), Exception);

    QStringList sl;
    bids.WriteToSl(sl);
    ASSERT_EQ(sl.size(), 2);
    EXPECT_EQ(sl[0], TimeToStr(H(0)) + QLatin1Char('\t') + TimeToStr(H(3)));
}

}  // namespace
}  // namespace kx
