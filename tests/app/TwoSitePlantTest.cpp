// Two sites joined by a heat line, made in a new project, saved, loaded and calculated by
// the program's test calculation (-QuantTest), against the reference dispatch of the
// same hours: under minimum net production cost the least-cost dispatch of both sites
// (the line carries the cheaper heat, within its capacity and after its loss), under
// user-defined priorities the dispatch of that fixed order. Each site's heat must close
// every month with the line's flows and loss.
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/app/TwoSitePlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

namespace kx {
namespace {

using test::TTwoSiteOptions;
using test::TTwoSiteSeries;
using test::TwoSiteSeries;
using test::JsonMonths;
using test::MonthSum;
namespace tsp = test::tsp;

constexpr double TsTolerance = 0.005;  // relative, of the costs compared
using test::TMonths;

// What the calculated project gives, read from the calculation-side objects.
struct TTsFigures {
    int ExitCode = -1;
    QStringList Messages;
    int UnitsFound = 0, LinesFound = 0;
    std::array<TMonths, tsp::UnitCount> Heat{}, Gas{}, Elec{};   // MWh per unit and month
    std::array<TMonths, 2> Demand{};                             // per site
    TMonths AB{}, BA{}, LossAB{}, LossBA{};                      // the line, site 1 is A
    std::vector<double> HourlyAB, HourlyBA;                      // MW, empty without series
    std::array<std::vector<double>, tsp::UnitCount> HourlyElec;  // MW bought, empty without series
    double Revenues = 0, OperationExpenditures = 0;
    // The line's capacity as the loaded project gives it to the calculation (MW), and the
    // stored twins behind it.
    double LineCapacity = NAN;
    QString LineCapacityState;
};

struct TTsCase {
    const char* Name;
    TTwoSiteOptions Options;
    // The reference: empty the least-cost dispatch, else the dispatch of this fixed order.
    std::vector<int> ReferenceOrder;
};
void PrintTo(const TTsCase& C, std::ostream* Os) { *Os << C.Name; }

class TwoSitePlant : public test::TPlantProgramTest, public ::testing::WithParamInterface<TTsCase> {
protected:
    TwoSitePlant() : TPlantProgramTest(QStringLiteral("twosites")) {}

    QString MakeProject(const TTwoSiteOptions& Options)
    {
        return TPlantProgramTest::MakeProject(QStringLiteral("Two sites.kxpx"),
                                              [&](TKVMain& Alt) { test::BuildTwoSitePlant(Alt, Options); });
    }

    TTsFigures CalculateAsTestRun(const QString& File)
    {
        TTsFigures r;
        RunQuantTest(File, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            Collect(r);
        });
        return r;
    }

