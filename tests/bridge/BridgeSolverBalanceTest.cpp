// The energy balance check on the solver path: the solution the program reads back from
// the CBC program (the "Solver" settings' CBC, the real CBC behind a wrapper that gives
// the boiler's columns of one step 0 in its solution file, as a solver that serves heat
// from nothing would) must fail the period as the priority path's dispatch does, naming
// the site, the carrier and the step. So must an answer that books a demand as not met
// where the market or a unit could still cover it, and one whose store's content jumps;
// and, on the priority path, a site's electricity that closes at no market.
#include "BridgeModelDataFixture.h"

#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"
#include "solvers/rOziDSolver.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace kx {
namespace {

// "<real CBC>" then the driver's CBC command line, run on the real CBC (its output passed
// on); then every column that zero.txt names is given 0 in the solution file, or the
// value a name=value entry gives (added where the solution lists no such column).
const char ZeroingCbc[] = R"(import os, subprocess, sys
here = os.path.dirname(os.path.abspath(sys.argv[0]))
cbc, a = sys.argv[1], sys.argv[2:]
open(os.path.join(here, 'model.lp'), 'w').write(open(a[0]).read())
sys.stdout.flush()
subprocess.run([cbc] + a, check=True)
sol = a[a.index('solution') + 1]
given = dict((w.split('=') + ['0'])[:2] for w in open(os.path.join(here, 'zero.txt')).read().split())
out, seen = [], set()
for line in open(sol).read().splitlines(True):
    t = line.replace('**', ' ').split()
    if len(t) == 4 and t[1] in given:
        line = '%7s %-30s %14s %14s\n' % (t[0], t[1], given[t[1]], t[3])
        seen.add(t[1])
    out.append(line)
for n, (name, v) in enumerate(sorted(given.items())):
    if name not in seen and v != '0':
        out.append('%7s %-30s %14s %14s\n' % (90000 + n, name, v, '0'))
open(sol, 'w').write(''.join(out))
)";

class SolverBalance : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        const QString cbc = QStandardPaths::findExecutable(QStringLiteral("cbc"));
        if (cbc.isEmpty()) GTEST_SKIP() << "cbc missing";
        if (test::Python3().isEmpty()) GTEST_SKIP() << "python3 missing";
        SetQELVerReg(Reg.get());
        Dir = test::NewTempFolder(QStringLiteral("zeroingcbc"));
        Write(QDir(Dir).filePath(QStringLiteral("cbc.py")), ZeroingCbc);
        const QString program = QDir(Dir).filePath(QStringLiteral("cbc"));
        Write(program, "#!/bin/sh\nexec " + test::Python3().toUtf8() + " \"" +
                           QDir(Dir).filePath(QStringLiteral("cbc.py")).toUtf8() + "\" \"" + cbc.toUtf8() +
                           "\" \"$@\"\n");
        QFile(program).setPermissions(QFile(program).permissions() | QFileDevice::ExeOwner);
        SetCbcLocalPath(program);
        Src.F.UseMilpSolver = true;
        Src.F.SolverEngine = solvEngCbc;
        Src.F.MilpCbcRatio = 0;
    }
    void TearDown() override { SetQELVerReg(nullptr); }
    static void Write(const QString& Fn, const QByteArray& Text)
    {
        QFile f(Fn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    }
    // The period of one day at Site A solved by the CBC program with the columns Zeroed
    // given 0 in its answer: a 12 MW boiler beside a 5 MW heat demand or, with Chiller,
    // beside an absorption chiller (2.857 MW of heat for 2 MW of cooling) that meets a
    // 1 MW cooling demand. The outcome, the message and the boiler's load as read back
    // in each step.
    struct TOutcome {
        TCalculationStatus Status = TCalculationStatus::csFailed;
        QString Message;
        std::vector<double> Boiler;
    };
    TOutcome SolvePeriod(const QByteArray& Zeroed, bool Chiller)
    {
        Write(QDir(Dir).filePath(QStringLiteral("zero.txt")), Zeroed);
        TeEngDataCalcContext Ctx;
        Ctx.FSources = &Src;
        TeEngDataCalc Bridge(&Ctx);
        Bridge.BuildModel(Start, Start + 1, true, true, 0);
        TeEngCalculation& C = *Ctx.FCalc;
        TeEngEnergyConversionUnit* boiler = C.AddEnergyConversionUnit(0, "Boiler", 0);
        boiler->AddOutput(C.EnergyTypes().Items(0), 2, {12, 0});
        if (Chiller) {
            C.AddDemand(0, 2, true, false, 1.0);
            TeEngEnergyConversionUnit* absorber = C.AddEnergyConversionUnit(0, "Absorption chiller", 1);
            absorber->AddInput(C.EnergyTypes().Items(0), 2, {2.857, 0});
            absorber->AddOutput(C.EnergyTypes().Items(2), 2, {2, 0});
        } else {
            C.AddDemand(0, 0, true, false, 5.0);
        }
        TOutcome R;
        R.Status = Bridge.Solve();
        R.Message = QString::fromStdString(Ctx.FCalcErrMsg);
        for (int32_t k = 0; k < C.NumberOfPeriods(); ++k) R.Boiler.push_back(boiler->GetDelta(k));
        return R;
    }

    test::TFixtureSources Src;
    TDateTime Start = EncodeDate(2024, 3, 1);
    QString Dir;
};

