// The operation strategy item and its calculation-side object: defaults and name,
// monthly periods, island operation, the fall-back without electricity demand, the
// bidding-price check of the units, the stored form and the edit hooks.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "sites/ConnectedMarket.h"
#include "sites/MarketServices.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/sites/SitesFixture.h"

namespace kx::test {
namespace {

// The strategy asks only for the wholesale markets of the container (registered by the
// units, which this program does not link): the markets below the alternative's node
// 690 in tree order.
class TStrategyTestMarkets : public TRootBaseData, public IMarketsCalc {
public:
    // Registering under the id of the priority periods lets a lookup by that id find this object
    // in place of the real container.
    TStrategyTestMarkets() : TRootBaseData(ridPriorityPeriodsCalc) {}
    int32_t GetMarketCount(TMainMarketType mt) const override
    {
        // The count comes from probing GetData with rising indexes until it returns null, so the
        // two methods cannot disagree about which markets belong to a type.
        int32_t n = 0;
        while (GetData(mt, n)) ++n;
        return n;
    }
    TPriorityPeriods* GetData(TMainMarketType mt, int32_t Ndx) const override
    {
        TKVMain* alt = CurrentKVMain();
        TKVSubData* node = alt ? alt->SubDataById(ridPriorityPeriodsCalc) : nullptr;
        // Ndx counts among the markets of the wanted type, not among all items of the node. With a
        // regulation market first and a wholesale market second, index 0 of the wholesale type
        // skips the first without advancing k and returns the second. A missing node, like an
        // index past the last match, gives null.
        for (int32_t i = 0, k = 0; node && i < node->SubData().Count(); ++i) {
            auto* m = dynamic_cast<TPriorityPeriods*>(node->SubData().Items(i).BaseData());
            if (m && m->MainMarketType() == mt && k++ == Ndx) return m;
        }
        return nullptr;
    }
    // The remaining methods exist to satisfy the interface and give fixed, empty answers. A test
    // that needs a lookup by unique id has to extend them first.
    int32_t GetDataCountD() const override { return 0; }
    int32_t UidToIndex(uint32_t) const override { return -1; }
    uint32_t IndexToUId(int32_t) const override { return 0; }
    TPriorityPeriods* UidToData(uint32_t) const override { return nullptr; }
    QString UidToEnergyType(uint32_t) const override { return QString(); }
    int32_t PriorityGroupCount(int32_t) const override { return 1; }
    int32_t PriorityGroupNdx(int32_t, TDateTime) const override { return 0; }
    void ChangeTimesMarket(TDateTime, TDateTime, TDateTimeAr&, int32_t) const override {}
    void UpdateSiteForMarketsWithFuel(uint32_t, bool) override {}
};

class StrategyProject : public SitesProject {
protected:
    void SetUp() override
    {
        SitesProject::SetUp();
        // The factory is registered before a test body adds its first alternative.
        RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TStrategyTestMarkets); });
    }
    void TearDown() override
    {
        // The hooks set by the tests capture local variables by reference, and those are gone once
        // the test body ends. They are dropped before the base class tears the project down, so
        // nothing there can call them.
        MarketServices() = {};
        SitesProject::TearDown();
    }
    // The strategy node (base id 700) with its item, as every alternative has it.
    static TStrategyData& AddStrategy(TSitesAlt& A)
    {
        // The node is itself the strategy item: class name and base id go on the same node, with
        // no child below it. The id is what Calc and the strategy's own lookup go by.
        auto& node = static_cast<TKVSubData&>(A.Main->Root().AddItem());
        node.SetDataClassName(QStringLiteral("TStrategyData"));
        node.SetBaseID(ridStrategyDataCalc);
        return *static_cast<TStrategyData*>(node.BaseData());
    }
    static TStrategyDataCalc& Calc(TSitesAlt& A)
    {
        return *static_cast<TStrategyDataCalc*>(A.Main->RootDataRegister().GetFromId(ridStrategyDataCalc));
    }
};

TEST_F(StrategyProject, DefaultsNameAndMonthlyPeriods)
{
    TSitesAlt a = AddAlternative();
    TStrategyData& s = AddStrategy(a);
    EXPECT_EQ(s.OptiDaysAhead(), 7);
    EXPECT_EQ(s.IslandOperMode(), iomNone);
    EXPECT_EQ(s.StrategyMode(), smMinimizeNPC);
    EXPECT_EQ(s.SpotBiddingPriceMethod(), btCalculated);
    // The name is fixed, so an assigned one has no effect on what GetDataName returns.
    s.SetDataName(QStringLiteral("Whatever"));
    EXPECT_EQ(s.GetDataName(), QStringLiteral("Operation strategy"));
    EXPECT_EQ(GetStrategyDataCalc(), &Calc(a));
    EXPECT_EQ(Calc(a).GetData(), &s);

    struct TMonthlyCase {
        bool Market, OneYear;
        TOptimizationPeriodLength Length;
        bool Monthly;
    };
    // Monthly calculation needs three things together: no market module, no one-year calculation
    // and an optimization period of a month. Rows two to four each break one of these conditions,
    // and the last row breaks two at once.
    for (const TMonthlyCase& k : {TMonthlyCase{false, false, oplMonth, true}, {true, false, oplMonth, false},
                                  {false, true, oplMonth, false}, {false, false, oplYear, false},
                                  {true, false, oplYear, false}}) {
        a.Pid->SetMarketModuleSelected(k.Market);
        a.Pid->DoCalcOneYear = k.OneYear;
        a.Pid->SetOptimizationPeriodLength(k.Length);
        EXPECT_EQ(Calc(a).CalcMonthly(), k.Monthly) << k.Market << k.OneYear << k.Length;
    }
}

