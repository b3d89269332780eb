// An electric-car fleet (the storage list's "New" kind of that name) beside the generated
// plant's CHP unit and boiler on a spot market, driving every hour or in the hours 7 to 9
// and 16 to 18, calculated by the program's test run on the priority path and with CBC:
// its outflow is served from what the site's CHP unit makes as far as the least-cost
// dispatch of the same hours serves it (scipy's HiGHS, month by month as the calculation
// runs), its content follows charging less outflow, and the reports give the outflow a row
// of its own so that their store rows close.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/PlantFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace kx {
namespace {

using namespace test;

struct TFleetCase {
    const char* Name;
    double Capacity;  // MWh, 1 MW in and out
    bool Commuting;   // driving in the hours 7 to 9 and 16 to 18 only, not charging then (the kind's
                      // restriction); else driving every hour, the restriction "None"
    int Solver;       // -1: the priority path
};
void PrintTo(const TFleetCase& C, std::ostream* Os) { *Os << C.Name; }

class StoreOutflow : public TPlantProgramTest, public ::testing::WithParamInterface<TFleetCase> {
protected:
    StoreOutflow() : TPlantProgramTest(QStringLiteral("outflow")) {}
};

constexpr double kDrive = 0.3;  // MW

TEST_P(StoreOutflow, IsServedFromTheSitesUnitsAsTheLeastCostDispatchServesIt)
{
    const TFleetCase c = GetParam();
    TGeneratedPlant plant = GeneratedPlant(0);  // boiler and CHP unit, spot, one site
    plant.MilpSolver = c.Solver;
    const TGeneratedSeries& s = GeneratedSeries();
    std::vector<double> drive(s.Outdoor.size());
    for (size_t h = 0; h < drive.size(); ++h)
        drive[h] = !c.Commuting || (h % 24 >= 7 && h % 24 < 9) || (h % 24 >= 16 && h % 24 < 18) ? kDrive : 0;
    double series = 0;
    for (double v : drive) series += v;

    QJsonObject problem = GeneratedPlantProblem(plant);
    problem["elec_stores"] = QJsonArray{QJsonObject{{"capacity", c.Capacity},
                                                    {"power", 1},
                                                    {"charge_eff", 0.95},
                                                    {"init", c.Capacity},  // the kind starts full
                                                    {"outflow", JsonArray(drive)},
                                                    {"no_charge_in_outflow", c.Commuting}}};
    problem["by_months"] = QJsonObject{{"extra_days", 1}};
    QString error;
    const QJsonObject best = SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const QString file = MakeProject(QStringLiteral("Fleet.kxpx"), [&](TKVMain& Alt) {
        BuildGeneratedPlant(Alt, plant);
        auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 6, "TStStorageFuelData",
                                                  QStringLiteral("Fleet"));
        store.SetSiteID(FirstSiteId(Alt));
        store.SetMaxCapacityEx(QString::number(c.Capacity));
        store.SetInletCapacityEx(QStringLiteral("1"));
        store.SetOutletCapacityEx(QStringLiteral("1"));
        const TExtCondWeather& w = AddHourlySeries(Alt, s.Start, QStringLiteral("Driving"), QStringLiteral("TRIPS"),
                                                   QStringLiteral("MW"), drive);
        store.SetOutflowTimeSeries(w.UniqueID());
        if (!c.Commuting) store.SetChargingRestrictions(crNone);
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages, breaks;
    int exitCode = -1;
    double in = 0, out = 0, outflow = 0, start = -1, end = -1, cost = 0;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        auto* stores =
            alt ? static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc)) : nullptr;
        TStStorageFuelData* st = stores ? stores->GetStore(0, 0) : nullptr;
        if (!st || ExitCode != 0) return;
        for (int32_t m = 0; m < 12; ++m) {
            in += st->GetMInput().GetItem(m);
            out += st->GetMOutput().GetItem(m);
            outflow += st->GetMOutflow().GetItem(m);
        }
        if (const TTimeValue* content = st->GetAStorageContentTimeSeries(0)) {
            start = content->Value(s.Start);
            end = content->Value(s.Start + double(s.Outdoor.size()) / 24 - 1e-6);
        }
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        breaks = ReportBalanceBreaks();
    });
    const double optimum = best["cost"].toDouble(), bestUnmet = best["outflow_unmet"].toDouble();
    std::printf("[%s] exit %d: in %.3f out %.3f, outflow %.3f of %.1f MWh (the optimum leaves %.3f), content %.3f to "
                "%.3f, cost %.1f EUR, optimum %.1f (%+.4f %%)\n",
                c.Name, exitCode, in, out, outflow, series, bestUnmet, start, end, cost, optimum,
                100 * (cost - optimum) / std::abs(optimum));
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_NEAR(outflow, series - bestUnmet, 1e-3 * series) << "the outflow served";
    // The content moves by its charging at the inlet's 95 % less what it gave.
    EXPECT_NEAR(0.95 * in - out / 0.95 - outflow, end - start, 1e-3 * series);
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(cost, optimum - 1e-6 * std::abs(optimum)) << "below the optimum";
    if (c.Solver >= 0)
        EXPECT_NEAR(cost, optimum, 1e-4 * std::abs(optimum));
    else
        EXPECT_LE(cost, optimum + 0.005 * std::abs(optimum));
}

INSTANTIATE_TEST_SUITE_P(
    Fleets, StoreOutflow,
    ::testing::Values(TFleetCase{"DrivingAlwaysPriority", 10, false, -1},
                      TFleetCase{"DrivingAlwaysCbc", 10, false, solvEngCbc},
                      TFleetCase{"CommutingPriority", 2, true, -1}, TFleetCase{"CommutingCbc", 2, true, solvEngCbc}),
    [](const ::testing::TestParamInfo<TFleetCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