TEST_F(SolverBalance, HeatServedWithoutTheBoilerInTheSolversAnswerFailsThePeriod)
{
    struct TCase {
        const char* Taker;
        bool Chiller;
        double Heat;  // MW the boiler makes in each step of the solver's own answer
        const char* Amount;
    };
    for (const TCase& c : {TCase{"the heat demand", false, 5.0, "5.000"},
                           TCase{"an absorption chiller's heat", true, 2.857 / 2, "1.429"}}) {
        SCOPED_TRACE(c.Taker);
        // The solver's own answer closes every balance: the boiler makes the heat.
        const TOutcome solved = SolvePeriod("", c.Chiller);
        ASSERT_EQ(solved.Status, TCalculationStatus::csOK) << solved.Message.toStdString();
        ASSERT_GT(solved.Boiler.size(), 7u);
        EXPECT_NEAR(solved.Boiler[7] * 12, c.Heat, 1e-5);

        // The boiler's load and on/off columns of step 7, as the model's LP file names
        // them (node 0, unit 0, its operating state 1, the step).
        QFile lp(QDir(Dir).filePath(QStringLiteral("model.lp")));
        ASSERT_TRUE(lp.open(QIODevice::ReadOnly));
        const QString model = QString::fromLatin1(lp.readAll());
        for (const char* column : {"DECU_0_0_1_7", "OnECU_0_0_1_7"})
            ASSERT_TRUE(model.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(column)))))
                << column << " is not a column of the model";

        // The answer's boiler gives nothing in that step while the heat counts as taken:
        // read back as it stands, the period fails naming the site, the carrier and the
        // step.
        const TOutcome zeroed = SolvePeriod("DECU_0_0_1_7 OnECU_0_0_1_7", c.Chiller);
        ASSERT_GT(zeroed.Boiler.size(), 7u);
        EXPECT_EQ(zeroed.Boiler[7], 0.0) << "the answer was not read back";
        EXPECT_EQ(zeroed.Status, TCalculationStatus::csFailed);
        EXPECT_EQ(zeroed.Message, QStringLiteral("The energy balance does not close at Site A for Heat in the step "
                                                 "from 2024-03-01 06:00: %1 MW more goes out than comes in")
                                      .arg(QLatin1String(c.Amount)));
    }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Site A of one day on CBC with the program's stand-ins for missing energy: a 12 MW
