// The trading calculation-side object: collecting the items, the refresh of changed
// items, lookups and their errors, the day's automatic calculation schedule, and reading
// planned bids back from stand-in providers.
#include "tests/trading/TradingFixture.h"

#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/providers/DataProviderCalc.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Fixture for the calculation-side object of one project alternative. The base fixture supplies
// the environment, and each test fills the project with units, groups or schedule rows and then
// refreshes through C(). Lookups answer from what that refresh collected, so an item added
// afterwards needs another refresh before it can be found.
class TradingCalc : public TradingFixture {
protected:
    void SetUp() override
    {
        // The base setup has to come first, because AddAlternative works on what it prepares. M is
        // null until the next line has run.
        TradingFixture::SetUp();
        M = &AddAlternative();
    }
    TKaloriMarktDataCalc& C() { return Calc(*M); }
    // Appends one row to the automatic calculation table and returns a reference, so a test can
    // set further choices on the stored row itself. Intervals is in minutes: 60 gives hourly
    // records and 15 quarter-hourly ones. A value of 3600 is longer than a day and so gives a
    // single record at Dt. Dt is a fraction of a day, so 8.0 / 24 is 08:00.
    TKmarktAutoCalcItem& Row(const char* Filter, int32_t Intervals, TDateTime Dt = 0)
    {
        TKmarktAutoCalcItem& r = Setup(*M).AutoCalcItems().Add();
        r.DaysInWeekFilter = QString::fromLatin1(Filter);
        r.Intervals = Intervals;
        r.Dt = Dt;
        return r;
    }
    // The trading clock at that moment.
    static void At(TDateTime Now)
    {
        // The simulated clock is not part of the fixture object, and nothing in this class resets
        // it. A test that depends on the day must therefore call At before it asks for the
        // schedule.
        SimulatedTimeTestMode = true;
        SimulatedNow = Now;
    }
    TKVMain* M = nullptr;
};

// 2026-12-28 is a Monday.
constexpr TDateTime Monday = 46384;

