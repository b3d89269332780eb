// What a store with charging limits may not do to the plant around it on the priority
// path, hour by hour: run a unit below its minimum load, or hold heat back while demand
// goes unmet. The generated plants (tests/app/GeneratedPlant.h) calculated by the
// program's test calculation; the heat not met against the least-cost dispatch of the
// same hours (scipy's HiGHS, month by month as the calculation runs).
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "tests/app/GeneratedPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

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
    double cost = 0;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt) return;
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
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
    std::printf("%s: %d hours running, %d below the minimum load, cost %.1f EUR\n", qPrintable(plant.Describe()),
                running, below, cost);
    EXPECT_GT(running, 1000);
    EXPECT_EQ(below, 0);
}

// A store with charging limits on spot and on the tariff beside a heat pump, and no store.
INSTANTIATE_TEST_SUITE_P(Plants, StoreScheduleLimits, ::testing::Values(256 + 2, 256 + 2 + 4 + 16, 256 + 0),
                         [](const ::testing::TestParamInfo<int>& I) { return "Seed" + std::to_string(I.param); });

// Demand three times the town's, above what the units can make in cold hours: in every
// hour that leaves heat unmet the store gives what it holds (up to its outlet), and the
// year leaves as little unmet as the least-cost dispatch does.
TEST_F(StoreScheduleLimits, GivesItsHeatBeforeDemandGoesUnmet)
{
    const test::TGeneratedPlant plant = test::GeneratedPlant(512 + 2);
    ASSERT_GT(plant.DemandFactor, 1);
    ASSERT_GT(plant.StorePower(), 0);
    const test::TGeneratedSeries& s = test::GeneratedSeries();
    const size_t hours = s.Outdoor.size();
    QString error;
    QJsonObject problem = test::GeneratedPlantProblem(plant);
    problem["by_months"] = QJsonObject{{"extra_days", 1}};
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString file = MakeProject(QStringLiteral("Unmet.kxpx"), [&](TKVMain& Alt) {
        test::BuildGeneratedPlant(Alt, plant);
    });
    QStringList messages;
    std::vector<double> heat(hours, 0.0), in(hours, 0.0), out(hours, 0.0), content(hours, 0.0);
    int exitCode = -1;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt) return;
        TRootDataRegister& reg = alt->RootDataRegister();
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* stores = static_cast<TStorageDataCalc*>(reg.GetFromId(ridStorageDataCalc));
        if (!units || !stores) return;
        const auto at = [&](size_t h) { return s.Start + (double(h) + 0.5) / 24; };
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            if (const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0))
                for (size_t h = 0; h < hours; ++h) heat[h] += q->Value(at(h));
        TStStorageFuelData* store = stores->GetStore(0, 0);
        if (!store) return;
        const TTimeValue* i = store->GetAInputTimeSeries(0);
        const TTimeValue* o = store->GetAOutputTimeSeries(0);
        const TTimeValue* c = store->GetAStorageContentTimeSeries(0);
        for (size_t h = 0; h < hours; ++h) {
            if (i) in[h] = i->Value(at(h));
            if (o) out[h] = o->Value(at(h));
            if (c) content[h] = c->Value(at(h));
        }
    });
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    double unmet = 0;
    int held = 0, shortHours = 0;
    for (size_t h = 0; h < hours; ++h) {
        const double missing = plant.DemandFactor * s.Demand[h] - (heat[h] - in[h] + out[h]);
        if (!(missing > 1e-3)) continue;
        unmet += missing;
        ++shortHours;
        // The content series holds each hour's content at its start: what is left at
        // the hour's end is the next hour's.
        const double left = h + 1 < hours ? content[h + 1] : 0.0;
        // (An hour's shortfall within the schedule's grid of the content, 0.02 MWh, aside.)
        if (missing > 0.05 && left > 0.05 && out[h] < plant.StorePower() - 1e-3) {
            if (held < 10)
                std::printf("  hour %zu: %.3f MW unmet, the store gives %.3f MW and keeps %.3f MWh\n", h, missing,
                            out[h], left);
            ++held;
        }
    }
    const double reference = best["unmet"].toDouble();
    std::printf("%s: %.1f MWh unmet in %d hours (least-cost dispatch %.1f MWh); %d hours the store held heat back\n",
                qPrintable(plant.Describe()), unmet, shortHours, reference, held);
    EXPECT_GT(reference, 1000.0);
    EXPECT_EQ(held, 0);
    EXPECT_NEAR(unmet, reference, 1e-3 * reference);
}

}  // namespace
}  // namespace kx