    static void Collect(TTsFigures& r)
    {
        TKVMain* alt = CalculatedProject(r.Messages);
        if (!alt) return;
        // A failed run leaves the result arrays unsized.
        if (r.ExitCode != 0) return;
        TRootDataRegister& reg = alt->RootDataRegister();
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
        auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
        auto* lines = static_cast<TTransmissionCalc*>(reg.GetFromId(ridTransmissionCalc));
        if (!units || !fuels || !demands || !lines) return;
        const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
        const int32_t gas = fuels->UIDToNdx(fuels->DataNameToUid(tsp::Gas));
        const TTwoSiteSeries& s = TwoSiteSeries();
        const auto hourly = [&](const TTimeValue* tv, std::vector<double>& out) {
            if (tv)
                for (int h = 0; h < s.Hours(); ++h) out.push_back(tv->Value(s.Start + (h + 0.5) / 24));
        };
        uint32_t site1 = 0;
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlant* unit = units->GetProdUnit(u);
            int k = -1;
            for (int j = 0; j < tsp::UnitCount; ++j)
                if (unit && unit->GetDataName() == tsp::UnitName(j)) k = j;
            if (k < 0) continue;
            ++r.UnitsFound;
            if (k == tsp::uHeatPump) site1 = unit->GetSiteID();
            for (int32_t m = 0; m < 12; ++m) {
                r.Heat[k][m] = units->GetMFuelProduction2(m, u, heat, fctAll);
                r.Elec[k][m] = units->GetMFuelConsumption2(m, u, elec, fctAll);
                r.Gas[k][m] = gas >= 0 ? units->GetMFuelConsumption2(m, u, gas, fctAll) : 0;
            }
            hourly(units->AGetPowerInputTimeSeries2(u, QStringLiteral("Electricity"), 0), r.HourlyElec[k]);
        }
        for (int32_t i = 0;; ++i) {
            TDemandData* d = demands->GetData(kHeatFuelID, i);
            if (!d) break;
            const size_t site = d->GetSiteID() == site1 ? 0 : 1;
            for (int32_t m = 0; m < 12; ++m) r.Demand[site][m] += d->MDemand().GetItem(m, 0);
        }
        r.LinesFound = lines->GetDataCount();
        if (r.LinesFound == 1) {
            TTransmissionData& d = *lines->GetData(0);
            const bool aIsSite1 = d.SiteA() == site1;
            r.LineCapacity = lines->Capacity(d, s.Start, nullptr, false, true);
            r.LineCapacityState = QStringLiteral("Capacity %1, CapacityEx \"%2\", UseCapacityEx %3")
                                      .arg(double(d.GetCapacity()))
                                      .arg(d.CapacityExStored())
                                      .arg(d.UseCapacityEx() ? "true" : "false");
            for (int32_t m = 0; m < 12; ++m) {
                const double ab = lines->GetMTransmittedAB(m, 0, kHeatFuelID), ba = lines->GetMTransmittedBA(m, 0, kHeatFuelID);
                const double lab = lines->GetMLossAB(m, 0, kHeatFuelID), lba = lines->GetMLossBA(m, 0, kHeatFuelID);
                r.AB[m] = aIsSite1 ? ab : ba;
                r.BA[m] = aIsSite1 ? ba : ab;
                r.LossAB[m] = aIsSite1 ? lab : lba;
                r.LossBA[m] = aIsSite1 ? lba : lab;
            }
            hourly(lines->GetATransmittedABTimeSeries(0, 0), aIsSite1 ? r.HourlyAB : r.HourlyBA);
            hourly(lines->GetATransmittedBATimeSeries(0, 0), aIsSite1 ? r.HourlyBA : r.HourlyAB);
        }
        r.Revenues = CalcYearRevenues(0);
        r.OperationExpenditures = CalcYearOperationExpenditures(0);
    }
};

std::vector<double> TsHours(const QJsonValue& V)
{
    std::vector<double> h;
    for (const QJsonValue& x : V.toArray()) h.push_back(x.toDouble());
    return h;
}

