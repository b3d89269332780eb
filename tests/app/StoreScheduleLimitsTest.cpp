// What a store with charging limits may not do to the plant around it on the priority
// path, hour by hour: run a unit below its minimum load. The generated plants
// (tests/app/GeneratedPlant.h) calculated by the program's test calculation.
#include "document/KVMain.h"
#include "tests/app/GeneratedPlant.h"
#include "units/EnergyPlantCalc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kx {
namespace {

class StoreScheduleLimits : public test::TPlantProgramTest, public ::testing::WithParamInterface<int> {
protected:
    StoreScheduleLimits() : TPlantProgramTest(QStringLiteral("storelimits")) {}
};

// The CHP unit's minimum load holds in every hour: it is off or runs at least at its
// minimum-load row, beside a store with charging limits as without one.
TEST_P(StoreScheduleLimits, KeepsTheMinimumLoad)
{
    const test::TGeneratedPlant plant = test::GeneratedPlant(GetParam());
    ASSERT_TRUE(plant.ChpMinLoad);
    const test::TGeneratedSeries& s = test::GeneratedSeries();
    const QString file = MakeProject(QStringLiteral("MinLoad.kxpx"), [&](TKVMain& Alt) {
        test::BuildGeneratedPlant(Alt, plant);
    });
    QStringList messages;
    std::vector<double> chp;
    int exitCode = -1;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt) return;
        auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
        if (!units) return;
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            if (units->GetProdUnit(u)->GetDataName() != test::gp::Chp) continue;
            const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0);
            for (size_t h = 0; q && h < s.Outdoor.size(); ++h) chp.push_back(q->Value(s.Start + (double(h) + 0.5) / 24));
        }
    });
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    ASSERT_EQ(chp.size(), s.Outdoor.size());
    const double minimum = test::gp::ChpMinShare * test::gp::ChpHeat;
    int below = 0, running = 0;
    for (size_t h = 0; h < chp.size(); ++h) {
        if (chp[h] > 1e-6) ++running;
        if (chp[h] > 1e-6 && chp[h] < minimum - 1e-6) {
            if (below < 10) std::printf("  hour %zu: CHP %.3f MW heat, demand %.3f MW\n", h, chp[h], s.Demand[h]);
            ++below;
        }
    }
    std::printf("%s: %d hours running, %d below the minimum load\n", qPrintable(plant.Describe()), running, below);
    EXPECT_GT(running, 1000);
    EXPECT_EQ(below, 0);
}

// A store with charging limits on spot and on the tariff beside a heat pump, and no store.
INSTANTIATE_TEST_SUITE_P(Plants, StoreScheduleLimits, ::testing::Values(256 + 2, 256 + 2 + 4 + 16, 256 + 0),
                         [](const ::testing::TestParamInfo<int>& I) { return "Seed" + std::to_string(I.param); });

}  // namespace
}  // namespace kx
