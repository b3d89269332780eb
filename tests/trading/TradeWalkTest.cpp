// The trade-calculation state on its own: the step arithmetic of the calculation steps,
// the lock after the day-ahead gate, the names of the modes, and which calculations a
// simulated walk runs (recorded by a calculation of the test's own), the boiler
// substitution under fixed prices, the regulating trade and the abort between steps.
#include "bridge/EngDataCalcContext.h"
#include "platform/rtl/DateUtils.h"
#include "trading/kMarktCalc.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kx {
namespace {

TDateTime At(int Day, int Hour, int Minute = 0) { return EncodeDate(2025, 1, Day) + (Hour * 60 + Minute) / 1440.0; }

// A state of its own with a one-day project and a calculation that records its modes.
struct TWalk {
    TkMarktcalc S;
    TeEngDataCalcContext Ctx;
    std::vector<TCalcModeType> Modes;
    int AbortAfter = -1;  // calculations before the abort is pressed; -1: never
    TWalk(int StepMinutes = 60, TDateTime End = At(2, 0))
    {
        S.Project.StepMinutes = StepMinutes;
        S.Project.CalcStart = At(1, 0);
        S.Project.CalcEnd = End;
        S.Project.WholesaleCount = 1;
        S.Project.HasSpotMarket = true;
        S.Project.FirstWholesaleGateClosure = S.Project.SpotGateClosure = 0.5;
        S.Project.StrategyMode = smUserDefined;
        S.Context = &Ctx;
        S.Calculate = [this](TCalcModeType M) { Modes.push_back(M); };
        S.Aborted = [this] { return AbortAfter >= 0 && int(Modes.size()) >= AbortAfter; };
        S.OperationIncome = [] { return 0.0; };
    }
    int Count(TCalcModeType M) const { return int(std::count(Modes.begin(), Modes.end(), M)); }
};

TEST(TradeWalk, StepArithmeticOfEveryCalculationStep)
{
    struct TRow {
        int Minutes, PerDay, PerHour;
    };
    const TRow rows[] = {{1, 1440, 60}, {2, 720, 30}, {3, 480, 20}, {4, 360, 15}, {5, 288, 12}, {6, 240, 10},
                         {10, 144, 6},  {12, 120, 5}, {15, 96, 4},  {20, 72, 3},  {30, 48, 2},  {60, 24, 1}};
    for (const TRow& r : rows) {
        TWalk w(r.Minutes);
        EXPECT_EQ(w.S.CalcStepsPerDay(), r.PerDay) << r.Minutes;
        EXPECT_EQ(w.S.CalcStepsPerHour(), r.PerHour) << r.Minutes;
        EXPECT_EQ(w.S.StepsInDay(), r.PerDay) << r.Minutes;
        // A step's time and its index are each other's inverse.
        EXPECT_EQ(w.S.DtToAbsStepNdx(w.S.NdxtoDT(r.PerDay + 7)), r.PerDay + 7) << r.Minutes;
    }
    TWalk q(15);
    EXPECT_EQ(q.S.DtToStepInDay(At(3, 10, 45)), 43);
    EXPECT_EQ(q.S.NdxtoDT(5), At(1, 1, 15));
    EXPECT_EQ(TkMarktcalc::TradeNdxToStepNdx(4), 5);
}

TEST(TradeWalk, InitializeTimesAndAdvance)
{
    TWalk w;
    w.S.Project.OptiDaysAhead = 2;
    w.S.InitializeTimes();
    EXPECT_EQ(w.S.AnaEndNdx, 24);
    EXPECT_EQ(w.S.FActualAbsStepNdx, -1);
    EXPECT_EQ(w.S.ActualDt, At(1, 0));
    for (int i = 0; i <= 13; ++i) w.S.AdvanceToNextTimeStep();
    EXPECT_EQ(w.S.ActualDt, At(1, 13));
    EXPECT_EQ(w.S.FActualStepNdxInDay, 13);
    EXPECT_EQ(w.S.FSizeOfOptimizeMat, 2 * 24 - 13 + 1);
}

TEST(TradeWalk, LockIndexAndTradingStepAtTheGateClosure)
{
    struct TRow {
        int Minutes;
        TDateTime Gate, Now;
        int Lock;
        bool Traded;
    };
    const double noon = 0.5, halfPastNoon = 0.5 + 30 / 1440.0;
    const TRow rows[] = {
        {60, noon, At(1, 11), 24 - 11, false},        // before the gate: the rest of today
        {60, noon, At(1, 12), 48 - 12, true},         // at the gate: today and tomorrow
        {60, noon, At(1, 23), 48 - 23, false},
        {15, noon, At(1, 11, 45), 96 - 47, false},
        {15, noon, At(1, 12), 2 * 96 - 48, true},
        {60, halfPastNoon, At(1, 12), 24 - 12, false},  // a gate between the hours is never met
        {60, halfPastNoon, At(1, 13), 48 - 13, false},
        {15, halfPastNoon, At(1, 12, 30), 2 * 96 - 50, true},
    };
    for (const TRow& r : rows) {
        TWalk w(r.Minutes);
        w.S.Project.SpotGateClosure = w.S.Project.FirstWholesaleGateClosure = r.Gate;
        w.S.ActualDt = r.Now;
        w.S.FActualStepNdxInDay = w.S.DtToStepInDay(r.Now);
        w.S.SetLastLockedNdx();
        EXPECT_EQ(w.S.FLastLockNdx, r.Lock) << r.Minutes << " " << r.Now;
        EXPECT_EQ(w.S.IsSpotTradedInThisTimeStep(), r.Traded) << r.Minutes << " " << r.Now;
    }
    // Without a spot market nothing is locked ahead; without a wholesale market nothing
    // is traded.
    TWalk none;
    none.S.Project.HasSpotMarket = false;
    none.S.Project.WholesaleCount = 0;
    none.S.ActualDt = At(1, 12);
    none.S.FActualStepNdxInDay = 12;
    none.S.SetLastLockedNdx();
    EXPECT_EQ(none.S.FLastLockNdx, 0);
    EXPECT_FALSE(none.S.IsSpotTradedInThisTimeStep());
}

TEST(TradeWalk, NamesOfTheModes)
{
    TkMarktcalc& g = GetKMarktCalc();
    const TTradeProjectView keep = g.Project;
    const TDateTime keepDt = g.ActualDt;
    g.Project = TTradeProjectView{};
    g.Project.WholesaleCount = 1;
    g.ActualDt = At(1, 9);
    TkMarktcalc s;
    EXPECT_EQ(s.fCalcModeTypeToString(cmtClassic), QString());
    EXPECT_EQ(s.fCalcModeTypeToString(cmtVerifySpotExec), QString());
    EXPECT_EQ(s.fCalcModeTypeToString(cmtUpwardReg), QStringLiteral("Upward regulation"));
    EXPECT_EQ(s.fCalcModeTypeToString(cmtFinal), QStringLiteral("Final Calculation"));
    g.ActualDt = At(1, 12);
    EXPECT_EQ(s.fCalcModeTypeToString(cmtSpotInit), QStringLiteral("Planning Day ahead biddings"));
    s.TestMode = true;
    const std::map<TCalcModeType, QString> names = {
        {cmtClassic, "Classic Kalorimax calculation"},
        {cmtSpotInit, "Intialization before spot trade"},
        {cmtSpotFinal, "Executing spot trade"},
        {cmtSpotBoilersOnly, "Boiler production only"},
        {cmtSpotBoilerSubst, "Boiler is substituted"},
        {cmtVerifySpotExec, "Check if spot trade in actual hour can be carried out"},
        {cmtDownwardReg, "Downward regulation"},
    };
    for (const auto& [mode, name] : names) EXPECT_EQ(s.fCalcModeTypeToString(mode), name);
    g.Project = keep;
    g.ActualDt = keepDt;
}

TEST(TradeWalk, ThreeCalculationsPerStepAndTheFinalOnce)
{
    TWalk w;
    ASSERT_TRUE(w.S.Walk());
    // 24 steps of three calculations, then the final one.
    ASSERT_EQ(w.Modes.size(), size_t(24 * 3 + 1));
    EXPECT_EQ(w.Count(cmtFinal), 1);
    EXPECT_EQ(w.Modes.back(), cmtFinal);
    // User-defined strategy: the day-ahead planning is the spot initialisation alone, at
    // the first step and at the gate closure.
    EXPECT_EQ(w.Count(cmtSpotInit), 2);
    EXPECT_EQ(w.Modes[0], cmtSpotInit);
    EXPECT_EQ(w.Modes[12 * 3], cmtSpotInit);
    EXPECT_EQ(w.Count(cmtVerifySpotExec), 24);
    for (size_t i = 0; i + 1 < w.Modes.size(); i += 3) {
        EXPECT_EQ(w.Modes[i + 1], cmtVerifySpotExec) << i;
        EXPECT_EQ(w.Modes[i + 2], cmtClassic) << i;
    }
    EXPECT_EQ(w.Count(cmtSpotBoilersOnly) + w.Count(cmtSpotBoilerSubst) + w.Count(cmtUpwardReg), 0);
    // The final calculation covers the whole period; the others the window from the step.
    EXPECT_FALSE(w.S.Walking);
}

TEST(TradeWalk, RunWindowOfTheModes)
{
    TWalk w(60, At(8, 0));
    w.S.Project.OptiDaysAhead = 2;
    TDateTime s = 0, e = 0;
    EXPECT_FALSE(w.S.RunWindow(s, e));
    w.S.Walking = true;
    w.S.ActualDt = At(3, 13);
    // To the end of the last optimised day and two steps more: a bid is calculated for
    // every period of the window but its last two.
    const double step = 2.0 / 24, second = 1.0 / 86400;
    ASSERT_TRUE(w.S.RunWindow(s, e));
    EXPECT_EQ(s, At(3, 13));
    EXPECT_NEAR(e, At(5, 0) + step, second);
    // One day ahead still reaches to tomorrow's end, the day the day-ahead trade bids for.
    w.S.Project.OptiDaysAhead = 1;
    ASSERT_TRUE(w.S.RunWindow(s, e));
    EXPECT_NEAR(e, At(5, 0) + step, second);
    w.S.Project.OptiDaysAhead = 3;
    ASSERT_TRUE(w.S.RunWindow(s, e));
    EXPECT_NEAR(e, At(6, 0) + step, second);
    w.S.ActualDt = At(7, 23);
    ASSERT_TRUE(w.S.RunWindow(s, e));
    EXPECT_NEAR(e, At(8, 0), second);  // not past the period
    w.Ctx.fCalcModeType = cmtFinal;
    ASSERT_TRUE(w.S.RunWindow(s, e));
    EXPECT_EQ(s, At(1, 0));
    EXPECT_EQ(e, At(8, 0));
}

TEST(TradeWalk, FixedPricesSubstituteTheFirstBoilerThatProducedOnly)
{
    struct TCase {
        TBiddingType Method;
        std::vector<TCalcModeType> Modes;
        std::vector<int> Ranks;
    };
    // Rank 0 produced nothing in the first month, rank 2 has a low automatic priority.
    const std::map<int, std::pair<double, TAutoPrioType>> boilers = {
        {0, {0.0, aptCalc}}, {1, {5.0, aptCalc}}, {2, {7.0, aptLow}}, {3, {9.0, aptCalc}}};
    const TCase cases[] = {
        {btFixed, {cmtSpotInit, cmtSpotBoilersOnly, cmtSpotBoilerSubst, cmtSpotFinal}, {1}},
        {btCalculated,
         {cmtSpotInit, cmtSpotBoilersOnly, cmtSpotBoilerSubst, cmtSpotBoilerSubst, cmtSpotFinal},
         {1, 3}},
        {btPriceIndependent, {cmtSpotInit}, {}},
    };
    for (const TCase& c : cases) {
        TWalk w;
        w.S.Project.StrategyMode = smMinimizeNPC;
        w.S.Project.SpotBiddingPriceMethod = c.Method;
        w.Ctx.fBoilerCount = 5;  // rank 4 has no unit
        std::vector<int> ranks;
        w.S.BoilerOfRank = [&](int32_t Rank, double& Heat, TAutoPrioType& Prio) {
            const auto it = boilers.find(Rank);
            if (it == boilers.end()) return false;
            Heat = it->second.first;
            Prio = it->second.second;
            return true;
        };
        w.S.Calculate = [&](TCalcModeType M) {
            w.Modes.push_back(M);
            if (M == cmtSpotBoilerSubst) {
                EXPECT_TRUE(w.Ctx.fLastBoilerSubstFlag);
                ranks.push_back(w.Ctx.fBoilerSubstNdx);
            }
        };
        w.S.PlanDayAhead();
        EXPECT_EQ(w.Modes, c.Modes) << int(c.Method);
        EXPECT_EQ(ranks, c.Ranks) << int(c.Method);
    }
}

// Two units on the regulating markets: unit 0 and unit 1 with fixed bid prices.
class TTwoRegUnits : public TTradeRegUnits {
public:
    std::vector<TTradeRecord> Rec = std::vector<TTradeRecord>(2);
    std::vector<TRegPowerTempValuesRecord> Eval = std::vector<TRegPowerTempValuesRecord>(2);
    std::vector<double> Val = {0, 0};
    std::vector<bool> Lck = {false, false};
    std::vector<double> Bid = {30, 30};
    double UpSignal = 1, Price = 50;
    int32_t Count() const override { return 2; }
    uint32_t UniqueID(int32_t U) const override { return 100 + uint32_t(U); }
    bool Produces(int32_t) const override { return true; }
    bool Consumes(int32_t) const override { return false; }
    bool HasMarket(int32_t, TMainMarketType) const override { return true; }
    double Value(int32_t U, int32_t) const override { return Val[size_t(U)]; }
    void SetValue(int32_t U, int32_t, double V) override { Val[size_t(U)] = V; }
    bool Locked(int32_t U, int32_t) const override { return Lck[size_t(U)]; }
    void SetLocked(int32_t U, int32_t, bool V) override { Lck[size_t(U)] = V; }
    double Priority(int32_t, int32_t) const override { return 0; }
    double ElectricityAmount(int32_t, int32_t) const override { return 3.6; }
    double FixedBiddingPrice(int32_t U, TMainMarketType, TDateTime) const override { return Bid[size_t(U)]; }
    TTradeRecord* Record(int32_t U, int32_t) override { return &Rec[size_t(U)]; }
    TRegPowerTempValuesRecord& EvalRec(int32_t U) override { return Eval[size_t(U)]; }
    int32_t MarketCount(TMainMarketType) const override { return 1; }
    mutable bool DownAsked = false;
    bool RegulationSignal(TMainMarketType Kind, TDateTime, double& V) const override
    {
        if (Kind == mmtRegPowerDown) DownAsked = true;
        V = Kind == mmtRegPowerUp ? UpSignal : -1;
        return true;
    }
    double RegulatingPrice(TMainMarketType, TDateTime) const override { return Price; }
    bool StorageCheck() const override { return false; }
};

TEST(TradeWalk, RegulatingTrade)
{
    struct TCase {
        const char* Name;
        double UpSignal, Price;
        std::vector<double> Bids;
        bool UpWon0, UpWon1, DownAsked;
        std::vector<uint32_t> Tried;  // the units of the trials, in order
    };
    const TCase cases[] = {
        // Equal prices: the first unit of the list is taken first (its trial is not
        // repeated), the other is tried again and wins as well; down is not tried.
        {"tie", 1, 50, {30, 30}, true, true, false, {100, 101, 101}},
        {"cheaper second", 1, 50, {40, 30}, true, true, false, {100, 101, 100}},
        // Bids above the regulating price lose: down is tried next.
        {"lost", 1, 20, {30, 30}, false, false, true, {100, 101, 101}},
        // A signal of 0.5 activates no direction.
        {"half signal", 0.5, 50, {30, 30}, false, false, true, {}},
    };
    for (const TCase& c : cases) {
        TWalk w;
        w.S.Project.OtherBiddingPriceMethod = btFixed;
        w.S.Project.HasRegulatingUnit = true;
        TTwoRegUnits units;
        units.UpSignal = c.UpSignal;
        units.Price = c.Price;
        units.Bid = c.Bids;
        w.S.RegUnits = &units;
        std::vector<uint32_t> tried;
        w.S.Calculate = [&](TCalcModeType M) {
            w.Modes.push_back(M);
            if (M == cmtUpwardReg || M == cmtDownwardReg) tried.push_back(uint32_t(w.S.FRegulatingID));
        };
        w.S.InitializeTimes();
        w.S.AdvanceToNextTimeStep();
        w.S.Trade1TimeStep(0);
        EXPECT_EQ(units.Rec[0].UpwardRegWonandCompleted, c.UpWon0) << c.Name;
        EXPECT_EQ(units.Rec[1].UpwardRegWonandCompleted, c.UpWon1) << c.Name;
        EXPECT_EQ(units.DownAsked, c.DownAsked) << c.Name;
        EXPECT_EQ(tried, c.Tried) << c.Name;
        EXPECT_EQ(w.S.FRegulatingID, -1) << c.Name;
        EXPECT_FALSE(units.Lck[0] || units.Lck[1]) << c.Name;  // every lock released
        if (c.UpWon0) {
            EXPECT_EQ(units.Rec[0].OperationState, 1) << c.Name;
            EXPECT_EQ(units.Rec[0].RegPowerBidPrice, c.Bids[0]) << c.Name;
        } else {
            EXPECT_EQ(units.Val[0], 0) << c.Name;  // a lost trial leaves the operation
        }
    }
}

TEST(TradeWalk, AnAbortEndsTheWalkBeforeTheNextStep)
{
    TWalk w;
    w.AbortAfter = 3 * 5 + 1;  // pressed during the sixth step
    EXPECT_FALSE(w.S.Walk());
    // The sixth step's first calculation ran; its others return at once; no later step.
    EXPECT_EQ(w.Modes.size(), size_t(16));
    EXPECT_EQ(w.Count(cmtFinal), 0);
    EXPECT_EQ(w.S.FActualAbsStepNdx, 5);
    EXPECT_FALSE(w.S.Walking);
}

}  // namespace
}  // namespace kx