TEST_F(TradingCalc, CollectsTheItemsOfEveryFolderByClassAndFindsThem)
{
    TKmTradedUnit& a = AddTradedUnit(*M, "CHP");
    TKmTradedUnit& b = AddTradedUnit(*M, "Boilers");
    AddDemandGroup(*M, "Town");
    AddHeatProdGroup(*M, "Heat").IncludeUnit(true, 7);
    // An item in another folder still counts by its class.
    AddItem<TKmTradedUnit>(*M, 2, "TKmTradedUnit", "Stray");
    a.IncludeKaloUnit(true, 7);
    a.UpdateInternal(0, 0);
    // Unit b holds 7 and 9 while a holds 7 alone. The production-unit lookup below therefore
    // answers a for 7 and null for 9, although 9 does count as included somewhere.
    b.IncludeKaloUnit(true, 7);
    b.IncludeKaloUnit(true, 9);
    b.FData.DayAheadProviderItem = 55;
    C().UpdateInternalData(0, 0);
    ASSERT_EQ(C().GetTradedUnitCount(), 3);
    EXPECT_EQ(C().GetDemandGroupCount(), 1);
    EXPECT_EQ(C().GetHeatProdGroupCount(), 1);
    // The stray unit sits in another folder and was added last, and it takes the last index of the
    // three.
    EXPECT_EQ(C().GetTradedUnit(2)->GetDataName(), "Stray");
    EXPECT_EQ(C().GetTradedUnitFromUID(b.UniqueID()), &b);
    EXPECT_EQ(C().GetTradedUnitFromName("CHP"), &a);
    // Names are matched with case, so "chp" does not find "CHP".
    EXPECT_EQ(C().GetTradedUnitFromName("chp"), nullptr);
    EXPECT_EQ(C().GetTradedUnitFromDayAheadProviderItemUID(55), &b);
    // Only a traded unit of that unit alone answers for it.
    EXPECT_EQ(C().GetTradedUnitFromProdUnit(7), &a);
    EXPECT_EQ(C().GetTradedUnitFromProdUnit(9), nullptr);
    EXPECT_TRUE(C().KaloUnitIncludedInAny(9));
    EXPECT_FALSE(C().KaloUnitIncludedInAny(8));
    EXPECT_TRUE(C().KaloUnitIncludedInAnyHeatProd(7));
    EXPECT_EQ(C().Data(), &Setup(*M));
    EXPECT_EQ(GetKaloriMarktDataCalc(), &C());
    EXPECT_FALSE(C().IsHeatTrader());  // no provider

    // Three units make 0 to 2 the valid indexes, so these are the nearest bad ones on either side.
    // The missing-throw branch is a non-fatal failure, which lets the loop still try the second
    // index.
    for (int32_t bad : {-1, 3})
        try {
            C().GetTradedUnit(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Illegal index in storage");
        }
    // There is one demand group and one heat production group, so index 1 is already past the end
    // of both lists.
    EXPECT_THROW(C().GetDemandGroup(1), Exception);
    EXPECT_THROW(C().GetHeatProdGroup(1), Exception);
    EXPECT_EQ(C().GetTradedUnitCount(), 3);  // the lists stay
    C().Clear();
    EXPECT_EQ(C().GetTradedUnitCount(), 0);
}

TEST_F(TradingCalc, FormulasSeeTheTradedUnitsAndTheirHeatBidCurveOfTheDay)
{
    TKmTradedUnit& u = AddTradedUnit(*M, "CHP");
    // The curve is stored under a moment within the day, not under midnight. The lookup compares
    // whole days: 46000.75 finds the curve added at 46000.3, while 46001.2 falls on the next day
    // and finds nothing.
    THeatBidCurveItem& day = u.HeatBidCurve.Add(46000.3);
    // The view below returns the first argument as the amount and the third as the marginal price,
    // giving 2 and 4 against 35 and 40. The second argument is not checked here.
    day.AddValues(2, 30, 35, true);
    day.AddValues(4, 32, 40, false);
    day.BestAmount = 4;
    day.BestPrice = 40;
    // Collects the unit before the services are asked, since they are called without naming a
    // project or a calculation object.
    C().UpdateInternalData(0, 0);
    const auto units = ExtCondServices().TradedUnits();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], std::make_pair(QStringLiteral("CHP"), u.UniqueID()));
    THeatBidCurveView view;
    ASSERT_TRUE(ExtCondServices().HeatBidCurve(u.UniqueID(), 46000.75, view));
    EXPECT_EQ(view.BestAmount, 4);
    EXPECT_EQ(view.BestPrice, 40);
    // The view hands out pointers to the series, so both are asserted before they are
    // dereferenced.
    ASSERT_TRUE(view.Amount && view.PriceMarginal);
    EXPECT_EQ(*view.Amount, (std::vector<double>{2, 4}));
    EXPECT_EQ(*view.PriceMarginal, (std::vector<double>{35, 40}));
    EXPECT_FALSE(ExtCondServices().HeatBidCurve(u.UniqueID(), 46001.2, view));  // another day
    EXPECT_FALSE(ExtCondServices().HeatBidCurve(u.UniqueID() + 1, 46000.75, view));
}

TEST_F(TradingCalc, PriceDependenceAsTheBridgeAsksIt)
{
    TKmTradedUnit& u = AddTradedUnit(*M, "CHP");
    C().UpdateInternalData(0, 0);
    struct TCase {
        TKmDayAheadBidType Type;
        bool UserDefPriceDep, UserDefBlock, Expected;
    };
    // The flag that counts is the one matching the bid type, and a set flag turns the answer to
    // false. The first four cases give the other flag the opposite value, so reading the wrong one
    // would fail. With kmDABPriceIndep the answer is false even with both flags clear.
    const TCase cases[] = {
        {kmDABPriceDep, false, true, true},   {kmDABPriceDep, true, false, false},
        {kmDABBlockBids, true, false, true},  {kmDABBlockBids, false, true, false},
        {kmDABPriceIndep, false, false, false},
    };
    // All three settings are rewritten in each pass, so no case leans on the one before. No
    // refresh runs in between, which means the answer has to follow the unit's current settings
    // and not a value kept from the last refresh.
    for (const TCase& c : cases) {
        u.SetDayAheadBidType(c.Type);
        u.SetUserDefPriceDep(c.UserDefPriceDep);
        u.SetUserDefBlock(c.UserDefBlock);
        EXPECT_EQ(C().AnyPriceDependent(), c.Expected) << c.Type << c.UserDefPriceDep << c.UserDefBlock;
    }
}

