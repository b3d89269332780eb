// The trading set-up items: member lists with their empty slots, the day-ahead bid-type
// rules, the demand-kind map lines, change marking and copying.
#include "tests/trading/TradingFixture.h"

#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Checks the trading set-up's data items directly, mostly on objects made in the test and without
// the main form. Members and List turn member lists into plain ids and back, so that the expected
// content can be written out with its empty slots, which are stored as id 0. The first test works
// on the bare list functions, and the later ones use the items that build on them, together with
// their texts, change flags, copying and storing. Where a test needs series or the set-up of a
// project, it adds an alternative first.
std::vector<uint32_t> Members(const TLongintAr& L)
{
    return KmMembers::Ids(L);
}

TLongintAr List(std::initializer_list<uint32_t> Ids)
{
    // A list holds at least one element.
    TLongintAr l(int32_t(Ids.size()));
    // The slots are filled by position and not with KmMembers::Include, so zeros and repeated ids
    // can be set up as they are.
    int32_t i = 0;
    for (uint32_t id : Ids) l.SetItem(i++, int32_t(id));
    return l;
}

TEST(TradingMemberLists, EmptySlotsIncludeAndRemove)
{
    struct TCase {
        const char* What;
        // Needs at least one id, because List sizes the array from it.
        std::initializer_list<uint32_t> Start;
        bool Include;
        uint32_t Id;
        std::vector<uint32_t> Expected;
    };
    // The expected lists show that a list never becomes empty and that a removal shortens it by
    // one slot at most. Taking 5 out of {5, 7, 5} removes both matches but leaves {7, 0}, and
    // taking 17 out of {17} leaves {0}.
    const TCase cases[] = {
        {"a new list takes a member behind its empty slot", {0}, true, 17, {0, 17}},
        {"a member already there is not added twice", {0, 17}, true, 17, {0, 17}},
        {"removing the empty slot drops it", {0, 17}, false, 0, {17}},
        {"removing the only member leaves one empty slot", {17}, false, 17, {0}},
        {"an id met twice leaves an empty slot at the end", {5, 7, 5}, false, 5, {7, 0}},
        {"an id not in the list changes nothing", {5, 7}, false, 9, {5, 7}},
        {"two empty slots go at once", {0, 3, 0}, false, 0, {3, 0}},
    };
    for (const TCase& c : cases) {
        TLongintAr l = List(c.Start);
        if (c.Include)
            KmMembers::Include(l, c.Id);
        else
            KmMembers::Remove(l, c.Id);
        EXPECT_EQ(Members(l), c.Expected) << c.What;
    }
}

class TradingSetupData : public TradingFixture {};

// Follows the empty slot through the items themselves: including a member leaves it in the list,
// UpdateInternal drops it, and removing the last member brings it back.
TEST_F(TradingSetupData, TradedUnitAndGroupsKeepTheSlotRulesOfTheirMembers)
{
    AddAlternative();
    TKmTradedUnit u;
    // The empty slot counts, so a unit without members answers 1 and not 0.
    EXPECT_EQ(u.KaloUnitsCount(), 1);
    EXPECT_TRUE(u.KaloUnitIncluded(0));  // the empty slot answers for 0
    u.IncludeKaloUnit(true, 17);
    EXPECT_EQ(Members(u.KaloUnits()), (std::vector<uint32_t>{0, 17}));
    u.UpdateInternal(0, 0);
    EXPECT_EQ(Members(u.KaloUnits()), (std::vector<uint32_t>{17}));
    EXPECT_FALSE(u.KaloUnitIncluded(0));
    u.IncludeKaloUnit(false, 17);
    EXPECT_EQ(Members(u.KaloUnits()), (std::vector<uint32_t>{0}));

    TKmDemandGroup d;
    d.IncludeDemand(true, 4);
    d.UpdateInternal(0, 0);
    EXPECT_TRUE(d.DemandIncluded(4));
    EXPECT_EQ(Members(d.Demands()), (std::vector<uint32_t>{4}));
    TKmHeatProdGroup h;
    h.IncludeUnit(true, 8);
    h.IncludeUnit(true, 9);
    h.IncludeUnit(false, 8);
    // The list went from {0, 8, 9} to {0, 9}. Removing a member leaves the empty slot alone, and
    // no UpdateInternal has run here.
    EXPECT_EQ(Members(h.Units()), (std::vector<uint32_t>{0, 9}));

    // Members whose units the project does not hold are passed over by every walk.
    u.IncludeKaloUnit(true, 4711);
    // The list is now {0, 4711} and neither id leads to a unit. With no member found to speak
    // against it, the traded unit counts as operational.
    EXPECT_TRUE(u.PlantOperational(45000));
    EXPECT_FALSE(u.ConsumptionUnit());
    EXPECT_EQ(u.GetFirstEplant(), nullptr);
    EXPECT_EQ(u.CombinedMaxElProd(0), 0.0);
    // Sorting drops the unknown id too, and one empty slot is left because the list cannot be
    // empty.
    u.SortUnits();
    EXPECT_EQ(Members(u.KaloUnits()), (std::vector<uint32_t>{0}));
}

