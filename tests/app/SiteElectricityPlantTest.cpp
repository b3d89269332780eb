// A site's own electricity demand beside its heat plant on the priority path, the plants
// built as a user makes them (tests/app/GeneratedPlant.h) and calculated by the program's
// test run, against the least-cost dispatch of the same hours with the demand met by the
// units' power or the spot market (tests/data/plant_lp/site_power_lp.py, scipy's HiGHS):
// the demand is bought once, never also booked as not met, and the units keep their
// dispatch of a plant without it (a CHP unit keeps exporting, a heat pump keeps its
// cheap hours, a wind farm or a photovoltaic plant keeps selling all it makes). Beside a rejection unit the CHP
// unit rejects heat as its strategy lets it: never, or where its power pays for its gas;
// where the price falls below zero the wind farm and the photovoltaic plant sell nothing.
// A flat-plate or evacuated-tube collector field's free heat is all taken.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/RejectionData.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/StartedProgram.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlantCalc.h"
#include "solvers/rOziDSolver.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace kx {
namespace {

struct TUnitYear {
    double Heat = 0, ElecOut = 0, ElecIn = 0;  // MWh
};

struct TPowerYear {
    int ExitCode = -1;
    QStringList Messages;
    std::map<QString, TUnitYear> Units;
    double Sale = 0, Purchase = 0;  // the market's, MWh
    double ElecNotMet = 0;          // MWh
    double Cost = 0;                // operation expenditures less revenues, EUR
    // The mixed-integer path's log: the solver's objective, the result of the strategy's
    // payments beside it, and the gap asked for (a fraction).
    double LikeObjective = NAN;  // over the days the result keeps
    QString ObjectiveAndResult;
    double Gap = NAN;
    QStringList ReportBreaks;
};

struct TCase {
    const char* Name;
    int Seed;  // the generated plant: 0 a boiler and a CHP unit on spot, 4 on a tariff, 16 with a
               // heat pump, 32 with an electric boiler
    bool Wind;
    bool NoChp = false;
    int Rejection = -1;  // the CHP unit's heat rejection strategy beside a rejection unit
    double SpotShift = 0;  // EUR/MWh off the spot price in every hour
    int Solver = -1;       // the priority path, or the mixed-integer path with this solver
    bool Pv = false;       // a photovoltaic plant selling to the market
    bool ElecDemand = true;
    int Collector = 0;     // a flat-plate (1) or evacuated-tube (2) collector field beside the boiler
};
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Name; }

class SiteElectricityPlant : public test::TPlantProgramTest, public ::testing::WithParamInterface<TCase> {
protected:
    SiteElectricityPlant() : TPlantProgramTest(QStringLiteral("siteelectricity")) {}

    TPowerYear Calculate(const test::TGeneratedPlant& P)
    {
        const QString file = NextProject(QStringLiteral("Power"),
                                         [&](TKVMain& Alt) { test::BuildGeneratedPlant(Alt, P); });
        TPowerYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* markets = static_cast<TPriorityPeriodsCalc*>(reg.GetFromId(ridPriorityPeriodsCalc));
            if (!units || !fuels || !markets) return;
            const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                TUnitYear& y = r.Units[units->GetProdUnit(u)->GetDataName()];
                for (int32_t m = 0; m < 12; ++m) {
                    y.Heat += units->GetMFuelProduction2(m, u, heat, fctAll);
                    y.ElecOut += units->GetMFuelProduction2(m, u, elec, fctAll);
                    y.ElecIn += units->GetMFuelConsumption2(m, u, elec, fctAll);
                }
            }
            for (int32_t m = 0; m < 12; ++m) {
                r.Sale += markets->GetMElecSale(m, -1, 0);
                r.Purchase += markets->GetMElecPurchase(m, -1, 0);
            }
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kElectricityFuelID, 0, x)) r.ElecNotMet += m->Total();
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
            if (TProjectID* pid = GetProjectIDCalc()->GetData(); pid && pid->UseMilpSolver()) {
                r.Gap = pid->MilpCbcRatio();
                // "... the objective over the same days <x> (...) higher by ...", or without
                // extra days "... the objective higher by ...": the total's line then.
                for (const QString& l : pid->CalcLogSLGeneral()) {
                    const QRegularExpressionMatch same =
                        QRegularExpression(QStringLiteral("over the same days (-?[0-9,]+)")).match(l);
                    if (l.startsWith(QLatin1String("Objective and result:"))) {
                        r.ObjectiveAndResult = l;
                        if (same.hasMatch()) r.LikeObjective = same.captured(1).remove(QLatin1Char(',')).toDouble();
                    }
                    if (l.startsWith(QLatin1String("Total objective:")) && std::isnan(r.LikeObjective)) {
                        QString digits = l.mid(l.indexOf(QLatin1Char(';')) + 1);
                        digits.remove(QRegularExpression(QStringLiteral("[^0-9-]")));
                        r.LikeObjective = digits.toDouble();
                    }
                }
            }
        });
        return r;
    }
};

