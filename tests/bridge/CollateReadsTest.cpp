// The collation's reads of the solved model taken before its turn (what a parallel run
// does while a period waits for the earlier periods): collating on them gives the same
// figures to the last bit as reading the model in turn, taking them writes nothing of the
// targets, and what other periods write (the blow-off units' consumption) is still read
// in turn.
#include "tests/bridge/CollateFixture.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

constexpr TDateTime kMar = 45717;  // 2025-03-01

class CollateReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        eng.SetNumberOfPeriods(25);
        eng.SetPeriodLength(1.0);
        eng.SetCalcStartTime(kMar);
        const int32_t el = eng.AddEnergyType(QStringLiteral("Electricity"));
        const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
        const int32_t gas = eng.AddEnergyType(QStringLiteral("Gas"));
        eng.AddNode(QStringLiteral("Site"));
        // A CHP unit and a heat pump at changing operating points.
        chp = eng.AddEnergyConversionUnit(0, QStringLiteral("CHP"), 0);
        chp->AddOutput(eng.EnergyTypes().Items(heat), 2, {10, 0});
        chp->AddOutput(eng.EnergyTypes().Items(el), 2, {5, 0});
        chp->AddInput(eng.EnergyTypes().Items(gas), 2, {20, 0})->SetStaticCost(3);
        pump = eng.AddEnergyConversionUnit(0, QStringLiteral("Heat pump"), 0);
        pump->AddInput(eng.EnergyTypes().Items(el), 2, {3, 0});
        pump->AddOutput(eng.EnergyTypes().Items(heat), 2, {9, 0});
        for (int32_t k = 1; k <= 24; ++k) {
            chp->SetDelta(k, (k % 3) / 2.0);
            pump->SetDelta(k, k % 4 == 0 ? 1 : 0);
        }
        ctx.fYearNdx = 0;
        ctx.fMonthNdx = 2;
        ctx.fExternalElectricityMapping = std::make_unique<TExternalElectricityMapping>();
        for (TCollateFakeTargets* t : {&inTurn, &given}) Configure(*t);
    }
    void Configure(TCollateFakeTargets& T)
    {
        T.Model = &eng;
        T.Fuels = {{103, QStringLiteral("Electricity")}, {100, QStringLiteral("Heat")}, {7, QStringLiteral("Gas")}};
        T.Cal.CalcStart = EncodeDate(2025, 1, 1);
        T.Cal.CalcEnd = EncodeDate(2026, 1, 1);
        T.Units = 2;
        T.FakeMarkets = {{2, false, 103, 2.0, 0.5}};  // the priority path: no market units
        T.ElecDemand = 1.5;
        T.Demands = {{100, 0, 12}};
    }
    // Every figure the collation leaves in the targets, series point by point.
    template <class K>
    static void ExpectSame(const std::map<K, std::unique_ptr<TTimeValue>>& A,
                           const std::map<K, std::unique_ptr<TTimeValue>>& B, const char* What)
    {
        ASSERT_EQ(A.size(), B.size()) << What;
        for (auto a = A.begin(), b = B.begin(); a != A.end(); ++a, ++b) {
            ASSERT_EQ(a->first, b->first) << What;
            ASSERT_EQ(a->second == nullptr, b->second == nullptr) << What;
            if (!a->second) continue;
            EXPECT_EQ(a->second->Times(), b->second->Times()) << What;
            EXPECT_EQ(a->second->ValuesArray(), b->second->ValuesArray()) << What;
        }
    }
    static void ExpectSameFigures(const TCollateFakeTargets& A, const TCollateFakeTargets& B)
    {
        ExpectSame(A.FlowTs, B.FlowTs, "units' flows");
        ExpectSame(A.UnitTs, B.UnitTs, "units' series");
        ExpectSame(A.FuelTs, B.FuelTs, "carriers' series");
        ExpectSame(A.CostTs, B.CostTs, "production costs");
        ExpectSame(A.MarketTs, B.MarketTs, "market exchange");
        EXPECT_EQ(A.UnitM, B.UnitM);
        EXPECT_EQ(A.MFuel, B.MFuel);
        EXPECT_EQ(A.MFuelPeak, B.MFuelPeak);
        EXPECT_EQ(A.MDemand, B.MDemand);
        EXPECT_EQ(A.MDemandPeak, B.MDemandPeak);
        EXPECT_EQ(A.MarketM, B.MarketM);
        EXPECT_EQ(A.MarketPeakM, B.MarketPeakM);
        EXPECT_EQ(A.MarketCO2M, B.MarketCO2M);
    }
    static bool Untouched(const TCollateFakeTargets& T)
    {
        return T.FlowTs.empty() && T.UnitTs.empty() && T.FuelTs.empty() && T.CostTs.empty() && T.MarketTs.empty() &&
               T.UnitM.empty() && T.MFuel.empty() && T.MFuelPeak.empty() && T.MDemand.empty() && T.MDemandPeak.empty() && T.MarketM.empty() &&
               T.MarketPeakM.empty() && T.MarketCO2M.empty() && T.ProdPlansCleared == 0;
    }
    // Takes the reads of [From, To) on the given targets.
    TCollateModelReads Reads(TDateTime From, TDateTime To)
    {
        TCollateModelReads r;
        TeEngDataCollate(eng, ctx, given, lOperation0).ReadSolvedModel(From, To, r);
        return r;
    }
    // Collates the given targets on reads; the model no longer has the reads' state.
    void CollateOn(const TCollateModelReads& R, TDateTime From, TDateTime To)
    {
        for (int32_t k = 1; k <= 24; ++k) {
            chp->SetDelta(k, 0);
            pump->SetDelta(k, 1);
        }
        TeEngDataCollate c(eng, ctx, given, lOperation0);
        c.UseModelReads(&R);
        c.CollateMonthlyValues(From, To);
    }

    TeEngCalculation eng;
    TeEngEnergyConversionUnit* chp = nullptr;
    TeEngEnergyConversionUnit* pump = nullptr;
    TeEngDataCalcContext ctx;
    TCollateFakeTargets inTurn, given;
    std::vector<bool> lOperation0;
};

