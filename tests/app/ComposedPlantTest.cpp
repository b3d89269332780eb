// The composed plants (tests/app/ComposedPlant.h), each calculated by the program's test
// run on the priority path and on the mixed-integer path (CBC and HiGHS in turn) against
// the least-cost dispatch of the same steps (tests/data/plant_lp/plant_lp.py on scipy's
// HiGHS, month by month as the calculation runs): every demand met as the optimum meets
// it, the reports closed, the mixed-integer path at the optimum, the priority path within
// 0.5 % of it or a rule of the README's "What it does not do" explains it. The suite runs
// a fixed choice of the plants on three weeks each; scripts/composed-sweep.sh runs every
// plant for whole years at both step lengths (ComposedSweep.Table) and prints the table.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "economy/EcoKeyFigures.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/ConversionExport.h"
#include "results/FuelImbalance.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/ComposedPlant.h"
#include "tests/support/TestSupport.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelResultData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kx {
namespace {

using namespace test;

// The relative gap the composed plants' mixed-integer path stops within where the
// reference plans no on/off decisions.
constexpr double kMilpGap = 1e-5;

// What a calculated plant gives the comparison.
struct TComposedYear {
    int ExitCode = -1;
    QStringList Messages;
    std::map<uint32_t, double> NotMet;  // per carrier, MWh
    std::map<uint32_t, QString> Carriers;  // the carriers' names
    double Outflow = 0;                // served of the stores' outflow series, MWh
    double Cost = 0;                   // operation expenditures less revenues, EUR
    double ElecSold = 0;               // the electricity markets' sale less their purchase, MWh
    QStringList ReportBreaks;
};

// One plant on one path against the optimum: the row of the table and what fails.
struct TComposedRow {
    std::string Plant, Path;
    int StepMinutes = 60;
    double Cost = NAN, Optimum = NAN, Gap = NAN;
    QStringList Faults;   // empty: the demands met as the optimum meets them, the reports closed, the cost near it
    QString Balance;      // "closed" or what does not close
    const char* Rule = nullptr;
};
// The row as the table prints it.
std::string RowText(const TComposedRow& R);

QString ReadmeDoesNot()
{
    QFile readme(DataDir() + QStringLiteral("/../../README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QLatin1String("## What it does not do"));
    if (from < 0) return {};
    return text.mid(from, text.indexOf(QLatin1String("\n## "), from + 1) - from).simplified();
}

class ComposedPlantRun : public TPlantProgramTest {
protected:
    ComposedPlantRun() : TPlantProgramTest(QStringLiteral("composed")) {}

    TComposedYear Calculate(const TGeneratedPlant& P)
    {
        const QString file = NextProject(QStringLiteral("Composed"), [&](TKVMain& Alt) { BuildGeneratedPlant(Alt, P); });
        TComposedYear r;
        RunQuantTest(file, r.Messages, [&r, &P](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            auto* stores = static_cast<TStorageDataCalc*>(reg.GetFromId(ridStorageDataCalc));
            TSitesDataCalc* sites = GetSitesDataCalc();
            for (int32_t f = 0; fuels && sites && f < fuels->FuelCount(); ++f) {
                const uint32_t id = fuels->FuelUID(f);
                r.Carriers[id] = fuels->UidToDataName(id);
                for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                    if (const TTimeValue* t = GetMissingDemand(id, 0, x); t && t->Total() != 0) r.NotMet[id] += t->Total();
            }
            for (int32_t k = 0; stores && k < stores->GetNumberOfInletOutletStores(-1); ++k)
                if (IStStorageInletOutletData* x = stores->GetInletOutletStore(-1, k))
                    if (x->GetOutflowTimeSeries() != 0)
                        for (int32_t m = 0; m < 12; ++m) r.Outflow += x->GetMOutflow().GetItem(m);
            if (auto* markets = static_cast<TPriorityPeriodsCalc*>(reg.GetFromId(ridPriorityPeriodsCalc)))
                for (int32_t k = 0; k < markets->GetMarketCount(mmtWholesale); ++k) {
                    // (The plants' markets have one group each.)
                    const TTimeValue* sale = markets->GetAExportTimeSeries(k, 0, 0);
                    const TTimeValue* purchase = markets->GetAImportTimeSeries(k, 0, 0);
                    r.ElecSold += (sale ? sale->Total() : 0) - (purchase ? purchase->Total() : 0);
                }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
            if (const QString dump = DumpPrefix(P); !dump.isEmpty())
                WriteSteps(dump + (P.MilpSolver < 0 ? QStringLiteral(".priority.csv") : QStringLiteral(".milp.csv")));
        });
        return r;
    }

    // The plant on the priority path (Solver -1) or the solver's mixed-integer path,
    // against MilpBest, the reference's answer for it (on the priority path beside a
    // lossy heat store, PriorityOptimum's).
    TComposedRow Compare(const TComposedPlant& C, const TGeneratedPlant& Plant, int Solver, const QJsonObject& MilpBest,
                         TComposedYear* Year = nullptr)
    {
        QString error;
        const QJsonObject own = Solver < 0 ? PriorityOptimum(Plant, error) : QJsonObject();
        const QJsonObject& Best = own.isEmpty() ? MilpBest : own;
        TGeneratedPlant o = Plant;
        o.MilpSolver = Solver;
        // A plan of on/off decisions (a unit's minimum load, the electrolyser's rows) is
        // the solver's within the project's gap, as the reference's is within its own.
        // Without them the project's gap (1 %) would still let the solver stop short of
        // the optimum on the model's own on/off decisions (a store's charging or
        // discharging), where the comparison is to be tight.
        const bool onOff = Best.contains(QLatin1String("mip_gap"));
        if (!onOff) o.MilpGap = kMilpGap;
        TComposedRow row;
        row.Plant = (C.Group + QStringLiteral(": ") + C.Name).toStdString();
        row.Path = Solver < 0 ? "priority" : Solver == int(solvEngCbc) ? "CBC" : "HiGHS";
        row.StepMinutes = Plant.StepMinutes;
        row.Optimum = Best["cost"].toDouble();
        if (!error.isEmpty()) {
            row.Balance = QStringLiteral("-");
            row.Faults << QStringLiteral("the optimum of the priority path's losses: %1").arg(error);
            return row;
        }
        const TComposedYear y = Calculate(o);
        if (Year) *Year = y;
        if (y.ExitCode != 0) {
            row.Balance = QStringLiteral("exit %1").arg(y.ExitCode);
            row.Faults << QStringLiteral("exit %1: %2").arg(y.ExitCode).arg(y.Messages.join(QLatin1String("; ")));
            return row;
        }
        row.Cost = y.Cost;
        row.Gap = (y.Cost - row.Optimum) / std::abs(row.Optimum);
        QStringList open = y.ReportBreaks;
        // Every carrier met as the optimum meets it, as far as the units and lines reach
        // (the reference names its further carriers in lower case).
        std::map<uint32_t, double> expected{{kHeatFuelID, Best["unmet"].toDouble()},
                                            {kElectricityFuelID, Best["elec_unmet"].toDouble()}};
        const QJsonObject carrierUnmet = Best["carrier_unmet"].toObject();
        for (const auto& [carrier, name] : y.Carriers)
            if (const double mwh = carrierUnmet[name.toLower()].toDouble(); mwh > 0 && !expected.count(carrier))
                expected[carrier] = mwh;
        std::map<uint32_t, double> notMet = y.NotMet;
        for (const auto& [carrier, mwh] : expected) notMet.emplace(carrier, 0.0);
        for (const auto& [carrier, mwh] : notMet) {
            const double want = expected.count(carrier) ? expected.at(carrier) : 0.0;
            if (std::abs(mwh - want) > 1e-3 * std::max(1.0, want))
                open << QStringLiteral("%1 not met: %2 MWh, the optimum leaves %3")
                            .arg(y.Carriers.count(carrier) ? y.Carriers.at(carrier) : QString::number(carrier))
                            .arg(mwh, 0, 'f', 1)
                            .arg(want, 0, 'f', 1);
        }
        double outflow = 0;
        for (const TGeneratedStore& s : Plant.Stores) outflow += PeriodSum(Plant, GeneratedStoreOutflow(s));
        outflow -= Best["outflow_unmet"].toDouble();
        if (std::abs(y.Outflow - outflow) > 1e-3 * std::max(1.0, outflow))
            open << QStringLiteral("the stores' outflow served: %1 MWh, the optimum %2").arg(y.Outflow, 0, 'f', 1).arg(
                        outflow, 0, 'f', 1);
        row.Balance = open.isEmpty() ? QStringLiteral("closed") : open.join(QLatin1String("; "));
        row.Faults = open;
        // (A plan of on/off decisions is the solver's within its gap.)
        if (row.Gap < -std::max(1e-6, Best["mip_gap"].toDouble()))
            row.Faults << QStringLiteral("%1 % below the optimum").arg(100 * row.Gap, 0, 'f', 4);
        if (Solver >= 0) {
            // The solver stops within its gap of its bound, which lies at or below the
            // optimum.
            if (row.Gap > (onOff ? TProjectID().MilpCbcRatio() : 1e-4)) row.Faults << QStringLiteral("%1 % above the optimum").arg(100 * row.Gap, 0, 'f', 4);
            return row;
        }
        if (row.Gap <= 5e-3) return row;
        double bound = 5e-3;
        for (const TComposedRule& r : ComposedRules())
            if (r.Applies(o) && r.Bound > bound) {
                bound = r.Bound;
                row.Rule = r.Rule;
            }
        if (row.Gap > bound)
            row.Faults << QStringLiteral("%1 % above the optimum%2")
                              .arg(100 * row.Gap, 0, 'f', 4)
                              .arg(row.Rule ? QStringLiteral(", more than its rule explains") : QStringLiteral(", no rule explains it"));
        return row;
    }

    // The optimum of the plant's steps, month by month as the calculation runs.
    static QJsonObject Optimum(const TGeneratedPlant& Plant, QString& Error)
    {
        const QJsonObject problem = GeneratedPlantProblemByMonths(Plant);
        const QJsonObject answer = SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, Error);
        if (const QString dump = DumpPrefix(Plant); !dump.isEmpty()) {
            WriteJson(dump + QStringLiteral(".problem.json"), problem);
            WriteJson(dump + QStringLiteral(".answer.json"), answer);
        }
        return answer;
    }

    // KX_COMPOSED_DUMP=<prefix> writes, for each plant calculated, the reference's problem
    // and answer and each path's step export (the conversion export at the calculation's
    // steps) beside one another: <prefix>-<step>min.problem.json, .answer.json,
    // .priority.csv and .milp.csv. For one plant at a time (a later plant overwrites).
    static QString DumpPrefix(const TGeneratedPlant& Plant)
    {
        const QString prefix = qEnvironmentVariable("KX_COMPOSED_DUMP");
        return prefix.isEmpty() ? prefix : prefix + QStringLiteral("-%1min").arg(Plant.StepMinutes);
    }
    static void WriteJson(const QString& File, const QJsonObject& O)
    {
        QFile f(File);
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(O).toJson()) < 0)
            ADD_FAILURE() << "cannot write " << File.toStdString();
    }
    static void WriteSteps(const QString& File)
    {
        TConversionExportOptions o;
        o.Resolution = rStep;
        o.Destination = ddSL;
        o.Format.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        o.Format.DateSeparator = QLatin1Char('-');
        o.Format.ShortTimeFormat = QStringLiteral("hh:nn");
        QStringList lines;
        TConversionExport(o).Run(0, 0, &lines);
        QFile f(File);
        if (!f.open(QIODevice::WriteOnly) || f.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0)
            ADD_FAILURE() << "cannot write " << File.toStdString();
    }
    // The optimum the priority path is held to where a heat store loses heat: the
    // dispatch by priority takes a step's loss from the content at the step's start, the
    // mixed-integer model (and Optimum) from the content at its end, so the same plan
    // loses the loss ratio x the step x (end content - start content) less on the
    // priority path: a lossy store that must end full lay 1.0 EUR below the optimum of
    // the other rule. Empty where no store loses heat (Best holds).
    static QJsonObject PriorityOptimum(const TGeneratedPlant& Plant, QString& Error)
    {
        QJsonObject problem = GeneratedPlantProblemByMonths(Plant);
        QJsonArray stores = problem["stores"].toArray();
        if (problem.contains(QLatin1String("store"))) stores.append(problem["store"]);
        if (std::none_of(stores.begin(), stores.end(), [](const QJsonValue& S) {
                return S["loss_full"].toDouble() > 0 || S["loss_empty"].toDouble() > 0;
            }))
            return {};
        problem["loss_from"] = QStringLiteral("start");
        return SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, Error);
    }

    // The composed plant of that group and name ("line: unit: Electrolyzer on site 2, a
    // power line"), or null.
    static const TComposedPlant* PlantNamed(const QString& GroupAndName)
    {
        for (const TComposedPlant& p : ComposedPlants())
            if (p.Group + QStringLiteral(": ") + p.Name == GroupAndName) return &p;
        return nullptr;
    }

    // The composed plant on the priority path against the least-cost dispatch of the same
    // steps (Best, where asked, gets it), at StepMinutes on the suite's three weeks or on
    // three weeks from day PeriodFrom: the row, printed.
    TComposedRow PriorityRow(const TComposedPlant& C, int StepMinutes, QJsonObject* Best = nullptr, int PeriodFrom = -1)
    {
        TGeneratedPlant plant = C.Plant;
        SetComparisonWeeks(plant);
        if (PeriodFrom >= 0) plant.PeriodFrom = PeriodFrom;
        plant.StepMinutes = StepMinutes;
        QString error;
        const QJsonObject best = Optimum(plant, error);
        if (Best) *Best = best;
        TComposedRow row;
        if (!error.isEmpty()) {
            row.Plant = (C.Group + QStringLiteral(": ") + C.Name).toStdString();
            row.Faults << QStringLiteral("the least-cost dispatch: %1").arg(error);
            return row;
        }
        row = Compare(C, plant, -1, best);
        std::printf("%s\n", RowText(row).c_str());
        return row;
    }

    // The mixed-integer solver of a plant: CBC and HiGHS in turn.
    static int MilpSolver(int Plant) { return Plant % 2 == 0 ? int(solvEngCbc) : int(solvEngHiGHS); }
};

