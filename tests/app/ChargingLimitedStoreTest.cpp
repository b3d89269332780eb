// The district-heating plant with a heat store whose charging limits are on, as the
// storage editor's "Charging / Discharging" leaves it (inlet and outlet capacity typed,
// the editor's efficiencies), calculated by the program's test calculation on the
// priority path and on the mixed-integer path: the year's heat closes its balance
// (production = demand + what the store took in less what it gave back, the store's
// content change and losses out of that) and the cost lies at the least-cost dispatch
// of the same plant solved by scipy's HiGHS (the priority path within the bound of its
// rule below).
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "results/FuelImbalance.h"
#include "sites/SitesDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "reports/results/ReportBalanceCheck.h"
#include "sites/TransmissionDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/HeatStoreYear.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kx {
namespace {

using test::DistrictHeatingSeries;
using test::TDistrictHeatingOptions;
namespace dh = test::dh;

struct TStoreYear {
    int ExitCode = -1;
    QStringList Messages;
    double Heat = 0, Demand = 0;                   // MWh of the year
    double In = 0, Out = 0, InContent = 0, OutContent = 0;  // the store's heat taken / given, in and out of its content
    double Losses = 0;                                      // what the store lost, MWh
    double Cycles = 0;
    double Cost = 0;  // operation expenditures less revenues, EUR
    QStringList ReportBreaks;  // where the reports do not add up
};

// The year of a generated plant: each site's heat (site 1 first), the line's flows and
// losses, the store's heat taken and given (MWh), the cost.
struct TGeneratedYear {
    int ExitCode = -1;
    QStringList Messages;
    std::array<double, 2> Heat{}, Demand{}, Missing{};  // Missing: heat demand not met
    double ElecDemand = 0, ElecMissing = 0;             // MWh, every site
    double AB = 0, BA = 0, LossAB = 0, LossBA = 0;  // site 1 is A
    double StoreIn = 0, StoreOut = 0;
    double HeatPumpHeat = 0, HeatPumpElec = 0;
    double Cost = 0;
    QString Units;  // each unit's heat of the year, for the reader of a failure
    QStringList ReportBreaks;  // where the reports do not add up
};

struct TCase {
    const char* Name;
    double Power;   // the store's inlet and outlet capacity, MW
    int Solver;     // -1: the priority path
    double Loss = 0, LossEmpty = 0;  // the store's losses at full and empty storage, MW (included)
};
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Name; }

class StorePlant : public test::TPlantProgramTest {
protected:
    StorePlant() : TPlantProgramTest(QStringLiteral("chargestore")) {}

public:
    static TDistrictHeatingOptions Options(const TCase& C)
    {
        TDistrictHeatingOptions o;
        o.WithStore = true;
        o.StoreChargePower = C.Power;
        o.StoreLossAtFull = C.Loss;
        o.StoreLossAtEmpty = C.LossEmpty;
        o.MilpSolver = C.Solver;
        return o;
    }

