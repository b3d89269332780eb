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
    int Days = 21;            // calculated from 1 January
    int StepMinutes = 60;

    size_t Hours() const { return size_t(Days) * 24; }
    std::vector<double> FirstHours(const std::vector<double>& V) const
    {
        return std::vector<double>(V.begin(), V.begin() + std::ptrdiff_t(Hours()));
    }
};

void BuildPowerLinePlant(TKVMain& Alt, const TPowerLinePlant& P)
{
    const TGeneratedSeries& s = GeneratedSeries();
    TPlantYear year = s;
    for (double& v : year.Spot) v -= P.SpotShift;
    const TExtCondWeather& spot = StartPlantProject(Alt, year);
    // The calculation's period: the first weeks of the year.
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
    ext->SetCalcEnd(s.Start + P.Days);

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
    if (P.FarDemand) examples::AddHourlyDemand(Alt, s.Start, site2, kElectricityFuelID, pl::FarPower, s.ElecDemand);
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
    if (P.StepMinutes != 60) GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(P.StepMinutes);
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
    QJsonObject site1{{"name", "Site 1"}, {"heat", Json(P.FirstHours(s.Demand1))}};
    QJsonObject site2{{"name", "Site 2"}, {"heat", Json(P.FirstHours(s.Demand2))}};
    if (P.FarDemand) site2["power"] = Json(P.FirstHours(s.ElecDemand));
    QJsonArray units{
        QJsonObject{{"name", gp::Boiler1}, {"site", 0}, {"qmax", gp::Boiler1Heat}, {"gas", 1 / gp::Boiler1Efficiency},
                    {"elec", 0}},
        QJsonObject{{"name", gp::Boiler2}, {"site", 1}, {"qmax", gp::Boiler2Heat}, {"gas", 1 / gp::Boiler2Efficiency},
                    {"elec", 0}}};
    QJsonArray powers;
    if (P.Wind)
        powers.append(QJsonObject{{"name", pl::Far}, {"site", 1}, {"pmax", Json(P.FirstHours(s.WindPower))},
                                  {"transmit", P.Transmit}});
    else
        units.append(QJsonObject{{"name", pl::Far},
                                 {"site", 1},
                                 {"qmax", gp::ChpHeat},
                                 {"gas", (gp::ChpHeat + gp::ChpElec) / gp::ChpTotalEfficiency / gp::ChpHeat},
                                 {"elec", gp::ChpElec / gp::ChpHeat},
                                 {"transmit", P.Transmit}});
    std::vector<double> spot = P.FirstHours(s.Spot);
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

// What the test run gives of the plant: the year's figures and, hour by hour, what the
// far unit makes, the line carries each way and the market buys and sells.
struct TLineYear {
    int ExitCode = -1;
    QStringList Messages, Notes, ReportBreaks;
    double FarElec = 0;             // MWh
    double Sale = 0, Purchase = 0;  // the market's, MWh
    double ElecNotMet = 0;          // MWh
    double Cost = 0;                // operation expenditures less revenues, EUR
    std::vector<double> Far, AB, BA, Import, Export;  // MW per hour; AB from site 2 to site 1
};

class PowerLinePlant : public TPlantProgramTest {
protected:
    PowerLinePlant() : TPlantProgramTest(QStringLiteral("powerline")) {}

    TLineYear Calculate(const TPowerLinePlant& P)
    {
        const QString file = NextProject(QStringLiteral("Line"), [&](TKVMain& Alt) { BuildPowerLinePlant(Alt, P); });
        TLineYear r;
        RunQuantTest(file, r.Messages, [&](int ExitCode) {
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
            ASSERT_TRUE(units && fuels && markets && lines);
            const int32_t elec = fuels->UIDToNdx(kElectricityFuelID);
            const TDateTime start = GeneratedSeries().Start;
            const auto hourly = [&](const TTimeValue* Tv, std::vector<double>& Out) {
                Out.assign(P.Hours(), 0.0);
                if (Tv)
                    for (size_t h = 0; h < P.Hours(); ++h) Out[h] = Tv->Value(start + (double(h) + 0.5) / 24);
            };
            const int32_t months = P.Days > 31 ? 12 : 1;
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                if (units->GetProdUnit(u)->GetDataName() != pl::Far) continue;
                for (int32_t m = 0; m < months; ++m) r.FarElec += units->GetMFuelProduction2(m, u, elec, fctAll);
                hourly(units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Electricity"), 0), r.Far);
            }
            for (int32_t m = 0; m < months; ++m) {
                r.Sale += markets->GetMElecSale(m, -1, 0);
                r.Purchase += markets->GetMElecPurchase(m, -1, 0);
            }
            hourly(markets->GetAImportTimeSeries(0, 0, 0), r.Import);
            hourly(markets->GetAExportTimeSeries(0, 0, 0), r.Export);
            hourly(lines->GetDataCount() > 0 ? lines->GetATransmittedABTimeSeries(0, 0) : nullptr, r.AB);
            hourly(lines->GetDataCount() > 0 ? lines->GetATransmittedBATimeSeries(0, 0) : nullptr, r.BA);
            if (TSitesDataCalc* sites = GetSitesDataCalc())
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* m = GetMissingDemand(kElectricityFuelID, 0, x)) r.ElecNotMet += m->Total();
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
};

const char* PathName(int Solver)
{
    return Solver < 0 ? "priority path" : "CBC";
}

struct TLineCase {
    const char* Name;
    TPowerLinePlant Plant;
    bool Idle = false;  // the far unit's transmit choice idles it
};
void PrintTo(const TLineCase& C, std::ostream* Os) { *Os << C.Name; }

class PowerLinePlants : public PowerLinePlant, public ::testing::WithParamInterface<TLineCase> {};

constexpr double Tolerance = 0.005;  // of the least-cost dispatch's figures

// Both paths give the least-cost dispatch's year; hour by hour no line carries more than
// it may, the far site's power balance closes (what its unit makes, the line brings and
// takes, its loss there and its demand) and so does the market's site's, unticked power
// covers no more than its site's demand, nothing is booked as not met, and the log names
// the far unit where its choice idles it, once.
TEST_P(PowerLinePlants, TheYearIsTheLeastCostDispatchOnBothPathsAndEverySiteBalances)
{
    const TLineCase& c = GetParam();
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/power_line_lp.py"), PowerLineProblem(c.Plant), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    double bestFar = 0;
    for (const QJsonValue& v : best["units"].toArray())
        if (v["name"].toString() == pl::Far) bestFar = v["elec"].toDouble();
    for (const QJsonValue& v : best["power_units"].toArray())
        if (v["name"].toString() == pl::Far) bestFar = v["elec"].toDouble();

    const TPowerLinePlant& base = c.Plant;
    const TGeneratedSeries& s = GeneratedSeries();
    const bool line = base.LineCapacity > 0;
    // The constant loss each direction takes at its receiving site.
    const double loss = !line ? 0 : base.BothWays ? base.LineLoss / 2 : base.LineLoss;
    for (const int solver : {-1, int(solvEngCbc)}) {
        TPowerLinePlant p = base;
        p.Solver = solver;
        const char* path = PathName(solver);
        const TLineYear y = Calculate(p);
        std::printf("[%s, %s] exit %d: cost %.1f EUR (optimum %.1f), far unit %.1f MWh (optimum %.1f), sale %.1f "
                    "(optimum %.1f), purchase %.1f (optimum %.1f)\n",
                    c.Name, path, y.ExitCode, y.Cost, best["cost"].toDouble(), y.FarElec, bestFar, y.Sale,
                    best["export"].toDouble(), y.Purchase, best["import"].toDouble());
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_NEAR(y.Cost, best["cost"].toDouble(), Tolerance * std::abs(best["cost"].toDouble())) << path;
        const double scale = std::max(100.0, best["export"].toDouble() + best["import"].toDouble() + bestFar);
        EXPECT_NEAR(y.FarElec, bestFar, Tolerance * scale) << path;
        EXPECT_NEAR(y.Sale, best["export"].toDouble(), Tolerance * scale) << path;
        EXPECT_NEAR(y.Purchase, best["import"].toDouble(), Tolerance * scale) << path;
        EXPECT_NEAR(y.ElecNotMet, 0, 1e-3) << path;
        // The annual report shows a market only for a year it holds results of.
        if (p.Days >= 365) {
            EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join('\n').toStdString();
        }

        int full = 0, breaks = 0;
        for (size_t h = 0; h < p.Hours(); ++h) {
            const double demand2 = p.FarDemand ? s.ElecDemand[h] : 0;
            const double market = y.Import[h] - y.Export[h];
            if (line) {
                EXPECT_LE(y.AB[h], p.LineCapacity + p.LineLoss + 1e-6) << path << ", hour " << h;
                full += y.AB[h] > p.LineCapacity + p.LineLoss - 1e-6;
                const double site2 = y.Far[h] + y.BA[h] - y.AB[h] - (p.BothWays ? loss : 0) - demand2;
                const double site1 = y.AB[h] - y.BA[h] - loss + market;
                breaks += std::abs(site2) > 1e-6 || std::abs(site1) > 1e-6;
            } else {
                // Over the free links: the plant's balance.
                breaks += std::abs(y.Far[h] + market - demand2) > 1e-6;
            }
            if (!p.Transmit) {
                EXPECT_LE(y.Far[h], demand2 + 1e-6) << path << ", hour " << h;
            }
        }
        EXPECT_EQ(breaks, 0) << path << ": hours whose power balance does not close";
        // The line full in some hours where the optimum fills it (in which ones is its
        // free choice).
        if (line) {
            EXPECT_EQ(full > 0, best["hours_full"][pl::PowerLine].toInt() > 0) << path << ": " << full << " full hours";
        }
        const QStringList notes = y.Notes.filter(pl::Far + QStringLiteral(" stands still"));
        EXPECT_EQ(notes.size(), c.Idle ? 1 : 0) << path << ": " << y.Notes.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PowerLinePlants,
    ::testing::Values(
        // Electricity restricted to its lines: the CHP unit's power reaches the market
        // over the line, within its capacity and with its loss; a year, whose annual
        // report closes each site's power table (the market at site 1, the line's power
        // sent at site 2 and received with its loss there), the loss bought in the hours
        // the CHP unit stands still.
        TLineCase{"ACHPUnitBehindALineOfARestrictedCarrier", {.LineLoss = 0.1, .Days = 365}},
        // The same at quarter-hour steps (the hourly series hold for each quarter, so the
        // hourly optimum is theirs).
        TLineCase{"AtQuarterHourSteps", {.LineLoss = 0.1, .StepMinutes = 15}},
        // The line both ways beside a demand of the far site.
        TLineCase{"BesideAFarDemandOnALineBothWays", {.LineLoss = 0.1, .FarDemand = true, .BothWays = true}},
        // A wind farm behind the line, the price below 0 in some hours.
        TLineCase{"AWindFarmBehindTheLineAtPricesBelowZero", {.Wind = true, .SpotShift = 50}},
        // Unticked, the CHP unit's power may not use the line.
        TLineCase{"UntickedPowerMayNotUseTheLine", {.Transmit = false}, true},
        // Unticked, at a site away from the market on free links of an unrestricted
        // carrier: where nothing at its site takes its power it stands still ...
        TLineCase{"UntickedPowerStandsStillWhereNothingAtItsSiteTakesIt",
                  {.Restricted = false, .LineCapacity = 0, .Transmit = false},
                  true},
        TLineCase{"AnUntickedWindFarmStandsStill",
                  {.Restricted = false, .LineCapacity = 0, .Wind = true, .Transmit = false},
                  true},
        // ... and beside a demand of its site it covers that demand only.
        TLineCase{"UntickedPowerCoversItsSitesDemandOnly",
                  {.Restricted = false, .LineCapacity = 0, .Transmit = false, .FarDemand = true}}),
    [](const ::testing::TestParamInfo<TLineCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