constexpr double Tolerance = 0.005;  // of the least-cost dispatch's figures

TEST_P(SiteElectricityPlant, TheDemandIsMetOnceAndTheUnitsKeepTheirLeastCostDispatch)
{
    const TCase& c = GetParam();
    test::TGeneratedPlant plant = test::GeneratedPlant(c.Seed);
    plant.ElecDemand = c.ElecDemand;
    plant.Wind = c.Wind;
    plant.Pv = c.Pv;
    plant.Collector = c.Collector;
    plant.NoChp = c.NoChp;
    plant.ChpRejection = c.Rejection;
    plant.SpotShift = c.SpotShift;
    plant.MilpSolver = c.Solver;
    QString error;
    const QJsonObject best =
        test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), test::GeneratedPlantProblem(plant), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const TPowerYear y = Calculate(plant);
    std::printf("[%s] exit %d: sale %.1f MWh (optimum %.1f), purchase %.1f (optimum %.1f), electricity not met %.1f\n",
                c.Name, y.ExitCode, y.Sale, best["export"].toDouble(), y.Purchase, best["import"].toDouble(),
                y.ElecNotMet);
    for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
    ASSERT_EQ(y.ExitCode, 0);
    EXPECT_TRUE(y.ReportBreaks.isEmpty()) << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();

    // Met by the units or the market, never also booked as not met.
    EXPECT_NEAR(y.ElecNotMet, 0.0, 1e-3);
    const double scale = best["import"].toDouble() + best["export"].toDouble();
    EXPECT_NEAR(y.Purchase, best["import"].toDouble(), Tolerance * scale);
    EXPECT_NEAR(y.Sale, best["export"].toDouble(), Tolerance * scale);

    // The units' dispatch. The payments price the units' own flows only, so the year's
    // cost is the optimum's without the demand's electricity (the same price bought or
    // sold in every hour).
    for (const QJsonValue& v : best["units"].toArray()) {
        const QJsonObject u = v.toObject();
        const TUnitYear& p = y.Units.at(u["name"].toString());
        const double e = u["elec"].toDouble();
        std::printf("  %s: heat %.1f MWh (optimum %.1f), electricity %+.1f (optimum %+.1f)\n",
                    qPrintable(u["name"].toString()), p.Heat, u["heat"].toDouble(), p.ElecOut - p.ElecIn, e);
        EXPECT_NEAR(p.Heat, u["heat"].toDouble(), Tolerance * std::max(u["heat"].toDouble(), 100.0))
            << qPrintable(u["name"].toString());
        EXPECT_NEAR(p.ElecOut - p.ElecIn, e, Tolerance * std::max(std::abs(e), 100.0)) << qPrintable(u["name"].toString());
    }
    for (const QJsonValue& v : best["power_units"].toArray()) {
        const QJsonObject u = v.toObject();
        const double e = u["elec"].toDouble();
        const TUnitYear& p = y.Units.at(u["name"].toString());
        std::printf("  %s: electricity %.1f MWh (optimum %.1f)\n", qPrintable(u["name"].toString()), p.ElecOut, e);
        EXPECT_NEAR(p.ElecOut, e, Tolerance * e) << qPrintable(u["name"].toString());
    }
    // What the units made beyond the heat demand went to the rejection unit, as much as the
    // least-cost dispatch rejects where the strategy lets the CHP unit reject.
    double heat = 0;
    for (const auto& [name, u] : y.Units) heat += u.Heat;
    const double rejected = heat - test::gp::AnnualHeat;
    std::printf("  rejected %.1f MWh (optimum %.1f)\n", rejected, best["rejected"].toDouble());
    EXPECT_NEAR(rejected, best["rejected"].toDouble(), Tolerance * std::max(best["rejected"].toDouble(), 100.0));
    const double optimum = best["cost"].toDouble() - best["demand_cost"].toDouble();
    std::printf("  cost %.1f EUR, optimum %.1f (%+.4f %%)\n", y.Cost, optimum, 100 * (y.Cost - optimum) / optimum);
    EXPECT_NEAR(y.Cost, optimum, Tolerance * std::abs(optimum));
}