    TStoreYear Calculate(const TDistrictHeatingOptions& O)
    {
        const QString file = NextProject(QStringLiteral("Store"), [&](TKVMain& Alt) { test::BuildDistrictHeatingPlant(Alt, O); });
        TStoreYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt) return;
            auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(alt->RootDataRegister().GetFromId(ridFuelDataCalc));
            auto* demands = static_cast<TDemandCalc*>(alt->RootDataRegister().GetFromId(ridDemandCalc));
            auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
            if (!units || !fuels || !demands || !stores) return;
            const int32_t heat = fuels->UIDToNdx(kHeatFuelID);
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
                for (int32_t m = 0; m < 12; ++m) r.Heat += units->GetMFuelProduction2(m, u, heat, fctAll);
            if (TDemandData* d = demands->GetData(kHeatFuelID, 0))
                for (int32_t m = 0; m < 12; ++m) r.Demand += d->MDemand().GetItem(m, 0);
            if (auto* s = stores->GetStore(0, 0)) {
                for (int32_t m = 0; m < 12; ++m) {
                    r.In += s->GetMInput().GetItem(m);
                    r.Out += s->GetMOutput().GetItem(m);
                    r.InContent += s->GetMInternalInput().GetItem(m);
                    r.OutContent += s->GetMInternalOutput().GetItem(m);
                    r.Losses += s->GetMStorageLoss().GetItem(m);
                }
                r.Cycles = s->GetACycles(0);
            }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }

    TGeneratedYear CalculateGenerated(const test::TGeneratedPlant& P)
    {
        const QString file = NextProject(QStringLiteral("Store"), [&](TKVMain& Alt) { test::BuildGeneratedPlant(Alt, P); });
        TGeneratedYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
            auto* stores = static_cast<TStorageDataCalc*>(reg.GetFromId(ridStorageDataCalc));
            auto* lines = static_cast<TTransmissionCalc*>(reg.GetFromId(ridTransmissionCalc));
            if (!units || !fuels || !demands || !stores || !lines) return;
            const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
            // The CHP unit stands on site 1.
            uint32_t site1 = 0;
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
                if (units->GetProdUnit(u)->GetDataName() == test::gp::Chp) site1 = units->GetProdUnit(u)->GetSiteID();
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const TEnergyPlant* unit = units->GetProdUnit(u);
                double h = 0, e = 0;
                for (int32_t m = 0; m < 12; ++m) {
                    h += units->GetMFuelProduction2(m, u, heat, fctAll);
                    e += units->GetMFuelConsumption2(m, u, elec, fctAll);
                }
                r.Heat[unit->GetSiteID() == site1 ? 0 : 1] += h;
                r.Units += QStringLiteral("%1%2 %3 MWh").arg(r.Units.isEmpty() ? "" : ", ", unit->GetDataName()).arg(h, 0, 'f', 1);
                if (unit->GetDataName() == test::gp::HeatPump) {
                    r.HeatPumpHeat = h;
                    r.HeatPumpElec = e;
                }
            }
            for (int32_t i = 0; TDemandData* d = demands->GetData(kHeatFuelID, i); ++i)
                for (int32_t m = 0; m < 12; ++m) r.Demand[d->GetSiteID() == site1 ? 0 : 1] += d->MDemand().GetItem(m, 0);
            if (lines->GetDataCount() == 1) {
                const bool aIsSite1 = lines->GetData(0)->SiteA() == site1;
                for (int32_t m = 0; m < 12; ++m) {
                    const double ab = lines->GetMTransmittedAB(m, 0, kHeatFuelID);
                    const double ba = lines->GetMTransmittedBA(m, 0, kHeatFuelID);
                    const double lab = lines->GetMLossAB(m, 0, kHeatFuelID), lba = lines->GetMLossBA(m, 0, kHeatFuelID);
                    r.AB += aIsSite1 ? ab : ba;
                    r.BA += aIsSite1 ? ba : ab;
                    r.LossAB += aIsSite1 ? lab : lba;
                    r.LossBA += aIsSite1 ? lba : lab;
                }
            }
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kHeatFuelID, 0, x))
                        r.Missing[sites->SiteNdxToUID(x) == site1 ? 0 : 1] += m->Total();
            for (int32_t i = 0; TDemandData* d = demands->GetData(kElectricityFuelID, i); ++i)
                for (int32_t m = 0; m < 12; ++m) r.ElecDemand += d->MDemand().GetItem(m, 0);
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kElectricityFuelID, 0, x)) r.ElecMissing += m->Total();
            if (auto* s = stores->GetStore(0, 0))
                for (int32_t m = 0; m < 12; ++m) {
                    r.StoreIn += s->GetMInput().GetItem(m);
                    r.StoreOut += s->GetMOutput().GetItem(m);
                }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
};

// What the priority path of a store with charging limits may lie above the least-cost
// dispatch: its schedule follows each step's merit order at the demand, not the dispatch
// found.
constexpr double kSiteHeatStoreBound = 0.005;

class ChargingLimitedStore : public StorePlant, public ::testing::WithParamInterface<TCase> {};