TEST_F(TradingSetupData, BidTypeRulesAndTheirTexts)
{
    TKmTradedUnit u;
    EXPECT_EQ(u.DayAheadBidType(), kmDABBlockBids);
    EXPECT_TRUE(u.CalcBlockBids());
    struct TCase {
        const char* Text;
        TKmDayAheadBidType Before, After;
    };
    // In the first three rows Before differs from After, so a call without effect would fail. The
    // last two show that an unknown text keeps the earlier type and does not fall back to a
    // default.
    const TCase fromText[] = {
        {"Block bids", kmDABPriceIndep, kmDABBlockBids},
        {"Price dependent hourly", kmDABBlockBids, kmDABPriceDep},
        {"Price independent hourly", kmDABPriceDep, kmDABPriceIndep},
        {"block bids", kmDABPriceDep, kmDABPriceDep},     // other case: unchanged
        {"Blockgebote", kmDABPriceIndep, kmDABPriceIndep}, // other language: unchanged
    };
    for (const TCase& c : fromText) {
        u.SetDayAheadBidType(c.Before);
        u.SetDayAheadBidTypeFromStr(QString::fromUtf8(c.Text));
        EXPECT_EQ(u.DayAheadBidType(), c.After) << c.Text;
    }
    u.SetDayAheadBidType(kmDABPriceDep);
    EXPECT_EQ(u.DayAheadBidTypeStr(), "Price dependent hourly");
    // The legacy Boolean: false means price-independent hourly bids, whatever it was.
    u.SetCalcBlockBids(false);
    EXPECT_EQ(u.DayAheadBidType(), kmDABPriceIndep);
    u.SetCalcBlockBids(true);
    EXPECT_EQ(u.DayAheadBidType(), kmDABBlockBids);

    struct TUserDef {
        TKmDayAheadBidType Type;
        bool PriceDep, Block, UserDefined;
    };
    // The type decides which flag counts: price dependent looks at the first, block bids at the
    // second, and price independent is never user-defined, even with both set.
    const TUserDef userDef[] = {
        {kmDABPriceDep, true, false, true},   {kmDABPriceDep, false, true, false},
        {kmDABBlockBids, false, true, true},  {kmDABBlockBids, true, false, false},
        {kmDABPriceIndep, true, true, false},
    };
    for (const TUserDef& c : userDef) {
        // The unit is shared by the rows, so each row sets the type and both flags and nothing is
        // left over from the row before.
        u.SetDayAheadBidType(c.Type);
        u.SetUserDefPriceDep(c.PriceDep);
        u.SetUserDefBlock(c.Block);
        EXPECT_EQ(u.IsUserDefinedDayAheadBid(), c.UserDefined) << c.Type << c.PriceDep << c.Block;
    }
}

