// The simulated trading of the started program on the district-heating plant (a CHP unit
// on the spot market, a boiler and a heat store) over a week, in 60- and 15-minute steps:
// the heat balance closes at every step, the final calculation realises the plan the
// walk traded, a second walk gives the same, and an abort stops the walk.
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "platform/registry/RegistryStore.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "units/StorageDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/ConnectedMarket.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "document/ProjectIDData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/kMarktCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageBaseData.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cmath>
#include <map>
#include <set>
#include <cstdio>
#include <memory>
#include <vector>

namespace kx {
namespace {

class SteppingProject : public ::testing::Test {
protected:
    virtual int Minutes() const = 0;
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("stepping-project"));
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FAlt = KVMainList().Items(0);
        examples::TDistrictHeatingOptions o;
        o.WithStore = true;
        o.MilpSolver = MilpSolver();
        examples::BuildDistrictHeatingPlant(*FAlt, o);
        SetCurrentKVMain(FAlt);
        TProjectID& pid = *GetProjectIDCalc()->GetData();
        pid.SetMarketModuleSelected(true);
        pid.SetCalcPeriodLengthMinutes(Minutes());
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*FAlt, ridExtCondCalc).BaseData());
        ASSERT_NE(ext, nullptr);
        ext->SetCalcStart(Start());
        ext->SetCalcEnd(Start() + Days());
        examples::DefaultStrategy(*FAlt).SetOptiDaysAhead(2);
        FAlt->RootDataRegister().UpdateInternalData(0, 0);
        GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(Minutes());
        // The boiler is the one the CHP unit's spot bids displace.
        Unit(examples::dh::Boiler).SetUseInBoilerSubstitutionKaloriMarkt(true);
    }
    void TearDown() override
    {
        GetKMarktCalc().Aborted = {};
        test::StopProgram(FForm, FStartup);
    }

    // A week (the walk calculates each step's window).
    virtual int Days() const { return 7; }
    virtual TDateTime Start() const { return EncodeDate(examples::dh::Year, 1, 6); }
    // The mixed-integer solver the project calculates with (-1: the priority path).
    virtual int MilpSolver() const { return -1; }
    TEnergyPlant& Unit(const QString& Name)
    {
        TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
        for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
            if (pc.GetProdUnit(i)->GetDataName() == Name) return *pc.GetProdUnit(i);
        throw std::runtime_error("no unit");
    }
    std::vector<double> OperationStates(const QString& Name)
    {
        std::vector<double> v;
        const TTradeAr& tr = Unit(Name).TradeAr();
        for (int32_t i = 0; i < GetKMarktCalc().AnaEndNdx && size_t(i) < tr.size(); ++i)
            v.push_back(tr[size_t(i)].OperationState);
        return v;
    }

    // The walk as the main window's "Stepping" runs it; true when it reached its end.
    bool Walk()
    {
        MainFormServices().RunTradingStepping(*FForm);
        return GetKMarktCalc().FActualAbsStepNdx == GetKMarktCalc().AnaEndNdx;
    }
    void WalksAndRealisesThePlan();
    void AnAbortStopsAtTheNextStep();
    void TradesNearTheLeastCostDispatch();
    void RegulatingTrialsButNoBidWhileTheStorageCheckHolds();

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* FAlt = nullptr;
};

void SteppingProject::WalksAndRealisesThePlan()
{
    TkMarktcalc& walk = GetKMarktCalc();
    ASSERT_TRUE(Walk());
    const int steps = Days() * 1440 / Minutes();
    EXPECT_EQ(walk.AnaEndNdx, steps);
    // The trade arrays hold the period and nine days more.
    EXPECT_EQ(Unit(examples::dh::Chp).TradeAr().size(), size_t((Days() + 9) * 1440 / Minutes()));
    const std::vector<double> chp = OperationStates(examples::dh::Chp);
    ASSERT_EQ(chp.size(), size_t(steps));
    int running = 0;
    for (double s : chp) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 1 + 1e-9);
        if (s > 0) ++running;
    }
    EXPECT_GT(running, 0);
    EXPECT_FALSE(walk.Walking);

    // The final calculation runs the CHP unit as the walk realised it, step by step.
    const uint32_t heat = kHeatFuelID;
    const TTimeValue* chpHeat = Unit(examples::dh::Chp).AEnergyTypeProductionTimeSeries(0, heat);
    ASSERT_NE(chpHeat, nullptr);
    const double stepDays = Minutes() / 1440.0;
    for (int i = 0; i < steps; ++i)
        EXPECT_NEAR(chpHeat->Value(walk.NdxtoDT(i) + stepDays / 2), chp[size_t(i)] * examples::dh::ChpHeat, 1e-6)
            << i;
    // The heat balance closes at every step: what the units make beyond the demand goes
    // into the store (its content at a step's start, the powers over the step).
    const TTimeValue* boiler = Unit(examples::dh::Boiler).AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    TDemandData* demand = GetDemandCalc()->GetData(kHeatFuelID, 0);
    ASSERT_TRUE(boiler && demand && demand->GetACalcDemandData(0));
    TStStorageBaseData* store = GetStorageDataCalc()->GetData(0);
    ASSERT_TRUE(store && store->GetAStorageContentTimeSeries(0));
    const TTimeValue& town = *demand->GetACalcDemandData(0);
    const TTimeValue& content = *store->GetAStorageContentTimeSeries(0);
    const double hours = Minutes() / 60.0;
    for (int i = 0; i + 1 < steps; ++i) {
        const TDateTime t = walk.NdxtoDT(i) + stepDays / 2;
        const double net = (chpHeat->Value(t) + boiler->Value(t) - town.Value(t)) * hours;
        EXPECT_NEAR(content.Value(t + stepDays) - content.Value(t), net, 1e-6) << i;
    }

    // The same walk again gives the same.
    ASSERT_TRUE(Walk());
    EXPECT_EQ(OperationStates(examples::dh::Chp), chp);
}

