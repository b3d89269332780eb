// The markets container (id 690): lookups by kind, id, name and carrier, tariff
// elements, formula constants, dependencies; the results with their month addressing,
// sums, peaks and series; the CO2 factor series and carrier CO2; the net production
// costs with their price lines and the automatic priorities.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "platform/rtl/SysUtils.h"
#include "sites/MarketsCalc.h"
#include "sites/SitesServices.h"
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsServices.h"

#include <functional>

namespace kx::test {
namespace {

// Builds small projects by hand and checks the markets container's answers against figures that
// can be worked out on paper. AddMarket appends a market to the project, Calc refreshes the
// project and hands the container out, and a test then asks it or changes a market and asks again.
// Tests of results size the arrays through InitializeResultArrays before they write a value. The
// cost tests use a derived fixture that replaces the payment hooks by a stub with fixed costs and
// a record of its calls, so price lines and priorities follow from known numbers. Warnings from
// the container collect in the shared Log, which several tests count.
class MarketsCalcProject : public UnitProject {
protected:
    // The project's CO2 mass unit is set for each test, so expected figures such as 350 kg/MWh can
    // be written as plain numbers, and a test that switches it to Grams does not affect the next
    // one.
    void SetUp() override
    {
        UnitProject::SetUp();
        Settings()->muMassCO2Str = QStringLiteral("Kilograms");
        // The text is kept and the flag dropped. Tests compare the exact number of entries, so a
        // new warning raised during a refresh shows up as a failure here even if the calculated
        // values stay right.
        SitesServices().CalcLogWarning = [this](const QString& W, bool) { Log << W; };
    }
    // Markets keep the order in which they are added, and the index expectations in the tests rest
    // on that. With the defaults a test gets a wholesale market with user-defined fixed tariffs,
    // one period "Flat" and carrier 103. The reference returned stays in use after further markets
    // are added.
    TPriorityPeriods& AddMarket(const QString& Name, uint32_t Id, TMainMarketType Kind = mmtWholesale,
                                TMarketType Type = mtFixedTariffsUserDef, const QStringList& Periods = {"Flat"},
                                uint32_t Fuel = 103)
    {
        // A container node is made where the project has none yet; later calls find it by its id,
        // so the markets of a test end up in one list.
        TKVSubData* root = Main->SubDataById(ridPriorityPeriodsCalc);
        if (!root) {
            root = &static_cast<TKVSubData&>(Main->Root().AddItem());
            root->SetDataClassName(QStringLiteral("TKVBaseData"));
            root->SetBaseID(ridPriorityPeriodsCalc);
        }
        auto& node = static_cast<TKVSubData&>(root->SubData().AddItem());
        // The class name has to be set before BaseData() is asked, because the static_cast below
        // relies on the node holding a TPriorityPeriods and checks nothing at run time.
        node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& m = *static_cast<TPriorityPeriods*>(node.BaseData());
        m.SetDataName(Name);
        m.SetUniqueID(Id);
        // Runs before the kind, type and period names are set, so the arguments of AddMarket have
        // the last word over whatever Initialize puts there.
        m.Initialize(int32_t(Fuel));
        m.SetMainMarketType(Kind);
        m.SetMarketType(Type);
        m.SetPeriodNames(Periods);
        return m;
    }
    // Each call refreshes the project first, so markets and units added or changed since are taken
    // in. Tests that keep the reference and change a market without calling this again rely on the
    // container reading that property at the time of the question.
    TPriorityPeriodsCalc& Calc()
    {
        Refresh();
        TPriorityPeriodsCalc* c = GetPriorityPeriodsCalc();
        EXPECT_TRUE(c);
        return *c;
    }
    QStringList Log;
};

TEST_F(MarketsCalcProject, ReplacesTheStandInUnderItsId)
{
    TPriorityPeriodsCalc& c = Calc();
    // The neighbours reach the container through the interface, so both access functions must lead
    // to one object. The cast brings the two pointers to the same type for the comparison.
    EXPECT_EQ(static_cast<IMarketsCalc*>(&c), GetMarketsCalc());
    EXPECT_EQ(c.RegisterSortOrderByBaseID(), int32_t(ridPriorityPeriodsCalc));
    EXPECT_EQ(c.DummyMarketData().MarketType(), mtNone);
}

// The regulation market stands first on purpose: the walk over wholesale markets must pass it by.
// The ids handed out are the external ones (31 and 32), not the unique ids 2 and 3, and the flag
// tells a spot market from a fixed-tariff one.
TEST_F(MarketsCalcProject, AnswersTheNeighboursMarketQuestions)
{
    AddMarket("Up", 1, mmtRegPowerUp, mtSpotMarketUserDef);
    TPriorityPeriods& spot = AddMarket("Spot", 2, mmtWholesale, mtSpotMarketAuto);
    spot.SetExternID(31);
    TPriorityPeriods& fixed = AddMarket("Fixed", 3, mmtWholesale, mtFixedTariffsAuto, {"Peak", "off"}, GasId);
    fixed.SetExternID(32);
    fixed.SetShowCO2Factor(true);
    Refresh();
    std::vector<std::pair<uint32_t, bool>> seen;
    ExtCondServices().ForEachWholesaleMarket([&seen](uint32_t Id, bool Spot) { seen.emplace_back(Id, Spot); });
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{{31, true}, {32, false}}));
    // The gas market shows its CO2 factor, so its carrier counts as checked; Up and Spot both have
    // carrier 103 and neither shows one.
    EXPECT_TRUE(UnitsServices().CO2FactorCheckedFromFuel(GasId));
    EXPECT_FALSE(UnitsServices().CO2FactorCheckedFromFuel(103));

    // A market read from its own file: the fixed-tariff names in use (refreshed first),
    // and its own names read and renamed.
    AddMarket("Later", 4, mmtWholesale, mtFixedTariffsUserDef, {"Night"});
    QStringList taken;
    ASSERT_TRUE(NeighbourServices().FixedTariffPeriodNames(taken));
    // The names in use come in capitals and from the fixed-tariff markets: "Flat" of the two spot
    // markets is missing. A market's own names, asked next, keep their spelling.
    EXPECT_EQ(taken, (QStringList{"PEAK", "OFF", "NIGHT"}));
    EXPECT_EQ(NeighbourServices().MarketPeriodNames(&fixed), (QStringList{"Peak", "off"}));
    NeighbourServices().SetMarketPeriodName(&fixed, 1, QStringLiteral("off_Rev"));
    EXPECT_EQ(fixed.GetPeriodName(1), QStringLiteral("off_Rev"));
}

TEST_F(MarketsCalcProject, ProjectWithoutMarkets)
{
    TPriorityPeriodsCalc& c = Calc();
    EXPECT_EQ(c.GetMarketCount(mmtWholesale), 0);
    // A project without markets still has one priority group, with an empty name, so a loop over
    // the groups runs once. Lookups that find nothing answer -1 for an index, 0 for an id and the
    // text "-1" for a name.
    EXPECT_EQ(c.PriorityGroupCount(0), 1);
    EXPECT_EQ(c.PriorityMaxCount(), 1);
    EXPECT_EQ(c.UidToIndex(5), -1);
    EXPECT_EQ(c.UidToDataName(5), QStringLiteral("-1"));
    EXPECT_EQ(c.UidToElecPriceTSID(5), -1);
    EXPECT_EQ(c.ExternID(), 0u);
    EXPECT_EQ(c.UniqueId(0), 0u);
    EXPECT_EQ(c.UidToEnergyType(5), QStringLiteral("Electricity"));
    EXPECT_FALSE(c.GetNeedsFullPeriodCalculation());
    TDateTimeAr ct;
    c.ChangeTimesMarket(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1), ct, 0);
    EXPECT_TRUE(ct.empty());
    EXPECT_TRUE(c.PriorityName(0, 0).isEmpty());
    QStringList names;
    c.PriorityNames(names, -1);
    EXPECT_EQ(names, QStringList{QString()});
    // Results: nothing to sum, the annual peak's start value.
    EXPECT_TRUE(c.FullPeriodCalculated());
    EXPECT_EQ(c.GetAElecPurchase(0, -1, -1), 0);
    EXPECT_EQ(c.GetAElecSale(0, -1, -1), 0);
    EXPECT_EQ(c.GetAElecPurchasePeak(0, -1, 0), 0);
    EXPECT_EQ(c.GetAElecSalePeak(0, -1, 0), 0);
    // The search starts at -(2^31 - 1), below realistic peaks, so that a negative peak could
    // replace it too. With no month to read, the start value itself comes back, unlike the sums
    // and the purchase and sale peaks above, which give 0.
    EXPECT_EQ(c.GetAImportPeak(0, -1, 0).Value, -2147483647.0);
}

