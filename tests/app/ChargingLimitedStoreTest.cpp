// The district-heating plant with a heat store whose charging limits are on, as the
// storage editor's "Charging / Discharging" leaves it (inlet and outlet capacity typed,
// the editor's efficiencies), calculated by the program's test calculation on the
// priority path and on the mixed-integer path: the year's heat closes its balance
// (production = demand + what the store took in less what it gave back, the store's
// content change and losses out of that) and the cost lies at the least-cost dispatch
// of the same plant solved by scipy's HiGHS.
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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

class ChargingLimitedStore : public test::TPlantProgramTest, public ::testing::WithParamInterface<TCase> {
protected:
    ChargingLimitedStore() : TPlantProgramTest(QStringLiteral("chargestore")) {}

    static TDistrictHeatingOptions Options(const TCase& C)
    {
        TDistrictHeatingOptions o;
        o.WithStore = true;
        o.StoreChargePower = C.Power;
        o.MilpSolver = C.Solver;
        return o;
    }

    TStoreYear Calculate(const TCase& C)
    {
        const QString file = MakeProject(QStringLiteral("Store.kxpx"),
                                         [&](TKVMain& Alt) { test::BuildDistrictHeatingPlant(Alt, Options(C)); });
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
};

TEST_P(ChargingLimitedStore, ClosesTheHeatBalanceAtTheLeastCost)
{
    const TCase& c = GetParam();
    QString error;
    const QJsonObject best = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(Options(c)), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TStoreYear y = Calculate(c);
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
        // On the priority path the store's inlet takes only heat that no demand asks
        // for and starts no unit of its own, so the store stays idle beside units that
        // follow the demand: the cost is that of the best dispatch without the store.
        TDistrictHeatingOptions without = Options(c);
        without.WithStore = false;
        const QJsonObject noStore = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(without), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        std::printf("  without the store the optimum is %.1f EUR\n", noStore["cost"].toDouble());
        EXPECT_NEAR(y.Cost, noStore["cost"].toDouble(), 5e-3 * std::abs(noStore["cost"].toDouble()));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ChargingLimitedStore,
                         ::testing::Values(TCase{"Priority", 10, -1}, TCase{"PriorityNarrowInlet", 2, -1},
                                           TCase{"MilpCbc", 10, solvEngCbc}),
                         [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