TEST_F(StrategyProject, IslandOperationAndTheFallBackWithoutElectricityDemand)
{
    TSitesAlt a = AddAlternative();
    TStrategyData& s = AddStrategy(a);
    a.Refresh();
    EXPECT_TRUE(Calc(a).IsIslandOperation());  // no wholesale market, even with iomNone
    auto& up = *static_cast<TPriorityPeriods*>(
        AddItemNode(a, ridPriorityPeriodsCalc, "TPriorityPeriods", QStringLiteral("Up")).BaseData());
    // A market for upward regulation is not a wholesale market, so adding it leaves the
    // alternative an island.
    up.SetMainMarketType(mmtRegPowerUp);
    a.Refresh();
    EXPECT_TRUE(Calc(a).IsIslandOperation());
    // This market keeps its default main type, which counts as wholesale, and that ends the island
    // operation as long as the mode is iomNone.
    AddItemNode(a, ridPriorityPeriodsCalc, "TPriorityPeriods", QStringLiteral("Spot"));
    a.Refresh();
    EXPECT_FALSE(Calc(a).IsIslandOperation());
    s.SetIslandOperMode(iomNeededExchange);
    EXPECT_TRUE(Calc(a).IsIslandOperation());

    // Only a calculation window (a start after 0) falls back, and only without an
    // electricity demand; the input is not marked.
    s.SetCalcChanged(false);
    Calc(a).UpdateInternalData(0, 0);
    EXPECT_EQ(s.IslandOperMode(), iomNeededExchange);
    int32_t demands = 1;
    // The count is captured by reference, so setting demands to 0 further down changes the answer
    // without a new hook. Carriers other than 103 report no demand, which shows that the strategy
    // asks for the electricity carrier.
    MarketServices().DemandCountOfCarrier = [&demands](uint32_t FuelId) { return FuelId == 103 ? demands : 0; };
    Calc(a).UpdateInternalData(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.IslandOperMode(), iomNeededExchange);
    demands = 0;
    // The same window as before now finds no demand, and the mode drops from iomNeededExchange to
    // iomNone. The change flag was cleared above, so the check on GetCalcChanged would notice if
    // the fall-back had marked the input.
    Calc(a).UpdateInternalData(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.IslandOperMode(), iomNone);
    EXPECT_FALSE(s.GetCalcChanged());
    EXPECT_FALSE(Calc(a).IsIslandOperation());

    // Without the demands object the demands node is counted.
    MarketServices().DemandCountOfCarrier = {};
    s.SetIslandOperMode(iomPure);
    auto& demand = *static_cast<TPriorityPeriods*>(
        AddItemNode(a, ridDemandCalc, "TPriorityPeriods", QStringLiteral("Stands in for a demand")).BaseData());
    // The carrier id of the entry decides whether it counts: with 103 the mode iomPure stays, and
    // with 100 the same entry no longer counts as an electricity demand, so the mode falls back to
    // iomNone.
    demand.SetFuelId(103);
    Calc(a).UpdateInternalData(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.IslandOperMode(), iomPure);
    demand.SetFuelId(100);
    Calc(a).UpdateInternalData(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.IslandOperMode(), iomNone);
}