// Two numberings are in play. Most lookups count within one kind: Spot and Gas 1 are wholesale
// markets 0 and 1, although they are second and third in the list. UniqueId counts over the whole
// list, so its position 0 is Up.
TEST_F(MarketsCalcProject, LookupsCountEachKindAloneAndFindByIdNameAndCarrier)
{
    TPriorityPeriods& up = AddMarket("Up", 601, mmtRegPowerUp);
    TPriorityPeriods& spot = AddMarket("Spot", 602, mmtWholesale, mtSpotMarketUserDef, {"A", "B", "C"});
    spot.SetExternID(77);
    TPriorityPeriods& gas1 = AddMarket("Gas 1", 603, mmtWholesale, mtFlatRate, {"Flat"}, GasId);
    TPriorityPeriods& gas2 = AddMarket("Gas 2", 604, mmtRegPowerDown, mtFlatRate, {}, GasId);
    TPriorityPeriodsCalc& c = Calc();

    EXPECT_EQ(c.GetDataCountD(), 4);
    EXPECT_EQ(c.GetMarketCount(mmtWholesale), 2);
    EXPECT_EQ(c.OtherMarketsCount(), 2);
    EXPECT_TRUE(c.MoreMarkets());
    EXPECT_EQ(c.GetData(mmtRegPowerUp, 0), &up);
    EXPECT_EQ(c.GetData(mmtWholesale, 0), &spot);
    EXPECT_EQ(c.GetData(mmtWholesale, 2), nullptr);
    EXPECT_EQ(c.GetData(mmtWholesale, -1), nullptr);
    EXPECT_EQ(c.UidToIndex(603), 1);
    // Without a kind the lookup searches the wholesale markets, so an id that exists under another
    // kind gives -1; the next line names the kind and finds Gas 2 at its position 0.
    EXPECT_EQ(c.UidToIndex(601), -1);
    EXPECT_EQ(c.UidToIndex(604, mmtRegPowerDown), 0);
    EXPECT_EQ(c.IndexToUId(1), 603u);
    EXPECT_EQ(c.IndexToUId(2), 0u);
    EXPECT_EQ(c.UniqueIdByMainMarket(mmtRegPowerUp, 0), 601u);
    EXPECT_EQ(c.UniqueId(0), 601u);  // by position in the whole list
    EXPECT_EQ(c.UidToData(604), &gas2);
    EXPECT_EQ(c.UidToDataName(603), QStringLiteral("Gas 1"));
    EXPECT_EQ(c.UidToEnergyType(603), QStringLiteral("Gas"));
    // Names are matched without regard to case or surrounding blanks, but as a whole: "Gas" finds
    // neither "Gas 1" nor "Gas 2".
    EXPECT_EQ(c.DataNameToUid(QStringLiteral("  spot ")), 602);
    EXPECT_EQ(c.DataNameToData(QStringLiteral("gas 2")), &gas2);
    EXPECT_EQ(c.DataNameToUid(QStringLiteral("Gas")), -1);
    EXPECT_EQ(c.MarketType(602), mtSpotMarketUserDef);
    EXPECT_EQ(c.MarketType(601), mtNone);  // not a wholesale market
    EXPECT_EQ(c.UidToElecPriceTSID(602), 77);
    EXPECT_EQ(c.ExternID(), 77u);
    EXPECT_TRUE(c.IsMarketTypeFound(mtFlatRate));
    EXPECT_FALSE(c.IsMarketTypeFound(mtSpotMarketAuto));
    QStringList names;
    std::vector<uint32_t> ids;
    c.MarketNames(names, ids);
    EXPECT_EQ(names, (QStringList{"Spot", "Gas 1"}));
    EXPECT_EQ(ids, (std::vector<uint32_t>{602, 603}));
    names.clear();
    c.ElectricityMarketNames(names, mmtRegPowerDown);
    EXPECT_EQ(names, QStringList{"Gas 2"});

    // Counting by carrier goes across the kinds: Gas 1 is a wholesale market and Gas 2 a
    // regulation market, and both are found in list order.
    EXPECT_EQ(c.MarketFuelCount(GasId), 2);
    EXPECT_EQ(c.FuelMarketData(GasId, 0), &gas1);
    EXPECT_EQ(c.FuelMarketData(GasId, 1), &gas2);
    EXPECT_EQ(c.FuelMarketData(GasId, 2), nullptr);
    EXPECT_TRUE(c.MultipleMarketsWithSameFuel());

    EXPECT_EQ(c.PriorityGroupCount(0), 3);
    EXPECT_EQ(c.PriorityMaxCount(), 3);
    EXPECT_EQ(c.PriorityName(0, 1), QStringLiteral("B"));
    // An index past the last wholesale market raises here, whereas GetData answers such an index
    // with null. Callers must stay below GetMarketCount.
    EXPECT_THROW(c.PriorityGroupCount(2), ERangeError);  // beyond the wholesale markets
    EXPECT_THROW(c.MarketName(5), ERangeError);
}

// An automatic type, spot or fixed tariffs, asks for the full period, a user-defined one does not.
// Up and B are automatic at first and must not count, which is why the answer is false while A is
// user-defined.
TEST_F(MarketsCalcProject, OnlyTheFirstWholesaleMarketDecidesTheFullPeriod)
{
    AddMarket("Up", 1, mmtRegPowerUp, mtSpotMarketAuto);
    TPriorityPeriods& a = AddMarket("A", 2, mmtWholesale, mtSpotMarketUserDef);
    TPriorityPeriods& b = AddMarket("B", 3, mmtWholesale, mtSpotMarketAuto);
    EXPECT_FALSE(Calc().GetNeedsFullPeriodCalculation());
    // The types of A and B are swapped, so the true that follows cannot come from B.
    a.SetMarketType(mtSpotMarketAuto);
    b.SetMarketType(mtSpotMarketUserDef);
    EXPECT_TRUE(Calc().GetNeedsFullPeriodCalculation());
    a.SetMarketType(mtFixedTariffsAuto);
    EXPECT_TRUE(Calc().GetNeedsFullPeriodCalculation());
}