TEST_F(TradingCalc, RefreshTakesChangedItemsOrAllForACalculationPeriod)
{
    TKmTradedUnit& u = AddTradedUnit(*M, "CHP");
    TKmDemandGroup& g = AddDemandGroup(*M, "Town");
    u.IncludeKaloUnit(true, 5);
    C().UpdateInternalData(0, 0);  // both new: refreshed, the empty slot gone
    EXPECT_EQ(u.KaloUnitsCount(), 1);
    // This stamp is the yardstick for what counts as changed. Items are set to one day before it
    // below, so a plain refresh takes them as unchanged.
    const TDateTime stamp = C().LastModified;
    EXPECT_GT(stamp, 0);
    // Unchanged since: a plain refresh leaves them alone.
    u.KaloUnits().SetItem(1, 0);  // an empty slot again, the item not marked changed
    // The time is set after the slot was edited, so whatever the edit did to it no longer matters.
    // The count of 2 after the next refresh proves the unit was skipped, because a refresh of the
    // unit would have removed the empty slot.
    u.SetModifiedTime(stamp - 1);
    g.SetModifiedTime(stamp - 1);
    C().UpdateInternalData(0, 0);
    EXPECT_EQ(u.KaloUnitsCount(), 2);
    // A refresh that finds nothing changed leaves the stamp where it was.
    EXPECT_EQ(C().LastModified, stamp);
    // A calculation period refreshes every item and is noted.
    C().UpdateInternalData(46000, 46001);
    EXPECT_EQ(u.KaloUnitsCount(), 1);
    EXPECT_EQ(C().LastCalcBegin, 46000);
    EXPECT_EQ(C().LastCalcEnd, 46001);
    // Without automatic updates the items are only collected.
    u.KaloUnits().SetItem(1, 0);
    // Even with a calculation period given, the switch wins: the empty slot survives and the count
    // stays 2. Collecting still runs, so the unit remains in the list.
    M->FUpdateAutomatic = false;
    C().UpdateInternalData(46000, 46001);
    EXPECT_EQ(u.KaloUnitsCount(), 2);
    EXPECT_EQ(C().GetTradedUnitCount(), 1);
}

TEST_F(TradingCalc, ScheduleOfTheDay)
{
    At(Monday + 10.25 / 24);
    Row("All", 60);
    C().UpdateInternalData(0, 0);
    // The schedule is built inside this call, so the records are read after it. At 10:15 the
    // latest record already passed is 10:00, which has index 10 because the hourly records start
    // at midnight.
    const int32_t ndx = C().GetLastestAutoCalcSpecRecordNdx(Monday + 10.25 / 24);
    const std::vector<TAutoCalcRec>& ar = C().KmarktAutoCalcAr();
    ASSERT_EQ(ar.size(), 25u);  // 00:00 .. 23:00 and 00:00 of tomorrow
    // Twenty-fourths of a day have no exact binary value, so the times are compared with a
    // tolerance of 1e-9 day, which is less than a tenth of a millisecond.
    for (size_t h = 0; h < 25; ++h) EXPECT_NEAR(ar[h].dt, Monday + h / 24.0, 1e-9) << h;
    EXPECT_EQ(ndx, 10);
    // A record's own time is not yet its time: the one before applies.
    EXPECT_EQ(C().GetLastestAutoCalcSpecRecordNdx(ar[10].dt), 9);
    // At midnight even the first record is not yet passed, and -1 says that none applies. One
    // second later the index becomes 0.
    EXPECT_EQ(C().GetLastestAutoCalcSpecRecordNdx(Monday), -1);
    EXPECT_EQ(C().GetLastestAutoCalcSpecRecordNdx(Monday + 1.0 / 86400), 0);
}

