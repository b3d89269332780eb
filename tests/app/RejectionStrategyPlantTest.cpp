// Two CHP units of different heat rejection strategies beside one heat rejection unit,
// built as a user makes them, on both paths against the least-cost dispatch of the same
// hours in which each unit rejects only its own heat, as its strategy lets it
// (tests/data/plant_lp/site_power_lp.py, "reject"): the site's rejection never takes the
// heat of a unit set to "Never" through the other unit's permission.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/PlantFixture.h"
#include "tests/support/TestSupport.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kx {
namespace {

namespace rs {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 30000, GasPrice = 35, BoilerHeat = 12, BoilerEfficiency = 0.92;
// The first CHP unit makes more power of its gas than the second: its heat would be
// rejected in more hours.
inline constexpr double Chp1Heat = 4, Chp1Elec = 3.6, Chp1Gas = 8.6;
inline constexpr double Chp2Heat = 3, Chp2Elec = 2.4, Chp2Gas = 6.3;
inline constexpr double RejectionCapacity = 4;  // MW of heat
inline const QString Boiler = QStringLiteral("Boiler"), Chp1 = QStringLiteral("CHP 1"), Chp2 = QStringLiteral("CHP 2");
}  // namespace rs

struct TRejectionYear {
    int ExitCode = -1;
    QStringList Messages;
    std::map<QString, double> Heat;                 // MWh per unit
    std::map<QString, std::vector<double>> Hourly;  // MW per unit and hour
    std::vector<double> Rejected;                   // MW per hour
    double Cost = 0;
    QStringList ReportBreaks;
};

// The gas, the town's heat demand at the site and its heat rejection unit (as the
// "Rejection units" menu's "Heat rejection" makes it, its capacity typed); gives the gas.
uint32_t AddGasTownAndRejection(TKVMain& Alt, const examples::TPlantYear& Y, uint32_t Site)
{
    using namespace examples;
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    AddHeatDemand(Alt, Y.Start, Site, QStringLiteral("Town"), HeatDemand(Y.Outdoor, 0.5, rs::AnnualHeat));
    auto& r = NewItem<TEnergyPlant>(Alt, Node(Alt, ridEnergyPlantCalc), 20, "TEnergyPlant",
                                    QStringLiteral("Heat rejection"), QStringLiteral("TEUBlowOff"));
    r.SetSiteID(Site);
    r.RejectionData().SetFuelID(kHeatFuelID);
    r.RejectionData().SetRejectionPowerUnitStr(QStringLiteral("MW"));
    r.RejectionData().SetBlowOffCapacity(float(rs::RejectionCapacity));
    EditedInWindow(Alt, r);
    return gas;
}

// OnTheMarket: the power is priced on the market's import and export, not on the units'
// own output.
void BuildRejectionPlant(TKVMain& Alt, int Solver, TBlowOffStrategy First, TBlowOffStrategy Second, bool OnTheMarket)
{
    using namespace examples;
    const TPlantYear y = PlantYear(rs::Year);
    const TExtCondWeather& spot = StartPlantProject(Alt, y);
    const uint32_t site = FirstSiteId(Alt);
    const uint32_t gas = AddGasTownAndRejection(Alt, y, site);
    const TPriorityPeriods& market = AddSpotMarket(Alt, spot);
    AddUnit(Alt, site, puBoiler, rs::Boiler, plant::Gas, gas, rs::BoilerHeat / rs::BoilerEfficiency, rs::BoilerHeat,
            nullptr);
    auto chp = [&](const QString& Name, double Heat, double Elec, double Gas, TBlowOffStrategy Strategy) {
        TEnergyPlant& u = AddUnit(Alt, site, puCHP, Name, plant::Gas, gas, Gas, Heat, [&](TEnergyPlant&, TPowerCurve& pc) {
            AddCurveEntry(pc, QStringLiteral("Electricity"), 0, Elec);
            pc.SetColumnValue(pvElProd, float(Elec));
        });
        u.SetElectricityMarketID(market.UniqueID());
        u.SetHeatBlowOffStrategy(Strategy);
    };
    chp(rs::Chp1, rs::Chp1Heat, rs::Chp1Elec, rs::Chp1Gas, First);
    chp(rs::Chp2, rs::Chp2Heat, rs::Chp2Elec, rs::Chp2Gas, Second);
    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(%1;%2;%3;%4)").arg(rs::Boiler, rs::Chp1, rs::Chp2, plant::Gas), rs::GasPrice,
               QString());
    const QString price = plant::Spot + QStringLiteral("(_)");
    if (OnTheMarket) {
        AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Power purchase"),
                   QStringLiteral("Import(%1)").arg(market.GetDataName()), 1, price);
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Export(%1)").arg(market.GetDataName()), 1, price);
    } else {
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(%1;%2;Electricity)").arg(rs::Chp1, rs::Chp2), 1, price);
    }
    if (Solver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(Solver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

const char* RuleOf(TBlowOffStrategy S)
{
    return S == bosAll ? "always" : S == bosOnlyNegative ? "npc_negative" : "never";
}

struct TPair {
    const char* Name;
    TBlowOffStrategy First, Second;
    bool OnTheMarket = false;
};
void PrintTo(const TPair& P, std::ostream* Os) { *Os << P.Name; }

class TRejectionPlantTest : public test::TPlantProgramTest {
protected:
    TRejectionPlantTest() : TPlantProgramTest(QStringLiteral("rejectionstrategy")) {}

    TRejectionYear Calculate(const std::function<void(TKVMain&)>& Build, int Hours, TDateTime Start)
    {
        const QString file = NextProject(QStringLiteral("Rejection"), Build);
        TRejectionYear r;
        RunQuantTest(file, r.Messages, [&](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            if (!units || !fuels) return;
            const int32_t heat = fuels->UIDToNdx(kHeatFuelID);
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const QString name = units->GetProdUnit(u)->GetDataName();
                for (int32_t m = 0; m < 12; ++m) r.Heat[name] += units->GetMFuelProduction2(m, u, heat, fctAll);
                if (const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0))
                    for (int h = 0; h < Hours; ++h) r.Hourly[name].push_back(q->Value(Start + (h + 0.5) / 24));
            }
            if (const TTimeValue* d = units->GetABlowOffTimeseries(int32_t(kHeatFuelID), 0, 0))
                for (int h = 0; h < Hours; ++h) r.Rejected.push_back(d->Value(Start + (h + 0.5) / 24));
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
};

class RejectionStrategyPlant : public TRejectionPlantTest, public ::testing::WithParamInterface<TPair> {
protected:
    TRejectionYear Calculate(int Solver, const TPair& P, int Hours, TDateTime Start)
    {
        return TRejectionPlantTest::Calculate(
            [&](TKVMain& Alt) { BuildRejectionPlant(Alt, Solver, P.First, P.Second, P.OnTheMarket); }, Hours, Start);
    }
};

constexpr double Tolerance = 0.005;  // of the least-cost dispatch's figures

TEST_P(RejectionStrategyPlant, EachUnitRejectsOnlyItsOwnHeatAsItsStrategyLetsIt)
{
    const TPair& pair = GetParam();
    const examples::TPlantYear year = examples::PlantYear(rs::Year);
    const int hours = int(year.Spot.size());
    QJsonObject problem{{"spot", test::JsonArray(year.Spot)},
                        {"gas_price", rs::GasPrice},
                        {"demand", test::JsonArray(examples::HeatDemand(year.Outdoor, 0.5, rs::AnnualHeat))},
                        {"dump_capacity", rs::RejectionCapacity}};
    problem["units"] = QJsonArray{
        QJsonObject{{"name", rs::Boiler}, {"qmax", rs::BoilerHeat}, {"gas", 1 / rs::BoilerEfficiency}, {"elec", 0},
                    {"reject", "never"}},
        QJsonObject{{"name", rs::Chp1}, {"qmax", rs::Chp1Heat}, {"gas", rs::Chp1Gas / rs::Chp1Heat},
                    {"elec", rs::Chp1Elec / rs::Chp1Heat}, {"reject", RuleOf(pair.First)}},
        QJsonObject{{"name", rs::Chp2}, {"qmax", rs::Chp2Heat}, {"gas", rs::Chp2Gas / rs::Chp2Heat},
                    {"elec", rs::Chp2Elec / rs::Chp2Heat}, {"reject", RuleOf(pair.Second)}}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/site_power_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    std::map<QString, double> bestHeat, bestRejected;
    for (const QJsonValue& v : best["units"].toArray()) bestHeat[v["name"].toString()] = v["heat"].toDouble();
    for (const QJsonValue& v : best["unit_rejection"].toArray())
        bestRejected[v["name"].toString()] = v["rejected"].toDouble();
    const double optimum = best["cost"].toDouble(), rejectedBest = best["rejected"].toDouble();
    // The plant shows the rule only where the site rejects something.
    ASSERT_GT(rejectedBest, 100.0);
    // Each unit's hours of rejection, by the same rule as the reference's.
    auto allowed = [&](TBlowOffStrategy S, double Gas, double Elec, int H) {
        return S == bosAll || (S == bosOnlyNegative && Gas * rs::GasPrice - Elec * year.Spot[size_t(H)] < 0);
    };
    for (const int solver : {-1, int(solvEngCbc)}) {
        const TRejectionYear y = Calculate(solver, pair, hours, year.Start);
        const std::string path = solver < 0 ? "priority path" : "CBC";
        std::printf("[%s %s] exit %d, cost %.1f EUR (optimum %.1f, %+.3f %%)\n", pair.Name, path.c_str(), y.ExitCode,
                    y.Cost, optimum, 100 * (y.Cost - optimum) / std::abs(optimum));
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(int(y.Rejected.size()), hours) << path;
        ASSERT_EQ(int(y.Hourly.at(rs::Chp1).size()), hours) << path;
        ASSERT_EQ(int(y.Hourly.at(rs::Chp2).size()), hours) << path;
        // In every hour the rejection takes no more than the units allowed to reject make;
        // what only one of them may reject in an hour is that unit's.
        double total = 0, own1 = 0, own2 = 0, worst = 0;
        for (int h = 0; h < hours; ++h) {
            const bool a1 = allowed(pair.First, rs::Chp1Gas / rs::Chp1Heat, rs::Chp1Elec / rs::Chp1Heat, h);
            const bool a2 = allowed(pair.Second, rs::Chp2Gas / rs::Chp2Heat, rs::Chp2Elec / rs::Chp2Heat, h);
            const double rej = y.Rejected[size_t(h)];
            const double room = (a1 ? y.Hourly.at(rs::Chp1)[size_t(h)] : 0) + (a2 ? y.Hourly.at(rs::Chp2)[size_t(h)] : 0);
            worst = std::max(worst, rej - room);
            total += rej;
            if (a1 && !a2) own1 += rej;
            if (a2 && !a1) own2 += rej;
        }
        std::printf("  rejected %.1f MWh (optimum %.1f); %s alone may reject: %.1f, %s alone: %.1f (optimum %.1f and "
                    "%.1f); most beyond the allowed units' heat in an hour %.4f MW\n",
                    total, rejectedBest, qPrintable(rs::Chp1), own1, qPrintable(rs::Chp2), own2, bestRejected[rs::Chp1],
                    bestRejected[rs::Chp2], worst);
        EXPECT_LE(worst, 1e-3) << path;
        EXPECT_NEAR(total, rejectedBest, Tolerance * rejectedBest) << path;
        // Beside a unit that may never reject, the other unit rejects all there is.
        if (pair.First == bosNone) {
            EXPECT_NEAR(own2, bestRejected[rs::Chp2], Tolerance * rejectedBest) << path;
        }
        if (pair.Second == bosNone) {
            EXPECT_NEAR(own1, bestRejected[rs::Chp1], Tolerance * rejectedBest) << path;
        }
        for (const QString& unit : {rs::Boiler, rs::Chp1, rs::Chp2}) {
            std::printf("  %s: heat %.1f MWh (optimum %.1f)\n", qPrintable(unit), y.Heat.at(unit), bestHeat[unit]);
            EXPECT_NEAR(y.Heat.at(unit), bestHeat[unit], Tolerance * std::max(bestHeat[unit], 100.0))
                << path << ": " << qPrintable(unit);
        }
        EXPECT_NEAR(y.Cost, optimum, Tolerance * std::abs(optimum)) << path;
        EXPECT_GE(y.Cost, optimum - 1e-6 * std::abs(optimum)) << path;
    }
}

// The unit that makes the more power of its gas set to "Never" beside one that may reject
// took the site's rejection for its own surplus on the mixed-integer path. A unit whose
// power is sold on the market's export was judged by its own line costs there, which hold
// no sale: it never counted as negative and rejected nothing.
INSTANTIATE_TEST_SUITE_P(Pairs, RejectionStrategyPlant,
                         ::testing::Values(TPair{"NeverBesideAlways", bosNone, bosAll},
                                           TPair{"NeverBesideOnlyIfNpcIsNegative", bosNone, bosOnlyNegative},
                                           TPair{"AlwaysBesideOnlyIfNpcIsNegative", bosAll, bosOnlyNegative},
                                           TPair{"NeverBesideOnlyIfNpcIsNegativeSellingOnTheMarket", bosNone,
                                                 bosOnlyNegative, true},
                                           TPair{"BothOnlyIfNpcIsNegativeSellingOnTheMarket", bosOnlyNegative,
                                                 bosOnlyNegative, true}),
                         [](const ::testing::TestParamInfo<TPair>& I) { return std::string(I.param.Name); });

// Heat made at another site reaches the rejection unit over a heat line: a unit set to
// "Never" there sold its power and sent its surplus heat to be rejected beside units that
// may reject (the mixed-integer path bounded the rejection only by its own site's units).
// Each hour the site rejects no more than the units allowed to reject make, on both paths.
// Heat that no unit of the step made: over a line, out of a store.
class RejectedHeatFromElsewhere : public TRejectionPlantTest {};
TEST_F(RejectedHeatFromElsewhere, AUnitSetToNeverAtAnotherSiteSendsNoHeatToBeRejected)
{
    using namespace examples;
    const TPlantYear year = PlantYear(rs::Year);
    const int hours = int(year.Spot.size());
    // The far unit makes the more power of its gas: its power pays in more hours than the
    // near CHP unit's, and its heat exceeds the near site's demand in summer.
    const double farHeat = 3, farElec = 2.4, farGas = 4.5;
    for (const int solver : {-1, int(solvEngCbc)}) {
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const TRejectionYear y = Calculate(
            [&](TKVMain& Alt) {
                const TExtCondWeather& spot = StartPlantProject(Alt, year);
                const uint32_t site = FirstSiteId(Alt);
                auto& far = NewItem<TSitedata>(Alt, Node(Alt, ridSitesDataCalc), 0, "TSitedata", QStringLiteral("Site 2"));
                EditedInWindow(Alt, far);
                AddHeatLine(Alt, site, far.UniqueID(), QStringLiteral("Heat line"), 5, 0);
                const uint32_t gas = AddGasTownAndRejection(Alt, year, site);
                const TPriorityPeriods& market = AddSpotMarket(Alt, spot);
                AddUnit(Alt, site, puBoiler, rs::Boiler, plant::Gas, gas, rs::BoilerHeat / rs::BoilerEfficiency,
                        rs::BoilerHeat, nullptr)
                    .SetHeatBlowOffStrategy(bosAll);
                auto chp = [&](uint32_t Site, const QString& Name, double Heat, double Elec, double Gas,
                               TBlowOffStrategy Strategy) {
                    TEnergyPlant& u = AddUnit(Alt, Site, puCHP, Name, plant::Gas, gas, Gas, Heat,
                                              [&](TEnergyPlant&, TPowerCurve& pc) {
                                                  AddCurveEntry(pc, QStringLiteral("Electricity"), 0, Elec);
                                                  pc.SetColumnValue(pvElProd, float(Elec));
                                              });
                    u.SetElectricityMarketID(market.UniqueID());
                    u.SetHeatBlowOffStrategy(Strategy);
                    // The unit form's "transmit" choices: the far unit's heat may use the line,
                    // its power reach the market's site.
                    if (Site != site)
                        for (const uint32_t carrier : {kHeatFuelID, kElectricityFuelID})
                            u.State0()->SetAllowedTransmit(carrier, true);
                };
                chp(site, rs::Chp1, rs::Chp1Heat, rs::Chp1Elec, rs::Chp1Gas, bosAll);
                chp(far.UniqueID(), rs::Chp2, farHeat, farElec, farGas, bosNone);
                DefaultStrategy(Alt);
                AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                           QStringLiteral("Input(%1;%2;%3;%4)").arg(rs::Boiler, rs::Chp1, rs::Chp2, plant::Gas),
                           rs::GasPrice, QString());
                AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                           QStringLiteral("Output(%1;%2;Electricity)").arg(rs::Chp1, rs::Chp2), 1,
                           plant::Spot + QStringLiteral("(_)"));
                if (solver >= 0) {
                    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
                    GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(solver));
                }
                Alt.RootDataRegister().UpdateInternalData(0, 0);
                DrawPlantDiagram(Alt);
            },
            hours, year.Start);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(int(y.Rejected.size()), hours) << path;
        double total = 0, worst = 0;
        for (int h = 0; h < hours; ++h) {
            const double room = y.Hourly.at(rs::Boiler)[size_t(h)] + y.Hourly.at(rs::Chp1)[size_t(h)];
            worst = std::max(worst, y.Rejected[size_t(h)] - room);
            total += y.Rejected[size_t(h)];
        }
        std::printf("[%s] rejected %.1f MWh, %s %.1f MWh, cost %.1f EUR; most beyond the near units' heat in an hour "
                    "%.4f MW\n",
                    path.c_str(), total, qPrintable(rs::Chp2), y.Heat.at(rs::Chp2), y.Cost, worst);
        EXPECT_LE(worst, 1e-3) << path;
        // The near units reject their own heat in the hours where their power pays.
        EXPECT_GT(total, 100.0) << path;
    }
}


// A unit set to "Never" that cannot run in some hours (its daily non-available period)
// beside a heat store: the mixed-integer path let the site's rejection take any heat in
// those hours, where every unit that could run might reject, and the store's content,
// made of the "Never" unit's heat, went there. Each hour the site rejects no more than
// the units allowed to reject make, on both paths.
TEST_F(RejectedHeatFromElsewhere, AStoreKeepsTheHeatOfAUnitSetToNeverFromTheRejectionWhileItCannotRun)
{
    using namespace examples;
    const TPlantYear year = PlantYear(rs::Year);
    const int hours = int(year.Spot.size());
    const double chpHeat = 3, chpElec = 2.4, chpGas = 3;
    for (const int solver : {-1, int(solvEngCbc)}) {
        const std::string path = solver < 0 ? "priority path" : "CBC";
        const TRejectionYear y = Calculate(
            [&](TKVMain& Alt) {
                const TExtCondWeather& spot = StartPlantProject(Alt, year);
                const uint32_t site = FirstSiteId(Alt);
                const uint32_t gas = AddGasTownAndRejection(Alt, year, site);
                AddHeatStore(Alt, site, 20, 0);
                const TPriorityPeriods& market = AddSpotMarket(Alt, spot);
                AddUnit(Alt, site, puBoiler, rs::Boiler, plant::Gas, gas, rs::BoilerHeat / rs::BoilerEfficiency,
                        rs::BoilerHeat, nullptr)
                    .SetHeatBlowOffStrategy(bosAll);
                TEnergyPlant& u = AddUnit(Alt, site, puCHP, rs::Chp1, plant::Gas, gas, chpGas, chpHeat,
                                          [&](TEnergyPlant&, TPowerCurve& pc) {
                                              AddCurveEntry(pc, QStringLiteral("Electricity"), 0, chpElec);
                                              pc.SetColumnValue(pvElProd, float(chpElec));
                                          });
                u.SetElectricityMarketID(market.UniqueID());
                u.SetHeatBlowOffStrategy(bosNone);
                // The unit form's "store" choice: its heat may charge the store.
                u.State0()->SetAllowedStorage(kHeatFuelID, true);
                // The unit editor's non-available period, repeated every day: midnight to 6 am.
                u.NonAvailableTimes().SetNonAvailPeriodsUsed(true);
                u.NonAvailableTimes().SetPeriod(0, year.Start, year.Start + 0.25, rpDaily);
                EditedInWindow(Alt, u);
                DefaultStrategy(Alt);
                AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                           QStringLiteral("Input(%1;%2;%3)").arg(rs::Boiler, rs::Chp1, plant::Gas), rs::GasPrice,
                           QString());
                AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                           QStringLiteral("Output(%1;Electricity)").arg(rs::Chp1), 1, plant::Spot + QStringLiteral("(_)"));
                if (solver >= 0) {
                    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
                    GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(solver));
                }
                Alt.RootDataRegister().UpdateInternalData(0, 0);
                DrawPlantDiagram(Alt);
            },
            hours, year.Start);
        for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
        ASSERT_EQ(y.ExitCode, 0) << path;
        EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(int(y.Rejected.size()), hours) << path;
        double total = 0, worst = 0, idle = 0;
        for (int h = 0; h < hours; ++h) {
            worst = std::max(worst, y.Rejected[size_t(h)] - y.Hourly.at(rs::Boiler)[size_t(h)]);
            total += y.Rejected[size_t(h)];
            if (h % 24 < 6) idle += y.Hourly.at(rs::Chp1)[size_t(h)];
        }
        std::printf("[%s] rejected %.1f MWh, %s %.1f MWh (%.1f MWh while not available), cost %.1f EUR; most beyond "
                    "the boiler's heat in an hour %.4f MW\n",
                    path.c_str(), total, qPrintable(rs::Chp1), y.Heat.at(rs::Chp1), idle, y.Cost, worst);
        EXPECT_NEAR(idle, 0.0, 1e-6) << path;
        EXPECT_LE(worst, 1e-3) << path;
    }
}

}  // namespace
}  // namespace kx
