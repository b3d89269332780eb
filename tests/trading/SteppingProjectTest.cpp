// The simulated trading of the started program on the district-heating plant (a CHP unit
// on the spot market, a boiler and a heat store) over a week, in 60- and 15-minute steps:
// the heat balance closes at every step, the final calculation realises the plan the
// walk traded, a second walk gives the same, and an abort stops the walk.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "platform/registry/RegistryStore.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "units/StorageDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "trading/kMarktCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageBaseData.h"

#include <gtest/gtest.h>

#include <cmath>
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
        examples::BuildDistrictHeatingPlant(*FAlt, o);
        SetCurrentKVMain(FAlt);
        TProjectID& pid = *GetProjectIDCalc()->GetData();
        pid.SetMarketModuleSelected(true);
        pid.SetCalcPeriodLengthMinutes(Minutes());
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*FAlt, ridExtCondCalc).BaseData());
        ASSERT_NE(ext, nullptr);
        ext->SetCalcStart(EncodeDate(examples::dh::Year, 1, 6));
        ext->SetCalcEnd(EncodeDate(examples::dh::Year, 1, 6) + Days());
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

    // A week in hours; two days in quarter hours (the walk calculates each step's window).
    int Days() const { return Minutes() == 60 ? 7 : 2; }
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

    void WalksAndRealisesThePlan();
    void AnAbortStopsAtTheNextStep();

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* FAlt = nullptr;
};

void SteppingProject::WalksAndRealisesThePlan()
{
    TkMarktcalc& walk = GetKMarktCalc();
    ASSERT_TRUE(walk.RunSimulation());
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
    ASSERT_TRUE(walk.RunSimulation());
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
    EXPECT_FALSE(walk.RunSimulation());
    ASSERT_GT(pressedAt, 0);
    EXPECT_EQ(walk.FActualAbsStepNdx, pressedAt);
    EXPECT_LT(walk.FActualAbsStepNdx, walk.AnaEndNdx);
    EXPECT_FALSE(walk.Walking);
    EXPECT_EQ(walk.Ctx().FCalc, nullptr);  // the kept model is let go
}

// A week in hours; two days in quarter hours.
class SteppingHours : public SteppingProject {
    int Minutes() const override { return 60; }
};
class SteppingQuarterHours : public SteppingProject {
    int Minutes() const override { return 15; }
};
TEST_F(SteppingHours, WalksAndRealisesThePlan) { WalksAndRealisesThePlan(); }
TEST_F(SteppingQuarterHours, WalksAndRealisesThePlan) { WalksAndRealisesThePlan(); }
TEST_F(SteppingHours, AnAbortStopsAtTheNextStep) { AnAbortStopsAtTheNextStep(); }
TEST_F(SteppingQuarterHours, AnAbortStopsAtTheNextStep) { AnAbortStopsAtTheNextStep(); }

}  // namespace
}  // namespace kx