TEST_F(TradingCalc, RowsAtOneTimeCombineTheirChoices)
{
    At(Monday + 0.25);
    Row("All", 15).SendRegBids = true;  // meets 13:00 too; a later row's Booleans win
    // Both 13:00 rows fall on a time the quarter-hour row has already produced. Their choices are
    // merged into that record in row order, and the rule differs by field, as the checks below
    // show.
    TKmarktAutoCalcItem& first = Row("All", 3600, 13.0 / 24);
    first.SendProg = true;
    first.SendDayAhead = kmdtAllDays;
    first.IncludePrimaryBids = kmhtAllHours;
    first.IncludeRegBids = kmhtNextHour;
    TKmarktAutoCalcItem& second = Row("All", 3600, 13.0 / 24);
    second.SendProg = false;
    // Unlike a Boolean, this value does not overwrite: the merged record keeps kmdtAllDays from
    // the row before.
    second.SendDayAhead = kmdtNO;
    second.IncludePrimaryBids = kmhtRestOfDay;  // not a primary-reserve choice: kept
    second.IncludeRegBids = kmhtRestOfDay;
    second.SendRegBids = true;
    C().UpdateInternalData(0, 0);
    // Called to build the schedule; the returned index is of no interest here.
    C().GetLastestAutoCalcSpecRecordNdx(Monday + 0.25);
    const std::vector<TAutoCalcRec>& ar = C().KmarktAutoCalcAr();
    ASSERT_EQ(ar.size(), 97u);  // the quarter hours, the 13:00 record shared
    // Four records an hour put 13:00 at index 13 * 4 = 52. The day has 24 * 4 = 96 quarter hours,
    // and midnight of tomorrow makes 97.
    const TAutoCalcRec& one = ar[52];
    EXPECT_NEAR(one.dt, Monday + 13.0 / 24, 1e-9);
    EXPECT_EQ(one.SendDayAheadBids, kmdtAllDays);
    EXPECT_FALSE(one.SendPrognosis);
    EXPECT_EQ(one.IncludePrimaryBids, kmhtAllHours);
    EXPECT_EQ(one.IncludeRegPowerBids, kmhtRestOfDay);
    EXPECT_TRUE(one.SendRegPowerBids);
    // A schedule built in the ordinary way marks nothing as run. The mark appears when the rebuild
    // follows an edit, as the next test shows.
    EXPECT_FALSE(one.ThisAutoCalcRecUsed);
}

TEST_F(TradingCalc, WeekdayFiltersNewDaysAndEdits)
{
    // The filter lists weekday numbers separated by semicolons, with Monday as 1. Monday,
    // Wednesday and Friday thus get 08:00, Tuesday gets 09:00, and Saturday, which is in neither
    // row, gets an empty schedule.
    Row("1;3;5", 3600, 8.0 / 24);
    Row("2", 3600, 9.0 / 24);
    C().UpdateInternalData(0, 0);
    struct TCase {
        TDateTime Day;
        std::vector<double> Hours;
    };
    const TCase days[] = {{Monday, {8}}, {Monday + 1, {9}}, {Monday + 2, {8}}, {Monday + 4, {8}}, {Monday + 5, {}}};
    for (const TCase& d : days) {
        // The first question of a new day rebuilds the schedule, unchanged as it is.
        At(d.Day + 0.5);
        // Noon lies after both 08:00 and 09:00, so a day with a record answers index 0 and an
        // empty day answers -1. The items are not refreshed in this loop; asking about the new day
        // is enough.
        const int32_t ndx = C().GetLastestAutoCalcSpecRecordNdx(d.Day + 0.5);
        const std::vector<TAutoCalcRec>& ar = C().KmarktAutoCalcAr();
        ASSERT_EQ(ar.size(), d.Hours.size()) << d.Day;
        for (size_t i = 0; i < ar.size(); ++i) EXPECT_NEAR(ar[i].dt, d.Day + d.Hours[i] / 24, 1e-9);
        EXPECT_EQ(ndx, d.Hours.empty() ? -1 : 0) << d.Day;
    }

    // After an edit the record already due is marked as run, and the flag is cleared.
    At(Monday + 0.5);
    Setup(*M).ForceAutoCalcItemsUpdate = true;
    EXPECT_EQ(C().GetLastestAutoCalcSpecRecordNdx(Monday + 0.5), 0);
    // The 08:00 record was already past at noon when the edit came. Marking it as run keeps an
    // edit of the table from setting off that calculation again.
    EXPECT_TRUE(C().KmarktAutoCalcAr()[0].ThisAutoCalcRecUsed);
    EXPECT_FALSE(Setup(*M).ForceAutoCalcItemsUpdate);
    // A row without a positive repetition schedules nothing (and does not hang).
    Row("All", 0);
    Setup(*M).ForceAutoCalcItemsUpdate = true;
    C().GetLastestAutoCalcSpecRecordNdx(Monday + 0.5);
    // Monday still has its one 08:00 record, so the new row added nothing.
    EXPECT_EQ(C().KmarktAutoCalcAr().size(), 1u);
}

