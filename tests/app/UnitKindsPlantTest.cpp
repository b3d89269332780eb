// Plants with chillers built as a user makes them (a gas boiler, a heat and a cooling
// demand, an absorption chiller on the site's heat; an electrical chiller beside it),
// calculated by the program's test run on both paths: every site's heat and cooling
// closes with the units' flows and what was not met.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace kx {
namespace {

namespace ch {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 30000, GasPrice = 35, BoilerHeat = 12, BoilerEfficiency = 0.92;
inline constexpr double AbsorberHeat = 2.857, AbsorberCooling = 2;  // MW in, MW out
inline constexpr double ChillerElec = 1, ChillerCooling = 3;  // MW in, MW out
inline constexpr double ChpHeat = 4, ChpElec = 3.6, ChpGas = 8.6;  // MW
inline const QString Boiler = QStringLiteral("Boiler"), Absorber = QStringLiteral("Absorption chiller"),
                     Chiller = QStringLiteral("Electrical chiller"), Chp = QStringLiteral("CHP");
}  // namespace ch

struct TChillerYear {
    int ExitCode = -1;
    QStringList Messages;
    std::map<QString, std::map<uint32_t, double>> Out, In;  // per unit and carrier, MWh
    std::map<uint32_t, double> Demand, NotMet;               // per carrier, MWh
    double Cost = 0;
    QStringList ReportBreaks;
};

struct TChillerPlant {
    int MilpSolver = -1;
    bool Absorber = true;    // the absorption chiller beside the boiler
    bool Electrical = false;  // an electrical chiller on the spot market
    bool Chp = false;         // a CHP unit selling on the spot market beside the boiler
};

std::vector<double> CoolingDemand(const examples::TPlantYear& Y)
{
    std::vector<double> d;
    for (size_t h = 0; h < Y.Outdoor.size(); ++h) d.push_back(std::max(0.0, 0.12 * (Y.Outdoor[h] - 8)));
    return d;
}

void BuildChillerPlant(TKVMain& Alt, const TChillerPlant& P)
{
    using namespace examples;
    const TPlantYear y = PlantYear(ch::Year);
    const TExtCondWeather& spot = StartPlantProject(Alt, y);
    const uint32_t site = FirstSiteId(Alt);
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    AddHeatDemand(Alt, y.Start, site, QStringLiteral("Town"), HeatDemand(y.Outdoor, 0.5, ch::AnnualHeat));
    auto& cooling = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kCoolingFuelID), "TDemandData",
                                         QStringLiteral("Offices"));
    cooling.SetSiteID(site);
    cooling.SetWeatherDependend(false);
    cooling.SetShowAsTimeSeries(true);
    cooling.SetDemandInputType(ditTimeSeries);
    cooling.SetPowerUnitAsStr(QStringLiteral("MW"));
    const std::vector<double> c = CoolingDemand(y);
    TTimeValue series;
    for (size_t h = 0; h < c.size(); ++h) series.InsertTimeValue(y.Start + double(h) / 24, c[h]);
    series.InsertTimeValue(y.Start + double(c.size()) / 24, c.back());
    cooling.SetDemands(series);
    AddUnit(Alt, site, puBoiler, ch::Boiler, plant::Gas, gas, ch::BoilerHeat / ch::BoilerEfficiency, ch::BoilerHeat,
            nullptr);
    if (P.Absorber) {
        TEnergyPlant& a = NewUnit(Alt, site, puAbsorpCool, ch::Absorber);
        TPowerCurve& pc = a.State0()->PowerCurve().Items(0);
        AddCurveEntry(pc, QStringLiteral("Heat"), ch::AbsorberHeat, 0);
        AddCurveEntry(pc, QStringLiteral("Cooling"), 0, ch::AbsorberCooling);
        a.UpdateEnergyTypeFuelDic(false);
    }
    const TPriorityPeriods* market = P.Electrical || P.Chp ? &AddSpotMarket(Alt, spot) : nullptr;
    if (P.Chp) {
        TEnergyPlant& u = AddUnit(Alt, site, puCHP, ch::Chp, plant::Gas, gas, ch::ChpGas, ch::ChpHeat,
                                  [](TEnergyPlant&, TPowerCurve& pc) {
                                      AddCurveEntry(pc, QStringLiteral("Electricity"), 0, ch::ChpElec);
                                      pc.SetColumnValue(pvElProd, float(ch::ChpElec));
                                  });
        u.SetElectricityMarketID(market->UniqueID());
    }
    if (P.Electrical) {
        TEnergyPlant& e = NewUnit(Alt, site, puElectricalCool, ch::Chiller);
        TPowerCurve& pc = e.State0()->PowerCurve().Items(0);
        AddCurveEntry(pc, QStringLiteral("Electricity"), ch::ChillerElec, 0);
        AddCurveEntry(pc, QStringLiteral("Cooling"), 0, ch::ChillerCooling);
        e.SetElectricityMarketID(market->UniqueID());
        e.UpdateEnergyTypeFuelDic(false);
    }
    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(%1;%2)").arg(P.Chp ? ch::Boiler + QLatin1Char(';') + ch::Chp : ch::Boiler, plant::Gas),
               ch::GasPrice, QString());
    if (P.Chp)
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(%1;Electricity)").arg(ch::Chp), 1, plant::Spot + QStringLiteral("(_)"));
    if (P.Electrical)
        AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Electricity purchase"),
                   QStringLiteral("Input(%1;Electricity)").arg(ch::Chiller), 1, plant::Spot + QStringLiteral("(_)"));
    if (P.MilpSolver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(P.MilpSolver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

class ChillerPlant : public test::TPlantProgramTest {
protected:
    ChillerPlant() : TPlantProgramTest(QStringLiteral("chillerplant")) {}

    TChillerYear Calculate(const TChillerPlant& P)
    {
        if (FRuns > 0) {
            test::StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        const QString file =
            MakeProject(QStringLiteral("Chiller%1.kxpx").arg(++FRuns), [&](TKVMain& Alt) { BuildChillerPlant(Alt, P); });
        TChillerYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
            if (!units || !fuels || !demands) return;
            for (const uint32_t id : {kHeatFuelID, kCoolingFuelID, kElectricityFuelID}) {
                const int32_t f = fuels->UIDToNdx(id);
                for (int32_t u = 0; u < units->ProductionUnitCount(); ++u)
                    for (int32_t m = 0; m < 12; ++m) {
                        r.Out[units->GetProdUnit(u)->GetDataName()][id] += units->GetMFuelProduction2(m, u, f, fctAll);
                        r.In[units->GetProdUnit(u)->GetDataName()][id] += units->GetMFuelConsumption2(m, u, f, fctAll);
                    }
                if (TDemandData* d = demands->GetData(id, 0))
                    for (int32_t m = 0; m < 12; ++m) r.Demand[id] += d->MDemand().GetItem(m, 0);
                if (TSitesDataCalc* sites = GetSitesDataCalc())
                    for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                        if (const TTimeValue* t = GetMissingDemand(id, 0, x)) r.NotMet[id] += t->Total();
            }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
    int FRuns = 0;
};

TEST_F(ChillerPlant, AnAbsorptionChillerTakesItsHeatFromTheBoilerOnBothPaths)
{
    // The boiler is the only source of heat: the least-cost year burns gas for the town's
    // heat and for the chiller's, the cooling over the chiller's COP.
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    double cooling = 0;
    for (const double c : CoolingDemand(year)) cooling += c;
    const double chillerHeat = cooling * ch::AbsorberHeat / ch::AbsorberCooling;
    const double optimum = (ch::AnnualHeat + chillerHeat) / ch::BoilerEfficiency * ch::GasPrice;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, true, false});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f)\n", path.c_str(), y.ExitCode, y.Cost, optimum);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        const double boiler = y.Out[ch::Boiler][kHeatFuelID], taken = y.In[ch::Absorber][kHeatFuelID];
        std::printf("  boiler %.1f MWh heat, chiller %.1f MWh heat in, %.1f MWh cooling; not met: heat %.1f, "
                    "cooling %.1f\n",
                    boiler, taken, y.Out[ch::Absorber][kCoolingFuelID], y.NotMet[kHeatFuelID], y.NotMet[kCoolingFuelID]);
        EXPECT_NEAR(y.Demand[kHeatFuelID], ch::AnnualHeat, 1e-3 * ch::AnnualHeat) << path;
        EXPECT_NEAR(y.Demand[kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        // Every MWh of heat the town and the chiller take is the boiler's.
        EXPECT_NEAR(boiler, y.Demand[kHeatFuelID] + taken - y.NotMet[kHeatFuelID], 1e-4 * boiler) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(taken, chillerHeat, 1e-3 * chillerHeat) << path;
        EXPECT_NEAR(y.Cost, optimum, 1e-4 * optimum) << path;
    }
}

TEST_F(ChillerPlant, AnElectricalChillerMeetsTheCoolingAtItsElectricitysPrice)
{
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    double cooling = 0, optimum = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        cooling += c[h];
        optimum += c[h] * ch::ChillerElec / ch::ChillerCooling * year.Spot[h];
    }
    optimum += ch::AnnualHeat / ch::BoilerEfficiency * ch::GasPrice;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, false, true});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), chiller %.1f MWh cooling, %.1f electricity\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, y.Out[ch::Chiller][kCoolingFuelID],
                    y.In[ch::Chiller][kElectricityFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Out[ch::Chiller][kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        EXPECT_NEAR(y.In[ch::Chiller][kElectricityFuelID], cooling * ch::ChillerElec / ch::ChillerCooling,
                    1e-3 * cooling) << path;
        EXPECT_NEAR(y.Cost, optimum, 1e-4 * optimum) << path;
    }
}