TEST_F(CollateReads, TheSameFiguresToTheLastBitAndNothingWrittenBeforeTheTurn)
{
    TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 1);
    ASSERT_FALSE(Untouched(inTurn));
    const TCollateModelReads r = Reads(kMar, kMar + 1);
    ASSERT_TRUE(r.Taken);
    EXPECT_TRUE(Untouched(given));
    // The model is changed after the reads: every figure must come from them.
    CollateOn(r, kMar, kMar + 1);
    ExpectSameFigures(inTurn, given);
}

// The monthly peaks are taken with the carriers' flows where each unit has one line of a
// carrier each way: a unit with two lines of one carrier's name (two carriers of that
// name) sums both in the flows but peaks on the first alone, in turn as with the reads.
TEST_F(CollateReads, AUnitWithTwoLinesOfACarrierPeaksOnTheFirstAsInTurn)
{
    const int32_t gas2 = eng.AddEnergyType(QStringLiteral("Gas"));
    TeEngEnergyConversionUnit* boiler = eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
    boiler->AddInput(eng.EnergyTypes().Items(2), 2, {4, 0});
    boiler->AddInput(eng.EnergyTypes().Items(gas2), 2, {7, 0});
    boiler->AddOutput(eng.EnergyTypes().Items(1), 2, {10, 0});
    for (int32_t k = 1; k <= 24; ++k) boiler->SetDelta(k, k % 5 == 0 ? 1 : 0.5);
    inTurn.Units = given.Units = 3;
    TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 1);
    const TCollateModelReads r = Reads(kMar, kMar + 1);
    CollateOn(r, kMar, kMar + 1);
    ExpectSameFigures(inTurn, given);
}

TEST_F(CollateReads, TheBlowOffConsumptionIsReadInTurn)
{
    // The blow-off series are written by other periods' collations: the market balance
    // reads them in the period's turn, not with the model.
    const TCollateModelReads r = Reads(kMar, kMar + 1);
    inTurn.BlowOffElec = given.BlowOffElec = 4;
    TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 1);
    CollateOn(r, kMar, kMar + 1);
    ExpectSameFigures(inTurn, given);
    EXPECT_GT((given.MarketPeakM[{2, 0, 0, false}]), 0);  // the purchase covers the blow-off units
}

TEST_F(CollateReads, ReadsOfAnotherWindowAreNotUsed)
{
    const TCollateModelReads r = Reads(kMar, kMar + 1);
    CollateOn(r, kMar, kMar + 0.5);
    TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 0.5);
    ExpectSameFigures(inTurn, given);
}