// boiler beside a heat demand of 20 MW (the model without stand-ins is infeasible, the
// driver's retry adds them: 8 MW of heat not met) and a 25 MW electricity demand that the
// market's import unit meets, or, with a store, a 5 MW heat demand and a heat store (no
// stand-ins). The answer's columns Given are set as the wrapper sets them.
class SolverAnswer : public SolverBalance {
protected:
    void SetUp() override
    {
        SolverBalance::SetUp();
        if (IsSkipped()) return;
        for (const TBridgeFuel& f : Src.FuelList) Data.AddFuel(f.UID, f.DataName);
        Data.SiteIds = {1};
        SitesServices().MarketEnergyType = [](uint32_t) { return QStringLiteral("Electricity"); };
        Market.SetUniqueID(70);
        Market.SetDataName(QStringLiteral("Grid"));
        Market.SetMarketType(mtSpotMarketAuto);
        Data.Markets = {&Market};
        Src.Markets = {TBridgeMarket{70, 103, false, false, QStringLiteral("0"), QStringLiteral("0")}};
    }
    void TearDown() override
    {
        SitesServices().MarketEnergyType = nullptr;
        SolverBalance::TearDown();
    }
    struct TAnswer {
        TCalculationStatus Status = TCalculationStatus::csFailed;
        QString Message, Model;
        // The LP file's columns of a unit's load in step 7 (by the unit's name), each
        // followed by "=": the load's segments, the on/off column of each segment.
        std::map<QString, QStringList> Load, On;
        // The wrapper's entries for the unit's load at Value and its on/off columns at
        // OnValue.
        QString Given(const QString& Unit, const QString& Value, const QString& OnValue) const
        {
            QStringList given;
            for (const QString& c : Load.at(Unit)) given << c + Value;
            for (const QString& c : On.at(Unit)) given << c + OnValue;
            return given.join(QLatin1Char(' '));
        }
    };
    TAnswer Solve(const QByteArray& Given, bool Store)
    {
        Write(QDir(Dir).filePath(QStringLiteral("zero.txt")), Given);
        Data.DemandCounts = {{{0, 100}, 1}};
        if (!Store) Data.DemandCounts[{0, 103}] = 1;
        Data.Demand = [Store](uint32_t Fuel, TDateTime, uint32_t) {
            return Fuel == 100 ? (Store ? 5.0 : 20.0) : Fuel == 103 ? 25.0 : 0.0;
        };
        Src.StorageList.clear();
        if (Store) {
            test::TFixtureStorage& st = Src.AddStorage(300, 1, QStringLiteral("Heat"));
            st.Name = QStringLiteral("Tank");
            st.Capacity = [](TDateTime) { return 40.0; };
            st.Primo = 10;
            st.Ultimo = 10;
        }
        TeEngDataCalcContext Ctx;
        Ctx.FSources = &Src;
        Ctx.FModelData = &Data;
        TeEngDataCalc Bridge(&Ctx);
        Bridge.BuildModel(Start, Start + 1, true, true, 0);
        TeEngCalculation& C = *Ctx.FCalc;
        C.AddEnergyConversionUnit(0, "Boiler", 0)->AddOutput(C.EnergyTypes().Items(0), 2, {12, 0});
        TAnswer R;
        R.Status = Bridge.Solve();
        R.Message = QString::fromStdString(Ctx.FCalcErrMsg);
        QFile lp(QDir(Dir).filePath(QStringLiteral("model.lp")));
        if (lp.open(QIODevice::ReadOnly)) R.Model = QString::fromLatin1(lp.readAll());
        const TeEngEnergyConversionUnitList& units = C.Nodes().Items(0)->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u)
            for (const char* kind : {"D", "On"}) {
                // ECU_<unit id>_<node>_<segment>_<step>
                QRegularExpressionMatchIterator it =
                    QRegularExpression(QStringLiteral("\\b%1ECU_%2_0_[0-9]+_7\\b").arg(QLatin1String(kind)).arg(units.Items(u)->UID()))
                        .globalMatch(R.Model);
                QStringList& columns = (*kind == 'D' ? R.Load : R.On)[units.Items(u)->Name()];
                while (it.hasNext()) columns << it.next().captured(0) + QLatin1Char('=');
                columns.removeDuplicates();
            }
        Bridge.Dispose();
        return R;
    }

    test::TFakeModelData Data;
    TPriorityPeriods Market;
};