TEST_P(TwoSitePlant, DispatchesBothSitesOverTheLine)
{
    const TTsCase& c = GetParam();
    const TTwoSiteSeries& s = TwoSiteSeries();
    QString error;
    const QJsonObject ref = test::SolveTwoSiteReference(test::TwoSiteProblem(c.ReferenceOrder), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonObject best =
        c.ReferenceOrder.empty() ? ref : test::SolveTwoSiteReference(test::TwoSiteProblem(), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const TTsFigures p = CalculateAsTestRun(MakeProject(c.Options));

    const QJsonArray refUnits = ref["units"].toArray();
    const QJsonObject refLine = ref["lines"].toArray()[0].toObject();
    std::array<TMonths, tsp::UnitCount> refHeat{};
    for (int k = 0; k < tsp::UnitCount; ++k) refHeat[k] = JsonMonths(refUnits[k].toObject()["heat_month"]);
    const TMonths refAB = JsonMonths(refLine["ab_month"]), refBA = JsonMonths(refLine["ba_month"]);
    std::array<TMonths, 2> demand{};
    for (int k = 0; k < 2; ++k) demand[k] = JsonMonths(ref["sites"].toArray()[k].toObject()["demand_month"]);
    double gas = 0;
    for (int k = 0; k < tsp::UnitCount; ++k) gas += MonthSum(p.Gas[k]);
    const double cost = p.OperationExpenditures - p.Revenues;
    const char* refName = c.ReferenceOrder.empty() ? "optimum" : "order";

    // The hours in which the reference sends heat over the line and the program does not.
    const std::vector<double> refHourAB = TsHours(refLine["ab"]), refHourBA = TsHours(refLine["ba"]);
    const bool hourly = int(p.HourlyAB.size()) == s.Hours() && int(p.HourlyBA.size()) == s.Hours();
    int refLineHours = 0, missed = 0;
    for (int h = 0; h < s.Hours(); ++h) {
        if (std::abs(refHourAB[h] - refHourBA[h]) <= 0.1) continue;
        ++refLineHours;
        if (hourly && p.HourlyAB[h] + p.HourlyBA[h] <= 1e-6) ++missed;
    }

    // What the program gave against the reference, for the reader of a failure.
    std::printf("[%s] exit code %d, units found %d, lines %d, hourly line series %s\n", c.Name, p.ExitCode,
                p.UnitsFound, p.LinesFound, hourly ? "read" : "missing");
    for (const QString& m : p.Messages) std::printf("  message: %s\n", qPrintable(m));
    std::printf("  %-3s %7s %7s |", "mon", "dem 1", "dem 2");
    for (int k = 0; k < tsp::UnitCount; ++k) std::printf(" %15.15s", qPrintable(tsp::UnitName(k)));
    std::printf(" | %15s %15s | %11s\n", "line 1>2", "line 2>1", "loss 1>2 2>1");
    for (int m = 0; m < 12; ++m) {
        std::printf("  %-3d %7.1f %7.1f |", m + 1, p.Demand[0][m], p.Demand[1][m]);
        for (int k = 0; k < tsp::UnitCount; ++k) std::printf(" %7.1f %7.1f", p.Heat[k][m], refHeat[k][m]);
        std::printf(" | %7.1f %7.1f %7.1f %7.1f | %5.1f %5.1f\n", p.AB[m], refAB[m], p.BA[m], refBA[m], p.LossAB[m],
                    p.LossBA[m]);
    }
    std::printf("  (each pair: program, %s)\n", refName);
    std::printf("  gas %.1f MWh (%s %.1f), electricity bought %.1f MWh (%s %.1f)\n", gas, refName, ref["gas"].toDouble(),
                MonthSum(p.Elec[tsp::uHeatPump]) + MonthSum(p.Elec[tsp::uElBoiler]), refName,
                -(refUnits[tsp::uHeatPump].toObject()["elec"].toDouble() +
                  refUnits[tsp::uElBoiler].toObject()["elec"].toDouble()));
    std::printf("  net cost %.1f EUR (%s %.1f; optimum %.1f), revenues %.1f, operation expenditures %.1f\n", cost,
                refName, ref["cost"].toDouble(), best["cost"].toDouble(), p.Revenues, p.OperationExpenditures);
    std::printf("  line hours of the reference %d, of them without flow in the program %d\n", refLineHours, missed);
    std::printf("  line capacity in the calculation %.3f MW (%s)\n", p.LineCapacity, qPrintable(p.LineCapacityState));
    if (std::isfinite(p.LineCapacity) && std::abs(p.LineCapacity - tsp::LineCapacity) > 1e-9) {
        // What the reference gives with the capacity the program calculated with.
        const QJsonObject same = test::SolveTwoSiteReference(test::TwoSiteProblem(c.ReferenceOrder, p.LineCapacity), error);
        std::printf("  %s with that capacity: net cost %.1f EUR, gas %.1f MWh\n", refName, same["cost"].toDouble(),
                    same["gas"].toDouble());
    }

    ASSERT_EQ(p.ExitCode, 0) << "the test calculation failed; messages above";
    ASSERT_EQ(p.UnitsFound, tsp::UnitCount);
    ASSERT_EQ(p.LinesFound, 1);
    // The line's capacity as entered, after the save and the load.
    EXPECT_DOUBLE_EQ(p.LineCapacity, tsp::LineCapacity) << p.LineCapacityState.toStdString();

    // Each site's heat closes every month: its units, the line's inflow less the loss
    // that arrives with the direction, its outflow.
    for (int m = 0; m < 12; ++m) {
        const double site1 = p.Heat[tsp::uHeatPump][m] + p.Heat[tsp::uBoiler1][m] + p.BA[m] - p.LossBA[m] - p.AB[m];
        const double site2 = p.Heat[tsp::uBoiler2][m] + p.Heat[tsp::uElBoiler][m] + p.AB[m] - p.LossAB[m] - p.BA[m];
        EXPECT_NEAR(p.Demand[0][m], demand[0][m], 1e-3 * demand[0][m]) << "site 1 demand, month " << m + 1;
        EXPECT_NEAR(p.Demand[1][m], demand[1][m], 1e-3 * demand[1][m]) << "site 2 demand, month " << m + 1;
        EXPECT_NEAR(site1, demand[0][m], 1e-3 * demand[0][m]) << "site 1 heat, month " << m + 1;
        EXPECT_NEAR(site2, demand[1][m], 1e-3 * demand[1][m]) << "site 2 heat, month " << m + 1;
    }
    // The loss the program books is the line's constant loss, half per direction.
    const double hours = s.Hours();
    EXPECT_NEAR(MonthSum(p.LossAB) + MonthSum(p.LossBA), tsp::LineLoss * hours, 1e-3 * tsp::LineLoss * hours);

    // The costs: the program's payments against the reference.
    EXPECT_NEAR(cost, ref["cost"].toDouble(), TsTolerance * ref["cost"].toDouble())
        << "net cost against the " << refName;
    EXPECT_GE(cost, best["cost"].toDouble() * (1 - 1e-6)) << "below the optimum";
    // The payments price what the units took: gas at its price, power at the hour's spot price.
    double power = 0;
    for (int k : {tsp::uHeatPump, tsp::uElBoiler})
        for (size_t h = 0; h < p.HourlyElec[k].size(); ++h) power += p.HourlyElec[k][h] * s.Spot[h];
    EXPECT_NEAR(p.OperationExpenditures, gas * tsp::GasPrice + power, TsTolerance * p.OperationExpenditures)
        << "payments against the flows they price";

    // The line carries heat where the reference does.
    ASSERT_TRUE(hourly) << "the line has no hourly results";
    EXPECT_LE(missed, std::max(10, refLineHours / 50)) << "hours the reference uses the line and the program does not";

    if (!c.ReferenceOrder.empty() && c.ReferenceOrder != tsp::MeritOrder) {
        const QJsonObject merit = test::SolveTwoSiteReference(test::TwoSiteProblem(tsp::MeritOrder), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_GT(cost, merit["cost"].toDouble() * 1.05) << "an order against the costs gives no dearer result";
    }
}

const std::vector<int> TsReversedMerit(tsp::MeritOrder.rbegin(), tsp::MeritOrder.rend());

INSTANTIATE_TEST_SUITE_P(
    CostsAndPriorities, TwoSitePlant,
    ::testing::Values(TTsCase{"Site1First", {true, false, {}}, {}},
                      TTsCase{"Site1FirstCapacityFormula", {true, true, {}}, {}},
                      TTsCase{"Site2FirstCapacityFormula", {false, true, {}}, {}},
                      // The user's priorities decide, whatever the costs and the order made.
                      TTsCase{"UserMeritOrder", {false, true, tsp::MeritOrder}, tsp::MeritOrder},
                      TTsCase{"UserReversedOrder", {true, true, TsReversedMerit}, TsReversedMerit}),
    [](const ::testing::TestParamInfo<TTsCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