// Rows that fail today for a fault of the program the comparison found, each named by its
// plant, its path ("priority" or "MILP") and what it shows. Such a row is still expected
// to fail: once the fault is mended the test says so, and the row comes off the list.
struct TKnownFault {
    const char* Plant;
    const char* Path;
    const char* Fault;
};
const std::vector<TKnownFault> kKnownFaults = {};

const TKnownFault* KnownFault(const TComposedRow& R)
{
    const std::string path = R.Path == "priority" ? R.Path : "MILP";
    for (const TKnownFault& f : kKnownFaults)
        if (R.Plant == f.Plant && path == f.Path) return &f;
    return nullptr;
}

std::string RowText(const TComposedRow& R)
{
    const TKnownFault* known = KnownFault(R);
    return R.Plant + "\t" + std::to_string(R.StepMinutes) + " min\t" + R.Path + "\t" +
           (std::isnan(R.Gap) ? std::string("-") : QString::number(100 * R.Gap, 'f', 4).toStdString() + " %") + "\t" +
           R.Balance.toStdString() + "\t" +
           (R.Faults.isEmpty() ? std::string(R.Rule ? "ok by the rule" : "ok")
                               : std::string(known ? "FAIL (known): " : "FAIL: ") +
                                     R.Faults.join(QLatin1String("; ")).toStdString()) +
           "\t" + (std::isnan(R.Cost) ? std::string("-") : QString::number(R.Cost, 'f', 1).toStdString()) + "\t" +
           QString::number(R.Optimum, 'f', 1).toStdString();
}