// A provider that answers from fixed series and counts what it was asked.
class TStandInProvider : public TDataProviderBaseData {
    // Pairs with the definition macro after the class and provides the StaticClassInfo that the
    // tests register. Registration has to come before Node is asked to create an object by this
    // class name.
    KX_PERSISTENT_CLASS()
public:
    // The flag is what IsHeatTrader reports through the first traded unit's day-ahead provider.
    TStandInProvider() { FHeatTrader = true; }
    // Calls are noted in the order they arrive. The tests compare the whole list, so an extra,
    // missing or reordered request fails as well.
    QStringList Asked;
    bool ReadDayAheadData(uint32_t lUID, TDateTime, TDateTime, TDayAheadData& D, bool prog, QString& Emsg) override
    {
        Asked << QStringLiteral("day-ahead %1%2").arg(lUID).arg(prog ? " prog" : "");
        // Bids and prognosis get different amounts, 1 and 2, so a test can tell from the stored
        // value which of the two was read.
        D.HourlyBids().Amount().InsertTimeValue(46000, prog ? 2 : 1);
        Emsg.clear();
        return true;
    }
    bool UpdateHeatBidCurve(uint32_t lUID, TDateTime, TDateTime, THeatBidCurveItems&, QString&) override
    {
        Asked << QStringLiteral("heat %1").arg(lUID);
        return true;
    }
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime, TDateTime, const TPriceAmountDataList& L,
                                 QString&) override
    {
        Asked << QStringLiteral("reserve %1").arg(lUID);
        // Needs at least two entries in the list. The values differ so that a swap would show: the
        // regulating test expects 5 in the up data and 6 in the down data.
        L.at(0)->Amount().InsertTimeValue(46000, 5);
        L.at(1)->Amount().InsertTimeValue(46000, 6);
        return true;
    }
    bool DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&, QString&) override
    {
        return true;
    }
    bool WriteDeliverData(uint32_t lDeliverUID, TDateTime, TDateTime, const TTimeValue&, QString& Emsg) override
    {
        Asked << QStringLiteral("deliver %1").arg(lDeliverUID);
        if (lDeliverUID == 66) Emsg = QStringLiteral("refused");
        // The result rests on the caller's text: for items other than 66 nothing is written to
        // Emsg, so a text left over from before would count as a failure. The caller therefore has
        // to pass it in empty.
        return Emsg.isEmpty();
    }
};

KX_DEFINE_PERSISTENT_CLASS(TStandInProvider, TDataProviderBaseData)

TEST_F(TradingCalc, PlannedBidsComeFromTheEnabledProvidersOnly)
{
    RegisterClass(TStandInProvider::StaticClassInfo());
    // Two providers in the project's provider folder: one enabled, one not.
    TKVSubData& ext = Node(M->Root(), "TExtCond");
    ext.SetBaseID(ridExtCondCalc);
    TKVSubData& group = Node(ext.SubData(), "TDataProviderBaseBaseData");
    auto& enabled = *static_cast<TStandInProvider*>(Node(group.SubData(), "TStandInProvider").BaseData());
    auto& disabledOne = *static_cast<TStandInProvider*>(Node(group.SubData(), "TStandInProvider").BaseData());
    TStandInProvider* disabled = &disabledOne;
    disabled->SetEnabled(false);
    // Must run after both providers exist, since the lookup by id below depends on this refresh.
    M->RootDataRegister().UpdateInternalData(0, 0);
    TDataProviderCalc* providers = GetDataProviderCalc();
    ASSERT_TRUE(providers);
    ASSERT_EQ(providers->GetDataFromId(enabled.UniqueID()), &enabled) << "the stand-in is not found by the register";

    TKmTradedUnit& u = AddTradedUnit(*M, "CHP");
    u.SetDayAheadProvider(enabled.UniqueID());
    // The item numbers 11 to 14 are all different, so the noted requests show which setting each
    // one came from. The disabled provider's 14 and the unknown provider 999 must leave no trace
    // and raise no error.
    u.FData.DayAheadProviderItem = 11;
    u.FData.HeatBidCurveItem = 12;
    u.FData.RegProvider = enabled.UniqueID();
    u.FData.RegProviderItem = 13;
    u.FData.PrimProvider = disabled->UniqueID();
    u.FData.PrimProviderItem = 14;
    u.FData.RegReserveProvider = 999;  // none
    C().UpdateInternalData(0, 0);
    C().UpdatePlannedBids(46000, 46001);
    EXPECT_EQ(enabled.Asked, (QStringList{"day-ahead 11", "heat 12", "reserve 13"}));
    EXPECT_TRUE(disabled->Asked.isEmpty());
    // The amount 1 shows that the planned bids were read, not the prognosis, which would have
    // given 2.
    EXPECT_EQ(u.PlannedDayAheadData.HourlyBids().Amount().Value(46000), 1);
    EXPECT_EQ(u.PlannedRegUpData.Amount().Value(46000), 5);
    EXPECT_EQ(u.PlannedRegDownData.Amount().Value(46000), 6);
    EXPECT_EQ(u.PlannedPrimPosData.Amount().Count(), 0);
    EXPECT_EQ(u.GetDayAheadProvider(), &enabled);
    // The first traded unit's day-ahead provider trades heat.
    EXPECT_TRUE(C().IsHeatTrader());
    // Provider id 0 means none, and without a day-ahead provider the project no longer counts as a
    // heat trader. No refresh is needed for the change to show.
    u.SetDayAheadProvider(0);
    EXPECT_FALSE(C().IsHeatTrader());
}