void SteppingProject::AnAbortStopsAtTheNextStep()
{
    TkMarktcalc& walk = GetKMarktCalc();
    int asked = 0, pressedAt = -1;
    // Pressed during a later step's calculations: the step runs to its end without
    // calculating further, and no step follows.
    walk.Aborted = [&] {
        if (++asked == 12) pressedAt = walk.FActualAbsStepNdx;
        return asked >= 12;
    };
    EXPECT_FALSE(Walk());
    ASSERT_GT(pressedAt, 0);
    EXPECT_EQ(walk.FActualAbsStepNdx, pressedAt);
    EXPECT_LT(walk.FActualAbsStepNdx, walk.AnaEndNdx);
    EXPECT_FALSE(walk.Walking);
    EXPECT_EQ(walk.Ctx().FCalc, nullptr);  // the kept model is let go
}

// The day-ahead trade of the walk against the least-cost dispatch of the same week with
// the same prices, demand, units and store (a linear programme solved by scipy's HiGHS,
// tests/data/plant_lp/plant_lp.py). The CHP unit bids its break-even price against the
// boiler it displaces, (gas of the CHP unit - gas of the boiler for its heat) x gas
// price / power = (8.636 - 4.348) x 35 / 3.6 = 41.69 EUR/MWh, and sells where the spot
// price is above; the optimum does the same. In the spring week (spot 26 to 85 EUR/MWh,
// 42 hours under the break-even price) the CHP unit runs the 126 other hours and the
// walk's cost is the optimum's, 20,693 EUR; the store could shift heat across the
// windows, but the demand takes the CHP unit's heat in every hour, so it need not. A
// walk more than 0.1 % dearer than the optimum fails.
void SteppingProject::TradesNearTheLeastCostDispatch()
{
    namespace dh = examples::dh;
    TkMarktcalc& walk = GetKMarktCalc();
    ASSERT_TRUE(Walk());
    const int steps = walk.AnaEndNdx;
    const examples::TDistrictHeatingSeries& s = examples::DistrictHeatingSeries();
    const int first = int(std::lround((Start() - s.Start) * 24));
    const TTimeValue* chp = Unit(dh::Chp).AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    const TTimeValue* boiler = Unit(dh::Boiler).AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    ASSERT_TRUE(chp && boiler);
    std::vector<double> demand, spot;
    double cost = 0;
    int chpHours = 0, cheapHours = 0, chpInCheapHours = 0;
    for (int i = 0; i < steps; ++i) {
        const TDateTime t = walk.NdxtoDT(i) + 1.0 / 48;
        const double q = chp->Value(t), b = boiler->Value(t), price = s.Spot[size_t(first + i)];
        demand.push_back(s.Demand[size_t(first + i)]);
        spot.push_back(price);
        cost += (b / dh::BoilerEfficiency + q * dh::ChpGas / dh::ChpHeat) * dh::GasPrice - q * dh::ChpPowerToHeat * price;
        if (q > 1e-6) ++chpHours;
        if (price < 41.6944) {
            ++cheapHours;
            if (q > 1e-6) ++chpInCheapHours;
        }
    }
    // Every bid is the break-even price, won where the price is above it. An hour in
    // which the CHP unit does not run even with the boiler switched off (the store
    // covers it) gets no bid: such an hour is never one above the price.
    const double breakEven = (dh::ChpGas - dh::ChpHeat / dh::BoilerEfficiency) * dh::GasPrice / dh::ChpElec;
    const TTradeAr& tr = Unit(dh::Chp).TradeAr();
    int offered = 0;
    for (int i = 0; i < steps; ++i) {
        const TTradeRecord& r = tr[size_t(i)];
        if (!r.SpotOffered) {
            EXPECT_EQ(r.SpotBidPrice, 2147483647.0) << i;
            // The period's last hour is the last but one of its window: never bid.
            if (i + 1 < steps) {
                EXPECT_LE(spot[size_t(i)], breakEven) << i;
            }
            continue;
        }
        ++offered;
        EXPECT_NEAR(r.SpotBidPrice, breakEven, 1e-6) << i;
        EXPECT_EQ(r.SpotWon == swAllWon, spot[size_t(i)] > breakEven) << i;
    }
    EXPECT_GT(offered, steps / 2);
    QJsonObject p;
    p["start"] = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Start());
    p["demand"] = test::JsonArray(demand);
    p["spot"] = test::JsonArray(spot);
    p["gas_price"] = dh::GasPrice;
    p["units"] = QJsonArray{
        QJsonObject{{"name", dh::Boiler}, {"qmax", dh::BoilerHeat}, {"gas", 1 / dh::BoilerEfficiency}, {"elec", 0}},
        QJsonObject{{"name", dh::Chp}, {"qmax", dh::ChpHeat}, {"gas", dh::ChpGas / dh::ChpHeat}, {"elec", dh::ChpPowerToHeat}},
    };
    p["store"] = QJsonObject{{"capacity", dh::StoreCapacity}, {"power", 1e6}, {"end_empty", false}};
    QString error;
    const QJsonObject lp = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"), p, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = lp["cost"].toDouble();
    RecordProperty("WalkCost", std::to_string(cost));
    RecordProperty("OptimumCost", std::to_string(optimum));
    EXPECT_GE(cost, optimum - 1e-6 * std::fabs(optimum));
    EXPECT_LE(cost - optimum, 0.001 * std::fabs(optimum));
    // The CHP unit sells in most hours, not in the hours the bid loses.
    EXPECT_GT(cheapHours, 0);
    EXPECT_EQ(chpHours, steps - cheapHours);
    EXPECT_EQ(chpInCheapHours, 0);
}