TEST_F(MarketsCalcProject, TariffIndexIsRebuiltOverTheWholeCalculationOnlyWithAWindow)
{
    const TDateTime d0 = EncodeDate(2024, 1, 1);
    TPriorityPeriods& m = AddMarket("Tariffs", 10, mmtWholesale, mtFixedTariffsUserDef, {"Night", "Day", "Off"});
    // Day is the one element with a period, 6:00 to 23:00 on days 0 to 6. Times outside it fall to
    // the last name, so 3:00 gives 2 (Off) and not 0 (Night), and 12:00 gives 1.
    TPrioType& day = m.Periods().Add();
    day.SetName(QStringLiteral("Day"));
    day.SetTimeStart(EncodeTime(6, 0, 0, 0));
    day.SetTimeEnd(EncodeTime(23, 0, 0, 0));
    day.SetDayStart(0);
    day.SetDayEnd(6);
    TPriorityPeriodsCalc& c = Calc();
    EXPECT_EQ(m.PriorityGroupNdxTV().Count(), 0);  // no window: only the list is rebuilt

    // A window of one day still fills the whole calculation.
    Main->RootDataRegister().UpdateInternalData(d0 + 200, d0 + 201);
    // Day 1 lies far outside the window of days 200 to 201, so an answer here shows that the
    // window triggers the fill but does not limit it.
    EXPECT_EQ(c.PriorityGroupNdx(0, d0 + 1 + EncodeTime(12, 0, 0, 0)), 1);
    EXPECT_EQ(c.PriorityGroupNdx(0, d0 + 300 + EncodeTime(3, 0, 0, 0)), 2);
    EXPECT_EQ(c.PriorityGroupNdx(-1, d0 + 1), 0);
    // The groups of rising times at once are those asked one by one (hourly over three
    // days and the turn of the groups at 6:00 and 23:00, then a jump ahead).
    std::vector<TDateTime> times;
    // Each hour is counted in whole seconds from the one start, so rounding does not add up along
    // the series and the samples at 6:00 and 23:00 land on the turn of the groups, where the two
    // ways of asking could most easily differ.
    for (int32_t h = 0; h < 72; ++h) times.push_back(IncSecond(d0 + 1, int64_t(h) * 3600));
    times.push_back(d0 + 300 + EncodeTime(3, 0, 0, 0));
    for (int32_t market : {0, -1}) {
        // The result vector has the size of the times before the call, and -7 is no group's index,
        // so an entry left unwritten fails the comparison. Market -1 is asked too, because it must
        // give group 0 in both ways.
        std::vector<int32_t> got(times.size(), -7);
        c.PriorityGroupNdxAt(market, times, got);
        for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(got[i], c.PriorityGroupNdx(market, times[i])) << i;
    }
    TDateTimeAr ct;
    c.ChangeTimesMarket(d0 + 1, d0 + 2, ct, 0);
    EXPECT_FALSE(ct.empty());
    const int32_t points = m.PriorityGroupNdxTV().Count();
    // A refresh without a window must leave an index already built at its number of points; a
    // calculation may still be reading from it.
    Main->RootDataRegister().UpdateInternalData(0, 0);
    EXPECT_EQ(m.PriorityGroupNdxTV().Count(), points);

    QStringList names;
    c.PrioPeriodsNames(names);
    EXPECT_EQ(names, (QStringList{"NIGHT", "DAY", "OFF"}));
}

TEST_F(MarketsCalcProject, FormulaConstantsOfMarketsAndTariffElements)
{
    AddMarket("\tTariffs \n", 500, mmtWholesale, mtFixedTariffsUserDef, {"Peak", "Off"});
    // This market's name equals the first tariff element of the market before it. Constants are
    // added in list order, so the element gets the name first and PEAK stays 501 instead of
    // becoming 700.
    TPriorityPeriods& clash = AddMarket("Peak", 700, mmtWholesale, mtSpotMarketUserDef);
    TPriorityPeriodsCalc& c = Calc();
    TKXArtExpression e;
    c.SetUpFunctionsToEconomy(e);
    // The market's name is stripped of tab, blank and line break and put in capitals, and stands
    // for its id. Its elements follow as id + 1 + index: with id 500, PEAK is 501 and OFF is 502.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("TARIFFS")), 500);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("PEAK")), 501);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("OFF")), 502);
    // The later addition of a taken name fails; its market keeps the message, the log
    // has it, and the loop goes on.
    EXPECT_FALSE(clash.NameOrSymbolError.isEmpty());
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("Peak: ")));
}

TEST_F(MarketsCalcProject, OperationDependenciesAndPrivateWire)
{
    TPriorityPeriods& a = AddMarket("A", 1);
    TPriorityPeriods& b = AddMarket("B", 2);
    AddMarket("C", 3);
    TPriorityPeriodsCalc& c = Calc();
    EXPECT_FALSE(c.AnyMarketWithOperationDependencies());
    b.SetOperationDependencies(true);
    // Item 0 is the position of market A in the list, and the value 1 marks the dependency. Both
    // ends then count as involved, B because it depends and A because it is depended on, while C
    // stays out.
    b.ImportDependsOnMarkets().SetItem(0, 1);
    EXPECT_TRUE(c.AnyMarketWithOperationDependencies());
    EXPECT_TRUE(c.IsMarketInvolvedInOperationDependencies(0));  // B depends on A
    EXPECT_TRUE(c.IsMarketInvolvedInOperationDependencies(1));
    EXPECT_FALSE(c.IsMarketInvolvedInOperationDependencies(2));
    EXPECT_FALSE(c.IsPrivateWire(-1));
    EXPECT_FALSE(c.AnyMarketWithMarktRestrictionsPresent());
    a.SetIsMarketRestrictionsPresent(true);
    EXPECT_TRUE(c.AnyMarketWithMarktRestrictionsPresent());

    EXPECT_FALSE(c.DayAheadCreationRestriction());
    // The restriction appears once a spot market exists and the market module is selected. There
    // is no refresh between the two questions, so the container must read both at the time it is
    // asked.
    a.SetMarketType(mtSpotMarketUserDef);
    Pid->SetMarketModuleSelected(true);
    EXPECT_TRUE(c.DayAheadCreationRestriction());
}