TEST_F(ChillerPlant, AnAbsorptionChillerBesideACHPUnitIsServedAtTheLeastCostOnBothPaths)
{
    // The chiller's heat is a heat demand beside the town's: the boiler and the CHP unit
    // meet both at the least cost of the hourly LP (tests/data/plant_lp/site_power_lp.py).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    std::vector<double> heat = examples::HeatDemand(year.Outdoor, 0.5, ch::AnnualHeat);
    double cooling = 0;
    for (size_t h = 0; h < heat.size(); ++h) {
        heat[h] += c[h] * ch::AbsorberHeat / ch::AbsorberCooling;
        cooling += c[h];
    }
    const QJsonObject problem{
        {"demand", test::JsonArray(heat)},
        {"spot", test::JsonArray(year.Spot)},
        {"gas_price", ch::GasPrice},
        {"units", QJsonArray{QJsonObject{{"name", ch::Boiler}, {"qmax", ch::BoilerHeat}, {"gas", 1 / ch::BoilerEfficiency},
                                         {"elec", 0}},
                             QJsonObject{{"name", ch::Chp}, {"qmax", ch::ChpHeat}, {"gas", ch::ChpGas / ch::ChpHeat},
                                         {"elec", ch::ChpElec / ch::ChpHeat}}}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, true, false, true});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const double made = y.Out[ch::Boiler][kHeatFuelID] + y.Out[ch::Chp][kHeatFuelID];
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), heat %.1f MWh, chiller %.1f MWh heat in, not met %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, made, y.In[ch::Absorber][kHeatFuelID],
                    y.NotMet[kHeatFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(made, y.Demand[kHeatFuelID] + y.In[ch::Absorber][kHeatFuelID], 1e-4 * made) << path;
        EXPECT_NEAR(y.NotMet[kHeatFuelID] + y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Out[ch::Absorber][kCoolingFuelID], cooling, 1e-3 * cooling) << path;
        EXPECT_NEAR(y.Cost, optimum, 5e-3 * std::abs(optimum)) << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
    }
}