TEST_P(ChargingLimitedStore, ClosesTheHeatBalanceAtTheLeastCost)
{
    const TCase& c = GetParam();
    QString error;
    const QJsonObject best = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(Options(c)), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TStoreYear y = Calculate(Options(c));
    std::printf("[%s] exit %d: heat %.1f MWh, demand %.1f, store in %.1f out %.1f (content +%.1f -%.1f, lost %.1f), "
                "%.2f cycles, cost %.1f EUR (optimum %.1f)\n",
                c.Name, y.ExitCode, y.Heat, y.Demand, y.In, y.Out, y.InContent, y.OutContent, y.Losses, y.Cycles, y.Cost,
                best["cost"].toDouble());
    for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
    ASSERT_EQ(y.ExitCode, 0);
    const double tol = 1e-3 * dh::AnnualHeat;
    EXPECT_NEAR(y.Demand, dh::AnnualHeat, tol);
    // What the units made went to the town or into the store; what the store took in
    // and did not give back is its content at the end and the losses of its inlet and
    // outlet (95 % each).
    EXPECT_NEAR(y.Heat, y.Demand + y.In - y.Out, tol);
    EXPECT_NEAR(y.InContent, 0.95 * y.In, tol);
    EXPECT_NEAR(y.OutContent, y.Out / 0.95, tol);
    // What stays in the content at the end: between empty and full.
    EXPECT_LE(y.InContent - y.OutContent - y.Losses, dh::StoreCapacity + 1e-6);
    EXPECT_GE(y.InContent - y.OutContent - y.Losses, -1e-6);
    if (c.Loss > 0) EXPECT_GT(y.Losses, 1.0);
    else EXPECT_EQ(y.Losses, 0.0);
    // The reports add up: the heat tables, the Resources row and the store's own rows.
    EXPECT_TRUE(y.ReportBreaks.isEmpty()) << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
    EXPECT_NEAR(y.Cycles, y.OutContent / dh::StoreCapacity, 1e-3 * std::max(1.0, y.Cycles));
    const double optimum = best["cost"].toDouble();
    EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << "below the optimum";
    if (c.Solver >= 0) {
        // The store works: it moves heat to the hours the CHP unit pays best in.
        EXPECT_GT(y.Out, 100.0);
        EXPECT_NEAR(y.Cost, optimum, 1e-4 * std::abs(optimum));
    } else {
        // On the priority path the store charges from the units that are cheap in a step
        // and gives the heat back in place of the dearer ones: far below the best
        // dispatch without it, close to the best with it.
        EXPECT_GT(y.Out, 1000.0);
        TDistrictHeatingOptions without = Options(c);
        without.WithStore = false;
        const QJsonObject noStore = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(without), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        std::printf("  without the store the optimum is %.1f EUR\n", noStore["cost"].toDouble());
        EXPECT_LT(y.Cost, optimum + 0.25 * (noStore["cost"].toDouble() - optimum));
        EXPECT_LE(y.Cost, optimum + kSiteHeatStoreBound * std::abs(optimum));
    }
}