TEST(ComposedPlants, EveryKindStandsInEachCompositionAndEveryRuleIsNamedInTheReadme)
{
    const std::vector<TComposedPlant>& plants = ComposedPlants();
    const std::vector<TComposedCase> suite = SuiteComposedCases();
    std::map<QString, int> groups;
    for (const TComposedPlant& p : plants) ++groups[p.Group];
    std::printf("%zu composed plants (%d pairs, %d triples, %d behind a line, %d of stores), %zu in the suite\n",
                plants.size(), groups["pair"], groups["triple"], groups["line"], groups["stores"], suite.size());
    // Each kind stands in a pair, behind the line in the suite, and a store kind, a
    // producer and a demand carrier in a triple.
    for (const TComposedKind& k : ComposedKinds()) {
        std::set<QString> in;
        for (const TComposedCase& c : suite)
            for (const char* g : {"pair", "triple", "line"})
                if (plants[size_t(c.Plant)].Holds(k.Kind, QLatin1String(g))) in.insert(QLatin1String(g));
        for (const char* g : {"pair", "line"})
            EXPECT_TRUE(in.count(QLatin1String(g))) << k.Kind.toStdString() << " in no suite plant of the group " << g;
        if (k.Role != TComposedKind::rOther) {
            EXPECT_TRUE(in.count(QStringLiteral("triple"))) << k.Kind.toStdString() << " in no suite triple";
        }
    }
    // Both step lengths, both settings of the transmit choice and the power line.
    int quarter = 0, unticked = 0, powerLines = 0;
    for (const TComposedCase& c : suite) {
        quarter += c.StepMinutes == 15;
        unticked += !plants[size_t(c.Plant)].Plant.KindTransmit;
        powerLines += plants[size_t(c.Plant)].Plant.PowerLine;
    }
    EXPECT_GT(quarter, 0);
    EXPECT_GT(unticked, 0);
    EXPECT_GT(powerLines, 0);
    const QString doesNot = ReadmeDoesNot();
    ASSERT_FALSE(doesNot.isEmpty());
    for (const TComposedRule& r : ComposedRules())
        EXPECT_TRUE(doesNot.contains(QLatin1String(r.Readme))) << "the README names no \"" << r.Readme << "\"";
}

