// A heat line that binds while the site behind it is short, on the mixed-integer path:
// the generated plant's two sites (a gas boiler at each, a heat pump at site 2 on
// request), their heat demand above what the units and the line can bring, the line
// of 2 or 2.5 MW with a loss of 0.1 MW. CBC answered such plants with a line's flow
// 0.0003 MW past its capacity or 0.0005 MW below 0, within its own tolerance beside the
// stand-ins for missing heat (tests/solvers, SolverSolution): taken at the bound, the
// year calculates, against the least-cost dispatch of the same hours
// (tests/data/plant_lp/plant_lp.py on scipy's HiGHS).
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/StartedProgram.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace kx {
namespace {

struct TBindingLineCase {
    const char* Name;
    bool HeatPump;
    double Capacity;  // MW
    int StepMinutes;
    TKxSolverEngine Solver;
};
void PrintTo(const TBindingLineCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

constexpr double LineLoss = 0.1;  // MW

class BindingLine : public test::TPlantProgramTest, public ::testing::WithParamInterface<TBindingLineCase> {
protected:
    BindingLine() : TPlantProgramTest(QStringLiteral("bindingline")) {}
};

TEST_P(BindingLine, TheYearCalculatesAtTheLeastCostDispatch)
{
    const TBindingLineCase c = GetParam();
    test::TGeneratedPlant p;
    p.TwoSites = true;
    p.NoChp = true;
    p.HeatPump = c.HeatPump;
    p.DemandFactor = 2.5;
    p.StepMinutes = c.StepMinutes;
    p.MilpSolver = int(c.Solver);
    const QString file = MakeProject(QStringLiteral("Binding line.kxpx"), [&](TKVMain& Alt) {
        test::BuildGeneratedPlant(Alt, p);
        // The line's capacity and loss typed into its window.
        auto* line = dynamic_cast<TTransmissionData*>(test::Node(Alt, ridTransmissionCalc).SubData().Items(0).BaseData());
        ASSERT_NE(line, nullptr);
        line->SetCapacity(float(c.Capacity));
        line->SetLoss(float(LineLoss));
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QJsonObject problem = test::GeneratedPlantProblem(p);
    // The line as the engine gets it (a direction carries the capacity and the whole
    // loss, and takes half the loss at its receiving site); the months as the
    // calculation runs them, a day past each end.
    const double maxFlow = double(float(c.Capacity)) + double(float(LineLoss)), loss = double(float(LineLoss)) / 2;
    problem["lines"] = QJsonArray{QJsonObject{{"name", test::gp::Line}, {"a", 0}, {"b", 1}, {"max_ab", maxFlow},
                                              {"max_ba", maxFlow}, {"loss_ab", loss}, {"loss_ba", loss}}};
    problem["by_months"] = QJsonObject{{"extra_days", 1}};
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble(), bestUnmet = best["unmet"].toDouble();

    int exitCode = -1;
    QStringList messages;
    double cost = 0, unmet = 0, ab = 0, ba = 0;
    QString objectiveLine;
    QStringList breaks;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        if (!CalculatedProject(messages) || ExitCode != 0) return;
        cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
        if (TSitesDataCalc* sites = GetSitesDataCalc())
            for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                if (const TTimeValue* t = GetMissingDemand(kHeatFuelID, 0, x)) unmet += t->Total();
        if (TTransmissionCalc* lines = GetTransmissionCalc()) {
            ab = lines->GetATransmittedAB(0, 0, kHeatFuelID);
            ba = lines->GetATransmittedBA(0, 0, kHeatFuelID);
        }
        breaks = ReportBalanceBreaks();
        for (const QString& l : GetProjectIDCalc()->GetData()->CalcLogSLGeneral())
            if (l.startsWith(QLatin1String("Objective and result:"))) objectiveLine = l;
    });
    const double diff = (cost - optimum) / std::abs(optimum);
    std::printf("[%s] exit %d: cost %.1f EUR, optimum %.1f (%+.4f %%); not met %.1f MWh (optimum %.1f); line %.1f / %.1f MWh\n",
                c.Name, exitCode, cost, optimum, 100 * diff, unmet, bestUnmet, ab, ba);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1Char('\n')).toStdString();
    // The solver's objective holds the penalty on the heat not met beside the money: kept
    // apart, the objective's money over the result's days is the least-cost dispatch's
    // cost (the calculation log's line; its sign is the result's), and no warning says
    // that it differs from the payments.
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains(QLatin1String("The solver's objective"))) << m.toStdString();
    const QRegularExpressionMatch money =
        QRegularExpression(QStringLiteral("the objective over the same days (-?[0-9,.]+) \\(")).match(objectiveLine);
    ASSERT_TRUE(money.hasMatch()) << objectiveLine.toStdString();
    EXPECT_NEAR(-money.captured(1).remove(QLatin1Char(',')).toDouble(), optimum, 1e-4 * optimum + 1)
        << objectiveLine.toStdString();
    EXPECT_TRUE(objectiveLine.contains(QLatin1String("the penalty on energy not met"))) << objectiveLine.toStdString();
    EXPECT_TRUE(breaks.isEmpty()) << breaks.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(bestUnmet, 1.0) << "the sites are not short";
    EXPECT_NEAR(unmet, bestUnmet, 1e-3 * bestUnmet);
    EXPECT_GE(diff, -std::max(1e-6, best["mip_gap"].toDouble()));
    EXPECT_LE(diff, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, BindingLine,
    ::testing::Values(TBindingLineCase{"BoilerBehind2MW", false, 2, 60, solvEngCbc},
                      TBindingLineCase{"HeatPumpAndBoilerBehind2MW", true, 2, 60, solvEngCbc},
                      TBindingLineCase{"HeatPumpAndBoilerBehind2MWAt15Minutes", true, 2, 15, solvEngCbc},
                      TBindingLineCase{"HeatPumpAndBoilerBehind2p5MW", true, 2.5, 60, solvEngCbc},
                      TBindingLineCase{"BoilerBehind2MWOnHiGHS", false, 2, 60, solvEngHiGHS}),
    [](const ::testing::TestParamInfo<TBindingLineCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