// A period after another: the earlier one's series end before this one starts (the
// units' integrals are taken with the reads), or reach into it as with extra days (its
// last points stay between this one's, so the integrals come from the year's series in
// turn). Either way the figures are those of the collation in turn.
TEST_F(CollateReads, APeriodAfterAnotherGivesTheFiguresOfTheTurn)
{
    struct TCase {
        const char* Name;
        TDateTime EarlierFrom, EarlierTo;
    };
    for (const TCase& c : {TCase{"adjacent", kMar - 1, kMar}, TCase{"reaching into it", kMar - 0.5, kMar + 0.5}}) {
        SCOPED_TRACE(c.Name);
        inTurn = TCollateFakeTargets{};
        given = TCollateFakeTargets{};
        for (TCollateFakeTargets* t : {&inTurn, &given}) Configure(*t);
        // The earlier period, collated in turn into both, at operating points of its own.
        eng.SetCalcStartTime(c.EarlierFrom);
        for (int32_t k = 1; k <= 24; ++k) {
            chp->SetDelta(k, k < 20 ? 1 : 0.25);
            pump->SetDelta(k, k % 5 == 0 ? 1 : 0);
        }
        for (TCollateFakeTargets* t : {&inTurn, &given})
            TeEngDataCollate(eng, ctx, *t, lOperation0).CollateMonthlyValues(c.EarlierFrom, c.EarlierTo);
        eng.SetCalcStartTime(kMar);
        for (int32_t k = 1; k <= 24; ++k) {
            chp->SetDelta(k, (k % 3) / 2.0);
            pump->SetDelta(k, k % 4 == 0 ? 1 : 0);
        }
        TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 1);
        const TCollateModelReads r = Reads(kMar, kMar + 1);
        CollateOn(r, kMar, kMar + 1);
        ExpectSameFigures(inTurn, given);
        EXPECT_GT((given.UnitM[{int(TCollUnitMonthly::FullLoadHours), 2, 0, 0}]), 0);
        // The CHP ran at the earlier period's end, the model started it from off: its first
        // step is no start (the model's eight starts are seven), and its stops stay eight.
        const TTimeValue* starts = given.UnitTs[{0, int(TCollUnitSeries::Start), 0}].get();
        ASSERT_NE(starts, nullptr);
        EXPECT_EQ(starts->Value(kMar), 0);
        EXPECT_EQ(starts->Value(kMar + 3 / 24.0), 1);
        EXPECT_EQ((given.UnitM[{int(TCollUnitMonthly::TurnOns), 2, 0, 0}]), 7);
        EXPECT_EQ((given.UnitM[{int(TCollUnitMonthly::Stops), 2, 0, 0}]), 8);
    }
}

// At a year's first period the reads hold room for the year's series, made before the
// turn; the collation takes it (the series' points are written into that very storage)
// and the figures stay those of the turn.
TEST_F(CollateReads, TheYearsFirstPeriodTakesTheRoomMadeWithTheReads)
{
    for (TCollateFakeTargets* t : {&inTurn, &given}) t->Cal.CalcStart = kMar;
    TeEngDataCollate(eng, ctx, inTurn, lOperation0).CollateMonthlyValues(kMar, kMar + 1);
    const TCollateModelReads r = Reads(kMar, kMar + 1);
    ASSERT_FALSE(r.Rooms.empty());
    std::map<const double*, size_t> rooms;
    for (const auto& [key, room] : r.Rooms) {
        EXPECT_TRUE(room.Values.empty());
        EXPECT_GT(room.Values.capacity(), 1u);
        // Values only: the year's series on the step grid keep no times.
        EXPECT_EQ(room.Times.capacity(), 0u);
        rooms[room.Values.data()] = room.Values.capacity();
    }
    CollateOn(r, kMar, kMar + 1);
    ExpectSameFigures(inTurn, given);
    // A series whose values vary writes into its room; one whose values are all one keeps
    // them once and has given its room back at the period's end.
    size_t taken = 0, varying = 0;
    auto count = [&](const TTimeValue* ts) {
        if (!ts || ts->Count() < 2) return;
        if (const std::vector<double>* kept = ts->ValuesArray().Kept()) {
            ++varying;
            taken += rooms.count(kept->data());
        }
    };
    for (const auto* series : {&given.FlowTs, &given.MarketTs})
        for (const auto& [key, ts] : *series) count(ts.get());
    for (const auto* series : {&given.UnitTs, &given.FuelTs, &given.CostTs})
        for (const auto& [key, ts] : *series) count(ts.get());
    EXPECT_GT(varying, 0u);
    EXPECT_EQ(taken, varying) << "every year's series whose values vary writes into its room";
    // A later period of the year makes none.
    for (TCollateFakeTargets* t : {&inTurn, &given}) t->Cal.CalcStart = EncodeDate(2025, 1, 1);
    EXPECT_TRUE(Reads(kMar, kMar + 1).Rooms.empty());
}

}  // namespace
}  // namespace kx::test