TEST_F(StrategyProject, BiddingPriceFormulasOfTheUnits)
{
    TSitesAlt a = AddAlternative();
    TStrategyData& s = AddStrategy(a);
    auto& spot = *static_cast<TPriorityPeriods*>(
        AddItemNode(a, ridPriorityPeriodsCalc, "TPriorityPeriods", QStringLiteral("Spot")).BaseData());
    a.Refresh();
    TConnectedMarketsColl chp, boiler, pump;
    // The market id has to be non-zero here, because a record with id 0 is passed over by the
    // check.
    const auto connect = [](TConnectedMarketsColl& C, TMainMarketType Kind, const char* Formula) {
        TConnectedMarket& m = C.Add();
        m.SetMarketType(Kind);
        m.SetMarketID(1);
        m.SetBiddingPriceAsFormula(QString::fromLatin1(Formula));
    };
    // The formula of CHP is valid, while those of the other two units are broken. The units are
    // visited in the order CHP, Boiler, Pump, and the wholesale check is expected to report Boiler
    // alone, so it ends at the first faulty unit although Pump's wholesale formula is broken as
    // well.
    connect(chp, mmtWholesale, "30+1");
    connect(boiler, mmtWholesale, "30+");
    connect(pump, mmtWholesale, "((");
    connect(pump, mmtRegPowerDown, "1+*");
    MarketServices().ForEachProductionUnitMarkets =
        [&](const std::function<void(const QString&, const TConnectedMarketsColl&)>& Visit) {
            Visit(QStringLiteral("CHP"), chp);
            Visit(QStringLiteral("Boiler"), boiler);
            Visit(QStringLiteral("Pump"), pump);
        };
    const auto errors = [&s] {
        // The list is cleared before the status is asked for, so that it holds just the messages
        // of this one call.
        s.ErrorList().clear();
        s.GetStatus();
        return s.ErrorList();
    };
    EXPECT_TRUE(errors().isEmpty());  // without the market module nothing is checked
    a.Pid->SetMarketModuleSelected(true);
    EXPECT_TRUE(errors().isEmpty());  // calculated bidding prices are not checked
    s.SetSpotBiddingPriceMethod(btFixed);
    EXPECT_EQ(errors(),
              QStringList{QStringLiteral("Operation strategy: Error in main market bidding price function: Boiler")});
    EXPECT_EQ(s.GetStatus(), stError);
    s.SetSpotBiddingPriceMethod(btCalculated);
    // The spot method is back to calculated, which silences the broken wholesale formulas. The
    // method for the other markets now brings Pump's downward regulation formula into the check.
    s.SetOtherBiddingPriceMethod(btPriceIndependent);
    EXPECT_EQ(errors(), QStringList{QStringLiteral(
                            "Operation strategy: Error in Downward regulation bidding price function: Pump")});
    // User-defined priorities with a user-defined fixed-tariff market need no check.
    s.SetStrategyMode(smUserDefined);
    // Both settings are needed to switch the check off. The bidding methods stay as they were, so
    // the empty list comes from this pair alone.
    spot.SetMarketType(mtFixedTariffsUserDef);
    EXPECT_TRUE(errors().isEmpty());

    // A record without a market does not count.
    pump.GetItems(1).SetMarketID(0);
    // Returning to automatic tariffs puts the check in force again, so the empty list below is due
    // to the market id of 0 on Pump's second record. The broken wholesale formulas remain, but the
    // spot method does not ask for them.
    spot.SetMarketType(mtFixedTariffsAuto);
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(StrategyProject, StoredFormCopyAndEditHooks)
{
    TSitesAlt a = AddAlternative();
    TStrategyData& s = AddStrategy(a);
    s.SetOptiDaysAhead(3);
    s.SetStrategyMode(smUserDefined);
    s.SetEEGType(eegPrivateWire);
    s.GraphModified = true;
    TGraphSettingData axes;
    axes.KXLeftAxisMax = 120;
    s.SetSavedGraphSettingData(axes);

    EXPECT_FALSE(StreamedBytes(s).contains("EEGType"));  // only when the project prioritises electricity demand
    a.Pid->SetAllowPrioritizingOfElecDemand(true);
    const QByteArray bytes = StreamedBytes(s);
    EXPECT_TRUE(bytes.contains("EEGType"));
    // The object read back belongs to no alternative's tree, so what it returns comes from its
    // defaults and the stored bytes.
    TStrategyData back;
    ReadStreamedInto(bytes, back);
    EXPECT_EQ(back.OptiDaysAhead(), 3);
    EXPECT_EQ(back.StrategyMode(), smUserDefined);
    EXPECT_EQ(back.EEGType(), eegPrivateWire);
    EXPECT_TRUE(back.GraphModified);
    EXPECT_EQ(back.SavedGraphSettingData().KXLeftAxisMax, 120);

    TStrategyData copy;
    copy.Assign(s);
    EXPECT_EQ(copy.OptiDaysAhead(), 3);
    EXPECT_EQ(copy.SavedGraphSettingData().KXLeftAxisMax, 120);
    EXPECT_EQ(copy.EEGType(), eegPrivateWire);

    int calls = 0;
    // This hook is a global outside MarketServices, so TearDown does not reset it. The test clears
    // it itself before the captured counter goes out of scope.
    OnStrategyPreSetData = [&calls](TStrategyData&) { ++calls; };
    s.PreSetData();
    s.PostSetData();  // no post-edit handler
    EXPECT_EQ(calls, 1);
    OnStrategyPreSetData = {};

    QString renamed;
    MarketServices().RenameSymbolInUnitPriorityFunctions = [&renamed](const QString& O, const QString& N) {
        renamed = O + QLatin1Char('>') + N;
    };
    // The old name has to arrive first and the new one second; swapped arguments would give
    // NEW>OLD.
    s.HandleWeatherDataIdChange(1, 2, QStringLiteral("OLD"), QStringLiteral("NEW"));
    EXPECT_EQ(renamed, QStringLiteral("OLD>NEW"));
}

}  // namespace
}  // namespace kx::test
