// Two heat stores with charging limits at the district-heating example's site, and one at
// each of two sites joined by a heat line (the generated plant's), made as the storage
// list's "New" makes a store and typed as its editor takes them, calculated by the
// program's test run: the priority path plans them together, so that neither hands the
// other the same heat (the sites' heat balances close), and stays within 0.5 % of the
// least-cost dispatch of the same hours (scipy's HiGHS with both stores, month by month as
// the calculation runs); the mixed-integer path meets it. And the generated plants with
// stores of every capacity type of the program's list, at one to three sites, hourly and
// at 15-minute steps.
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
#include "tests/app/HeatStoreYear.h"
#include "tests/app/StartedProgram.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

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
        if (!AddHeatStoreYear(alt->RootDataRegister(), heat, demand, in, out)) return;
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
// quarters the 15-minute optimum is the hourly one), and the priority path comes within
// 0.5 % of it with both stores working; where only the first store loses, within the
// bound that store keeps alone on the node (a row of it alone), a little below it (it
// once moved only the last store; with a loss on the first one that store's content
// then moved on its loss alone and the run stopped).
// A balance holds its stores' sum; the checks that read only the last store took the
// first one's moves for energy from nowhere and refused the mixed-integer path's plan.
struct TNodeStores {
    const char* Name;
    int Minutes;
    int Solver;   // -1: the priority path
    bool Losses;  // the first store loses 0.1 MW full, 0.04 MW empty
    bool Alone = false;  // the first store without the second beside it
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
    {
        QJsonObject problem = DistrictHeatingProblem(o);
        QJsonObject second = problem["store"].toObject();
        second["capacity"] = 20;
        second.remove(QStringLiteral("loss_full"));
        second.remove(QStringLiteral("loss_empty"));
        problem["stores"] = c.Alone ? QJsonArray{problem["store"].toObject()}
                                    : QJsonArray{problem["store"].toObject(), second};
        problem.remove(QStringLiteral("store"));
        problem["by_months"] = QJsonObject{{"extra_days", 1}};
        QString error;
        best = SolveDistrictHeatingReference(problem, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    const QString file = MakeProject(QStringLiteral("TwoNodeStores.kxpx"), [&](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, o);
        if (!c.Alone) AddSecondStore(Alt, FirstSiteId(Alt), 20, 0).SetUseCharging(false);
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
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    // Neither store stays idle (the optimum cycles both).
    EXPECT_GT(out[0], 500.0);
    if (!c.Alone) {
        EXPECT_GT(out[1], 500.0);
    }
    // Heat kept is heat given back, or lost on the way (only the first store loses).
    EXPECT_NEAR(in[1], out[1], 1.0);
    if (c.Losses)
        EXPECT_GT(in[0], out[0] + 100.0);
    else
        EXPECT_NEAR(in[0], out[0], 1.0);
    // A 15-minute step loses from its quarter's content, the reference from the hour's: a
    // few euros below the hourly optimum.
    const double below = c.Losses && c.Minutes < 60 ? 1e-4 : 1e-6;
    EXPECT_GE(cost, optimum * (1 - below)) << "below the optimum";
    if (c.Solver >= 0)
        EXPECT_NEAR(cost, optimum, 1e-4 * optimum);
    else if (!c.Losses)
        EXPECT_LE(cost, optimum * 1.005);
    else
        // A lossy store on the node is charged earlier and fuller than the optimum
        // charges it (README): alone +1.18 %. Beside the lossless store the joint content
        // is split as loses least (the lossless one fills first): +1.10 %, where each
        // store holding its capacity's share lay at +1.27 %.
        EXPECT_LE(cost, optimum * (c.Alone ? 1.0125 : 1.0115));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TwoNodeStores,
    ::testing::Values(TNodeStores{"Priority", 60, -1, false}, TNodeStores{"Priority15", 15, -1, false},
                      TNodeStores{"PriorityLosses", 60, -1, true}, TNodeStores{"PriorityLosses15", 15, -1, true},
                      TNodeStores{"PriorityLossyStoreAlone", 60, -1, true, true},
                      TNodeStores{"MilpCbc", 60, solvEngCbc, false}, TNodeStores{"MilpCbcLosses", 60, solvEngCbc, true},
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
    // Six weeks of spring (10 April to 22 May), where the heat demand lies below the CHP
    // unit's heat for hours each day and the store's 1 MW inlet fills it.
    plant.PeriodFrom = 99;
    plant.PeriodDays = 42;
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

namespace kx {
namespace {

using namespace test;

// The generated plants with stores of every capacity type of the program's list (each
// made as "New" makes its kind): dealt over one to three sites, up to three at a site,
// every other heat store with a standing loss, hourly and at 15-minute steps; each plant
// on the priority path and with CBC against the least-cost dispatch of the same steps
// (month by month as the calculation runs). The calculation's own check follows every
// store's content from its flows, so a content that moves without them fails the run.
// Stores of electricity stand at site 1, beside the CHP unit that charges them (on the
// priority path a store charges from its own site's units; one at a site without them
// is the market case).
std::vector<TGeneratedPlant> StoreKindPlants()
{
    const int types = int(CapacityTypeDisplayTexts().size());
    const auto electricity = [](int32_t Type) {
        const TGeneratedStoreKind* k = GeneratedStoreKind(Type);
        return k && k->Electricity;
    };
    // Sites and stores per site; each list once hourly, once at 15 minutes.
    const std::vector<std::vector<int>> layouts = {{3}, {2, 1}, {1, 0, 2}};
    std::vector<TGeneratedPlant> plants;
    int next = 0, heatStores = 0;
    for (const int minutes : {60, 15})
        for (const std::vector<int>& counts : layouts) {
            TGeneratedPlant p = GeneratedPlant(counts.size() > 1 ? 8 : 0);
            p.ThreeSites = counts.size() > 2;
            p.StepMinutes = minutes;
            for (int site = 0; site < int(counts.size()); ++site)
                for (int k = 0; k < counts[size_t(site)]; ++k) {
                    TGeneratedStore s;
                    s.CapacityType = next++ % types;
                    // A heat type in its place beyond site 1, the electricity type kept for
                    // the next store of site 1.
                    while (site > 0 && electricity(s.CapacityType)) s.CapacityType = (s.CapacityType + 1) % types;
                    s.Site = site;
                    const TGeneratedStoreKind* kind = GeneratedStoreKind(s.CapacityType);
                    // Standing losses on every other store of heat with charging limits.
                    s.Losses = kind && !kind->Electricity && kind->Power > 0 && heatStores++ % 2 == 0;
                    s.Name = QStringLiteral("Store %1%2").arg(site + 1).arg(QChar(u'a' + k));
                    p.Stores.push_back(s);
                }
            plants.push_back(p);
        }
    return plants;
}

// Where the priority path may lie above the least-cost dispatch of such a plant, why,
// and how far (relative to the optimum).
struct TStoreKindRule {
    const char* Rule;
    std::function<bool(const TGeneratedPlant&)> Applies;
    double Bound;
};
bool HasHeatStore(const TGeneratedPlant& P, const std::function<bool(const TGeneratedStore&, const TGeneratedStoreKind&)>& F)
{
    for (const TGeneratedStore& s : P.Stores)
        if (const TGeneratedStoreKind* k = GeneratedStoreKind(s.CapacityType); k && !k->Electricity && F(s, *k))
            return true;
    return false;
}
const std::vector<TStoreKindRule>& StoreKindRules()
{
    static const std::vector<TStoreKindRule> rules = {
        {"a store with charging limits beside a store on the heat node of a site a line joins to its site, or of "
         "its own site beside a unit with a minimum load (planned on the grid): the schedule prices each step's "
         "heat by the merit order at the demand, which that store's flows change unseen",
         [](const TGeneratedPlant& P) {
             return HasHeatStore(P, [&](const TGeneratedStore& S, const TGeneratedStoreKind& K) {
                 return K.Power > 0 && HasHeatStore(P, [&](const TGeneratedStore& T, const TGeneratedStoreKind& L) {
                            return L.Power == 0 && (T.Site != S.Site ? std::abs(T.Site - S.Site) <= 1 : P.ChpMinLoad);
                        });
             });
         },
         0.015},
        {"a store on the heat node of a site whose cheap heat comes over a line: on the priority path only the "
         "site's own units charge it, never the heat the line brings",
         [](const TGeneratedPlant& P) {
             return HasHeatStore(P, [](const TGeneratedStore& S, const TGeneratedStoreKind& K) {
                 return K.Power == 0 && S.Site > 0;
             });
         },
         0.07},
    };
    return rules;
}

class StoreKinds : public TPlantProgramTest, public ::testing::WithParamInterface<int> {
protected:
    StoreKinds() : TPlantProgramTest(QStringLiteral("storekinds")) {}

    // A plant after another: the program of the last one goes first.
    QString NextProject(const TGeneratedPlant& P)
    {
        if (FRuns > 0) {
            StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        return MakeProject(QStringLiteral("Kinds%1.kxpx").arg(++FRuns), [&](TKVMain& Alt) { BuildGeneratedPlant(Alt, P); });
    }
    int FRuns = 0;
};

TEST(StoreKindsTable, HoldsEveryCapacityType)
{
    // A capacity type the generator cannot make yet, or that no plant holds, fails here
    // by its name.
    std::vector<bool> held(CapacityTypeDisplayTexts().size(), false);
    for (const TGeneratedPlant& p : StoreKindPlants())
        for (const TGeneratedStore& s : p.Stores) held[size_t(s.CapacityType)] = true;
    for (int32_t t = 0; t < int32_t(held.size()); ++t) {
        if (!GeneratedStoreKind(t))
            ADD_FAILURE() << "the generated plants cannot build the capacity type \""
                          << CapacityTypeToText(t).toStdString() << "\"";
        else if (!held[size_t(t)])
            ADD_FAILURE() << "no generated plant holds a store of the capacity type \""
                          << CapacityTypeToText(t).toStdString() << "\"";
    }
}

// One plant of the table, on both paths.
TEST_P(StoreKinds, AgainstTheLeastCostDispatch)
{
    const std::vector<TGeneratedPlant> plants = StoreKindPlants();
    ASSERT_LT(size_t(GetParam()), plants.size());
    {
        TGeneratedPlant plant = plants[size_t(GetParam())];
        SetComparisonWeeks(plant);
        const std::string name = plant.Describe().toStdString();
        QString error;
        const QJsonObject best =
            SolveReference(QStringLiteral("plant_lp/plant_lp.py"), GeneratedPlantProblemByMonths(plant), error);
        ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        const double optimum = best["cost"].toDouble();
        double outflowUnmet = best["outflow_unmet"].toDouble(), outflowSeries = 0;
        for (const TGeneratedStore& s : plant.Stores)
            outflowSeries += PeriodSum(plant, GeneratedStoreOutflow(s));
        for (const int solver : {-1, int(solvEngCbc)}) {
            TGeneratedPlant o = plant;
            o.MilpSolver = solver;
            const std::string path = solver < 0 ? "priority path" : "CBC";
            const QString file = NextProject(o);
            QStringList messages, breaks;
            int exitCode = -1;
            double cost = 0, outflow = 0;
            RunQuantTest(file, messages, [&](int ExitCode) {
                exitCode = ExitCode;
                TKVMain* alt = CalculatedProject(messages);
                if (!alt || ExitCode != 0) return;
                auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
                for (int32_t k = 0; stores && k < stores->GetNumberOfInletOutletStores(-1); ++k)
                    if (IStStorageInletOutletData* x = stores->GetInletOutletStore(-1, k))
                        if (x->GetOutflowTimeSeries() != 0)
                            for (int32_t m = 0; m < 12; ++m) outflow += x->GetMOutflow().GetItem(m);
                cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
                breaks = ReportBalanceBreaks();
            });
            const double diff = (cost - optimum) / std::abs(optimum);
            std::printf("  %s, %s: exit %d, cost %.1f EUR, optimum %.1f (%+.4f %%), outflow %.1f of %.1f MWh (the "
                        "optimum leaves %.1f)\n",
                        name.c_str(), path.c_str(), exitCode, cost, optimum, 100 * diff, outflow, outflowSeries,
                        outflowUnmet);
            EXPECT_EQ(exitCode, 0) << name << ", " << path << ": " << messages.join(QLatin1String("; ")).toStdString();
            if (exitCode != 0) continue;
            EXPECT_TRUE(breaks.isEmpty()) << name << ", " << path << ":\n" << breaks.join(QLatin1Char('\n')).toStdString();
            EXPECT_NEAR(outflow, outflowSeries - outflowUnmet, 1e-3 * std::max(1.0, outflowSeries))
                << name << ", " << path << ": the outflow served";
            EXPECT_GE(diff, -1e-6) << name << ", " << path << ": below the optimum";
            if (solver >= 0 || diff <= 5e-3) {
                EXPECT_LE(diff, solver >= 0 ? 1e-4 : 5e-3) << name << ", " << path;
                continue;
            }
            const TStoreKindRule* rule = nullptr;
            for (const TStoreKindRule& r : StoreKindRules())
                if (r.Applies(o) && (!rule || r.Bound > rule->Bound)) rule = &r;
            if (!rule) {
                ADD_FAILURE() << name << ": " << 100 * diff << " % above the optimum and no rule explains it";
                continue;
            }
            std::printf("    by the rule: %s\n", rule->Rule);
            EXPECT_LE(diff, rule->Bound) << name << ": the rule \"" << rule->Rule << "\" does not explain it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, StoreKinds, ::testing::Range(0, int(StoreKindPlants().size())),
                         [](const ::testing::TestParamInfo<int>& I) { return "Plant" + std::to_string(I.param); });

}  // namespace
}  // namespace kx
