// A calculation that runs its periods one after another (threading off) stopped while a
// period solves: the district-heating plant of a new project, calculated by the
// alternative's calculate operation with the program's calculation run and the real
// engine data bridge. A recorder around the real bridge notes when each phase ran, so
// that the test sees where the stop landed and that nothing was collated after it.
#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/StartedProgram.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace kx {
namespace {

using TClock = std::chrono::steady_clock;

double SecondsBetween(TClock::time_point From, TClock::time_point To)
{
    return std::chrono::duration<double>(To - From).count();
}

// When the phases of the run's periods began and ended (the run is on one thread).
struct TPhaseTimes {
    int Builds = 0, Solves = 0;
    std::vector<TClock::time_point> SolveBegins, SolveEnds, Collates;
    std::vector<TCalculationStatus> SolveResults;
    std::function<void()> OnFirstSolve;
};

class TRecordingBridge : public TCalcPeriodBridge {
public:
    TRecordingBridge(std::unique_ptr<TCalcPeriodBridge> Real, TPhaseTimes& Times)
        : FReal(std::move(Real)), FTimes(Times)
    {
    }
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        ++FTimes.Builds;
        FReal->BuildModel(Period, Context);
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FTimes.SolveBegins.push_back(TClock::now());
        if (FTimes.Solves++ == 0 && FTimes.OnFirstSolve) FTimes.OnFirstSolve();
        const TCalculationStatus Status = FReal->Solve(Period, Context);
        FTimes.SolveEnds.push_back(TClock::now());
        FTimes.SolveResults.push_back(Status);
        return Status;
    }
    void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FReal->PrepareCollation(Period, Context);
    }
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FTimes.Collates.push_back(TClock::now());
        FReal->Collate(Period, Context);
    }

private:
    std::unique_ptr<TCalcPeriodBridge> FReal;
    TPhaseTimes& FTimes;
};

class SequentialStop : public test::TPlantProgramTest {
protected:
    SequentialStop() : TPlantProgramTest(QStringLiteral("seqstop")) {}

    void SetUp() override
    {
        TPlantProgramTest::SetUp();
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FAlt = KVMainList().Items(0);
        test::BuildDistrictHeatingPlant(*FAlt, {});
        Settings()->Threading = false;
    }
    void TearDown() override
    {
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        TPlantProgramTest::TearDown();
    }

    // The alternative calculated with the recorder around the real bridge; gives the
    // calculate operation's result and the moment it returned.
    bool Calculate(TPhaseTimes& Times, TClock::time_point& Ended)
    {
        TKVMain* alt = FAlt;
        SetCalcPeriodBridgeFactory([alt, &Times](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
            return std::make_unique<TRecordingBridge>(MakeEngDataCalcBridgeFactory(alt)(Period), Times);
        });
        SetCurrentKVMain(FAlt);
        const bool Ok = FAlt->Calculate();
        Ended = TClock::now();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        return Ok;
    }

    TKVMain* FAlt = nullptr;
};

// What every stopped run must show: the stop landed in the first period's solve, which
// ended as stopped; nothing was collated and no later period started; the calculate
// operation failed without an error text, within a bound far above the run's tick.
void ExpectStoppedInTheFirstSolve(const TPhaseTimes& Times, bool Ok, std::optional<TClock::time_point> Stop,
                                  TClock::time_point Ended, TKVMain& Alt, const char* Label)
{
    ASSERT_TRUE(Stop.has_value()) << "no stop was requested";
    EXPECT_FALSE(Ok);
    ASSERT_EQ(Times.Solves, 1) << "a later period was solved";
    EXPECT_EQ(Times.Builds, 1) << "a later period was built";
    EXPECT_LE(Times.SolveBegins[0], *Stop);
    EXPECT_GE(Times.SolveEnds[0], *Stop) << "the stop came after the solve";
    EXPECT_EQ(Times.SolveResults[0], TCalculationStatus::csStopped);
    EXPECT_TRUE(Times.Collates.empty()) << "a period was collated after the stop";
    EXPECT_TRUE(Alt.ErrorList().isEmpty()) << Alt.ErrorList().join("; ").toStdString();
    const double Seconds = SecondsBetween(*Stop, Ended);
    std::printf("  %s: the run ended %.1f ms after the stop request\n", Label, 1000 * Seconds);
    EXPECT_LT(Seconds, 5.0);
}