TEST_F(TradingSetupData, MarkingSettersSetTheCalculationFlagOnlyOnAChange)
{
    TKmTradedUnit u;
    u.SetCalcChanged(false);
    // A new unit already has block bids, and its provider is 0 as the next call shows, so neither
    // call changes a value.
    u.SetDayAheadBidType(kmDABBlockBids);  // the same value
    u.SetDayAheadProvider(0);
    EXPECT_FALSE(u.GetCalcChanged());
    u.SetDayAheadProvider(12);
    EXPECT_TRUE(u.GetCalcChanged());
    TKaloriMarktData s;
    s.SetCalcChanged(false);
    s.SetProdPlanToFolderMaxHourAge(120);
    EXPECT_FALSE(s.GetCalcChanged());
    s.SetPrimCalcSetup(kmPrimNoLimit);
    EXPECT_TRUE(s.GetCalcChanged());
}

TEST_F(TradingSetupData, DemandKindMapLinesNameTheirSeries)
{
    AddAlternative();
    // Two series of the project: ids 12 and 3.
    TKVMain& m = *CurrentKVMain();
    TKVSubData& ext = Node(m.Root(), "TExtCond");
    ext.SetBaseID(ridExtCondCalc);
    TKVSubData& series = Node(Node(ext.SubData(), "TExtCondSubDataTimeSeries").SubData(), "TExtCondWeather");
    series.BaseData()->SetUniqueID(12);
    // The series can be found by its id only after this update. The assertion below then fixes its
    // index at 0.
    m.RootDataRegister().UpdateInternalData(0, 0);
    ASSERT_EQ(GetExtCondCalc()->UIDToNdxWeather(12), 0);

    TKaloriMarktData& s = Setup(m);
    // The fields are the demand kind, the delivered series and the prognosis series. The heat line
    // stands second, so taking the first line would fail, and the cooling line has no third field
    // for the range check at the end.
    s.SetTSHistDemandMapList({"dtProcHeat;03;0", "dtHeat;012;0", "dtCooling;0"});
    struct TCase {
        TDemandType Kind;
        const char* Line;
        int32_t Delivered;
    };
    // The id is read as a number, so 012 finds series 12 at index 0. Id 3 belongs to no series
    // here and gives -1, as does a kind without a line.
    const TCase cases[] = {
        {dtHeat, "dtHeat;012;0", 0},  // dtProcHeat's line does not hold "dtHeat"
        {dtProcHeat, "dtProcHeat;03;0", -1},
        {dtElectricity, "", -1},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(s.GetTSHistDemandMapListElement(c.Kind), QString::fromLatin1(c.Line)) << c.Kind;
        EXPECT_EQ(s.GetDelivedTSNdxFromEnergyType(c.Kind), c.Delivered) << c.Kind;
    }
    // The heat line names no prognosis: the series with id 0, which is none.
    EXPECT_EQ(s.GetUsedPrognosisTSNdxFromEnergyType(dtHeat), -1);
    // A line without the third field is the caller's range error.
    EXPECT_THROW(s.GetUsedPrognosisTSNdxFromEnergyType(dtCooling), ERangeError);
}

