// The energy balance check on the solver path: the solution the program reads back from
// the CBC program (the "Solver" settings' CBC, the real CBC behind a wrapper that gives
// the boiler's columns of one step 0 in its solution file, as a solver that serves heat
// from nothing would) must fail the period as the priority path's dispatch does, naming
// the site, the carrier and the step.
#include "BridgeFixture.h"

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
// on); then every column that zero.txt names is given 0 in the solution file.
const char ZeroingCbc[] = R"(import os, subprocess, sys
here = os.path.dirname(os.path.abspath(sys.argv[0]))
cbc, a = sys.argv[1], sys.argv[2:]
open(os.path.join(here, 'model.lp'), 'w').write(open(a[0]).read())
sys.stdout.flush()
subprocess.run([cbc] + a, check=True)
sol = a[a.index('solution') + 1]
zero = set(open(os.path.join(here, 'zero.txt')).read().split())
out = []
for line in open(sol).read().splitlines(True):
    t = line.replace('**', ' ').split()
    if len(t) == 4 and t[1] in zero:
        line = '%7s %-30s %14s %14s\n' % (t[0], t[1], '0', t[3])
    out.append(line)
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
