// Electricity behind lines, on both paths: a unit at site 2 whose power reaches the spot
// market at site 1 only over a line of a restricted carrier (within the line's capacity,
// with its loss), or over the free links of an unrestricted one where its "transmit to
// other sites" choice lets it; unticked, its power covers only site 2's own needs. The
// plants are built as a user makes them and calculated by the program's test run over
// three weeks of January, against the least-cost dispatch of the same hours
// (tests/data/plant_lp/power_line_lp.py, scipy's HiGHS).
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/GeneratedPlant.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace kx {
namespace {

using namespace test;

namespace pl {
constexpr int Days = 21;  // from 1 January
constexpr int Months = 1;
const QString Far = QStringLiteral("Far unit"), PowerLine = QStringLiteral("Power line"),
              FarPower = QStringLiteral("Site 2 power");
}  // namespace pl

struct TPowerLinePlant {
    bool Restricted = true;   // the electricity carrier's "Restricted transmission between sites"
    double LineCapacity = 2;  // MW from site 2 to site 1; 0: no line
    double LineLoss = 0;      // MW
    bool Wind = false;        // the far unit is a wind farm, else a CHP unit
    bool Transmit = true;     // its electricity's "transmit to other sites"
    bool FarDemand = false;   // an electricity demand at site 2
    bool BothWays = false;    // the line also from site 1 to site 2
    double SpotShift = 0;     // EUR/MWh off the spot price in every hour
    int Solver = -1;          // the priority path, or the mixed-integer path with this solver
};

size_t PlantHours()
{
    return size_t(pl::Days) * 24;
}

std::vector<double> FirstHours(const std::vector<double>& V)
{
    return std::vector<double>(V.begin(), V.begin() + std::ptrdiff_t(PlantHours()));
}

void BuildPowerLinePlant(TKVMain& Alt, const TPowerLinePlant& P)
{
    const TGeneratedSeries& s = GeneratedSeries();
    TPlantYear year = s;
    for (double& v : year.Spot) v -= P.SpotShift;
    const TExtCondWeather& spot = StartPlantProject(Alt, year);
    // The calculation's period: the first weeks of the year.
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
    ext->SetCalcEnd(s.Start + pl::Days);

    TKVSubData& sites = Node(Alt, ridSitesDataCalc);
    const uint32_t site1 = FirstSiteId(Alt);
    auto& site2Item = NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2"));
    EditedInWindow(Alt, site2Item);
    const uint32_t site2 = site2Item.UniqueID();
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    if (P.Restricted) {
        // The carrier's form: "Restricted transmission between sites" checked.
        auto* elec = dynamic_cast<TFuels*>(Node(Alt, ridFuelDataCalc).GetItemByID(kElectricityFuelID));
        if (!elec) throw std::runtime_error("the project has no electricity carrier");
        elec->SetRestrictedTransmission(true);
        EditedInWindow(Alt, *elec);
    }
    AddHeatDemand(Alt, s.Start, site1, QStringLiteral("Town 1"), s.Demand1);
    AddHeatDemand(Alt, s.Start, site2, QStringLiteral("Town 2"), s.Demand2);
    if (P.FarDemand) GpAddDemand(Alt, s.Start, site2, kElectricityFuelID, pl::FarPower, s.ElecDemand);
    if (P.Wind)
        AddHourlySeries(Alt, s.Start, QStringLiteral("Wind speed"), QStringLiteral("WIND"), QStringLiteral("m/s"),
                        s.WindSpeed);
    const TPriorityPeriods& market = AddSpotMarket(Alt, spot);
    // The line before the units, so that their editors offer it.
    if (P.LineCapacity > 0)
        AddLine(Alt, kElectricityFuelID, site2, site1, pl::PowerLine, P.LineCapacity, P.LineLoss, true, P.BothWays);

    const auto boiler = [&](uint32_t Site, const QString& Name, double Heat, double Efficiency) {
        AddUnit(Alt, Site, puBoiler, Name, plant::Gas, gas, Heat / Efficiency, Heat, nullptr);
    };
    boiler(site1, gp::Boiler1, gp::Boiler1Heat, gp::Boiler1Efficiency);
    boiler(site2, gp::Boiler2, gp::Boiler2Heat, gp::Boiler2Efficiency);
    TEnergyPlant* far = nullptr;
    if (P.Wind) {
        far = &GpEnterWindFarm(Alt, site2Item.GetDataName());
        far->SetDataName(pl::Far);
    } else {
        far = &AddUnit(Alt, site2, puCHP, pl::Far, plant::Gas, gas, (gp::ChpHeat + gp::ChpElec) / gp::ChpTotalEfficiency,
                       gp::ChpHeat, [&](TEnergyPlant&, TPowerCurve& pc) {
                           AddCurveEntry(pc, QStringLiteral("Electricity"), 0, gp::ChpElec);
                           pc.SetColumnValue(pvElProd, float(gp::ChpElec));
                       });
        far->SetElectricityMarketID(market.UniqueID());
    }
    // The unit form's "transmit to other sites" choice of its electricity.
    far->State0()->SetAllowedTransmit(kElectricityFuelID, P.Transmit);

    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
               QStringLiteral("Output(%1;Electricity)").arg(pl::Far), 1, plant::Spot + QStringLiteral("(_)"));
    const QString burners = P.Wind ? QStringLiteral("%1;%2").arg(gp::Boiler1, gp::Boiler2)
                                   : QStringLiteral("%1;%2;%3").arg(gp::Boiler1, gp::Boiler2, pl::Far);
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(%1;%2)").arg(burners, plant::Gas), gp::GasPrice, QString());
    if (P.Solver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(P.Solver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

QJsonArray Json(const std::vector<double>& V)
{
    QJsonArray a;
    for (double v : V) a.append(v);
    return a;
}

QJsonObject PowerLineProblem(const TPowerLinePlant& P)
{
    const TGeneratedSeries& s = GeneratedSeries();
    QJsonObject site1{{"name", "Site 1"}, {"heat", Json(FirstHours(s.Demand1))}};
    QJsonObject site2{{"name", "Site 2"}, {"heat", Json(FirstHours(s.Demand2))}};
    if (P.FarDemand) site2["power"] = Json(FirstHours(s.ElecDemand));
    QJsonArray units{
        QJsonObject{{"name", gp::Boiler1}, {"site", 0}, {"qmax", gp::Boiler1Heat}, {"gas", 1 / gp::Boiler1Efficiency},
                    {"elec", 0}},
        QJsonObject{{"name", gp::Boiler2}, {"site", 1}, {"qmax", gp::Boiler2Heat}, {"gas", 1 / gp::Boiler2Efficiency},
                    {"elec", 0}}};
    QJsonArray powers;
    if (P.Wind)
        powers.append(QJsonObject{{"name", pl::Far}, {"site", 1}, {"pmax", Json(FirstHours(s.WindPower))},
                                  {"transmit", P.Transmit}});
    else
        units.append(QJsonObject{{"name", pl::Far},
                                 {"site", 1},
                                 {"qmax", gp::ChpHeat},
                                 {"gas", (gp::ChpHeat + gp::ChpElec) / gp::ChpTotalEfficiency / gp::ChpHeat},
                                 {"elec", gp::ChpElec / gp::ChpHeat},
                                 {"transmit", P.Transmit}});
    std::vector<double> spot = FirstHours(s.Spot);
    for (double& v : spot) v -= P.SpotShift;
    QJsonObject p{{"spot", Json(spot)},
                  {"gas_price", gp::GasPrice},
                  {"sites", QJsonArray{site1, site2}},
                  {"market_site", 0},
                  {"free_links", !P.Restricted},
                  {"units", units},
                  {"power_units", powers}};
    // The line's largest flow is its capacity and its loss; each direction of a two-way
    // line takes half of the loss at its receiving site.
    const double loss = P.BothWays ? P.LineLoss / 2 : P.LineLoss;
    if (P.LineCapacity > 0)
        p["lines"] = QJsonArray{QJsonObject{{"name", pl::PowerLine},
                                            {"a", 1},
                                            {"b", 0},
                                            {"max_ab", P.LineCapacity + P.LineLoss},
                                            {"max_ba", P.BothWays ? P.LineCapacity + P.LineLoss : 0},
                                            {"loss_ab", loss},
                                            {"loss_ba", loss}}};
    return p;
}

struct TLineYear {
    int ExitCode = -1;
    QStringList Messages, Notes, ReportBreaks;
    std::map<QString, double> Heat, Elec;  // MWh
    double Sale = 0, Purchase = 0;         // the market's, MWh
    double LineAB = 0;                     // site 2 to site 1, MWh
    double ElecNotMet = 0;                 // MWh
    double Cost = 0;                       // operation expenditures less revenues, EUR
};

class PowerLinePlant : public TPlantProgramTest {
protected:
    PowerLinePlant() : TPlantProgramTest(QStringLiteral("powerline")) {}

    TLineYear Calculate(const TPowerLinePlant& P)
    {
        const QString file = NextProject(QStringLiteral("Line"), [&](TKVMain& Alt) { BuildPowerLinePlant(Alt, P); });
        TLineYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt) return;
            r.Notes = GetProjectIDCalc()->GetData()->CalcLogSLWarnings();
            if (ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* markets = static_cast<TPriorityPeriodsCalc*>(reg.GetFromId(ridPriorityPeriodsCalc));
            auto* lines = static_cast<TTransmissionCalc*>(reg.GetFromId(ridTransmissionCalc));
            if (!units || !fuels || !markets || !lines) return;
            const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const QString name = units->GetProdUnit(u)->GetDataName();
                for (int32_t m = 0; m < pl::Months; ++m) {
                    r.Heat[name] += units->GetMFuelProduction2(m, u, heat, fctAll);
                    r.Elec[name] += units->GetMFuelProduction2(m, u, elec, fctAll);
                }
            }
            for (int32_t m = 0; m < pl::Months; ++m) {
                r.Sale += markets->GetMElecSale(m, -1, 0);
                r.Purchase += markets->GetMElecPurchase(m, -1, 0);
                for (int32_t i = 0; i < lines->GetDataCount(); ++i)
                    r.LineAB += lines->GetMTransmittedAB(m, i, kElectricityFuelID);
            }
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kElectricityFuelID, 0, x)) r.ElecNotMet += m->Total();
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kElectricityFuelID, 0, x)) {
                        const TTimeValue* chp = units->AGetPowerOutputTimeSeries2(2, QStringLiteral("Electricity"), 0);
                        const TTimeValue* ab = lines->GetATransmittedABTimeSeries(0, 0);
                        const TTimeValue* ba = lines->GetATransmittedBATimeSeries(0, 0);
                        for (int h = 0; h < 504; ++h) {
                            const double t = GeneratedSeries().Start + (h + 0.5) / 24;
                            if (m->Value(t) > 1e-6)
                                std::printf("   site %d hour %d: not met %.3f chp %.3f ab %.3f ba %.3f demand %.3f\n", x, h,
                                            m->Value(t), chp ? chp->Value(t) : -1, ab ? ab->Value(t) : -1,
                                            ba ? ba->Value(t) : -1, GeneratedSeries().ElecDemand[size_t(h)]);
                        }
                    }
        });
        return r;
    }
};

