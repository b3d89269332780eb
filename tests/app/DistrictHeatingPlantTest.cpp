// The district-heating plant made in a new project, saved, loaded and calculated by the
// program's test calculation (-QuantTest), against the least-cost dispatch of the same
// hours: the net-production-cost priorities must load the cheaper unit each hour
// whatever order the units were created in, the payments must price the sold power at
// the spot price of its hour, and the heat must balance.
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "document/ProjectIDData.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

namespace kx {
namespace {

using test::DistrictHeatingSeries;
using test::TDistrictHeatingOptions;
using test::TDistrictHeatingSeries;
using test::JsonMonths;
using test::MonthSum;
namespace dh = test::dh;

constexpr double DhTolerance = 0.005;  // relative, of the figures compared
constexpr int Boiler = 0, Chp = 1;   // unit order of the reference

// What the calculated project gives, read from the calculation-side objects.
struct TPlantFigures {
    int ExitCode = -1;
    QStringList Messages;                       // errors of the run and the event log
    std::array<std::array<double, 12>, 2> Heat{}, Elec{}, Gas{};  // per unit, per month (MWh)
    std::array<double, 12> Demand{};
    double Revenues = 0, OperationExpenditures = 0, MarketSale = 0;
    std::array<std::vector<double>, 2> HourlyHeat, HourlyElec;  // MW, empty without series
    int UnitsFound = 0;
    // The result file of the run ("QuantTestResult.xml"): annual gas use, heat produced,
    // revenues; NaN where the file has no such entry.
    double FileGas = NAN, FileHeat = NAN, FileRevenues = NAN;
};

// The number of the element at Path below the result item (one calculation year).
double QuantTestFileValue(const QDomDocument& Doc, const QStringList& Path)
{
    QDomElement e = Doc.documentElement().firstChildElement(QStringLiteral("kALOQuantTestDataItem"));
    for (const QString& name : Path) e = e.firstChildElement(name);
    bool ok = false;
    const double v = e.text().trimmed().toDouble(&ok);
    return !e.isNull() && ok ? v : NAN;
}

struct TDhCase {
    const char* Name;
    TDistrictHeatingOptions Options;
};
void PrintTo(const TDhCase& C, std::ostream* Os) { *Os << C.Name; }

class DistrictHeatingPlant : public test::TPlantProgramTest, public ::testing::WithParamInterface<TDhCase> {
protected:
    DistrictHeatingPlant() : TPlantProgramTest(QStringLiteral("dhplant")) {}

    // The new project of the main window with the plant, saved by the window's save.
    QString MakeProject(const TDistrictHeatingOptions& Options)
    {
        return TPlantProgramTest::MakeProject(QStringLiteral("District heating.kxpx"), [&](TKVMain& Alt) {
            test::BuildDistrictHeatingPlant(Alt, Options);
        });
    }

    // The program's test run of the project, and the result file it writes.
    TPlantFigures CalculateAsTestRun(const QString& File)
    {
        TPlantFigures r;
        RunQuantTest(File, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            Collect(r);
        });
        QFile f(QFileInfo(File).absolutePath() + "/QuantTestResult.xml");
        QDomDocument doc;
        if (f.open(QIODevice::ReadOnly) && doc.setContent(f.readAll())) {
            r.FileGas = QuantTestFileValue(doc, {"EnergyUnits", "FuelCon", dh::Gas});
            r.FileHeat = QuantTestFileValue(doc, {"EnergyUnits", "FuelProd", "Heat"});
            r.FileRevenues = QuantTestFileValue(doc, {"EconomyResults", "ARevenues"});
        }
        return r;
    }

    static void Collect(TPlantFigures& r)
    {
        TKVMain* alt = CalculatedProject(r.Messages);
        if (!alt) return;
        auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(alt->RootDataRegister().GetFromId(ridFuelDataCalc));
        auto* demands = static_cast<TDemandCalc*>(alt->RootDataRegister().GetFromId(ridDemandCalc));
        auto* markets = static_cast<TPriorityPeriodsCalc*>(alt->RootDataRegister().GetFromId(ridPriorityPeriodsCalc));
        if (!units || !fuels) return;
        const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
        const int32_t gas = fuels->UIDToNdx(fuels->DataNameToUid(dh::Gas));
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlant* unit = units->GetProdUnit(u);
            const QString name = unit ? unit->GetDataName() : QString();
            const int k = name == dh::Boiler ? Boiler : name == dh::Chp ? Chp : -1;
            if (k < 0) continue;
            ++r.UnitsFound;
            for (int32_t m = 0; m < 12; ++m) {
                r.Heat[k][m] = units->GetMFuelProduction2(m, u, heat, fctAll);
                r.Elec[k][m] = units->GetMFuelProduction2(m, u, elec, fctAll);
                r.Gas[k][m] = gas >= 0 ? units->GetMFuelConsumption2(m, u, gas, fctAll) : 0;
            }
            const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0);
            const TTimeValue* e = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Electricity"), 0);
            for (int h = 0; h < s.Hours(); ++h) {
                const TDateTime mid = s.Start + (h + 0.5) / 24;
                if (q) r.HourlyHeat[k].push_back(q->Value(mid));
                if (e) r.HourlyElec[k].push_back(e->Value(mid));
            }
        }
        if (demands)
            if (TDemandData* d = demands->GetData(kHeatFuelID, 0))
                for (int32_t m = 0; m < 12; ++m) r.Demand[m] = d->MDemand().GetItem(m, 0);
        if (markets)
            for (int32_t m = 0; m < 12; ++m) r.MarketSale += markets->GetMElecSale(m, -1, 0);
        r.Revenues = CalcYearRevenues(0);
        r.OperationExpenditures = CalcYearOperationExpenditures(0);
    }
};