INSTANTIATE_TEST_SUITE_P(Plants, SiteElectricityPlant,
                         ::testing::Values(TCase{"BesideABoilerAlone", 0, false, true},
                                           TCase{"BesideABoilerAloneWithCbc", 0, false, true, -1, 0, solvEngCbc},
                                           TCase{"BesideABoilerAndACHPUnit", 0, false},
                                           TCase{"BesideABoilerAndACHPUnitWithCbc", 0, false, false, -1, 0, solvEngCbc},
                                           TCase{"WithAHeatPump", 16, false},
                                           TCase{"WithAHeatPumpWithCbc", 16, false, false, -1, 0, solvEngCbc},
                                           TCase{"WithAWindFarm", 0, true},
                                           // Hours below 0 EUR/MWh: the wind farm sells none there,
                                           // beside the demand and alone.
                                           TCase{"WithAWindFarmAtPricesBelowZero", 0, true, false, -1, 20},
                                           TCase{"WithAWindFarmAtPricesBelowZeroWithCbc", 0, true, false, -1, 20,
                                                 solvEngCbc},
                                           TCase{.Name = "AWindFarmAloneAtPricesBelowZero", .Seed = 0, .Wind = true,
                                                 .NoChp = true, .SpotShift = 20, .ElecDemand = false},
                                           TCase{.Name = "AWindFarmAloneAtPricesBelowZeroWithCbc", .Seed = 0,
                                                 .Wind = true, .NoChp = true, .SpotShift = 20, .Solver = solvEngCbc,
                                                 .ElecDemand = false},
                                           // The CHP unit beside a rejection unit, by its strategy.
                                           TCase{"RejectingNever", 0, false, false, bosNone},
                                           TCase{"RejectingAlways", 0, false, false, bosAll},
                                           TCase{"RejectingWhereTheNetProductionCostIsNegative", 0, false, false,
                                                 bosOnlyNegative},
                                           TCase{"RejectingNeverWithCbc", 0, false, false, bosNone, 0, solvEngCbc},
                                           TCase{"RejectingAlwaysWithCbc", 0, false, false, bosAll, 0, solvEngCbc},
                                           TCase{"RejectingWhereTheNetProductionCostIsNegativeWithCbc", 0, false,
                                                 false, bosOnlyNegative, 0, solvEngCbc},
                                           // An electric boiler beside the gas boiler, and a
                                           // fixed tariff in place of the spot price.
                                           TCase{"WithAnElectricBoiler", 32, false, true},
                                           TCase{"WithAnElectricBoilerWithCbc", 32, false, true, -1, 0, solvEngCbc},
                                           TCase{"OnAFixedTariff", 4, false},
                                           TCase{"OnAFixedTariffWithCbc", 4, false, false, -1, 0, solvEngCbc},
                                           TCase{"WithAWindFarmWithCbc", 0, true, false, -1, 0, solvEngCbc},
                                           // The photovoltaic plant sells all it makes beside
                                           // the demand, and alone nothing below 0 EUR/MWh.
                                           TCase{.Name = "WithPhotovoltaics", .Seed = 0, .Wind = false, .NoChp = true,
                                                 .Pv = true},
                                           TCase{.Name = "WithPhotovoltaicsWithCbc", .Seed = 0, .Wind = false,
                                                 .NoChp = true, .Solver = solvEngCbc, .Pv = true},
                                           TCase{.Name = "PhotovoltaicsAloneAtPricesBelowZero", .Seed = 0,
                                                 .Wind = false, .NoChp = true, .SpotShift = 60, .Pv = true, .ElecDemand = false},
                                           TCase{.Name = "PhotovoltaicsAloneAtPricesBelowZeroWithCbc", .Seed = 0,
                                                 .Wind = false, .NoChp = true, .SpotShift = 60, .Solver = solvEngCbc,
                                                 .Pv = true, .ElecDemand = false},
                                           // A collector field's free heat goes first.
                                           TCase{.Name = "WithAFlatPlateCollector", .Seed = 0, .Wind = false,
                                                 .NoChp = true, .Collector = 1},
                                           TCase{.Name = "WithAFlatPlateCollectorWithCbc", .Seed = 0, .Wind = false,
                                                 .NoChp = true, .Solver = solvEngCbc, .Collector = 1},
                                           TCase{.Name = "WithAnEvacuatedTubeCollector", .Seed = 0, .Wind = false,
                                                 .NoChp = true, .Collector = 2},
                                           TCase{.Name = "WithAnEvacuatedTubeCollectorWithCbc", .Seed = 0,
                                                 .Wind = false, .NoChp = true, .Solver = solvEngCbc, .Collector = 2}),
                         [](const ::testing::TestParamInfo<TCase>& I) { return std::string(I.param.Name); });

