// Two heat stores with charging limits at the district-heating example's site, and one at
// each of two sites joined by a heat line (the generated plant's), made as the storage
// list's "New" makes a store and typed as its editor takes them, calculated by the
// program's test run: the priority path plans them together, so that neither hands the
// other the same heat (the sites' heat balances close), and stays within 0.5 % of the
// least-cost dispatch of the same hours (scipy's HiGHS with both stores, month by month as
// the calculation runs); the mixed-integer path meets it.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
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

// Two stores on the heat node of the district-heating site (the example's 40 MWh and a
// second of 20 MWh, neither with charging limits), hourly and at 15-minute steps: the
// site's heat and the stores' contents close on both paths, and the mixed-integer path
// meets the least-cost dispatch of both stores (with the series held over each hour's
// quarters the 15-minute optimum is the hourly one); with a loss on the first store the
// priority path, which dispatches the last store alone, stops the run naming both. A
// balance holds its stores' sum; the
// checks that read only the last store took the first one's moves for energy from
// nowhere and refused the mixed-integer path's plan.
struct TNodeStores {
    const char* Name;
    int Minutes;
    int Solver;   // -1: the priority path
    bool Losses;  // the first store loses 0.1 MW full, 0.04 MW empty
};
void PrintTo(const TNodeStores& C, std::ostream* Os)
{
    *Os << C.Name;
}

class TwoNodeStores : public TPlantProgramTest, public ::testing::WithParamInterface<TNodeStores> {
protected:
    TwoNodeStores() : TPlantProgramTest(QStringLiteral("nodestores")) {}
};

TEST_P(TwoNodeStores, CloseTheSitesHeatAndBothContents)
{
    const TNodeStores c = GetParam();
    TDistrictHeatingOptions o;
    o.WithStore = true;
    o.MilpSolver = c.Solver;
    if (c.Losses) {
        o.StoreLossAtFull = 0.1;
        o.StoreLossAtEmpty = 0.04;
    }
    QJsonObject best;
    if (!c.Losses) {
        QJsonObject problem = DistrictHeatingProblem(o);
        QJsonObject second = problem["store"].toObject();
        second["capacity"] = 20;
        problem["stores"] = QJsonArray{problem["store"].toObject(), second};
        problem.remove(QStringLiteral("store"));
        problem["by_months"] = QJsonObject{{"extra_days", 1}};
        QString error;
        best = SolveDistrictHeatingReference(problem, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    const QString file = MakeProject(QStringLiteral("TwoNodeStores.kxpx"), [&](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, o);
        TStStorageFuelData& s = AddSecondStore(Alt, FirstSiteId(Alt), 20, 0);
        s.SetUseCharging(false);
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(c.Minutes);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double cost = 0;
    double in[2] = {0, 0}, out[2] = {0, 0};
    QStringList breaks;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt || ExitCode != 0) return;
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        breaks = ReportBalanceBreaks();
        auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
        for (int32_t k = 0; stores && k < 2; ++k)
            if (TStStorageFuelData* s = stores->GetStore(0, k))
                for (int32_t m = 0; m < 12; ++m) {
                    in[k] += s->GetMInput().GetItem(m);
                    out[k] += s->GetMOutput().GetItem(m);
                }
    });
    const double optimum = best["cost"].toDouble();
    std::printf("[%s] exit %d: store 1 in %.1f out %.1f, store 2 in %.1f out %.1f MWh, cost %.1f EUR, optimum %.1f\n",
                c.Name, exitCode, in[0], out[0], in[1], out[1], cost, optimum);
    if (c.Losses && c.Solver < 0) {
        // The priority path dispatches the last store alone (README): the first one's
        // loss would come from nothing, so the run stops, naming both, instead of
        // booking it.
        EXPECT_EQ(exitCode, 1);
        EXPECT_TRUE(messages.join(QLatin1String("; "))
                        .contains(QLatin1String("The content of Store and Store 2 at Site 1 does not follow their flows")))
            << messages.join(QLatin1String("; ")).toStdString();
        return;
    }
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    if (c.Losses) return;
    EXPECT_GE(cost, optimum - 1e-6 * optimum) << "below the optimum";
    if (c.Solver >= 0) {
        EXPECT_NEAR(cost, optimum, 1e-4 * optimum);
        EXPECT_GT(out[0] + out[1], 1000.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TwoNodeStores,
    ::testing::Values(TNodeStores{"Priority", 60, -1, false}, TNodeStores{"Priority15", 15, -1, false},
                      TNodeStores{"PriorityLosses15", 15, -1, true}, TNodeStores{"MilpCbc", 60, solvEngCbc, false},
                      TNodeStores{"MilpCbc15", 15, solvEngCbc, false},
                      TNodeStores{"MilpCbcLosses15", 15, solvEngCbc, true}),
    [](const ::testing::TestParamInfo<TNodeStores>& I) { return std::string(I.param.Name); });

// The generated plant with the large store (200 MWh, 1 MW in, 3 MW out, 90 / 85 %, losses
// of 0.1 / 0.04 MW) at 15-minute steps calculates on both paths and its reports close.
TEST_P(SeveralStores, TheLargeLossyStoreAt15MinutesCalculates)
{
    const TTwoStores c = GetParam();
    if (c.Capacity != 20) GTEST_SKIP() << "one plant a path";
    TGeneratedPlant plant = GeneratedPlant(2 * GeneratedPlantCount * 8 + 2);
    ASSERT_TRUE(plant.BigStore && plant.StoreLosses && !plant.TwoSites) << plant.Describe().toStdString();
    plant.MilpSolver = c.Solver;
    const QString file = MakeProject(QStringLiteral("LargeStore15.kxpx"), [&](TKVMain& Alt) {
        BuildGeneratedPlant(Alt, plant);
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double out = 0;
    QStringList breaks;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt || ExitCode != 0) return;
        auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
        if (TStStorageFuelData* s = stores ? stores->GetStore(0, 0) : nullptr)
            for (int32_t m = 0; m < 12; ++m) out += s->GetMOutput().GetItem(m);
        breaks = ReportBalanceBreaks();
    });
    std::printf("[%s, large store, 15 minutes] exit %d: store out %.1f MWh\n", c.Name, exitCode, out);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_GT(out, 100.0);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace kx
