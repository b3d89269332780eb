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
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/StartedProgram.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <gtest/gtest.h>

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
    double Cycles = 0;
    double Cost = 0;  // operation expenditures less revenues, EUR
};

struct TCase {
    const char* Name;
    double Power;   // the store's inlet and outlet capacity, MW
    int Solver;     // -1: the priority path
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
        o.MilpSolver = C.Solver;
        return o;
    }

    TStoreYear Calculate(const TDistrictHeatingOptions& O)
    {
        // A plant after another: the program of the last one goes first.
        if (FRuns > 0) {
            test::StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        const QString file = MakeProject(QStringLiteral("Store%1.kxpx").arg(++FRuns),
                                         [&](TKVMain& Alt) { test::BuildDistrictHeatingPlant(Alt, O); });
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
                }
                r.Cycles = s->GetACycles(0);
            }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        });
        return r;
    }
    int FRuns = 0;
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
    std::printf("[%s] exit %d: heat %.1f MWh, demand %.1f, store in %.1f out %.1f (content +%.1f -%.1f), "
                "%.2f cycles, cost %.1f EUR (optimum %.1f)\n",
                c.Name, y.ExitCode, y.Heat, y.Demand, y.In, y.Out, y.InContent, y.OutContent, y.Cycles, y.Cost,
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
    EXPECT_LE(y.InContent - y.OutContent, dh::StoreCapacity + 1e-6);
    EXPECT_GE(y.InContent - y.OutContent, -1e-6);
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

INSTANTIATE_TEST_SUITE_P(Paths, ChargingLimitedStore,
                         ::testing::Values(TCase{"Priority", 10, -1}, TCase{"PriorityNarrowInlet", 2, -1},
                                           TCase{"MilpCbc", 10, solvEngCbc}),
                         [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

// The plants of a seed: its store (none, on the site's heat node, with charging limits
// of 10 or 4 MW), its market (hourly spot or a one-period tariff) and the order the
// units were made in, every value of each at least once over the seeds; each plant is
// calculated on the priority path and with CBC and compared with the least-cost
// dispatch of the same hours. The mixed-integer path must reach the optimum; the
// priority path lies within 0.5 % of it or a rule of the priority dispatch, named in
// the table below, explains the difference.
struct TSeedPlant {
    int Seed;
    TDistrictHeatingOptions Options;
    QString Describe() const
    {
        const char* store = !Options.WithStore                ? "no store"
                            : Options.StoreChargePower == 0.0 ? "store on the heat node"
                                                              : "store with charging limits";
        return QStringLiteral("seed %1: %2%3, %4, %5 first")
            .arg(Seed)
            .arg(QLatin1String(store))
            .arg(Options.StoreChargePower > 0 ? QStringLiteral(" of %1 MW").arg(Options.StoreChargePower) : QString())
            .arg(Options.TariffMarket ? QStringLiteral("tariff") : QStringLiteral("spot"))
            .arg(Options.BoilerFirst ? QStringLiteral("boiler") : QStringLiteral("CHP"));
    }
};

TSeedPlant PlantOfSeed(int Seed)
{
    TSeedPlant p{Seed, {}};
    const int store = Seed % 4, market = (Seed / 4) % 2;
    p.Options.WithStore = store > 0;
    p.Options.StoreChargePower = store == 2 ? 10 : store == 3 ? 4 : 0;
    p.Options.TariffMarket = market == 1;
    p.Options.BoilerFirst = (Seed / 2) % 2 == 0;
    return p;
}

// The priority rules that let the priority path differ from the optimum, where they
// apply and how far above the optimum they may leave it.
struct TPriorityRule {
    const char* Rule;
    std::function<bool(const TDistrictHeatingOptions&)> Applies;
    double Bound;  // relative to the optimum
};
const std::vector<TPriorityRule>& PriorityRules()
{
    // None so far: every seed lies within 0.5 %. A rule that explains a larger
    // difference joins here with the plants it applies to and its bound.
    static const std::vector<TPriorityRule> rules;
    return rules;
}

TEST_F(StorePlant, DispatchOfGeneratedPlantsAgainstTheLeastCostDispatch)
{
    // KX_DISPATCH_SEED reruns one seed.
    std::vector<int> seeds;
    if (qEnvironmentVariableIsSet("KX_DISPATCH_SEED"))
        seeds.push_back(qEnvironmentVariableIntValue("KX_DISPATCH_SEED"));
    else
        for (int s = 0; s < 8; ++s) seeds.push_back(s);
    int plants = 0;
    double largest = 0;
    QString largestRule = QStringLiteral("none");
    for (const int seed : seeds) {
        const TSeedPlant plant = PlantOfSeed(seed);
        const std::string name = plant.Describe().toStdString() + " (rerun with KX_DISPATCH_SEED=" +
                                 std::to_string(seed) + ")";
        QString error;
        const QJsonObject best = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(plant.Options), error);
        ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        const double optimum = best["cost"].toDouble();
        for (const int solver : {-1, int(solvEngCbc)}) {
            TDistrictHeatingOptions o = plant.Options;
            o.MilpSolver = solver;
            const TStoreYear y = Calculate(o);
            ++plants;
            const std::string path = solver < 0 ? "priority path" : "CBC";
            EXPECT_EQ(y.ExitCode, 0) << name << ", " << path << ": " << y.Messages.join(QLatin1String("; ")).toStdString();
            if (y.ExitCode != 0) continue;
            // The year's heat: the demand and what the store kept or lost.
            const double storeTook = o.StoreChargePower > 0 ? y.In - y.Out : 0.0;
            const double storeSlack = o.WithStore ? dh::StoreCapacity : 0.0;
            EXPECT_NEAR(y.Heat, y.Demand + storeTook, o.StoreChargePower > 0 ? 1e-3 * y.Demand : storeSlack + 1e-3 * y.Demand)
                << name << ", " << path;
            const double diff = (y.Cost - optimum) / std::abs(optimum);
            std::printf("  %s, %s: cost %.1f EUR, optimum %.1f (%+.4f %%)\n", name.c_str(), path.c_str(), y.Cost, optimum,
                        100 * diff);
            EXPECT_GE(diff, -1e-6) << name << ", " << path << ": below the optimum";
            if (solver >= 0) {
                EXPECT_LE(diff, 1e-4) << name << ", " << path;
                continue;
            }
            QString why = QStringLiteral("within 0.5 %");
            if (diff > 5e-3) {
                const TPriorityRule* rule = nullptr;
                for (const TPriorityRule& r : PriorityRules())
                    if (r.Applies(o)) rule = &r;
                ASSERT_NE(rule, nullptr) << name << ": " << 100 * diff << " % above the optimum and no rule explains it";
                EXPECT_LE(diff, rule->Bound) << name << ": the rule \"" << rule->Rule
                                             << "\" does not explain the difference";
                why = QString::fromLatin1(rule->Rule);
            }
            if (diff > largest) {
                largest = diff;
                largestRule = plant.Describe() + QStringLiteral(": ") + why;
            }
        }
    }
    std::printf("%d plants calculated; the largest priority-path difference %.3f %% (%s)\n", plants, 100 * largest,
                qPrintable(largestRule));
}

}  // namespace
}  // namespace kx