TEST_F(SiteElectricityPlant, ABonusOnTheExportIsEarnedOnTheSaleTheResultBooks)
{
    // "Power bonus" pays a quarter of 40 EUR on each MWh the market's export books, the
    // net sale of a step: the mixed-integer path must not buy power to resell it for the
    // bonus (its objective then earned what no result showed), and lies at the least-cost
    // dispatch of the same payments, no dearer than the priority path.
    test::TGeneratedPlant plant = test::GeneratedPlant(0);
    plant.ElecDemand = true;
    plant.ExportBonus = 40;
    QString error;
    const QJsonObject best =
        test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), test::GeneratedPlantProblem(plant), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble() - best["demand_cost"].toDouble();
    double priorityCost = NAN;
    for (const int solver : {-1, int(solvEngCbc)}) {
        plant.MilpSolver = solver;
        const TPowerYear y = Calculate(plant);
        const char* path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d: cost %.1f EUR (optimum %.1f, %+.4f %%), sale %.1f MWh (optimum %.1f), purchase "
                    "%.1f (optimum %.1f)\n",
                    path, y.ExitCode, y.Cost, optimum, 100 * (y.Cost - optimum) / optimum, y.Sale,
                    best["export"].toDouble(), y.Purchase, best["import"].toDouble());
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path << ": below the optimum";
        if (solver < 0) {
            priorityCost = y.Cost;
            continue;
        }
        EXPECT_NEAR(y.Cost, optimum, 1e-3 * std::abs(optimum)) << path;
        const double scale = best["import"].toDouble() + best["export"].toDouble();
        EXPECT_NEAR(y.Sale, best["export"].toDouble(), Tolerance * scale) << path;
        EXPECT_NEAR(y.Purchase, best["import"].toDouble(), Tolerance * scale) << path;
        EXPECT_LE(y.Cost, priorityCost + 1e-6 * std::abs(priorityCost)) << path;
        // Every payment of the plant is in the strategy: over the days the result keeps
        // (each month's period also optimises an extra day), the objective is the
        // result's money within the solver's gap, the log says by how much, and nothing
        // warns.
        std::printf("  objective %.1f over the result's days, result %.1f EUR, gap %.6f; %s\n", y.LikeObjective,
                    -y.Cost, y.Gap, qPrintable(y.ObjectiveAndResult));
        ASSERT_FALSE(y.ObjectiveAndResult.isEmpty()) << path;
        EXPECT_NEAR(y.LikeObjective, -y.Cost, y.Gap * std::abs(y.Cost) + 1) << path;
        for (const QString& m : y.Messages) {
            EXPECT_FALSE(m.contains(QLatin1String("simultaneous"), Qt::CaseInsensitive)) << qPrintable(m);
            EXPECT_FALSE(m.contains(QLatin1String("objective"), Qt::CaseInsensitive)) << qPrintable(m);
        }
    }
}

}  // namespace
}  // namespace kx
