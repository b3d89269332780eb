// The calculation run over the real engine data bridge on a small fixture project.
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "calcrun/KVCalculation.h"
#include "tests/bridge/BridgeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace kx {

namespace {
// Three months of 2024, each a period, on the given threads.
TCalcRunOptions ThreeMonths(unsigned Threads)
{
    TCalcRunOptions Opt;
    Opt.Cut.CalcStart = EncodeDate(2024, 1, 1);
    Opt.Cut.CalcEnd = EncodeDate(2024, 4, 1);
    Opt.Cut.CalcMonthly = true;
    Opt.MonthsInCalculation = 3;
    Opt.ThreadCount = Threads;
    Opt.WaitTickMs = 2;
    return Opt;
}
}  // namespace

TEST(RealBridgeRun, ParallelMonthsBuildSolveAndFreeTheirModels)
{
    test::TFixtureSources Src;
    Src.AddStorage(10, 1, "Heat");
    Src.AddUnit(1, "Boiler", 1).PartialLoad = true;
    // The summary's rows, by thread count: a parallel run takes each period's row as it
    // frees the period's model, the run in turn at its end.
    std::map<unsigned, std::vector<TMilpCalcRes>> Rows;
    for (unsigned Threads : {1u, 4u}) {
        TCalcRunOptions Opt = ThreeMonths(Threads);
        Opt.Threading = Threads > 1;  // one thread: the run in turn
        std::vector<std::string> Errors;
        TCalcRunServices Svc;
        Svc.ReportError = [&](const std::string& M) { Errors.push_back(M); };
        Svc.Summary = [&](const std::vector<TMilpCalcRes>& Res, bool) { Rows[Threads] = Res; };
        TKVCalculation Run(Opt, Svc, MakeEngDataCalcBridgeFactory(nullptr, &Src));
        Run.RunCalculation();
        EXPECT_TRUE(Run.CalcOk) << Threads;
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
        EXPECT_EQ(Run.Periods().size(), 3u);
    }
    ASSERT_EQ(Rows[1].size(), 3u);
    ASSERT_EQ(Rows[4].size(), 3u);
    for (size_t I = 0; I < 3; ++I) {
        const TMilpCalcRes &A = Rows[1][I], &B = Rows[4][I];
        EXPECT_EQ(A.DT, EncodeDate(2024, int(I) + 1, 1)) << I;
        EXPECT_EQ(B.DT, A.DT) << I;
        EXPECT_EQ(B.DTTo, A.DTTo) << I;
        EXPECT_EQ(B.ResultObjective, A.ResultObjective) << I;
        EXPECT_EQ(B.WarnMissDemand.size(), A.WarnMissDemand.size()) << I;
        EXPECT_EQ(B.WarnProdNotPossible, A.WarnProdNotPossible) << I;
        EXPECT_EQ(B.WarnStorageContent.size(), A.WarnStorageContent.size()) << I;
    }
}

// The units' curve tables are made once a run, at its first build, in turn as in
// parallel; the next run makes them again.
TEST(RealBridgeRun, CurveTablesAreUpdatedOnceARun)
{
    struct TCountingSources : test::TFixtureSources {
        std::atomic<int> Updates{0};
        void UpdatePowerUnitsInAllPowercurves() override { ++Updates; }
    } Src;
    Src.AddUnit(1, "Boiler", 1);
    for (const bool Threading : {false, true}) {
        TCalcRunOptions Opt = ThreeMonths(2);
        Opt.Threading = Threading;
        for (int Run = 0; Run < 2; ++Run) {
            Src.Updates = 0;
            TKVCalculation Calc(Opt, TCalcRunServices{}, MakeEngDataCalcBridgeFactory(nullptr, &Src));
            Calc.RunCalculation();
            ASSERT_TRUE(Calc.CalcOk) << Threading;
            ASSERT_EQ(Calc.Periods().size(), 3u);
            EXPECT_EQ(Src.Updates.load(), 1) << (Threading ? "parallel" : "in turn") << ", run " << Run;
        }
    }
}

}  // namespace kx