// Combinations without a message of their own give an empty text. The dialog relies on that: an
// empty text means that nothing is shown.
TEST_F(MarketsCalcProject, RestrictionMessagesByKindAndReason)
{
    struct TRestrictionCase {
        TMainMarketType Kind;
        TMarketRestriction Reason;
        const char* Text;
    };
    for (const TRestrictionCase& k :
         {TRestrictionCase{mmtWholesale, msgMarketModuleSelectedRestriction,
                           "You can only have 1 day-ahead market in a project using gate closure."},
          {mmtRegPowerUp, msgMarketModuleSelectedRestriction, "You can only have one upward regulation market in a project."},
          {mmtRegPowerDown, msgMarketModuleSelectedRestriction,
           "You can only have one downward regulation market in a project."},
          {mmtPowerOptionUp, msgMarketModuleSelectedRestriction, ""},
          {mmtWholesale, msgNoMoreEnergyTypes, "A market for all currently available fuels has already been created."},
          {mmtRegPowerUp, msgNoMoreEnergyTypes, ""}})
        EXPECT_EQ(TPriorityPeriodsCalc::MarketRestrictionText(k.Kind, k.Reason), QString::fromLatin1(k.Text));
    std::vector<bool> shown;
    MarketsCalcServices().ShowMessage = [&shown](const QString&, bool Information) { shown.push_back(Information); };
    // Of these three calls the middle one has no text, so the hook is called twice. Running out of
    // carriers is shown as information (true), the limit on the number of markets is not (false).
    Calc().AddMarketRestrictionDialog(mmtWholesale, msgNoMoreEnergyTypes);
    Calc().AddMarketRestrictionDialog(mmtPowerOptionUp, msgNoMoreEnergyTypes);
    Calc().AddMarketRestrictionDialog(mmtRegPowerUp, msgMarketModuleSelectedRestriction);
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

// --- results --------------------------------------------------------------------------

TEST_F(MarketsCalcProject, EachMarketReadsItsOwnResultsWithAnotherKindStandingFirst)
{
    // Up takes position 0 of the whole list, while the results count wholesale markets: 0 is Spot
    // and 1 is Fixed. If the setters used list positions, the 10 written below would land in Up,
    // which is checked to be still 0.
    TPriorityPeriods& up = AddMarket("Up", 1, mmtRegPowerUp, mtFlatRate, {"U"});
    TPriorityPeriods& spot = AddMarket("Spot", 2, mmtWholesale, mtSpotMarketUserDef, {"S"});
    TPriorityPeriods& fixed = AddMarket("Fixed", 3, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    TPriorityPeriodsCalc& c = Calc();
    // The arrays have to be sized before the first write, since setters raise for a month, element
    // or market outside them.
    c.InitializeResultArrays(12);
    c.SetMElecPurchase(0, 0, 0, 10);
    c.SetMElecPurchase(0, 1, 1, 20);
    c.SetMCO2ImportedElec(0, 1, 7);
    // Peaks take their indexes in another order than the sums: market, element, month, where
    // SetMElecPurchase takes month, element, market. This writes element 1 of market 1 in month 0,
    // found at [0][1] in the market's own array.
    c.SetMImportPeak(1, 1, 0, {EncodeDate(2024, 1, 5), 30, 1, 0});
    EXPECT_EQ(spot.MElecPurchase().GetItem(0, 0), 10);
    EXPECT_EQ(fixed.MElecPurchase().GetItem(0, 1), 20);
    EXPECT_EQ(up.MElecPurchase().GetItem(0, 0), 0);
    EXPECT_EQ(c.GetMElecPurchase(0, 0, 0), 10);
    EXPECT_EQ(c.GetMElecPurchase(0, -1, 1), 20);
    EXPECT_EQ(c.GetMCO2ImportedElec(0, 1), 7);
    EXPECT_EQ(c.GetMCO2ImportedElec(0, 0), 0);
    EXPECT_EQ(c.GetMImportPeak(1, 1, 0).Value, 30);
    EXPECT_EQ(fixed.MImportPeak()[0][1].Value, 30);
    // The series follow the same numbering: the fixed-tariff market has three levels.
    EXPECT_EQ(c.SeriesMarketCount(), 2);
    // A market has one level more than it has tariff elements: one element gives 2, two elements
    // give 3.
    EXPECT_EQ(c.SeriesLevelCount(0), 2);
    EXPECT_EQ(c.SeriesLevelCount(1), 3);
}

TEST_F(MarketsCalcProject, MonthlyGettersReadModuloTwelveUntilTheFullPeriodIsCalculated)
{
    Ext->SetCalcEnd(EncodeDate(2026, 1, 1));
    TPriorityPeriods& a = AddMarket("A", 1, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    AddMarket("B", 2, mmtWholesale, mtFixedTariffsUserDef, {"X"});
    TPriorityPeriodsCalc& c = Calc();
    c.InitializeResultArrays(24);
    // While this is off, monthly reads fold the month, so month 14 is read at 14 % 12 = 2. Writes
    // are not folded, which is why the 50 written at month 14 does not overwrite the 5 at month 2.
    c.SetFullPeriodCalculated(false);
    EXPECT_FALSE(c.FullPeriodCalculated());
    c.SetMElecPurchase(2, 0, 0, 5);
    c.SetMElecPurchase(14, 0, 0, 50);  // written at month 14 itself
    c.SetMElecPurchase(2, 1, 0, 1);
    c.SetMElecPurchase(2, 0, 1, 100);
    EXPECT_EQ(a.MElecPurchase().GetItem(14, 0), 50);
    EXPECT_EQ(c.GetMElecPurchase(14, 0, 0), 5);  // read at month 2
    c.SetFullPeriodCalculated(true);
    EXPECT_EQ(c.GetMElecPurchase(14, 0, 0), 50);
    c.SetFullPeriodCalculated(false);

    struct TSumCase {
        int32_t Prio, Market;
        double Sum;
    };
    // Month 2 holds 5 and 1 for the elements of market 0 and 100 for market 1. A negative element
    // sums over the elements (5 + 1 = 6), and market -1 also sums over the markets (106). This
    // getter takes -5 like -1.
    for (const TSumCase& k : {TSumCase{-1, 0, 6}, {-1, 1, 100}, {-1, -1, 106}, {-5, -1, 106}, {1, 0, 1}})
        EXPECT_EQ(c.GetMElecPurchase(2, k.Prio, k.Market), k.Sum) << k.Prio << " " << k.Market;
    EXPECT_EQ(c.GetAElecPurchase(0, -1, -1), 106);
    EXPECT_EQ(c.GetMImportByEnergyType(2, 103), 106);
    EXPECT_EQ(c.GetMImportByEnergyType(2, GasId), 0);
    // The carrier's year reads the month indexes themselves.
    EXPECT_EQ(c.GetAPurchase(0, 103), 106);
    // Year 1 is months 12 to 23, where month 14 holds the one value. The flag is still off, so the
    // monthly getter would answer 5 for the same month.
    EXPECT_EQ(c.GetAPurchase(1, 103), 50);

    // The others sum for -1 only; other negative elements and missing months raise.
    c.SetMElecSaleLong(3, 1, 0, 4);
    c.SetMElecSaleLong(3, 0, 0, 2);
    EXPECT_EQ(c.GetMElecSaleLong(3, -1, 0), 6);
    EXPECT_THROW(c.GetMElecSaleLong(3, -2, 0), ERangeError);
    // With 24 months, two markets and two elements in market 0, the valid indexes end at 23, 1 and
    // 1. Each of the three writes goes one step past one of these limits.
    EXPECT_THROW(c.SetMElecPurchase(24, 0, 0, 1), ERangeError);
    EXPECT_THROW(c.SetMElecPurchase(0, 2, 0, 1), ERangeError);
    EXPECT_THROW(c.SetMElecPurchase(0, 0, 2, 1), ERangeError);

    // Peaks for -1: the largest of 0 and the elements.
    c.SetMElecPurchasePeak(4, 0, 0, -3);
    // Both elements are negative, so 0 wins over -3 and -1; a peak summed up over the elements
    // does not fall below 0. Only a positive element, like the 8 below, shows through.
    c.SetMElecPurchasePeak(4, 1, 0, -1);
    EXPECT_EQ(c.GetMElecPurchasePeak(4, -1, 0), 0);
    c.SetMElecPurchasePeak(4, 1, 0, 8);
    EXPECT_EQ(c.GetMElecPurchasePeak(4, -1, 0), 8);
    EXPECT_EQ(c.GetAElecPurchasePeak(1, -1, 0), 8);  // year 1 reads year 0's months

    // Monthly values without elements: 0 for market -1 and outside.
    c.SetMElDelivXPOPTimeS(1, 0, 3);
    EXPECT_EQ(c.GetMElDelivXPOPTimeS(13, 0), 3);
    EXPECT_EQ(c.GetMElDelivXPOPTimeS(1, -1), 0);
    EXPECT_EQ(c.GetMElDelivXPOPTimeS(1, 5), 0);
    // This getter checks its market and raises for index 5, where the one above answers 0. A
    // caller cannot treat the two alike.
    EXPECT_THROW(c.GetMEEGElecStorageProd(1, 5), ERangeError);
    c.SetMCO2ExportedElec(0, 0, 1.5);
    c.SetMCO2ExportedElec(11, 0, 2);
    EXPECT_EQ(c.GetACO2ExportedElec(0, 0), 3.5);
}

// An equal value replaces the peak found so far, so the last of several equal peaks in the order
// of months and groups gives the time and tags. Turning the comparison strict would move the
// reported time to the first one.
TEST_F(MarketsCalcProject, AnnualPeakTiesGoToTheLaterMonthAndGroup)
{
    TPriorityPeriods& m = AddMarket("A", 1, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    TPriorityPeriodsCalc& c = Calc();
    c.InitializeResultArrays(12);
    c.SetMExportPeak(0, 0, 3, {EncodeDate(2024, 4, 2), 9, 1, 0});
    c.SetMExportPeak(0, 0, 7, {EncodeDate(2024, 8, 9), 9, 2, 0});
    // The value 4 is too small to matter, so the peak over both elements still carries tags 2 from
    // month 7 of element 0. The later write of 9 to the same place makes it a tie between the
    // groups.
    c.SetMExportPeak(0, 1, 7, {EncodeDate(2024, 8, 1), 4, 3, 0});
    EXPECT_EQ(c.GetAExportPeak(0, 0, 0).Time, EncodeDate(2024, 8, 9));
    EXPECT_EQ(c.GetAExportPeak(0, -1, 0).Tags, 2);
    c.SetMExportPeak(0, 1, 7, {EncodeDate(2024, 8, 20), 9, 4, 0});
    EXPECT_EQ(c.GetAExportPeak(0, -1, 0).Time, EncodeDate(2024, 8, 20));  // the later group
    EXPECT_EQ(c.GetAExportPeak(0, 1, 0).Value, 9);
    // Reads outside leave the record given.
    const TTimeValueRec given{1, 2, 3, 0};
    // Reads outside the range hand back the record passed in, here the one with value 2, so the
    // caller chooses the default. The write two lines below raises instead.
    EXPECT_EQ(c.GetMExportPeak(-1, 0, 0, given).Value, 2);
    EXPECT_EQ(c.GetMExportPeak(0, 5, 0, given).Value, 2);
    EXPECT_THROW(c.SetMExportPeak(0, 2, 0, given), ERangeError);
    EXPECT_EQ(m.MExportPeak()[7][1].Tags, 4);
}

// Years are counted from the calculation's first month and not from January, so with a start in
// March year 1 still begins at month index 12.
TEST_F(MarketsCalcProject, YearsOfACalculationStartingInMidMarch)
{
    Ext->SetCalcStart(EncodeDate(2024, 3, 15));
    Ext->SetCalcEnd(EncodeDate(2026, 3, 15));
    AddMarket("A", 1);
    TPriorityPeriodsCalc& c = Calc();
    c.InitializeResultArrays(24);
    EXPECT_EQ(c.FirstMonthOfYear(0), 0);
    EXPECT_EQ(c.FirstMonthOfYear(1), 12);
    // Needed for the second year: with the flag off, monthly reads fold onto months 0 to 11 and
    // months 12 to 23 would not be reached.
    c.SetFullPeriodCalculated(true);
    for (int32_t M = 0; M < 24; ++M) c.SetMElecSale(M, 0, 0, M);
    EXPECT_EQ(c.GetAElecSale(1, 0, 0), 12 * 12 + 66);  // months 12 .. 23
}

// A planning period shorter than a year (a week) or ending inside its last year: the
// annual figures sum the months the calculation has, and do not run past them.
TEST_F(MarketsCalcProject, AYearCutShortSumsTheMonthsItHas)
{
    // Both states of the flag are run, since the months are addressed differently in each and
    // neither may look for twelve months where there is one.
    for (const bool full : {true, false}) {
        Ext->SetCalcStart(EncodeDate(2025, 3, 3));
        Ext->SetCalcEnd(EncodeDate(2025, 3, 10));
        AddMarket(full ? "Week" : "Week 2", full ? 1 : 2);
        TPriorityPeriodsCalc& c = Calc();
        c.InitializeResultArrays(1);
        c.SetFullPeriodCalculated(full);
        // The second pass adds another market to the same project, so the last wholesale index (0,
        // then 1) picks the market just added.
        const int32_t m = c.GetMarketCount(mmtWholesale) - 1;
        c.SetMElecSale(0, 0, m, 7);
        c.SetMElecPurchase(0, 0, m, 3);
        EXPECT_EQ(c.EndMonthOfYear(0), 1);
        EXPECT_EQ(c.GetAElecSale(0, 0, m), 7);
        EXPECT_EQ(c.GetAElecPurchase(0, -1, m), 3);
        EXPECT_EQ(c.GetAElecSalePeak(0, -1, m), 0);
        EXPECT_EQ(c.GetACO2ExportedElec(0, m), 0);
    }
    // Fourteen months: the second year is two months long.
    Ext->SetCalcStart(EncodeDate(2025, 1, 1));
    Ext->SetCalcEnd(EncodeDate(2026, 3, 1));
    TPriorityPeriodsCalc& c = Calc();
    c.InitializeResultArrays(14);
    c.SetFullPeriodCalculated(true);
    for (int32_t M = 0; M < 14; ++M) c.SetMElecSale(M, 0, 0, M);
    // The end month is exclusive: 14 is one past the last month, so year 1 covers months 12 and 13
    // and its sum is 25.
    EXPECT_EQ(c.EndMonthOfYear(1), 14);
    EXPECT_EQ(c.GetAElecSale(1, 0, 0), 12 + 13);
}

// Regulation markets get no series, so market 0 is A. Its two tariff elements give levels 0 to 2,
// and a slot that exists but has not been filled answers null.
TEST_F(MarketsCalcProject, SeriesArraysAreSizedPerMarketLevelAndYearAndOwnTheirSeries)
{
    Ext->SetCalcEnd(EncodeDate(2026, 1, 1));
    AddMarket("Up", 1, mmtRegPowerUp);
    AddMarket("A", 2, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    TPriorityPeriodsCalc& c = Calc();
    c.InitializeResultArrays(13);
    EXPECT_EQ(c.SeriesMarketCount(), 1);
    EXPECT_EQ(c.SeriesLevelCount(0), 3);
    EXPECT_EQ(c.SeriesYearCount(), 2);
    EXPECT_EQ(c.AElecMarketPriorityValueTSCount(), 1);
    EXPECT_EQ(c.GetAImportTimeSeries(0, 2, 1), nullptr);
    auto tv = std::make_unique<TTimeValue>();
    tv->InsertTimeValue(EncodeDate(2025, 1, 1), 4);
    // The plain pointer is taken before the move, because tv is empty afterwards. Finding the same
    // address in the container shows that it took over the series and made no copy.
    TTimeValue* raw = tv.get();
    c.SetAElecMarketExportLongTimeSeries(0, 2, 1, std::move(tv));
    EXPECT_EQ(c.GetAElecMarketExportLongTimeSeries(0, 2, 1), raw);
    c.SetACO2ElecMarketImpTS(0, 1, std::make_unique<TTimeValue>());
    EXPECT_NE(c.GetACO2ElecMarketImpTS(0, 1), nullptr);
    // Level 3, market 1 and year 2 are each one past the end. The last of these lines shows that
    // the index is checked even when the series handed over is null.
    EXPECT_THROW(c.GetAImportTimeSeries(0, 3, 0), ERangeError);
    EXPECT_THROW(c.GetACO2ElecMarketExpTS(1, 0), ERangeError);
    EXPECT_THROW(c.SetAEEGElecStorageProdTS(0, 2, nullptr), ERangeError);
    // The container owned the series, so raw must not be used from here on. The slots go with
    // them: a read now raises instead of answering null.
    c.ClearTimeSeries();
    EXPECT_EQ(c.SeriesMarketCount(), 0);
    EXPECT_THROW(c.GetAElecMarketExportLongTimeSeries(0, 2, 1), ERangeError);
}

// --- CO2 --------------------------------------------------------------------------------

TEST_F(MarketsCalcProject, CO2FactorSeriesPerStepInTheProjectsMassUnit)
{
    // The start in mid-month matters: the series begin at the first of March all the same, and
    // each covers a whole year from there.
    Ext->SetCalcStart(EncodeDate(2024, 3, 15));
    Ext->SetCalcEnd(EncodeDate(2025, 6, 1));
    TPriorityPeriods& m = AddMarket("Grid", 1);
    m.SetmuCO2Str(QStringLiteral("Kilograms"));
    m.SeteuCO2perEnergyStr(QStringLiteral("kWh"));
    // The tab in the stored formula text takes the place of the decimal separator, so "0\t35" is
    // evaluated as 0.35.
    m.SetCO2ImportFactorEx(QStringLiteral("0\t35"));
    m.SetCO2ExportFactorEx(QStringLiteral("1/0"));
    Refresh();
    Main->RootDataRegister().UpdateInternalData(EncodeDate(2024, 3, 15), EncodeDate(2025, 3, 15));
    ASSERT_EQ(m.CO2YearCount(), 2);
    for (int32_t y = 0; y < 2; ++y) {
        const TTimeValue* tv = m.GetACO2ImportTV(y);
        ASSERT_TRUE(tv);
        const TDateTime b = EncodeDate(2024 + y, 3, 1);
        EXPECT_EQ(tv->At(0).Time, b);  // midnight of the first of the start month
        // One point per hour from 1 March to 1 March: 365 days x 24 = 8760 in both years, as 29
        // February 2024 lies before the first. The second series runs on past the end of the
        // calculation on 1 June 2025.
        EXPECT_EQ(tv->Count(), int32_t(std::lround((EncodeDate(2025 + y, 3, 1) - b) * 24)));
        EXPECT_DOUBLE_EQ(tv->At(0).Value, 350);  // 0.35 kg/kWh = 350 kg/MWh
        EXPECT_DOUBLE_EQ(tv->At(tv->Count() - 1).Value, 350);
    }
    // A factor without a finite value counts 0 at its steps, and the log says so once.
    EXPECT_EQ(m.GetACO2ExportTV(0)->At(5).Value, 0);
    EXPECT_EQ(Log.size(), 1);
    EXPECT_EQ(m.GetCO2ImportValue(EncodeDate(2024, 7, 1)), 350);
}

// A calculation that follows another fills a plain-number factor's series once: the next
// refresh keeps them where their fill would be the same, and fills them anew where
// anything it reads changed or the series were touched.
TEST_F(MarketsCalcProject, CO2FactorSeriesOfAPlainNumberAreKeptOnlyWhileTheirFillWouldBeTheSame)
{
    // One change made between two refreshes. Kept tells whether the series must survive it, Value
    // what an unmarked step must hold afterwards and StepMinutes how far apart the steps must lie.
    struct TCase {
        const char* Name;
        std::function<void(TPriorityPeriods&)> Change;
        bool Kept;
        double Value;  // kg/MWh at every step afterwards
        int32_t StepMinutes;
    };
    // 0.35 per kWh is 350 per MWh; in tonnes that is 350000 kg, and in a project that counts in
    // grams 350 kg is 350000 g. What counts is the evaluated number, so "0\t35+0" keeps the
    // series, while a formula that reads the time is filled anew although its value is the same.
    // Clearing or replacing the series of one year refills both.
    const TCase cases[] = {
        {"nothing changed", [](TPriorityPeriods&) {}, true, 350, 60},
        {"the factor", [](TPriorityPeriods& m) { m.SetCO2ImportFactorEx(QStringLiteral("0\t4")); }, false, 400, 60},
        {"the same value written otherwise",
         [](TPriorityPeriods& m) { m.SetCO2ImportFactorEx(QStringLiteral("0\t35+0")); }, true, 350, 60},
        {"the market's mass unit", [](TPriorityPeriods& m) { m.SetmuCO2Str(QStringLiteral("MetricTons")); }, false,
         350000, 60},
        {"the project's mass unit",
         [](TPriorityPeriods&) { Settings()->muMassCO2Str = QStringLiteral("Grams"); }, false, 350000, 60},
        {"the step", [this](TPriorityPeriods&) { Pid->SetCalcPeriodLengthMinutes(15); }, false, 350, 15},
        {"a series cleared", [](TPriorityPeriods& m) { m.GetACO2ImportTV(1)->Clear(); }, false, 350, 60},
        {"a series replaced",
         [](TPriorityPeriods& m) { m.SetACO2ImportTV(0, std::make_unique<TTimeValue>()); }, false, 350, 60},
        {"a formula reading the time", [](TPriorityPeriods& m) { m.SetCO2ImportFactorEx(QStringLiteral("0\t35+_*0")); },
         false, 350, 60},
    };
    const TDateTime start = EncodeDate(2024, 3, 15), windowEnd = EncodeDate(2025, 3, 15);
    Ext->SetCalcStart(start);
    Ext->SetCalcEnd(EncodeDate(2025, 6, 1));
    TPriorityPeriods& m = AddMarket("Grid", 1);
    m.SeteuCO2perEnergyStr(QStringLiteral("kWh"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one market and project, so what a case may change is put back first. A
        // kept series carries its mark into the next case, so two kept cases in a row would find
        // 352 where 351 is expected; a case that refills has to stand between them.
        Settings()->muMassCO2Str = QStringLiteral("Kilograms");
        Pid->SetCalcPeriodLengthMinutes(60);
        m.SetmuCO2Str(QStringLiteral("Kilograms"));
        m.SetCO2ImportFactorEx(QStringLiteral("0\t35"));
        Refresh();
        Main->RootDataRegister().UpdateInternalData(start, windowEnd);
        ASSERT_EQ(m.CO2YearCount(), 2);
        // A mark no fill makes: a series kept keeps it, one filled anew does not.
        for (int32_t y = 0; y < 2; ++y) m.GetACO2ImportTV(y)->AddToPointInForce(m.GetACO2ImportTV(y)->At(7).Time, 1);
        c.Change(m);
        Refresh();
        Main->RootDataRegister().UpdateInternalData(start, windowEnd);
        for (int32_t y = 0; y < 2; ++y) {
            const TTimeValue* tv = m.GetACO2ImportTV(y);
            ASSERT_TRUE(tv);
            // Step 7 is the marked one: 351 means the old series is still there, 350 that it was
            // filled again.
            EXPECT_EQ(tv->At(7).Value, c.Value + (c.Kept ? 1 : 0)) << "year " << y;
            const TDateTime b = EncodeDate(2024 + y, 3, 1);
            const double stepsPerDay = 1440.0 / c.StepMinutes;
            // An hourly step gives 24 x 365 = 8760 points, a step of 15 minutes 96 x 365 = 35040.
            // A refill that kept the old spacing would fail here.
            ASSERT_EQ(tv->Count(), int32_t(std::lround((EncodeDate(2025 + y, 3, 1) - b) * stepsPerDay)));
            EXPECT_EQ(tv->At(0).Time, b);
            EXPECT_NEAR(tv->At(tv->Count() - 1).Time, EncodeDate(2025 + y, 3, 1) - 1 / stepsPerDay, 1e-9);
            // The first, middle and last steps lie away from the marked step 7, so they hold the
            // plain value whether the series was kept or not.
            for (const int32_t i : {0, tv->Count() / 2, tv->Count() - 1}) EXPECT_DOUBLE_EQ(tv->At(i).Value, c.Value);
        }
        // The export factor is never touched: it keeps its series whatever the import's do.
        EXPECT_EQ(m.GetACO2ExportTV(0)->At(0).Value, 0);
    }
    // A factor without a finite value is filled, and logged, at every refresh.
    m.SetCO2ImportFactorEx(QStringLiteral("1/0"));
    // The entries of the cases above are dropped so that the count covers the two refreshes below:
    // one line from each, since a fill that failed must not be taken over as if it were still
    // good.
    Log.clear();
    for (int i = 0; i < 2; ++i) {
        Refresh();
        Main->RootDataRegister().UpdateInternalData(start, windowEnd);
    }
    EXPECT_EQ(Log.size(), 2);
    EXPECT_EQ(m.GetACO2ImportTV(0)->At(3).Value, 0);
}

// Where two markets share a carrier, the first in the list answers. The 999 of the second must not
// turn up in any figure, and a carrier without a market gives 0.
TEST_F(MarketsCalcProject, CO2OfCarriersBoughtAtTheirFirstMarket)
{
    TFuels& gas = *GetFuelDataCalc()->GetDataUID(GasId);
    TPriorityPeriods& first = AddMarket("Gas 1", 1, mmtWholesale, mtFlatRate, {"Flat"}, GasId);
    TPriorityPeriods& second = AddMarket("Gas 2", 2, mmtWholesale, mtFlatRate, {"Flat"}, GasId);
    for (TPriorityPeriods* m : {&first, &second}) {
        m->SetmuCO2Str(QStringLiteral("Grams"));
        m->SeteuCO2perEnergyStr(QStringLiteral("kWh"));
    }
    first.SetCO2ImportFactorEx(QStringLiteral("200"));
    second.SetCO2ImportFactorEx(QStringLiteral("999"));
    TPriorityPeriodsCalc& c = Calc();
    const TDateTime t = EncodeDate(2024, 5, 1);
    // The factor comes back as written, in the market's own units of g/kWh; the conversion to
    // kilograms happens in the calls further down.
    EXPECT_EQ(c.GetCO2FactorFromFuel(GasId, t), 200);
    EXPECT_EQ(c.GetCO2FactorFromFuel(4711, t), 0);
    EXPECT_EQ(c.GetmuCO2StrFromFuel(GasId), QStringLiteral("Grams"));
    EXPECT_EQ(c.GetmuCO2FromFuel(GasId), KXConvType(QStringLiteral("grams")));
    EXPECT_FALSE(c.GetCO2FactorCheckedFromFuel(GasId));
    EXPECT_EQ(c.CalcCO2FromFuel(10, GasId, t), 0);  // the factor is not shown
    first.SetShowCO2Factor(true);
    EXPECT_TRUE(c.GetCO2FactorCheckedFromFuel(GasId));
    // 10 MWh at 200 g/kWh: 2000 kg.
    EXPECT_DOUBLE_EQ(c.CalcCO2FromFuel(10, GasId, t), 2000);
    // 200 g/kWh in the project's mass unit: 200 / 1000 = 0.2 kg per kWh.
    EXPECT_DOUBLE_EQ(c.GetCO2FactorFuelNOTEnvirMethodFromFuel(GasId, t), 0.2);

    gas.SeteuHeatUnitStr(QStringLiteral("kWh"));
    gas.SetHeatValueChecked(false);
    EXPECT_FALSE(c.GetIsCO2FactorHeatValueUnitFromFuel(GasId));
    EXPECT_DOUBLE_EQ(c.GetCO2FactorFuelEnvirMethodFromFuel(GasId, t), 0.2 / 0.001);  // kg per MWh

    // An unknown mass unit: a line in the calculation log and no CO2, no window.
    first.SetmuCO2Str(QStringLiteral("Stones"));
    // The failed conversion ends in 0 and not in an exception, so one mistyped unit does not stop
    // a calculation. The size of the log is asserted before its last line is read, because back()
    // needs an entry.
    EXPECT_EQ(c.CalcCO2FromFuel(10, GasId, t), 0);
    ASSERT_FALSE(Log.isEmpty());
    EXPECT_TRUE(Log.back().startsWith(QStringLiteral("Conversion error: ")));
}

// The regulation market shows its factor from the start and must not count. Index -1 asks for any
// wholesale market, index 0 for W alone, and W's change is seen without a refresh.
TEST_F(MarketsCalcProject, ShowCO2OfElectricityLooksAtWholesaleMarketsOnly)
{
    TPriorityPeriods& up = AddMarket("Up", 1, mmtRegPowerUp);
    TPriorityPeriods& w = AddMarket("W", 2);
    up.SetShowCO2Factor(true);
    TPriorityPeriodsCalc& c = Calc();
    EXPECT_FALSE(c.ShowCO2Electricity(-1));
    EXPECT_FALSE(c.ShowCO2Electricity(0));
    w.SetShowCO2Factor(true);
    EXPECT_TRUE(c.ShowCO2Electricity(-1));
    EXPECT_TRUE(c.ShowCO2Electricity(0));
}

// --- net production costs --------------------------------------------------------------------

class MarketsCalcNPC : public MarketsCalcProject {
protected:
    // The count hook reads Items at each call, so a test can switch the payment items off halfway.
    // The stub adds its costs to R and does not assign them, so R has to arrive sized and zeroed.
    void SetUp() override
    {
        MarketsCalcProject::SetUp();
        UnitsServices().NPCCount = [this] { return Items; };
        UnitsServices().CalcNPCPayments = [this](std::vector<TKXArtExpression*>& P, std::vector<TKXArtExpression*>& A,
                                                 int32_t, int32_t EvalNo, TEcoCalcType Type, std::vector<double>& R,
                                                 TDateTime) {
            // The call is recorded before the size check, so evaluations without payment items are
            // seen as well. With no amounts the group is noted as -9, which cannot be confused
            // with the -1 that a price line uses.
            Calls.push_back({A.empty() ? -1 : A[0]->NPCProdUnitNdx(), A.empty() ? -9 : A[0]->NPCElecPeriodNdx(),
                             EvalNo, Type, A.empty() ? nullptr : A[0]->DataObj()});
            if (R.size() < 2) return;
            const double price = P.empty() ? 0 : P[0]->NPOSpotPrice();
            // Item 0 gives 120 at price 0 and 100 at price 100; item 1 80 and 50.
            R[0] += price == 0 ? 120 : 100;
            R[1] += price == 0 ? 80 : 50;
        };
    }
    TEnergyPlant& Unit(const QString& Name, TProductionUnitType Kind, TAutoPrioType Prio = aptCalc)
    {
        TEnergyPlant& u = AddUnit(Name);
        u.State0()->SetProductionUnitType(Kind);
        u.SetAutoPrioType(Prio);
        return u;
    }
    // One evaluation as the stub saw it, read from the first amounts expression. Point serves for
    // comparing addresses and is not read through.
    struct TCall {
        int32_t Unit, Group, EvalNo;
        TEcoCalcType Type;
        const TPersistent* Point = nullptr;  // what the amounts' flow functions read
    };
    // The container gets plain pointers, so Exprs owns the expressions and keeps them alive after
    // the call. Since it holds them by unique_ptr, its growth in this loop does not move those
    // already handed to p and a.
    void RunCalcNPC()
    {
        std::vector<TKXArtExpression*> p, a;
        for (int32_t i = 0; i < Items; ++i) {
            Exprs.push_back(std::make_unique<TKXArtExpression>());
            p.push_back(Exprs.back().get());
            Exprs.push_back(std::make_unique<TKXArtExpression>());
            a.push_back(Exprs.back().get());
        }
        Calc().CalcNPC(p, a, 0, ectNPO, false);
    }
    static std::vector<double> Prios(TEnergyPlant& U, int32_t N)
    {
        std::vector<double> r;
        for (int32_t j = 0; j < N; ++j) r.push_back(U.State0()->PrioritiesNew().GetItem(j));
        return r;
    }
    int32_t Items = 2;
    std::vector<TCall> Calls;
    std::vector<std::unique_ptr<TKXArtExpression>> Exprs;
};

TEST_F(MarketsCalcNPC, PriceLinesThroughTheCostsAtPriceZeroAndHundred)
{
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    TEnergyPlant& chiller = Unit("Chiller", puElectricalCool);
    std::vector<QString> prepared;
    // Called once per payment item and not per unit, hence two entries for two items. The "+"
    // records that the private wire flag reached both expressions.
    MarketsCalcServices().PrepareNPCPayment = [&prepared](int32_t Ndx, TKXArtExpression& P, TKXArtExpression& A) {
        EXPECT_TRUE(P.UseNPOSpotPrice());
        EXPECT_TRUE(A.NeedDoubleCalculation());
        EXPECT_EQ(P.ecoPrivateWire(), A.ecoPrivateWire());
        EXPECT_EQ(P.EvalTime(), 1);  // no market module
        prepared.push_back(QString::number(Ndx) + (A.ecoPrivateWire() ? "+" : ""));
    };
    Calc().CalcLineCoefficients(0, ectNPO, true);
    EXPECT_EQ(prepared, (std::vector<QString>{"0+", "1+"}));
    // The costs are 120 + 80 = 200 at price 0 and 100 + 50 = 150 at price 100. The line therefore
    // starts at 200 with a slope of (150 - 200) / 100 = -0.5.
    EXPECT_EQ(boiler.EcoCoeffB, 200);
    EXPECT_EQ(boiler.EcoCoeffAx, -0.5);
    EXPECT_EQ(chiller.EcoCoeffB, 200);
    ASSERT_EQ(Calls.size(), 4u);  // two prices per unit, numbered on
    EXPECT_EQ(Calls[3].EvalNo, 3);
    EXPECT_EQ(Calls[3].Unit, 1);
    EXPECT_EQ(Calls[3].Group, -1);
    // Each unit's costs are those of its full-load point.
    for (TEnergyPlant* u : {&boiler, &chiller})
        if (u->State0()->PowerCurve().Count() == 0) u->State0()->PowerCurve().Add();
    Calls.clear();
    Calc().CalcLineCoefficients(0, ectNPO, true);
    ASSERT_EQ(Calls.size(), 4u);
    // Calls come unit by unit with both prices in a row, so call 0 belongs to the boiler and call
    // 3 to the chiller. Comparing addresses shows that the amounts read each unit's own first
    // curve point and not a shared one.
    EXPECT_EQ(Calls[0].Point, &boiler.State0()->PowerCurve().Items(0));
    EXPECT_EQ(Calls[3].Point, &chiller.State0()->PowerCurve().Items(0));

    // The cooling pass writes the cooling lines of cooling units only.
    boiler.EcoCoolCoeffB = 7;
    // The 7 set above is a value no calculation here gives, so finding it afterwards shows that
    // the boiler's cooling line was left untouched.
    Calc().CalcLineCoefficients(0, ectNPOCool, false);
    EXPECT_EQ(boiler.EcoCoolCoeffB, 7);
    EXPECT_EQ(chiller.EcoCoolCoeffB, 200);
    EXPECT_EQ(chiller.EcoCoolCoeffAx, -0.5);

    // Without payment items every line is flat at 0.
    Items = 0;
    Calc().CalcLineCoefficients(0, ectNPO, false);
    EXPECT_EQ(boiler.EcoCoeffB, 0);
    EXPECT_EQ(boiler.EcoCoeffAx, 0);
}

// The four kinds in the middle have no evaluation but still take up entries filled with zeros.
// Without them the place u x elements + j would no longer lead to the right unit.
TEST_F(MarketsCalcNPC, PaymentsPerUnitAndTariffElementSkipUnitsWithoutCosts)
{
    AddMarket("A", 1, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    TPriorityPeriods& b = AddMarket("B", 2, mmtWholesale, mtFixedTariffsUserDef, {"X"});
    Unit("Boiler", puBoiler);
    for (TProductionUnitType k : {puWindfarm, puSolarPV, puElectrolyzer, puFuelConsumer}) Unit("Other", k);
    Unit("Chiller", puAbsorpCool);
    RunCalcNPC();
    TPriorityPeriodsCalc& c = Calc();
    TPriorityPeriods& a = *c.GetData(mmtWholesale, 0);
    ASSERT_EQ(a.NPCArray.size(), 12u);  // 6 units x 2 elements
    ASSERT_EQ(b.NPCArray.size(), 6u);
    // The stub's costs at price 0. For the boiler, unit 0 of a market with two elements, element 1
    // is entry 0 x 2 + 1 = 1.
    EXPECT_EQ(a.NPCArray[1], (std::vector<double>{120, 80}));  // boiler, element 1
    for (size_t e = 2; e < 10; ++e) EXPECT_EQ(a.NPCArray[e], (std::vector<double>{0, 0})) << e;
    EXPECT_EQ(a.NPCArray[11], (std::vector<double>{120, 80}));
    EXPECT_EQ(c.NPOMarketNdx, 1);
    // Entry u x elements + j: the chiller's element 1 of market A was evaluation 11.
    std::vector<int32_t> evals;
    for (const TCall& k : Calls)
        if (k.Type == ectNPOCool) evals.push_back(k.EvalNo);
    // Evaluations are numbered per market: the chiller is unit 5, so market A gives 5 x 2 + 0 = 10
    // and 11, and market B with its one element gives 5.
    EXPECT_EQ(evals, (std::vector<int32_t>{10, 11, 5}));
}

TEST_F(MarketsCalcNPC, WithoutWholesaleMarketsTheDummyTakesOneGroupAndEvaluatesNothing)
{
    AddMarket("Up", 1, mmtRegPowerUp);
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    TEnergyPlant& high = Unit("High", puBoiler, aptHigh);
    RunCalcNPC();
    TPriorityPeriodsCalc& c = Calc();
    EXPECT_TRUE(Calls.empty());
    // Two units times the dummy's one group. The entries are there with zero costs, so the step
    // that assigns priorities can read them as it does for a real market, and both units end on
    // their defaults.
    ASSERT_EQ(c.DummyMarketData().NPCArray.size(), 2u);
    EXPECT_EQ(c.DummyMarketData().NPCArray[0], (std::vector<double>{0, 0}));
    EXPECT_EQ(Prios(boiler, 1), std::vector<double>{double(HighLowPrioValue(aptCalc, puBoiler, 0))});
    EXPECT_EQ(Prios(high, 1), std::vector<double>{double(HighLowPrioValue(aptHigh, puBoiler, 1))});
}

TEST_F(MarketsCalcNPC, UnitsWaitingForAnotherUnitRankAfterItDownTheChain)
{
    AddMarket("A", 1, mmtWholesale, mtFixedTariffsUserDef, {"P", "O"});
    TEnergyPlant& a = Unit("A", puBoiler);
    TEnergyPlant& b = Unit("B", puBoiler);
    TEnergyPlant& c = Unit("C", puBoiler);
    TEnergyPlant& d = Unit("D", puBoiler);
    TEnergyPlant& e = Unit("E", puBoiler, aptHigh);
    // The links below go by unique id, so equal ids would make a unit wait for itself and the
    // chain would prove nothing.
    ASSERT_NE(a.UniqueID(), b.UniqueID());
    c.State0()->SetOperOnlyProdID(b.UniqueID());
    b.State0()->SetOperOnlyProdID(a.UniqueID());
    d.State0()->SetOperOnlyProdID(e.UniqueID());  // a cycle with no free unit before it
    e.State0()->SetOperOnlyProdID(d.UniqueID());
    RunCalcNPC();
    const double pa = HighLowPrioValue(aptCalc, puBoiler, 0);  // the largest default here
    // A waits for nobody and keeps its default; each link then adds 1 to the unit it waits for. C,
    // linked to B, must see B's raised value and not B's default, or it would end at the wrong
    // rank. Both tariff elements rank alike.
    EXPECT_EQ(Prios(a, 2), (std::vector<double>{pa, pa}));
    EXPECT_EQ(Prios(b, 2), (std::vector<double>{pa + 1, pa + 1}));
    EXPECT_EQ(Prios(c, 2), (std::vector<double>{pa + 2, pa + 2}));
    // D and E wait for each other, so neither can be ranked after a settled unit. Both keep the
    // defaults of their own positions, 3 and 4, and the run still comes to an end.
    EXPECT_EQ(Prios(d, 1), std::vector<double>{double(HighLowPrioValue(aptCalc, puBoiler, 3))});
    EXPECT_EQ(Prios(e, 1), std::vector<double>{double(HighLowPrioValue(aptHigh, puBoiler, 4))});
}

TEST_F(MarketsCalcNPC, AbsorptionChillersRankAgainstTheBestElectricalChiller)
{
    AddMarket("A", 1, mmtWholesale, mtFixedTariffsUserDef, {"P", "M", "O"});
    TEnergyPlant& absorp = Unit("Absorption", puAbsorpCool);
    TEnergyPlant& fixed = Unit("Fixed absorption", puAbsorpCool, aptLow);
    RunCalcNPC();
    // No electrical chiller with a calculated priority: the groups' own order, no limit.
    EXPECT_EQ(Prios(absorp, 3), (std::vector<double>{0, 1, 2}));
    for (int32_t j = 0; j < 3; ++j) {
        // 2147483647 is the largest 32-bit integer and here means that no upper limit applies,
        // also for the chiller with a fixed low priority.
        EXPECT_EQ(absorp.State0()->MaxAllowedPrioNew().GetItem(j), 2147483647.0);
        EXPECT_EQ(fixed.State0()->MaxAllowedPrioNew().GetItem(j), 2147483647.0);
    }

    // With one: the electrical chiller's net cooling production cost (its cost table
    // entry, not its default priority) less the cooling line at price 0, times the cooling
    // per heat consumed (0.5 here); without payment items cost and line are 0.
    TEnergyPlant& elec = Unit("Electrical", puElectricalCool);
    // The ratio divides the cooling by both heat inputs together: 2 / (3 + 1) = 0.5. Leaving out
    // the process heat would give 2 / 3.
    TPowerCurve& p = absorp.State0()->PowerCurve().Items(0);
    p.SetColumnValue(pvCoolProd, 2);
    p.SetColumnValue(pvHeatCon, 3);
    p.SetColumnValue(pvProcHeatCon, 1);
    EXPECT_EQ(TPriorityPeriodsCalc::CoolingRatio(absorp), 0.5);
    Items = 0;
    // Set to 99 so that the 0 found after the run shows that the run works out the cooling line
    // itself, before the chillers are ranked by it.
    absorp.EcoCoolCoeffB = 99;
    RunCalcNPC();
    const double best = 0;
    EXPECT_EQ(absorp.EcoCoolCoeffB, 0);
    // The calculated rank replaces the groups' order 0, 1, 2 as soon as an electrical chiller
    // exists. With best at 0 the expected value is -0.0, which compares equal to 0.0.
    EXPECT_EQ(Prios(absorp, 1), std::vector<double>{-best * 0.5});
    EXPECT_EQ(absorp.State0()->MaxAllowedPrioNew().GetItem(2), best * 0.5);
    // The chiller itself keeps its default until the caller writes its cost.
    EXPECT_EQ(Prios(elec, 1), std::vector<double>{double(HighLowPrioValue(aptCalc, puElectricalCool, 2))});
}

}  // namespace
}  // namespace kx::test
