// Electricity stores of each kind the storage list's "New" makes (a battery, a fleet of
// electric cars, a pumped-hydro reservoir) in the generated plants (tests/app/GeneratedPlant.h):
// beside the CHP unit and the site's own electricity demand, on spot and on a tariff, the
// demand linked to the market or not, hourly and at 15 minutes, at one site or at each of
// two with a demand at each; and beside a wind farm or a photovoltaic plant alone at
// prices below 0. Each calculated by the program's test run for two weeks, on the
// priority path and with CBC, against the least-cost dispatch of the same steps
// (tests/data/plant_lp/plant_lp.py on scipy's HiGHS): the demand met by the market, never
// booked as not met (before, beside a store the stand-in for missing electricity ran at
// its whole million MW in every step), and a unit whose power only sells below 0 stands
// still there beside a store as alone (before, the wind farm sold in every such hour).
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/support/TestSupport.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace kx {
namespace {

using namespace test;

struct TElecStoreCase {
    const char* Name;
    int Seed;                   // the generated plant (4096: site 1's electricity demand beside the CHP unit)
    int32_t Kind;               // the store's capacity type
    bool AtBothSites = false;   // a store and an electricity demand at site 2 too
    bool Linked = false;        // the electricity demands linked to the market in the operation strategy
    int Step = 60;              // minutes
    bool Wind = false, Pv = false;  // beside a wind farm or a photovoltaic plant (no CHP unit)
    double SpotShift = 0;       // EUR/MWh off the spot price
    int From = 1;               // the first of this month, for 14 days
};
void PrintTo(const TElecStoreCase& C, std::ostream* Os) { *Os << C.Name; }

class ElectricityStorePlant : public TPlantProgramTest, public ::testing::WithParamInterface<TElecStoreCase> {
protected:
    ElectricityStorePlant() : TPlantProgramTest(QStringLiteral("elecstore")) {}
};

constexpr int Days = 14;

TEST_P(ElectricityStorePlant, MeetsTheDemandOnceAndSellsOnlyWhatPays)
{
    const TElecStoreCase& c = GetParam();
    TGeneratedPlant plant = GeneratedPlant(c.Seed);
    plant.StepMinutes = c.Step;
    plant.Wind = c.Wind;
    plant.Pv = c.Pv;
    plant.NoChp = c.Wind || c.Pv;
    plant.ElecDemand = !plant.NoChp;
    plant.SpotShift = c.SpotShift;
    for (int site = 0; site < (c.AtBothSites ? 2 : 1); ++site)
        plant.Stores.push_back({c.Kind, site, false, QStringLiteral("Store %1").arg(site + 1)});
    const TGeneratedSeries& s = GeneratedSeries();
    const TDateTime from = EncodeDate(gp::Year, c.From, 1);
    const int yearHours = int(s.Outdoor.size()), first = int(std::lround((from - s.Start) * 24));

    QJsonObject problem = ProblemOfHours(GeneratedPlantProblem(plant), first, 24 * Days, yearHours);
    problem["by_months"] = QJsonObject{{"extra_days", 1}};
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    std::map<QString, double> made;  // the power units' sale in the optimum
    for (const QJsonValue& v : best["carrier_units"].toArray())
        made[v.toObject()["name"].toString()] = v.toObject()["made"].toDouble();

    for (const int solver : {-1, int(solvEngCbc)}) {
        TGeneratedPlant p = plant;
        p.MilpSolver = solver;
        const std::string path = std::string(c.Name) + (solver < 0 ? ", priority path" : ", CBC");
        const QString file = NextProject(QStringLiteral("ElecStore"), [&](TKVMain& Alt) {
            BuildGeneratedPlant(Alt, p);
            TKVSubData& sites = Node(Alt, ridSitesDataCalc);
            std::vector<TDemandData*> demands;
            ForEachNodePreOrder(Node(Alt, ridDemandCalc), [&](TKVSubData& N) {
                if (auto* d = dynamic_cast<TDemandData*>(N.BaseData()); d && d->DemandType() == dtElectricity)
                    demands.push_back(d);
            });
            if (c.AtBothSites)
                demands.push_back(&AddHourlyDemand(Alt, s.Start, sites.SubData().Items(1).BaseData()->UniqueID(),
                                                   kElectricityFuelID, QStringLiteral("Town 2 power"), s.ElecDemand));
            // As the operation strategy's market page links them.
            const auto* market = dynamic_cast<TPriorityPeriods*>(Node(Alt, ridPriorityPeriodsCalc).SubData().Items(0).BaseData());
            if (c.Linked && market)
                for (TDemandData* d : demands) d->SetMarketID(market->UniqueID());
            CalculateDays(Alt, from, Days);
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        QStringList messages, breaks;
        int exitCode = -1;
        double notMet = 0, heatNotMet = 0, cost = 0;
        std::map<QString, double> sold;
        RunQuantTest(file, messages, [&](int ExitCode) {
            exitCode = ExitCode;
            TKVMain* alt = CalculatedProject(messages);
            if (!alt || ExitCode != 0) return;
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x) {
                    if (const TTimeValue* t = GetMissingDemand(kElectricityFuelID, 0, x)) notMet += t->Total();
                    if (const TTimeValue* t = GetMissingDemand(kHeatFuelID, 0, x)) heatNotMet += t->Total();
                }
            auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
            const int32_t elec = GetFuelDataCalc()->UIDToNdx(kElectricityFuelID);
            for (int32_t u = 0; units && u < units->ProductionUnitCount(); ++u)
                sold[units->GetProdUnit(u)->GetDataName()] = units->GetMFuelProduction2(0, u, elec, fctAll);
            cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            breaks = ReportBalanceBreaks();
        });
        const double diff = (cost - optimum) / std::abs(optimum);
        std::printf("[%s] exit %d: cost %.1f EUR, optimum %.1f (%+.4f %%), electricity not met %.1f MWh\n", path.c_str(),
                    exitCode, cost, optimum, 100 * diff, notMet);
        ASSERT_EQ(exitCode, 0) << path << ": " << messages.join(QLatin1String("; ")).toStdString();
        EXPECT_EQ(notMet, 0.0) << path;
        EXPECT_NEAR(heatNotMet, best["unmet"].toDouble(), 1e-3) << path;
        EXPECT_TRUE(breaks.isEmpty()) << path << ": " << breaks.join(QLatin1Char('\n')).toStdString();
        for (const QString& unit : {gp::Wind, gp::Pv})
            if (made.count(unit)) {
                std::printf("  %s: %.1f MWh (optimum %.1f)\n", qPrintable(unit), sold[unit], made[unit]);
                EXPECT_NEAR(sold[unit], made[unit], 5e-3 * made[unit]) << path << ": " << unit.toStdString();
            }
        EXPECT_GE(diff, -1e-6) << path << ": below the optimum";
        EXPECT_LE(diff, solver < 0 ? 5e-3 : 1e-4) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, ElectricityStorePlant,
    ::testing::Values(TElecStoreCase{"BatteryBesideTheChpAndADemand", 4096, ctBattery},
                      TElecStoreCase{.Name = "CarsBesideTheChpAndADemandAt15Minutes", .Seed = 4096, .Kind = ctDemand,
                                     .Step = 15},
                      TElecStoreCase{"ReservoirBesideADemandOnATariff", 4096 + 4, ctHydro},
                      TElecStoreCase{.Name = "BatteryBesideADemandLinkedToTheMarket", .Seed = 4096, .Kind = ctBattery,
                                     .Linked = true},
                      TElecStoreCase{.Name = "BatteriesAtTwoSitesEachBesideADemand", .Seed = 4096 + 8,
                                     .Kind = ctBattery, .AtBothSites = true},
                      TElecStoreCase{.Name = "CarsAtTwoSitesEachBesideADemandAt15Minutes", .Seed = 4096 + 8,
                                     .Kind = ctDemand, .AtBothSites = true, .Step = 15},
                      // Two weeks of June, the price below 0 in 56 hours.
                      TElecStoreCase{.Name = "WindFarmBesideABatteryAtPricesBelowZero", .Seed = 0, .Kind = ctBattery,
                                     .Wind = true, .SpotShift = 20, .From = 6},
                      TElecStoreCase{.Name = "WindFarmBesideABatteryAtPricesBelowZeroAt15Minutes", .Seed = 0,
                                     .Kind = ctBattery, .Step = 15, .Wind = true, .SpotShift = 20, .From = 6},
                      TElecStoreCase{.Name = "PhotovoltaicsBesideCarsAtPricesBelowZero", .Seed = 0, .Kind = ctDemand,
                                     .Pv = true, .SpotShift = 60, .From = 6}),
    [](const ::testing::TestParamInfo<TElecStoreCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
