// Demand the plant cannot cover, on the priority path: a second site whose only heat
// comes over a line too small for its demand. What the line cannot bring is the site's
// missing production, in the figures and in the calculation's warnings, and the heat
// that was made is still only what the units made.
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "results/FuelImbalance.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/compare/CompareFixture.h"

namespace kx::test {
namespace {

using namespace kx::examples;

class UnmetDemand : public TStartedPlantTest {
protected:
    UnmetDemand() : TStartedPlantTest(QStringLiteral("unmet")) {}
};

TEST_F(UnmetDemand, WhatALineCannotBringIsTheSitesMissingProduction)
{
    StartWith([](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, {});
        // East's 1,200 MWh a month over a line of 1 MW.
        AddEastWithLine(Alt, 1);
    });
    ASSERT_TRUE(CurrentKVMain()->CalculateQorn());

    TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t heat = fuels->UIDToNdx(kHeatFuelID);
    const double demand = GetDemandCalc()->GetADemand(0, kHeatFuelID, -1, -1, -1);
    const double made = fuels->GetAFuelProduction(0, heat), used = fuels->GetAFuelConsumption(0, heat);
    ASSERT_NEAR(demand, 40000 + 12 * 1200, 1e-3);
    // The line at its 1 MW all year, of which East keeps what its half of the loss leaves.
    const double sent = GetTransmissionCalc()->GetATransmittedAB(0, 0, kHeatFuelID);
    EXPECT_NEAR(sent, 8760 * 1.0 + 8760 * 0.05, 1.0);
    const double received = sent - 8760 * 0.025;
    const TTimeValue* all = GetMissingDemand(kHeatFuelID, 0, -1);
    const TTimeValue* atEast = GetMissingDemand(kHeatFuelID, 0, 1);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(atEast, nullptr);
    EXPECT_EQ(GetMissingDemand(kHeatFuelID, 0, 0), nullptr);
    EXPECT_NEAR(atEast->Total(), 12 * 1200 - received, 1.0);
    EXPECT_NEAR(all->Total(), atEast->Total(), 1e-6);
    // What was used is what was made plus what was missing.
    EXPECT_NEAR(used, made + atEast->Total(), 1.0);
    // The calculation says so.
    const QStringList& warnings = GetProjectIDCalc()->GetData()->WarningList();
    EXPECT_FALSE(warnings.filter(QStringLiteral("Heat demand not met in East")).isEmpty())
        << warnings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace kx::test