// The two objects get different separators first, because equal ones could not show whether Assign
// had copied them.
TEST_F(TradingSetupData, CopyingTheSetUpKeepsTheDestinationsSeparators)
{
    TKaloriMarktData a, b;
    a.SetProdPlanToFolderDecimalSeparator(QLatin1Char(','));
    a.SetProdPlanToFolderListSeparator(QLatin1Char(';'));
    b.SetProdPlanToFolderDecimalSeparator(QLatin1Char('.'));
    b.SetProdPlanToFolderListSeparator(QLatin1Char('\t'));
    a.SetProdPlanToFolderPath(QStringLiteral("/plans"));
    a.AutoCalcItems().Add().Intervals = 15;
    a.ForceAutoCalcItemsUpdate = true;
    a.UserDefinedDayAhead.InsertTimeValue(45000, 1);
    b.Assign(a);
    EXPECT_EQ(b.ProdPlanToFolderDecimalSeparator(), QLatin1Char('.'));
    EXPECT_EQ(b.ProdPlanToFolderListSeparator(), QLatin1Char('\t'));
    EXPECT_EQ(b.ProdPlanToFolderPath(), "/plans");
    ASSERT_EQ(b.AutoCalcItems().Count(), 1);
    EXPECT_EQ(b.AutoCalcItems().Items(0).Intervals, 15);
    // Set in the source but not in the copy: the request to update is not part of what Assign
    // takes over.
    EXPECT_FALSE(b.ForceAutoCalcItemsUpdate);
    // The count is 2 although a single value was inserted above, so it must not be read as the
    // number of inserted values.
    EXPECT_EQ(b.UserDefinedDayAhead.Count(), 2);
    EXPECT_EQ(b.GetDataName(), "KaloriMARKT");
}

TEST_F(TradingSetupData, CopyingATradedUnitTakesItsBidsButNotItsRunValues)
{
    TKmTradedUnit a, b;
    a.IncludeKaloUnit(true, 5);
    a.FData.RegUpMaxDiff = 4.5;
    a.FData.UserDefBlockValue = QStringLiteral("42");
    a.CalcDayAheadData.HourlyBids().Price().InsertTimeValue(45000, 31.5);
    a.PlannedRegUpData.Amount().InsertTimeValue(45000, 2);
    a.HeatBidCurve.Add(45000).AddValues(3, 20, 25, true);
    a.HeatBidCurve.Items(0).BestPrice = 22;
    a.TSHistMapList() << QStringLiteral("Elec_Prod;41");
    a.PrimIncome = 9;
    a.LastProdPlanVal = 3;
    b.Assign(a);
    // Assign copies the list as it stands, with the empty slot still in front.
    EXPECT_EQ(Members(b.KaloUnits()), (std::vector<uint32_t>{0, 5}));
    EXPECT_EQ(b.FData.RegUpMaxDiff, 4.5);
    EXPECT_EQ(b.FData.UserDefBlockValue, "42");
    EXPECT_EQ(b.CalcDayAheadData.HourlyBids().Price().Value(45000), 31.5);
    EXPECT_EQ(b.PlannedRegUpData.Amount().Value(45000), 2);
    ASSERT_EQ(b.HeatBidCurve.Count(), 1);
    EXPECT_EQ(b.HeatBidCurve.Items(0).Amount()[0], 3);
    EXPECT_EQ(b.HeatBidCurve.Items(0).BestPrice, 22);
    EXPECT_EQ(b.TSHistMapList(), QStringList{"Elec_Prod;41"});
    // The source held 9 and 3. The copy shows 0 and -1, so Assign leaves the results of a run
    // behind.
    EXPECT_EQ(b.PrimIncome, 0);
    EXPECT_EQ(b.LastProdPlanVal, -1.0);
}

// Property names stand as text in the stored bytes, so a search for the name tells whether the
// property was written.
TEST_F(TradingSetupData, LegacyIdsAreReadButNeverWritten)
{
    TKmTradedUnit u;
    // Given a value other than 0, so that the name cannot be missing merely because there was
    // nothing to store.
    u.FData.TSHistElProd = 41;
    TKaloriMarktData s;
    s.TSDelivHeat = 12;
    EXPECT_FALSE(Stored(u).contains("TSHistElProd"));
    EXPECT_FALSE(Stored(u).contains("CalcBlockBids"));
    EXPECT_FALSE(Stored(s).contains("TSDelivHeat"));
    // The counter-check: a current property is found by the same search, so the misses above do
    // not come from the way of searching.
    EXPECT_TRUE(Stored(u).contains("DayAheadBidType"));
}

}  // namespace
}  // namespace kx::test