// Two spring days with an upward regulating market for the CHP unit, regulation asked in
// every hour at 200 EUR/MWh: in the hours the CHP unit lost its day-ahead bid the walk
// tries it at full load (the regulating trials), but the trade's storage check holds in
// every step of this plant (its first unit, the boiler, makes heat: the check adds the
// boiler's 12 MW / 1000 to the store's content), so no regulating bid is placed and the
// day-ahead plan is realised unchanged.
void SteppingProject::RegulatingTrialsButNoBidWhileTheStorageCheckHolds()
{
    namespace dh = examples::dh;
    const TDateTime year = EncodeDate(dh::Year, 1, 1);
    const int hours = 365 * 24;
    TExtCondWeather& signal = examples::AddHourlySeries(*FAlt, year, QStringLiteral("Regulation"),
                                                        QStringLiteral("RegUp"), QString(), std::vector<double>(size_t(hours), 1.0));
    TExtCondWeather& price = examples::AddHourlySeries(*FAlt, year, QStringLiteral("Regulating price"),
                                                       QStringLiteral("RegPrice"), QStringLiteral("EUR/MWh"),
                                                       std::vector<double>(size_t(hours), 200.0));
    auto& up = examples::NewItem<TPriorityPeriods>(*FAlt, examples::Node(*FAlt, ridPriorityPeriodsCalc),
                                                   int32_t(kElectricityFuelID), "TPriorityPeriods",
                                                   QStringLiteral("Upward regulation"));
    up.SetMainMarketType(mmtRegPowerUp);
    up.SetExternID(price.UniqueID());
    up.SetRegulationID(signal.UniqueID());
    TConnectedMarket& c = Unit(dh::Chp).ConnectedMarkets().Add();
    c.SetMarketType(mmtRegPowerUp);
    c.SetMarketID(int32_t(up.UniqueID()));
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    ASSERT_NE(Unit(dh::Chp).ConnectedMarketByMainMarket(mmtRegPowerUp), nullptr);

    TkMarktcalc& walk = GetKMarktCalc();
    int trials = 0;
    walk.Calculate = [&](TCalcModeType Mode) {
        if (Mode == cmtUpwardReg) ++trials;
        CurrentKVMain()->Calculate();
    };
    struct TReset {
        TkMarktcalc& W;
        ~TReset() { W.Calculate = {}; }
    } reset{walk};
    ASSERT_TRUE(Walk());
    const TTradeAr& tr = Unit(dh::Chp).TradeAr();
    int lost = 0;
    for (int i = 0; i < walk.AnaEndNdx; ++i) {
        const TTradeRecord& r = tr[size_t(i)];
        if (r.SpotWon != swAllWon) ++lost;
        EXPECT_FALSE(r.UpwardRegWonandCompleted) << i;
        EXPECT_EQ(r.RegPowerBidPrice, -2147483647.0) << i;  // as the walk's start left it
    }
    EXPECT_GT(lost, 0);
    EXPECT_GE(trials, lost - 1);  // a trial in each lost hour (the last step is the final calculation's)
    EXPECT_TRUE(walk.RegulatingPresets.empty());
}