bool DhNear(double Program, double Reference, double Scale)
{
    return std::abs(Program - Reference) <= DhTolerance * std::max(std::abs(Reference), Scale);
}

TEST_P(DistrictHeatingPlant, DispatchesAtLeastCostAndPricesThePowerSold)
{
    const TDistrictHeatingOptions& opt = GetParam().Options;
    const TDistrictHeatingSeries& s = DistrictHeatingSeries();
    QString error;
    // The least-cost dispatch, or under user-defined priorities the dispatch of that order.
    std::vector<int> order = opt.UserPriorities;
    if (opt.HighPriorityUnit >= 0) order = {opt.HighPriorityUnit, 1 - opt.HighPriorityUnit};
    const QJsonObject best = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(opt, order), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The creation order as a fixed priority: what a dispatch that ignores the costs gives.
    const std::vector<int> created = opt.BoilerFirst ? std::vector<int>{Boiler, Chp} : std::vector<int>{Chp, Boiler};
    const QJsonObject fixed = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(opt, created), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const TPlantFigures p = CalculateAsTestRun(MakeProject(opt));

    const QJsonArray ref = best["units"].toArray();
    std::array<std::array<double, 12>, 2> refHeat{}, refGas{}, refElec{};
    for (int k : {Boiler, Chp}) {
        refHeat[k] = JsonMonths(ref[k].toObject()["heat_month"]);
        refGas[k] = JsonMonths(ref[k].toObject()["gas_month"]);
        refElec[k] = JsonMonths(ref[k].toObject()["elec_month"]);
    }
    std::array<double, 12> demand{};
    for (int h = 0; h < s.Hours(); ++h) demand[size_t(best["months"].toArray()[h].toInt() - 1)] += s.Demand[size_t(h)];
    const double gas = MonthSum(p.Gas[Boiler]) + MonthSum(p.Gas[Chp]);
    const double cost = p.OperationExpenditures - p.Revenues;

    // What the program gave against the references, for the reader of a failure.
    std::printf("[%s] exit code %d, units found %d, hourly series %s\n", GetParam().Name, p.ExitCode, p.UnitsFound,
                p.HourlyHeat[Boiler].empty() || p.HourlyHeat[Chp].empty() ? "missing" : "read");
    for (const QString& m : p.Messages) std::printf("  message: %s\n", qPrintable(m));
    std::printf("  %-5s %10s | %9s %9s | %9s %9s | %9s %9s\n", "month", "demand", "boiler", "(optimum)", "CHP",
                "(optimum)", "CHP el", "(optimum)");
    for (int m = 0; m < 12; ++m)
        std::printf("  %-5d %10.1f | %9.1f %9.1f | %9.1f %9.1f | %9.1f %9.1f\n", m + 1, p.Demand[m], p.Heat[Boiler][m],
                    refHeat[Boiler][m], p.Heat[Chp][m], refHeat[Chp][m], p.Elec[Chp][m], refElec[Chp][m]);
    std::printf("  gas %.1f MWh (optimum %.1f, creation order %.1f)\n", gas, best["gas"].toDouble(),
                fixed["gas"].toDouble());
    std::printf("  revenues %.1f EUR, operation expenditures %.1f EUR, market sale %.1f MWh\n", p.Revenues,
                p.OperationExpenditures, p.MarketSale);
    std::printf("  result file: gas %.1f MWh, heat %.1f MWh, revenues %.1f EUR\n", p.FileGas, p.FileHeat,
                p.FileRevenues);
    std::printf("  net cost %.1f EUR (optimum %.1f, revenue %.1f; creation order %.1f)\n", cost,
                best["cost"].toDouble(), best["revenue"].toDouble(), fixed["cost"].toDouble());

    ASSERT_EQ(p.ExitCode, 0) << "the test calculation failed; messages above";
    ASSERT_EQ(p.UnitsFound, 2);

    // The demand arrives as entered, and the heat balances every month (a store shifts at
    // most its capacity between months).
    const double storeSlack = opt.WithStore ? dh::StoreCapacity : 0;
    for (int m = 0; m < 12; ++m) {
        EXPECT_NEAR(p.Demand[m], demand[m], 1e-3 * demand[m]) << "month " << m + 1;
        EXPECT_NEAR(p.Heat[Boiler][m] + p.Heat[Chp][m], demand[m], storeSlack + 1e-3 * demand[m]) << "month " << m + 1;
    }
    // ... and every hour, where the results have hourly series.
    if (!opt.WithStore && !p.HourlyHeat[Boiler].empty() && !p.HourlyHeat[Chp].empty()) {
        int unbalanced = 0;
        for (int h = 0; h < s.Hours(); ++h)
            if (std::abs(p.HourlyHeat[Boiler][h] + p.HourlyHeat[Chp][h] - s.Demand[h]) > 1e-3) ++unbalanced;
        EXPECT_EQ(unbalanced, 0) << "hours whose heat differs from the demand";
    }

    if (!opt.WithStore) {
        // The least-cost dispatch: each unit's heat of every month, the gas, the net cost.
        for (int k : {Boiler, Chp})
            for (int m = 0; m < 12; ++m)
                EXPECT_TRUE(DhNear(p.Heat[k][m], refHeat[k][m], demand[m]))
                    << (k == Boiler ? "boiler" : "CHP") << " heat in month " << m + 1 << ": " << p.Heat[k][m]
                    << " MWh, optimum " << refHeat[k][m];
        EXPECT_TRUE(DhNear(gas, best["gas"].toDouble(), 1)) << gas << " MWh gas, optimum " << best["gas"].toDouble();
        EXPECT_TRUE(DhNear(cost, best["cost"].toDouble(), 1)) << cost << " EUR, optimum " << best["cost"].toDouble();
        // The mixed-integer path solves the same linear model: its optimum, to rounding.
        if (opt.MilpSolver >= 0) {
            EXPECT_NEAR(cost, best["cost"].toDouble(), 1e-6 * std::abs(best["cost"].toDouble()));
        }
    } else {
        // The store moves heat to dearer hours: cheaper than the best dispatch without
        // it, never below the optimum with it.
        TDistrictHeatingOptions without = opt;
        without.WithStore = false;
        const QJsonObject noStore = test::SolveDistrictHeatingReference(test::DistrictHeatingProblem(without), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_LT(cost, noStore["cost"].toDouble()) << "the store saves nothing";
        EXPECT_GE(cost, best["cost"].toDouble() * (1 - 1e-9)) << "below the optimum";
        EXPECT_TRUE(DhNear(cost, best["cost"].toDouble(), 1)) << cost << " EUR, optimum " << best["cost"].toDouble();
        std::printf("  without the store the optimum is %.1f EUR\n", noStore["cost"].toDouble());
    }

    // The payments: the gas at its price, the power sold at the spot price of its hour.
    EXPECT_TRUE(DhNear(p.OperationExpenditures, gas * dh::GasPrice, 1))
        << p.OperationExpenditures << " EUR for " << gas << " MWh gas";
    if (!p.HourlyElec[Chp].empty()) {
        double sold = 0;
        for (int h = 0; h < s.Hours(); ++h) sold += p.HourlyElec[Chp][h] * s.Spot[h];
        EXPECT_TRUE(DhNear(p.Revenues, sold, 1)) << p.Revenues << " EUR revenue for power worth " << sold;
    }
    EXPECT_TRUE(DhNear(p.MarketSale, MonthSum(p.Elec[Chp]), 1))
        << p.MarketSale << " MWh sold of " << MonthSum(p.Elec[Chp]);

    // The result file a batch tester compares holds the same figures (one decimal).
    EXPECT_NEAR(p.FileGas, gas, 0.05) << "gas in QuantTestResult.xml";
    EXPECT_NEAR(p.FileHeat, MonthSum(p.Heat[Boiler]) + MonthSum(p.Heat[Chp]), 0.05) << "heat in QuantTestResult.xml";
    EXPECT_NEAR(p.FileRevenues, p.Revenues, 0.05) << "revenues in QuantTestResult.xml";
}

INSTANTIATE_TEST_SUITE_P(CreationOrderAndStore, DistrictHeatingPlant,
                         ::testing::Values(TDhCase{"BoilerFirst", {true, false, {}}}, TDhCase{"ChpFirst", {false, false, {}}},
                                           TDhCase{"BoilerFirstWithStore", {true, true, {}}},
                                           TDhCase{"ChpFirstWithStore", {false, true, {}}},
                                           // The user's priorities decide, whatever the costs and the order made.
                                           TDhCase{"UserChpBeforeBoiler", {true, false, {Chp, Boiler}}},
                                           TDhCase{"UserBoilerBeforeChp", {false, false, {Boiler, Chp}}},
                                           // A unit of high priority goes first whatever its cost.
                                           TDhCase{"HighPriorityBoiler", {false, false, {}, Boiler}},
                                           // The mixed-integer path prices the same payments.
                                           TDhCase{"MilpCbc", {true, false, {}, -1, solvEngCbc}},
                                           TDhCase{"MilpHighs", {false, false, {}, -1, solvEngHiGHS}}),
                         [](const ::testing::TestParamInfo<TDhCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
