// Two heat stores with charging limits at the district-heating example's site, and one at
// each of two sites joined by a heat line (the generated plant's), made as the storage
// list's "New" makes a store and typed as its editor takes them, calculated by the
// program's test run: the priority path plans them together, so that neither hands the
// other the same heat (the sites' heat balances close), and stays within 0.5 % of the
// least-cost dispatch of the same hours (scipy's HiGHS with both stores, month by month as
// the calculation runs); the mixed-integer path meets it.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/GeneratedPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <cstdio>

namespace kx {
namespace {

using namespace test;

// A second heat store with charging limits as AddHeatStore makes the first, under a name
// of its own.
TStStorageFuelData& AddSecondStore(TKVMain& Alt, uint32_t SiteId, double Capacity, double Power)
{
    auto& s = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                          QStringLiteral("Store 2"));
    s.SetSiteID(SiteId);
    s.SetFuelId(kHeatFuelID);
    s.SetMaxCapacity(Capacity);
    s.SetPrimoStorage(0);
    s.SetUseCharging(true);
    s.SetInletCapacityEx(QString::number(Power, 'g', 17));
    s.SetOutletCapacityEx(QString::number(Power, 'g', 17));
    return s;
}

// The reference's problem with a second store beside the problem's one.
void AddSecondStoreTo(QJsonObject& Problem, int Site, double Capacity, double Power)
{
    const QJsonObject first = Problem["store"].toObject();
    QJsonObject second = first;
    second["capacity"] = Capacity;
    second["power"] = Power;
    second["discharge_power"] = Power;
    second["charge_eff"] = 0.95;
    second["discharge_eff"] = 0.95;
    second.remove(QStringLiteral("loss_full"));
    second.remove(QStringLiteral("loss_empty"));
    second["site"] = Site;
    Problem.remove(QStringLiteral("store"));
    Problem["stores"] = QJsonArray{first, second};
    // Month by month as the calculation runs, a day past each month's end.
    Problem["by_months"] = QJsonObject{{"extra_days", 1}};
}

// The priority path's cost against the optimum's: at or above it, within 0.5 % (the
// mixed-integer path: at it).
void ExpectNearTheOptimum(double Cost, double Optimum, bool Milp)
{
    EXPECT_GE(Cost, Optimum - 1e-6 * std::abs(Optimum)) << "below the optimum";
    if (Milp)
        EXPECT_NEAR(Cost, Optimum, 1e-4 * std::abs(Optimum));
    else
        EXPECT_LE(Cost, Optimum + 0.005 * std::abs(Optimum));
}

struct TTwoStores {
    const char* Name;
    double Capacity, Power;  // the second store's MWh and inlet / outlet MW (the first: the example's 40 MWh, 10 MW)
    int Solver;              // -1: the priority path
};
void PrintTo(const TTwoStores& C, std::ostream* Os)
{
    *Os << C.Name;
}

class SeveralStores : public TPlantProgramTest, public ::testing::WithParamInterface<TTwoStores> {
protected:
    SeveralStores() : TPlantProgramTest(QStringLiteral("severalstores")) {}
};

TEST_P(SeveralStores, TwoAtOneSiteCloseItsHeatNearTheLeastCost)
{
    const TTwoStores c = GetParam();
    TDistrictHeatingOptions o;
    o.WithStore = true;
    o.StoreChargePower = 10;
    o.MilpSolver = c.Solver;
    QJsonObject problem = DistrictHeatingProblem(o);
    AddSecondStoreTo(problem, 0, c.Capacity, c.Power);
    QString error;
    const QJsonObject best = SolveDistrictHeatingReference(problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const QString file = MakeProject(QStringLiteral("TwoStores.kxpx"), [&](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, o);
        AddSecondStore(Alt, FirstSiteId(Alt), c.Capacity, c.Power);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double heat = 0, demand = 0, cost = 0;
    double in[2] = {0, 0}, out[2] = {0, 0};
    QStringList breaks;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt || ExitCode != 0) return;
        TRootDataRegister& reg = alt->RootDataRegister();
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
        auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
        auto* stores = static_cast<TStorageDataCalc*>(reg.GetFromId(ridStorageDataCalc));
        if (!units || !fuels || !demands || !stores) return;
        const int32_t h = fuels->UIDToNdx(kHeatFuelID);
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
            for (int32_t m = 0; m < 12; ++m) heat += units->GetMFuelProduction2(m, u, h, fctAll);
        if (TDemandData* d = demands->GetData(kHeatFuelID, 0))
            for (int32_t m = 0; m < 12; ++m) demand += d->MDemand().GetItem(m, 0);
        for (int32_t k = 0; k < 2; ++k)
            if (TStStorageFuelData* s = stores->GetStore(0, k))
                for (int32_t m = 0; m < 12; ++m) {
                    in[k] += s->GetMInput().GetItem(m);
                    out[k] += s->GetMOutput().GetItem(m);
                }
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        breaks = ReportBalanceBreaks();
    });
    const double optimum = best["cost"].toDouble();
    std::printf(
        "[%s] exit %d: heat %.1f MWh, demand %.1f, store 1 in %.1f out %.1f, store 2 in %.1f out %.1f, "
        "cost %.1f EUR, optimum %.1f (%+.3f %%)\n",
        c.Name, exitCode, heat, demand, in[0], out[0], in[1], out[1], cost, optimum,
        100 * (cost - optimum) / std::abs(optimum));
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    const double tol = 1e-3 * dh::AnnualHeat;
    EXPECT_NEAR(demand, dh::AnnualHeat, tol);
    EXPECT_NEAR(heat, demand + in[0] - out[0] + in[1] - out[1], tol);
    EXPECT_GT(out[0] + out[1], 1000.0);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    ExpectNearTheOptimum(cost, optimum, c.Solver >= 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, SeveralStores,
                         ::testing::Values(TTwoStores{"Priority", 20, 3, -1}, TTwoStores{"PriorityTwin", 40, 10, -1},
                                           TTwoStores{"MilpCbc", 20, 3, solvEngCbc}),
                         [](const ::testing::TestParamInfo<TTwoStores>& I) { return std::string(I.param.Name); });

// The generated plant of two sites with its store on site 1 (10 MW) and a second one of
// 20 MWh, 3 MW on site 2; each site's heat closes with the line's flows and both stores.
TEST_P(SeveralStores, OneAtEachOfTwoSitesJoinedByALineCloseTheirHeatNearTheLeastCost)
{
    const TTwoStores c = GetParam();
    TGeneratedPlant plant = GeneratedPlant(10);
    ASSERT_TRUE(plant.TwoSites && plant.StorePower() > 0 && !plant.Tariff);
    plant.MilpSolver = c.Solver;
    QJsonObject problem = GeneratedPlantProblem(plant);
    AddSecondStoreTo(problem, 1, c.Capacity, c.Power);
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString file = MakeProject(QStringLiteral("TwoSiteStores.kxpx"), [&](TKVMain& Alt) {
        BuildGeneratedPlant(Alt, plant);
        AddSecondStore(Alt, Node(Alt, ridSitesDataCalc).SubData().Items(1).BaseData()->UniqueID(), c.Capacity, c.Power);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double cost = 0;
    double out[2] = {0, 0};
    QStringList breaks;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt || ExitCode != 0) return;
        auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
        for (int32_t k = 0; stores && k < 2; ++k)
            if (TStStorageFuelData* s = stores->GetStore(k, 0))
                for (int32_t m = 0; m < 12; ++m) out[k] += s->GetMOutput().GetItem(m);
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        breaks = ReportBalanceBreaks();
    });
    const double optimum = best["cost"].toDouble();
    std::printf(
        "[%s, two sites] exit %d: store 1 out %.1f, store 2 out %.1f MWh, cost %.1f EUR, optimum %.1f (%+.3f %%)\n",
        c.Name, exitCode, out[0], out[1], cost, optimum, 100 * (cost - optimum) / std::abs(optimum));
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_GT(out[0], 100.0);
    EXPECT_GT(out[1], 10.0);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    ExpectNearTheOptimum(cost, optimum, c.Solver >= 0);
}

}  // namespace
}  // namespace kx