// A week in hours and in quarter hours.
class SteppingHours : public SteppingProject {
    int Minutes() const override { return 60; }
};
class SteppingQuarterHours : public SteppingProject {
    int Minutes() const override { return 15; }
};
TEST_F(SteppingHours, WalksAndRealisesThePlan) { WalksAndRealisesThePlan(); }
TEST_F(SteppingQuarterHours, WalksAndRealisesThePlan) { WalksAndRealisesThePlan(); }
TEST_F(SteppingHours, AnAbortStopsAtTheNextStep) { AnAbortStopsAtTheNextStep(); }
// A spring week, in which the spot price falls under the CHP unit's break-even price.
class SteppingSpring : public SteppingHours {
    TDateTime Start() const override { return EncodeDate(examples::dh::Year, 4, 1); }
};
TEST_F(SteppingSpring, TradesNearTheLeastCostDispatch) { TradesNearTheLeastCostDispatch(); }
// On the mixed-integer path no unit has a priority: the boiler's cost against which the
// CHP unit bids is its net production cost, and the boilers-only run takes the boilers
// first by their heat costs (100 - "PriorityAlreadyPlannedProduction"); without them the
// CHP unit would run there and bid price-independently. The final calculation produces
// what was sold, beside the boiler: the walk costs what the least-cost dispatch does.
class SteppingSpringMilp : public SteppingSpring {
    int MilpSolver() const override { return int(solvEngCbc); }
};
TEST_F(SteppingSpringMilp, BidsTheBreakEvenPriceAndProducesWhatWasSold) { TradesNearTheLeastCostDispatch(); }
class SteppingSpringRegulating : public SteppingSpring {
    int Days() const override { return 2; }
};

// A start of the CHP unit lasts its minimum operating time in the day-ahead planning and
// the plain runs, one step where the traded plan of a single step is checked.
TEST_F(SteppingSpringRegulating, StartsLastTheMinimumOperatingTimeButOneStepInTheCheck)
{
    Unit(examples::dh::Chp).SetMinimumOperatingTime(3);
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    TkMarktcalc& walk = GetKMarktCalc();
    std::map<TCalcModeType, std::set<int32_t>> lengths;
    walk.Calculate = [&](TCalcModeType Mode) {
        CurrentKVMain()->Calculate();
        // The walk keeps the solved model until its next run.
        if (TeEngCalculation* model = walk.Ctx().FCalc.get())
            for (int32_t n = 0; n < model->Nodes().Count(); ++n) {
                TeEngEnergyConversionUnitList& units = model->Nodes().Items(n)->EnergyConversionUnits();
                for (int32_t k = 0; k < units.Count(); ++k)
                    if (units.Items(k)->OwnerObject() == &Unit(examples::dh::Chp))
                        lengths[Mode].insert(units.Items(k)->StartGroupLengths().at(0));
            }
    };
    struct TReset {
        TkMarktcalc& W;
        ~TReset() { W.Calculate = {}; }
    } reset{walk};
    ASSERT_TRUE(Walk());
    for (TCalcModeType m : {cmtSpotInit, cmtSpotBoilersOnly, cmtSpotBoilerSubst, cmtSpotFinal, cmtClassic})
        EXPECT_EQ(lengths[m], std::set<int32_t>{3}) << int(m);
    EXPECT_EQ(lengths[cmtVerifySpotExec], std::set<int32_t>{1});
}
TEST_F(SteppingSpringRegulating, RegulatingTrialsButNoBidWhileTheStorageCheckHolds)
{
    RegulatingTrialsButNoBidWhileTheStorageCheckHolds();
}
TEST_F(SteppingQuarterHours, AnAbortStopsAtTheNextStep) { AnAbortStopsAtTheNextStep(); }

}  // namespace
}  // namespace kx