TEST_F(SolverAnswer, ADemandBookedAsNotMetWhereTheMarketOrARunningUnitCouldMeetItFailsThePeriod)
{
    // The solver's own answer: the boiler at full load, 8 MW of heat not met, the
    // electricity imported.
    const TAnswer solved = Solve("", false);
    ASSERT_EQ(solved.Status, TCalculationStatus::csOK) << solved.Message.toStdString();
    const QString import = Market.getImportName(), boiler = QStringLiteral("Boiler");
    const QString heatNotMet = MissingEnergyUnitName(QStringLiteral("Heat"));
    const QString powerNotMet = MissingEnergyUnitName(QStringLiteral("Electricity"));
    for (const QString& unit : {import, boiler, heatNotMet, powerNotMet})
        ASSERT_FALSE(solved.Load.count(unit) == 0 || solved.Load.at(unit).isEmpty())
            << unit.toStdString() << " has no load column of step 7 in the model";
    struct TCase {
        const char* What;
        QString Given;
        const char* Message;
    };
    // Step 7 of an answer whose balances close: the electricity booked as not met (25 MW,
    // the stand-in's column is in MW) with nothing imported; the boiler at half load and
    // its other 6 MW booked as not met too.
    for (const TCase& c :
         {TCase{"beside the import",
                solved.Given(import, QStringLiteral("0"), QStringLiteral("0")) + QLatin1Char(' ') +
                    solved.Given(powerNotMet, QStringLiteral("25"), QStringLiteral("1")),
                "The demand for Electricity at Site A in the step from 2024-03-01 06:00 is booked as demand not met "
                "(25.000 MW) while its market could still supply it"},
          TCase{"beside the running boiler",
                solved.Given(boiler, QStringLiteral("0.5"), QStringLiteral("1")) + QLatin1Char(' ') +
                    solved.Given(heatNotMet, QStringLiteral("14"), QStringLiteral("1")),
                "The demand for Heat at Site A in the step from 2024-03-01 06:00 is booked as demand not met "
                "(14.000 MW) while Boiler could still make it"}}) {
        SCOPED_TRACE(c.What);
        const TAnswer answered = Solve(c.Given.toLatin1(), false);
        EXPECT_EQ(answered.Status, TCalculationStatus::csFailed);
        EXPECT_EQ(answered.Message, QLatin1String(c.Message));
    }
}

TEST_F(SolverAnswer, AStoresContentThatJumpsFailsThePeriodByItsName)
{
    const TAnswer solved = Solve("", true);
    ASSERT_EQ(solved.Status, TCalculationStatus::csOK) << solved.Message.toStdString();
    // The tank's content at the end of step 7, as the LP file names it.
    const QRegularExpressionMatch content =
        QRegularExpression(QStringLiteral("\\b(St\\S*_7)\\b")).match(solved.Model);
    ASSERT_TRUE(content.hasMatch()) << "no content column of step 7";
    // 5 MWh more in the answer than the step's flows bring: the store-content check names
    // the tank before any balance does.
    const TAnswer jumped = Solve((content.captured(1) + QStringLiteral("=35")).toLatin1(), true);
    EXPECT_EQ(jumped.Status, TCalculationStatus::csFailed);
    EXPECT_TRUE(jumped.Message.startsWith(
        QStringLiteral("The content of Tank at Site A does not follow its flows in the step from 2024-03-01 06:00: ")))
        << jumped.Message.toStdString();
    EXPECT_TRUE(jumped.Message.endsWith(QStringLiteral(" MWh more than they bring"))) << jumped.Message.toStdString();
}

}  // namespace
}  // namespace kx