// The whole year as one period (the optimisation period of a year): unstopped it solves
// and collates; the status window's Abort, pressed from a timer that can only fire while
// the solve processes the application's events, stops it.
TEST_F(SequentialStop, AbortFromTheStatusWindowStopsTheSolve)
{
    GetProjectIDCalc()->GetData()->SetOptimizationPeriodLength(oplYear);
    TClock::time_point Ended;
    {
        TPhaseTimes Whole;
        ASSERT_TRUE(Calculate(Whole, Ended)) << FAlt->ErrorList().join("; ").toStdString();
        ASSERT_EQ(Whole.Solves, 1);
        EXPECT_EQ(Whole.SolveResults[0], TCalculationStatus::csOK);
        EXPECT_EQ(Whole.Collates.size(), 1u);
        std::printf("  unstopped: the year's solve took %.1f ms\n",
                    1000 * SecondsBetween(Whole.SolveBegins[0], Whole.SolveEnds[0]));
    }
    TPhaseTimes Times;
    std::optional<TClock::time_point> Stop;
    Times.OnFirstSolve = [&] {
        QTimer::singleShot(0, [&] {
            Stop = TClock::now();
            GetStatusMsg()->Button1Click();
        });
    };
    const bool Ok = Calculate(Times, Ended);
    ExpectStoppedInTheFirstSolve(Times, Ok, Stop, Ended, *FAlt, "abort");
}

// A test calculation (no events are processed in it) of month periods: the program's
// stop flag, set as the first period's solve starts, is seen by the solve itself, and
// the months after it are neither built nor collated.
TEST_F(SequentialStop, ProgramStopFlagStopsATestCalculationInTheSolve)
{
    KXAppContext().SetTestCalcCMD(true);
    TPhaseTimes Times;
    std::optional<TClock::time_point> Stop;
    Times.OnFirstSolve = [&] {
        Stop = TClock::now();
        RequestProgramCalcStop();
    };
    TClock::time_point Ended;
    const bool Ok = Calculate(Times, Ended);
    ExpectStoppedInTheFirstSolve(Times, Ok, Stop, Ended, *FAlt, "program stop flag");
    KXAppContext().SetTestCalcCMD(false);
    // A new run starts without the request of the last one.
    EXPECT_FALSE((MakeProgramCalculation(), ProgramCalcStopRequested()));
}

// The mixed-integer path: the solver program runs for the period; the runner's idle
// call (the engine's progress callback) processes the events, the Abort pressed there
// ends the program (unstopped it solves the year for about 3 s), and the period ends as
// stopped.
TEST_F(SequentialStop, AbortEndsTheSolverProgram)
{
    // The HiGHS launcher the build places next to the program, as the user's solver path.
    const QString highs = QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_PROGRAM_RELATIVE_PATH);
    QELVerReg()->AXWriteString(QStringLiteral("Solver"), QStringLiteral("HiGHSLocalPath"),
                               QFileInfo(highs).absolutePath() + QStringLiteral("/highs"));
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
    GetProjectIDCalc()->GetData()->SetSolverEngine(solvEngHiGHS);
    GetProjectIDCalc()->GetData()->SetOptimizationPeriodLength(oplYear);
    TClock::time_point Ended;
    TPhaseTimes Times;
    std::optional<TClock::time_point> Stop;
    Times.OnFirstSolve = [&] {
        QTimer::singleShot(0, [&] {
            Stop = TClock::now();
            GetStatusMsg()->Button1Click();
        });
    };
    const bool Ok = Calculate(Times, Ended);
    ExpectStoppedInTheFirstSolve(Times, Ok, Stop, Ended, *FAlt, "solver program");
}

}  // namespace
}  // namespace kx