// Three stores with charging limits at the district-heating site (the example's 40 MWh,
// 10 MW beside 20 MWh, 3 MW and 10 MWh, 2 MW, each made as the storage list's "New" makes
// a store): planned together, none hands another the same heat, the site's heat and the
// reports close, and the year lies near the least-cost dispatch of all three (CBC at it).
TEST_F(StorePlant, ThreeAtOneSiteCloseTheHeatNearTheLeastCost)
{
    struct TExtra {
        const char* Name;
        double Capacity, Power;  // MWh, MW in and out
    };
    const TExtra extra[] = {{"Store 2", 20, 3}, {"Store 3", 10, 2}};
    // The least-cost dispatch of the three stores, the reference of both paths.
    QJsonObject problem = test::DistrictHeatingProblem(Options(TCase{"", 10, -1}));
    QJsonArray all{problem["store"].toObject()};
    for (const TExtra& e : extra) {
        QJsonObject more = problem["store"].toObject();
        more["capacity"] = e.Capacity;
        more["power"] = e.Power;
        more["discharge_power"] = e.Power;
        more["charge_eff"] = 0.95;
        more["discharge_eff"] = 0.95;
        all.append(more);
    }
    problem.remove(QStringLiteral("store"));
    problem["stores"] = all;
    problem["by_months"] = QJsonObject{{"extra_days", 1}};
    QString error;
    const QJsonObject best = test::SolveDistrictHeatingReference(problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const int solver : {-1, int(solvEngCbc)}) {
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const TDistrictHeatingOptions o = Options(TCase{"", 10, solver});
        const QString file = NextProject(QStringLiteral("ThreeStores"), [&](TKVMain& Alt) {
            test::BuildDistrictHeatingPlant(Alt, o);
            for (const TExtra& e : extra) {
                auto& st = test::NewItem<TStStorageFuelData>(Alt, test::Node(Alt, ridStorageDataCalc), 0,
                                                             "TStStorageFuelData", QString::fromLatin1(e.Name));
                st.SetSiteID(test::FirstSiteId(Alt));
                st.SetFuelId(kHeatFuelID);
                st.SetMaxCapacity(e.Capacity);
                st.SetPrimoStorage(0);
                st.SetUseCharging(true);
                st.SetInletCapacityEx(QString::number(e.Power, 'g', 17));
                st.SetOutletCapacityEx(QString::number(e.Power, 'g', 17));
            }
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        QStringList messages, breaks;
        int exitCode = -1;
        double heat = 0, demand = 0, cost = 0;
        std::array<double, 3> in{}, out{};
        RunQuantTest(file, messages, [&](int ExitCode) {
            exitCode = ExitCode;
            TKVMain* alt = CalculatedProject(messages);
            if (!alt || ExitCode != 0) return;
            if (!test::AddHeatStoreYear(alt->RootDataRegister(), heat, demand, in, out)) return;
            cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            breaks = ReportBalanceBreaks();
        });
        const double optimum = best["cost"].toDouble();
        std::printf("[%s, three stores] exit %d: heat %.1f MWh, demand %.1f, stores in %.1f / %.1f / %.1f, out %.1f / "
                    "%.1f / %.1f, cost %.1f EUR, optimum %.1f (%+.4f %%)\n",
                    path.c_str(), exitCode, heat, demand, in[0], in[1], in[2], out[0], out[1], out[2], cost, optimum,
                    100 * (cost - optimum) / std::abs(optimum));
        ASSERT_EQ(exitCode, 0) << path << ": " << messages.join(QLatin1String("; ")).toStdString();
        EXPECT_TRUE(breaks.isEmpty()) << path << ": " << breaks.join(QLatin1Char('\n')).toStdString();
        const double tol = 1e-3 * dh::AnnualHeat;
        EXPECT_NEAR(demand, dh::AnnualHeat, tol) << path;
        EXPECT_NEAR(heat, demand + in[0] - out[0] + in[1] - out[1] + in[2] - out[2], tol) << path;
        EXPECT_GT(out[0] + out[1] + out[2], 1000.0) << path;
        EXPECT_GE(cost, optimum - 1e-6 * std::abs(optimum)) << path << ": below the optimum";
        EXPECT_LE(cost, optimum + (solver < 0 ? kSiteHeatStoreBound : 1e-4) * std::abs(optimum)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ChargingLimitedStore,
                         ::testing::Values(TCase{"Priority", 10, -1}, TCase{"PriorityNarrowInlet", 2, -1},
                                           TCase{"MilpCbc", 10, solvEngCbc},
                                           TCase{"PriorityWithLosses", 10, -1, 0.05, 0.02},
                                           TCase{"MilpCbcWithLosses", 10, solvEngCbc, 0.05, 0.02}),
                         [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

// The generated plants (tests/app/GeneratedPlant.h), each calculated on the priority
// path and with CBC and compared with the least-cost dispatch of the same hours. The
// mixed-integer path must reach the optimum; the priority path lies within 0.5 % of it
// or a rule of the priority dispatch, named in the table below, explains the difference.
// Every site closes its year's heat with the line's flows and losses and the store.

// The priority rules that let the priority path differ from the optimum, where they
// apply and how far above the optimum they may leave it.
struct TPriorityRule {
    const char* Rule;
    std::function<bool(const test::TGeneratedPlant&)> Applies;
    double Bound;  // relative to the optimum
};
const std::vector<TPriorityRule>& PriorityRules()
{
    static const std::vector<TPriorityRule> rules = {
        {"a store with charging limits is worked by its inlet and outlet units in the order of their priorities, "
         "priced by each step's supply curve at the store's site (the units of that site and of the sites its lines "
         "join filled up to their demands), not by the dispatch found, and every charge comes before every "
         "discharge in that order",
         [](const test::TGeneratedPlant& P) { return P.StorePower() > 0; }, kSiteHeatStoreBound},
    };
    return rules;
}

// The plants of the run: a seed and the calculation's step. KX_DISPATCH_SEED reruns one
// seed (or "all" of them, or a list "3,17", a seed at 15-minute steps as "2050@15"); else
// the pairwise set, the plant where the store's heat takes the place of a far heat pump's
// over the line (tariff, two sites, heat pump: no pairwise row has all three with a
// charging-limited store), the large lossy store at 15-minute steps (its small inlet
// moves it by a fraction of a percent of its content a step) and the CHP unit's minimum
// load beside a store at 15-minute steps.
struct TDispatchPlant {
    int Seed;
    int StepMinutes = 60;
};
std::vector<TDispatchPlant> DispatchSeeds()
{
    std::vector<TDispatchPlant> plants;
    if (!qEnvironmentVariableIsSet("KX_DISPATCH_SEED")) {
        for (const int s : test::PairwiseSeeds()) plants.push_back({s});
        plants.push_back({30});
        plants.push_back({2048 + 2, 15});
        // The CHP unit's minimum-load row beside the 40 MWh store at 15-minute steps.
        plants.push_back({256 + 2, 15});
        return plants;
    }
    const QString v = qEnvironmentVariable("KX_DISPATCH_SEED").trimmed();
    if (v == QLatin1String("all"))
        for (int s = 0; s < test::GeneratedPlantCount; ++s) plants.push_back({s});
    else
        for (const QString& s : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            plants.push_back({s.section(QLatin1Char('@'), 0, 0).trimmed().toInt(),
                              s.contains(QLatin1Char('@')) ? s.section(QLatin1Char('@'), 1).trimmed().toInt() : 60});
    return plants;
}

// The seeds run in shards side by side: the whole set takes many minutes on one core.
constexpr int kDispatchShards = 6;
class GeneratedStorePlant : public StorePlant, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedStorePlant, DispatchAgainstTheLeastCostDispatch)
{
    struct TRow {
        std::string Plant;
        double Priority = NAN, Milp = NAN;
        const char* Rule = nullptr;
    };
    std::vector<TRow> rows;
    int plants = 0;
    const std::vector<TDispatchPlant> seeds = DispatchSeeds();
    for (std::size_t k = 0; k < seeds.size(); ++k) {
        if (int(k % kDispatchShards) != GetParam()) continue;
        const int seed = seeds[k].Seed;
        test::TGeneratedPlant plant = test::GeneratedPlant(seed);
        plant.StepMinutes = seeds[k].StepMinutes;
        test::SetComparisonWeeks(plant);
        const std::string name = plant.Describe().toStdString() + " (rerun with KX_DISPATCH_SEED=" +
                                 std::to_string(seed) +
                                 (plant.StepMinutes != 60 ? "@" + std::to_string(plant.StepMinutes) : std::string()) +
                                 ")";
        TRow row{name};
        // The calculation runs month by month, each month looking a day past its end
        // (the default of the settings) and handing the store's content on: its optimum
        // is the reference; the optimum of the whole period lies at most a little below.
        // (The period of a plant with a minimum load is a mixed-integer programme of an
        // on/off decision a step: its months alone are solved.)
        QString error;
        QJsonObject year;
        if (!plant.ChpMinLoad) {
            year = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"), test::GeneratedPlantProblem(plant), error);
            ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        }
        const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"),
                                                      test::GeneratedPlantProblemByMonths(plant), error);
        ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        const double optimum = best["cost"].toDouble();
        if (!year.isEmpty()) {
            EXPECT_GE(optimum, year["cost"].toDouble() - 1e-6 * std::abs(optimum)) << name;
            std::printf("  %s: the optimum of the months %.1f EUR, of the whole period %.1f\n", name.c_str(), optimum,
                        year["cost"].toDouble());
        }
        for (const int solver : {-1, int(solvEngCbc)}) {
            test::TGeneratedPlant o = plant;
            o.MilpSolver = solver;
            const TGeneratedYear y = CalculateGenerated(o);
            ++plants;
            const std::string path = solver < 0 ? "priority path" : "CBC";
            EXPECT_EQ(y.ExitCode, 0) << name << ", " << path << ": " << y.Messages.join(QLatin1String("; ")).toStdString();
            if (y.ExitCode != 0) continue;
            // Each site's heat: its demand less what was not met, the line's flows (the loss
            // of a direction arrives with it) and what the store kept or lost.
            const double storeTook = o.StorePower() > 0 ? y.StoreIn - y.StoreOut : 0.0;
            const double storeSlack = o.Store == 1 ? o.StoreCapacity() : 0.0;
            const double site1 = y.Heat[0] + y.BA - y.LossBA - y.AB - storeTook;
            const double site2 = y.Heat[1] + y.AB - y.LossAB - y.BA;
            const double demand = y.Demand[0] + y.Demand[1];
            const test::TGeneratedSeries& series = test::GeneratedSeries();
            const double annual =
                o.DemandFactor * (o.TwoSites && !o.EmptySite ? test::PeriodSum(o, series.Demand1) + test::PeriodSum(o, series.Demand2)
                                                             : test::PeriodSum(o, series.Demand));
            EXPECT_NEAR(demand, annual, 1e-3 * annual) << name << ", " << path;
            EXPECT_TRUE(y.ReportBreaks.isEmpty())
                << name << ", " << path << ": the reports do not add up:\n"
                << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
            EXPECT_NEAR(site1, y.Demand[0] - y.Missing[0], storeSlack + 1e-3 * demand)
                << name << ", " << path << ": site 1";
            EXPECT_NEAR(site2, y.Demand[1] - y.Missing[1], 1e-3 * demand) << name << ", " << path << ": site 2";
            // What was not met: as little as the least-cost dispatch leaves, and nothing
            // where it leaves nothing.
            const double unmet = y.Missing[0] + y.Missing[1], bestUnmet = best["unmet"].toDouble();
            EXPECT_NEAR(unmet, bestUnmet, 1e-3 * std::max(bestUnmet, 1.0)) << name << ", " << path << ": heat not met";
            if (o.EmptySite) {
                // Nothing goes over the line to the empty site or back.
                EXPECT_NEAR(y.AB + y.BA, 0.0, 1e-6) << name << ", " << path << ": the line to the empty site";
                EXPECT_NEAR(y.Missing[0], 0.0, 1e-3) << name << ", " << path << ": site 1";
            }
            // The site's electricity demand is the market's where the units do not cover
            // it: all of it met, none of it booked as not met.
            if (o.ElecDemand) {
                const double expected = test::PeriodSum(o, series.ElecDemand);
                EXPECT_NEAR(y.ElecDemand, expected, 1e-3 * expected) << name << ", " << path << ": electricity demand";
            }
            EXPECT_NEAR(y.ElecMissing, 0.0, 1e-3) << name << ", " << path << ": electricity not met";
            if (o.TwoSites) {
                const double hours = double(test::GeneratedHours(o).second);
                EXPECT_NEAR(y.LossAB + y.LossBA, test::gp::LineLoss * hours, 1e-3 * test::gp::LineLoss * hours)
                    << name << ", " << path << ": the line's loss";
            }
            const double diff = (y.Cost - optimum) / std::abs(optimum);
            std::printf("  %s, %s: cost %.1f EUR, optimum %.1f (%+.4f %%)", name.c_str(), path.c_str(), y.Cost,
                        optimum, 100 * diff);
            if (o.HeatPump) std::printf(", heat pump %.1f MWh heat, COP %.3f", y.HeatPumpHeat,
                                        y.HeatPumpElec > 0 ? y.HeatPumpHeat / y.HeatPumpElec : 0.0);
            std::printf("\n    heat: %s; line %.1f / %.1f MWh (loss %.1f / %.1f); store in %.1f, out %.1f; not met %.1f / "
                        "%.1f\n",
                        qPrintable(y.Units), y.AB, y.BA, y.LossAB, y.LossBA, y.StoreIn, y.StoreOut, y.Missing[0],
                        y.Missing[1]);
            EXPECT_GE(diff, -1e-6) << name << ", " << path << ": below the optimum";
            if (solver >= 0) {
                row.Milp = diff;
                EXPECT_LE(diff, 1e-4) << name << ", " << path;
                continue;
            }
            row.Priority = diff;
            if (diff <= 5e-3) continue;
            const TPriorityRule* rule = nullptr;
            for (const TPriorityRule& r : PriorityRules())
                if (r.Applies(o)) rule = &r;
            if (!rule) {
                ADD_FAILURE() << name << ": " << 100 * diff << " % above the optimum and no rule explains it";
                continue;
            }
            EXPECT_LE(diff, rule->Bound) << name << ": the rule \"" << rule->Rule << "\" does not explain the difference";
            row.Rule = rule->Rule;
        }
        rows.push_back(row);
    }
    std::printf("%d plants calculated:\n", plants);
    double largest = 0, largestMilp = 0;
    const char* largestRule = "none";
    for (const TRow& r : rows) {
        std::printf("  %s: priority path %+.4f %%, CBC %+.4f %%%s%s\n", r.Plant.c_str(), 100 * r.Priority, 100 * r.Milp,
                    r.Rule ? " by the rule: " : "", r.Rule ? r.Rule : "");
        if (r.Priority > largest) {
            largest = r.Priority;
            largestRule = r.Rule ? r.Rule : "within 0.5 %";
        }
        largestMilp = std::max(largestMilp, std::abs(r.Milp));
    }
    std::printf("the largest priority-path difference %.3f %% (%s); the largest CBC difference %.4f %%\n",
                100 * largest, largestRule, 100 * largestMilp);
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedStorePlant, ::testing::Range(0, kDispatchShards),
                         [](const ::testing::TestParamInfo<int>& I) { return "Seeds" + std::to_string(I.param); });

}  // namespace
}  // namespace kx