TEST_F(ChillerPlant, TwoChillersMeetTheCoolingOnBothPathsAndByTheirPricesWithTheSolver)
{
    // Each hour's cooling from the cheaper chiller first: the absorption chiller's through
    // the boiler's heat (gas over both efficiencies), the electrical one at the hour's
    // spot price over its COP; no hour ties the next, so the hour's merit order is the
    // least-cost dispatch. The priority path takes every absorption chiller before every
    // electrical one (their priority bands; the heat an absorption chiller takes is priced
    // by no payment of its own): it meets the cooling, above the optimum (the README).
    const examples::TPlantYear year = examples::PlantYear(ch::Year);
    const std::vector<double> c = CoolingDemand(year);
    const double absorberPrice = ch::AbsorberHeat / ch::AbsorberCooling / ch::BoilerEfficiency * ch::GasPrice;
    double optimum = ch::AnnualHeat / ch::BoilerEfficiency * ch::GasPrice, cooling = 0, electrical = 0;
    for (size_t h = 0; h < c.size(); ++h) {
        const double elecPrice = year.Spot[h] * ch::ChillerElec / ch::ChillerCooling;
        const bool elecFirst = elecPrice < absorberPrice;
        const double first = std::min(c[h], elecFirst ? ch::ChillerCooling : ch::AbsorberCooling);
        const double second = c[h] - first;
        optimum += elecFirst ? first * elecPrice + second * absorberPrice : first * absorberPrice + second * elecPrice;
        electrical += elecFirst ? first : second;
        cooling += c[h];
    }
    for (const int solver : {-1, int(solvEngCbc)}) {
        TChillerYear y = Calculate({solver, true, true});
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s] exit %d, cost %.1f EUR (optimum %.1f), electrical chiller %.1f MWh (optimum %.1f), "
                    "absorption chiller %.1f, cooling not met %.1f\n",
                    path.c_str(), y.ExitCode, y.Cost, optimum, y.Out[ch::Chiller][kCoolingFuelID], electrical,
                    y.Out[ch::Absorber][kCoolingFuelID], y.NotMet[kCoolingFuelID]);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        EXPECT_NEAR(y.NotMet[kCoolingFuelID], 0.0, 1e-3) << path;
        EXPECT_NEAR(y.Out[ch::Chiller][kCoolingFuelID] + y.Out[ch::Absorber][kCoolingFuelID], cooling, 1e-3 * cooling)
            << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * optimum) << path;
        if (solver >= 0) {
            EXPECT_NEAR(y.Cost, optimum, 5e-3 * optimum) << path;
        }
    }
}

}  // namespace
}  // namespace kx