TEST_F(PowerLinePlant, Probe)
{
    for (const TPowerLinePlant& p :
         {TPowerLinePlant{.LineLoss = 0.1}, TPowerLinePlant{.LineLoss = 0.1, .Solver = solvEngCbc},
          TPowerLinePlant{.LineLoss = 0.1, .FarDemand = true, .BothWays = true},
          TPowerLinePlant{.LineLoss = 0.1, .FarDemand = true, .BothWays = true, .Solver = solvEngCbc},
          TPowerLinePlant{.Restricted = false, .LineCapacity = 0, .Transmit = false, .FarDemand = true},
          TPowerLinePlant{.Restricted = false, .LineCapacity = 0, .Transmit = false, .FarDemand = true,
                          .Solver = solvEngCbc},
          TPowerLinePlant{.Wind = true, .SpotShift = 50}, TPowerLinePlant{.Wind = true, .SpotShift = 50, .Solver = solvEngCbc},
          TPowerLinePlant{.Restricted = false, .LineCapacity = 0, .Wind = true, .Transmit = false},
          TPowerLinePlant{.Restricted = false, .LineCapacity = 0, .Wind = true, .Transmit = true, .SpotShift = 50}}) {
        QString error;
        const QJsonObject best = SolveReference(QStringLiteral("plant_lp/power_line_lp.py"), PowerLineProblem(p), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const TLineYear y = Calculate(p);
        std::printf("exit %d cost %.1f (LP %.1f) sale %.1f (LP %.1f) purchase %.1f (LP %.1f) line %.1f far elec %.1f (LP "
                    "units %s)\n",
                    y.ExitCode, y.Cost, best["cost"].toDouble(), y.Sale, best["export"].toDouble(), y.Purchase,
                    best["import"].toDouble(), y.LineAB, y.Elec.count(pl::Far) ? y.Elec.at(pl::Far) : -1.0,
                    QJsonDocument(best["units"].toArray()).toJson(QJsonDocument::Compact).constData());
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        for (const QString& m : y.Notes) std::printf("  note: %s\n", qPrintable(m));
        for (const QString& m : y.ReportBreaks) std::printf("  break: %s\n", qPrintable(m));
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace kx