class ComposedPlant : public ComposedPlantRun, public ::testing::WithParamInterface<TComposedCase> {};

}  // namespace
}  // namespace kx

namespace kx::test {
void PrintTo(const TComposedCase& C, std::ostream* Os)
{
    *Os << ComposedPlants()[size_t(C.Plant)].Name.toStdString() << " at " << C.StepMinutes << " minutes";
}
}  // namespace kx::test

namespace kx {
namespace {

TEST_P(ComposedPlant, OnBothPathsAgainstTheLeastCostDispatch)
{
    const TComposedCase c = GetParam();
    const TComposedPlant& composed = ComposedPlants()[size_t(c.Plant)];
    TGeneratedPlant plant = composed.Plant;
    SetComparisonWeeks(plant);
    plant.StepMinutes = c.StepMinutes;
    const std::string name = composed.Name.toStdString() + " (" + plant.Describe().toStdString() + ")";
    QString error;
    const QJsonObject best = Optimum(plant, error);
    ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
    for (const int solver : {-1, MilpSolver(c.Plant)}) {
        const TComposedRow row = Compare(composed, plant, solver, best);
        std::printf("%s\n", RowText(row).c_str());
        if (const TKnownFault* known = KnownFault(row))
            EXPECT_FALSE(row.Faults.isEmpty()) << name << ", " << row.Path << " passes now: its known fault (" << known->Fault
                                               << ") is mended; take it off the list";
        else
            EXPECT_TRUE(row.Faults.isEmpty()) << name << ", " << row.Path << ": "
                                              << row.Faults.join(QLatin1String("\n  ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComposedPlant, ::testing::ValuesIn(SuiteComposedCases()),
                         [](const ::testing::TestParamInfo<TComposedCase>& I) {
                             return "Plant" + std::to_string(I.param.Plant) + "At" + std::to_string(I.param.StepMinutes);
                         });

// An electricity demand at site 2 beyond what the power line brings it: on both paths the
// optimum's shortfall is booked as not met there, and the market at site 1 sells what the
// optimum leaves it (the units' power less the demand met and the line's losses), not
// less by the shortfall as if it had bought that too; every report closes.
TEST_F(ComposedPlantRun, ADemandBeyondItsPowerLineIsNotMetThereAndNotBoughtFromTheMarket)
{
    const TComposedPlant* it = PlantNamed(QStringLiteral("line: demand: dtElectricity on site 2, a power line"));
    ASSERT_NE(it, nullptr);
    TGeneratedPlant plant = it->Plant;
    SetComparisonWeeks(plant);
    QString error;
    const QJsonObject best = Optimum(plant, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double unmet = best["elec_unmet"].toDouble();
    ASSERT_GT(unmet, 1.0) << "the line carries all of the demand: no shortfall to book";
    double sold = unmet;
    for (const char* list : {"units", "power_units", "carrier_units"})
        for (const QJsonValue& u : best[QLatin1String(list)].toArray()) sold += u["elec"].toDouble();
    for (const QJsonValue& d : GeneratedPlantProblem(plant)["elec_demand"].toArray()) sold -= d.toDouble();
    for (const QJsonValue& l : best["power_lines"].toArray())
        for (const char* loss : {"loss_ab_month", "loss_ba_month"})
            for (const QJsonValue& m : l[QLatin1String(loss)].toArray()) sold -= m.toDouble();
    for (const int solver : {-1, int(solvEngCbc)}) {
        TComposedYear y;
        const TComposedRow row = Compare(*it, plant, solver, best, &y);
        EXPECT_TRUE(row.Faults.isEmpty()) << row.Path << ": " << row.Faults.join(QLatin1String("\n  ")).toStdString();
        EXPECT_NEAR(y.ElecSold, sold, 1e-3 * std::max(1.0, std::abs(sold))) << row.Path;
    }
}

// An electrolyser at site 2 behind a power line that binds: what the line cannot bring is
// hydrogen not met, on both paths as in the least-cost plan. On CBC the stand-in for the
// missing hydrogen fills no store by way of the free hydrogen links to site 1 and back
// (the store's content rose by 3.475 MWh more than its flows brought, and the period
// failed). On HiGHS the stand-ins' tolerances stay out of the balances: with the column of
// the stand-in for missing electricity a share of its 1,000,000 MW, HiGHS left it at
// -7.27e-7 and site 2 had 0.727 MW over (the period failed), and beside the store it
// answered with a segment column at -0.92 (refused). Beside them the same demand without a
// store, its transmit choice ticked and unticked.
TEST_F(ComposedPlantRun, AnElectrolyserBehindABindingPowerLineLeavesHydrogenNotMet)
{
    struct TCase {
        QString Name;
        int Solver;
    };
    const int cbc = int(solvEngCbc), highs = int(solvEngHiGHS);
    for (const TCase& c : {TCase{QStringLiteral("unit: Electrolyzer on site 2, a power line"), cbc},
                           TCase{QStringLiteral("unit: Electrolyzer on site 2, a power line, transmit unticked"), highs},
                           TCase{QStringLiteral("demand: a fuel on site 2, a power line"), highs},
                           TCase{QStringLiteral("demand: a fuel on site 2, a power line, transmit unticked"), cbc}}) {
        const TComposedPlant* it = PlantNamed(QStringLiteral("line: ") + c.Name);
        ASSERT_NE(it, nullptr) << c.Name.toStdString();
        TGeneratedPlant plant = it->Plant;
        SetComparisonWeeks(plant);
        QString error;
        const QJsonObject best = Optimum(plant, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_GT(best["carrier_unmet"].toObject()["hydrogen"].toDouble(), 1.0) << "the line binds";
        for (const int solver : {-1, c.Solver}) {
            const TComposedRow row = Compare(*it, plant, solver, best);
            EXPECT_TRUE(row.Faults.isEmpty()) << row.Plant << ", " << row.Path << ": "
                                              << row.Faults.join(QLatin1String("\n  ")).toStdString();
        }
    }
}

// A heat exchanger on the process heat of a unit that runs first for the dairy (the
// process boiler, or the CHP unit of process heat whose power pays): at that unit's turn
// its surplus went to the exchanger, whose heat then pushed the cheaper user-defined unit
// or CHP unit, not tried yet, off the town's demand (0.49 % above the least-cost dispatch,
// 1.37 % beside a store on the heat node, 0.62 % beside a wind farm); the exchanger took
// the process boiler's heat beside the CHP unit of process heat that had room left; and
// where the CHP unit's power paid, its heat for the exchanger was priced below 0 though
// what the exchanger did not take went to the rejection for nothing, so the exchanger
// came before the CHP unit of heat, whose power paid too. The cheaper heat unit may also
// stand behind the heat line: the CHP unit of site 1 was pushed off site 2's town by the
// exchanger on the CHP unit of process heat there in every step where that heat cost less
// per MWh of process heat but more per MWh of the exchanger's heat (0.16 % above on the
// three weeks, 0.25 % over a year). Each at the optimum now.
TEST_F(ComposedPlantRun, AHeatExchangerBesideCheaperHeatUnitsRunsAtTheLeastCost)
{
    const std::pair<const char*, int> cases[] = {
        {"pair: unit: User Defined + unit: Heat Exchanger", 60},
        {"triple: store: Volume + unit: User Defined + demand: dtProcHeat", 15},
        {"pair: unit: Wind Farm + rejection: Process heat rejection", 60},
        {"line: rejection: Process heat rejection on site 2", 60}};
    for (const auto& [name, step] : cases) {
        const TComposedPlant* it = PlantNamed(QLatin1String(name));
        ASSERT_NE(it, nullptr) << name;
        const TComposedRow row = PriorityRow(*it, step);
        EXPECT_TRUE(row.Faults.isEmpty()) << name << ": " << row.Faults.join(QLatin1String("\n  ")).toStdString();
        EXPECT_LE(row.Gap, 1e-5) << name;
    }
}

// A gas engine with a chiller at site 2 whose power may not leave the site, beside the
// electrical chiller there that the power line feeds: where the engine's cooling is
// priced below the chiller's, the engine's trial offered its power to the chiller, whose
// partner trial found the cooling already covered and capped the chiller's highest load
// in that step at 0; the trial was rolled back but the cap stayed (a unit of one priority
// state keeps no backup of it), so the chiller stood still and 55.3 MWh of cooling were
// not met (4.79 % below the least-cost dispatch) on the suite's weeks, hourly and at
// 15 minutes. Now the chiller takes the power line's electricity and the cooling is met.
TEST_F(ComposedPlantRun, AChillerBesideAUnitWhosePowerStaysAtItsSiteMeetsTheCooling)
{
    const TComposedPlant* it =
        PlantNamed(QStringLiteral("line: rejection: Cooling rejection on site 2, a power line, transmit unticked"));
    ASSERT_NE(it, nullptr);
    for (const int step : {60, 15}) {
        QJsonObject best;
        const TComposedRow row = PriorityRow(*it, step, &best);
        ASSERT_LT(best["carrier_unmet"].toObject()["cooling"].toDouble(), 1e-6) << "the optimum meets the cooling";
        EXPECT_TRUE(row.Faults.isEmpty()) << step << " minutes: " << row.Faults.join(QLatin1String("\n  ")).toStdString();
    }
}

// A lone heat store beside the CHP unit that empties in each of the summer's runs: the
// schedule decided every move at the grid's level at or below the content, so what lay
// above that level (after a whole piece's heat was handed over) went with no move; the
// store that was to run empty kept it while the boiler or a dearer hour made the heat,
// until a charge to full took it in place of the CHP unit's cheap heat. Some tenths of a
// euro a run, 9.2 EUR in the year (1.53 % of a year whose cost is near 0 EUR), at 60
// and 15 minutes; on three weeks of September 2.45 EUR hourly and 2.31 EUR at 15 minutes.
// Then each step's pieces were rounded to the grid on their own: its runs charge 80.75
// levels a quarter hour and give 15.79, planned as 81 and 16, so the schedule counted heat
// that was never taken in and given out, and the store ran empty before a run's end or
// kept heat to the next charge (three weeks of June 0.42 EUR above the least-cost dispatch
// hourly, 2.14 EUR at 15 minutes; September 0.14 and 0.55). The pieces now carry the rest
// of a level on to the next step: 0.01 to 0.03 EUR.
TEST_F(ComposedPlantRun, ALoneStoreThatRunsEmptyGivesItsWholeContent)
{
    const TComposedPlant* it = PlantNamed(QStringLiteral("pair: unit: Wind Farm + store: Simple"));
    ASSERT_NE(it, nullptr);
    for (const int day : {245, 152})  // 3 September, 1 June
        for (const int step : {60, 15}) {
            const TComposedRow row = PriorityRow(*it, step, nullptr, day);
            EXPECT_TRUE(row.Faults.isEmpty()) << "day " << day << ", " << step << " minutes: "
                                              << row.Faults.join(QLatin1String("\n  ")).toStdString();
            EXPECT_LE(row.Cost - row.Optimum, 0.1) << "day " << day << ", " << step << " minutes: EUR above the least-cost dispatch";
        }
}

// The sweep, for scripts/composed-sweep.sh: KX_COMPOSED_SWEEP names the plants ("all", or
// indexes and ranges "3,10-12") and KX_COMPOSED_TABLE the file the rows are added to, one
// a line as they come (plant, step, path, gap to the optimum, balance, verdict, cost,
// optimum); KX_COMPOSED_STEPS the step lengths (default "60,15"); KX_COMPOSED_WEEKS=1
// the suite's weeks instead of the whole year; KX_COMPOSED_PATHS=priority the priority
// path's rows only. Without KX_COMPOSED_SWEEP it skips.
class ComposedSweep : public ComposedPlantRun {};

TEST_F(ComposedSweep, Table)
{
    if (!qEnvironmentVariableIsSet("KX_COMPOSED_SWEEP")) GTEST_SKIP() << "run by scripts/composed-sweep.sh";
    const std::vector<TComposedPlant>& plants = ComposedPlants();
    std::vector<int> which;
    for (const QString& part : qEnvironmentVariable("KX_COMPOSED_SWEEP").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.trimmed() == QLatin1String("all")) {
            for (size_t i = 0; i < plants.size(); ++i) which.push_back(int(i));
            continue;
        }
        const int from = part.section(QLatin1Char('-'), 0, 0).toInt();
        const int to = part.contains(QLatin1Char('-')) ? part.section(QLatin1Char('-'), 1).toInt() : from;
        for (int i = from; i <= to && i < int(plants.size()); ++i) which.push_back(i);
    }
    std::vector<int> steps;
    for (const QString& s : qEnvironmentVariable("KX_COMPOSED_STEPS", QStringLiteral("60,15")).split(QLatin1Char(',')))
        steps.push_back(s.toInt());
    // A change to the priority path alone needs only its rows.
    const bool priorityOnly = qEnvironmentVariable("KX_COMPOSED_PATHS") == QLatin1String("priority");
    QFile table(qEnvironmentVariable("KX_COMPOSED_TABLE"));
    ASSERT_TRUE(table.open(QIODevice::Append | QIODevice::Text)) << "KX_COMPOSED_TABLE names no file to write";
    const auto write = [&](const std::string& Line) {
        table.write((Line + "\n").c_str());
        table.flush();
        std::printf("%s\n", Line.c_str());
        std::fflush(stdout);
    };
    for (const int i : which)
        for (const int step : steps) {
            const TComposedPlant& composed = plants[size_t(i)];
            TGeneratedPlant plant = composed.Plant;
            if (qEnvironmentVariable("KX_COMPOSED_WEEKS") == QLatin1String("1")) SetComparisonWeeks(plant);
            plant.StepMinutes = step;
            QString error;
            const QJsonObject best = Optimum(plant, error);
            if (!error.isEmpty()) {
                write(std::to_string(i) + "\t" + (composed.Group + QStringLiteral(": ") + composed.Name).toStdString() +
                      "\t" + std::to_string(step) + " min\tthe optimum\t-\t-\tFAIL: " + error.toStdString());
                continue;
            }
            for (const int solver : {-1, MilpSolver(i)}) {
                if (solver >= 0 && priorityOnly) continue;
                write(std::to_string(i) + "\t" + RowText(Compare(composed, plant, solver, best)));
            }
        }
}

}  // namespace
}  // namespace kx