TEST_F(TradingCalc, DemandPrognosesGoToTheProviderOfTheirSeriesUntilTheFirstError)
{
    RegisterClass(TStandInProvider::StaticClassInfo());
    TKVSubData& ext = Node(M->Root(), "TExtCond");
    ext.SetBaseID(ridExtCondCalc);
    auto& provider =
        *static_cast<TStandInProvider*>(Node(Node(ext.SubData(), "TDataProviderBaseBaseData").SubData(),
                                             "TStandInProvider")
                                            .BaseData());
    TKVSubData& seriesGroup = Node(ext.SubData(), "TExtCondSubDataTimeSeries");
    // Series fed to the provider's items 61, 66 (refused) and 62; one without a provider.
    auto series = [&](uint32_t ProviderItem) {
        // Creates one series and returns its id, which the demand groups use to refer to it. With
        // item 0 the series is left without a provider, so it has nowhere to deliver to.
        auto& w = *static_cast<TExtCondWeather*>(Node(seriesGroup.SubData(), "TExtCondWeather").BaseData());
        if (ProviderItem != 0) {
            w.SetDataProviderID(provider.UniqueID());
            w.SetDataProviderDataID(ProviderItem);
        }
        return w.UniqueID();
    };
    const uint32_t s61 = series(61), s62 = series(62), s66 = series(66), none = series(0);
    TKmDemandGroup& during = AddDemandGroup(*M, "During");
    during.FData.TSUid = s61;
    during.FData.StoreDuringCalc = true;
    TKmDemandGroup& later = AddDemandGroup(*M, "Later");
    later.FData.TSUid = s62;
    TKmDemandGroup& unfed = AddDemandGroup(*M, "Unfed");
    unfed.FData.TSUid = none;
    // This group's own series has no provider. Because the group is selected, the project-wide
    // series s66 set below is used for it, which is how item 66 comes to be asked for.
    unfed.SetSelected(true);
    Setup(*M).TSUsedHeatProg = s66;  // the selected group's legacy prognosis series
    // Shares the series of the first group. If the run went on after the refusal, a second
    // "deliver 61" would appear at the end of the list.
    AddDemandGroup(*M, "After").FData.TSUid = s61;
    M->RootDataRegister().UpdateInternalData(0, 0);

    QString emsg = QStringLiteral("old");
    C().UpdateHeatDemandPrognosis(46000, 46001, true, emsg);
    // During a calculation only the groups that ask for it; the selected one is skipped too.
    EXPECT_EQ(provider.Asked, QStringList{"deliver 61"});
    // The old text is gone after a successful run. The provider above does not clear it, so the
    // calculation has to.
    EXPECT_EQ(emsg, QString());
    // Emptied so that the next comparison sees the second run alone.
    provider.Asked.clear();
    C().UpdateHeatDemandPrognosis(46000, 46001, false, emsg);
    // The refused delivery ends it: the last group is not reached.
    EXPECT_EQ(provider.Asked, (QStringList{"deliver 61", "deliver 62", "deliver 66"}));
    EXPECT_EQ(emsg, "refused");
}

}  // namespace
}  // namespace kx::test
