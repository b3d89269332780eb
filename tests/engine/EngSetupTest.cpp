// Set-up of a calculation (start-up list, filters, model initialisation) and the parts
// of the loop and the trial that the plant fixtures do not show on their own.
#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"
#include "tests/engine/EnginePlants.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace test;

TEST(EngSetup, TimesAndPeaks)
{
    TPlant p = NewPlant(10);
    EXPECT_EQ(p.Eng->GetDateTimeForInterval(1), p.Eng->CalcStartTime());
    EXPECT_DOUBLE_EQ(p.Eng->GetDateTimeForInterval(0), p.Eng->CalcStartTime() - 1.0 / 24.0);
    EXPECT_EQ(p.Eng->CalcStartTime(), EncodeDate(2009, 1, 1));
    AddBoiler(p, 0, QStringLiteral("A"), 10.0, 0.9, 30.0);
    AddBoiler(p, 0, QStringLiteral("B"), 5.0, 0.9, 30.0);
    AddHeatDemand(p, 0, 4.0, false);
    EXPECT_DOUBLE_EQ(p.Eng->GetAccumulatedPeakOutput(p.Type(p.Heat)), 15.0);
    EXPECT_DOUBLE_EQ(p.Eng->GetAccumulatedPeakInput(p.Type(p.Heat)), 4.0);
    EXPECT_EQ(p.Eng->GetAccumulatedPeakInput(p.Type(p.El)), 0.0);
    EXPECT_DOUBLE_EQ(p.Eng->GetAccumulatedPeakInput(p.Type(p.Gas)), 10.0 / 0.9 + 5.0 / 0.9);
}

TEST(EngSetup, StartupItemsAndGroupsLongerThanThePeriod)
{
    TPlant p = NewPlant(10);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 0.9, 30.0).Unit;
    u->AddStartGroupLengths({2, 8});
    u->AddStartup(1.0);  // one start-up step
    p.Eng->SetupCalculation(true);
    // Group 2: steps 2 .. 10 - 0 - 2 - 1 = 7; group 8 with 8 + 2 * 1 >= 10: none.
    const auto items = p.Eng->SortedList().ToVector();
    ASSERT_EQ(items.size(), 6u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(items[i]->SStartup());
        EXPECT_EQ(items[i]->SMinPeriods(), 3);
        EXPECT_EQ(items[i]->SNdx(), int32_t(i) + 2);  // unsorted: in the order added
    }
}

TEST(EngSetup, ForTheSolverNothingIsDistributed)
{
    TPlant p = NewPlant(12);
    AddHeatDemand(p, 0, 4.0, false);
    TeEngStorage* st = p.Eng->AddStorage(0, p.Heat, true, false, 10.0);
    st->SetSTu(0, 5.0);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 0.9, 30.0).Unit;
    u->SetAllowSingleIntervalStart(4, true);
    p.Eng->SetupCalculation(true);
    EXPECT_EQ(st->GetSTu(1), 0.0);
    for (const TSortInfo* it : p.Eng->SortedList().ToVector()) EXPECT_TRUE(it->SStartup());
    p.Eng->SetupCalculation(false);
    EXPECT_DOUBLE_EQ(st->GetSTu(1), 1.0);  // 5 less the demand of 4
    bool closer = false;
    for (const TSortInfo* it : p.Eng->SortedList().ToVector())
        if (it->SBlockCloser() && it->SNdx() == 4) closer = true;
    EXPECT_TRUE(closer);
}

TEST(EngSetup, FixedPeriodFilter)
{
    TPlant p = NewPlant(48);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 0.9, 30.0).Unit;
    u->SetOperationInFixedPeriods(true);
    u->AddStartGroupLengths({3});
    p.Eng->SetupCalculation(false);
    std::vector<int32_t> starts;
    for (const TSortInfo* it : p.Eng->SortedList().ToVector()) starts.push_back(it->SNdx());
    std::sort(starts.begin(), starts.end());
    // Steps start at (k - 1) hours: 00:00, 03:00, 06:00, ... of each day, within the day.
    const std::vector<int32_t> expected{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43};
    EXPECT_EQ(starts, expected);
}

TEST(EngSetup, MidnightFilterRemovesBlocksAcrossMidnight)
{
    TPlant p = NewPlant(48);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 0.9, 30.0).Unit;
    u->SetAllowBlocksAcrossMidnight(false);
    u->AddStartGroupLengths({4});
    p.Eng->SetupCalculation(false);
    for (const TSortInfo* it : p.Eng->SortedList().ToVector()) {
        const TDateTime t0 = p.Eng->GetDateTimeForInterval(it->SNdx());
        const TDateTime t1 = p.Eng->GetDateTimeForInterval(it->SNdx() + it->SMinPeriods());
        EXPECT_EQ(DayOf(t0 + OneSecond), DayOf(t1 - OneSecond)) << it->SNdx();
    }
    EXPECT_EQ(p.Eng->SortedList().Count(), 21 + 20);  // 1..21 on the first day, 25..44 on the second
}

TEST(EngSetup, ModelInitialisationReadsTheNetworkFirst)
{
    // A unit that draws from an unlimited supply and delivers to an unlimited demand
    // without a storage has no reason to wait for empty storages, already at the
    // first set-up.
    TPlant p = NewPlant(10);
    TeEngEnergyConversionUnit* u = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("U"), 0);
    p.Type(p.Gas)->SetIgnoreWhenDistributingEnergy(false);
    u->AddInput(p.Type(p.Gas), 2, {10, 0});
    u->AddOutput(p.Type(p.El), 2, {4, 0});
    p.Eng->AddDemand(0, p.El, true, true, 0.0);
    p.Eng->SetupCalculation(false);
    EXPECT_TRUE(u->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.El))->Output()->ConnectedToInfiniteDemand());
    EXPECT_TRUE(u->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Gas))->Input()->ConnectedToInfiniteSupply());
    EXPECT_FALSE(u->PrioritizeEmptyStorage());
    EXPECT_EQ(p.Type(p.Heat)->NodeEnergyType(0), p.Bal(0, p.Heat));
    EXPECT_EQ(p.Type(p.El)->NodeEnergyTypeMap().size(), 1u);
}

// A unit that runs at step 5 before the period is dispatched gets extensions on both
// sides; one that can only run at full load and finds no place for it locks the step.
TEST(EngLoop, FailedExtensionLimitedByItsOutputLocksItsStep)
{
    TPlant p = NewPlant(12);
    AddHeatDemand(p, 0, 2.0, false);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("Fixed"), 10.0, 0.9, 30.0).Unit;
    u->SetAllowPartialLoad(false);
    u->SetMinDelta(1.0);
    u->SetDelta(5, 1.0);
    for (int32_t k = 0; k <= 12; ++k) u->SetPriority(0, k, k == 5 ? EngPriorityBlocked : 33.0);
    std::vector<TCalculationEvent> events;
    p.Eng->SetDoLogCB([&](TCalculationEvent e, TSortInfo*, double, double, double, double) { events.push_back(e); });
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    EXPECT_TRUE(u->GetILocked(0, 4));
    EXPECT_TRUE(u->GetILocked(0, 6));
    EXPECT_EQ(u->GetDelta(4), -2.0);
    EXPECT_EQ(u->GetDelta(6), -2.0);
    EXPECT_EQ(std::count(events.begin(), events.end(), TCalculationEvent::ceCommit), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), TCalculationEvent::ceTryToStart),
              std::count(events.begin(), events.end(), TCalculationEvent::ceRollback));
}

TEST(EngLoop, ExtensionWithoutARunIsBlocked)
{
    TPlant p = NewPlant(12);
    TeEngEnergyConversionUnit* u = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 0.9, 30.0).Unit;
    p.Eng->SetupCalculation(false);
    TSortInfo ext(33.0, 0, false, true, 1, 6, u);
    bool blocked = false;
    EXPECT_FALSE(p.Eng->CanStart(&ext, false, 11, blocked));
    EXPECT_TRUE(blocked);
    u->SetDelta(5, 1.0);
    EXPECT_TRUE(p.Eng->CanStart(&ext, false, 11, blocked));
    EXPECT_FALSE(blocked);
    ext.SetStartupAlreadyAttempted(true);
    EXPECT_FALSE(p.Eng->CanStart(&ext, false, 11, blocked));
    EXPECT_FALSE(blocked);
}

// A unit makes steam that nobody demands; a second unit turns steam into heat. The
// first unit's surplus starts the second as its consumer.
TEST(EngTrial, ConsumerTakesTheSurplus)
{
    TPlant p = NewPlant(12);
    const int32_t steam = p.Eng->AddEnergyType(QStringLiteral("Steam"));
    AddHeatDemand(p, 0, 20.0, false);
    TeEngEnergyConversionUnit* gen = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("Steam generator"), 0);
    gen->AddOutput(p.Type(steam), 2, {8, 8});
    gen->AddInput(p.Type(p.Gas), 2, {9, 9});
    gen->SetAllowPartialLoad(false);
    TeEngEnergyConversionUnit* turb = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("Heat exchanger"), 1);
    turb->AddInput(p.Type(steam), 2, {8, 0});
    turb->AddOutput(p.Type(p.Heat), 2, {7.5, 0});
    for (int32_t k = 0; k <= 12; ++k) {
        gen->SetPriority(0, k, 10.0);
        turb->SetPriority(0, k, 12.0);
    }
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    EXPECT_TRUE(turb->UsedForOutputConsumption());
    for (int32_t k = 1; k < 12; ++k) {
        EXPECT_NEAR(gen->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(steam))->Output()->GetLoad(k, gen->GetDelta(k)),
                    8.0, 1e-9)
            << k;
        EXPECT_NEAR(turb->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(steam))->Input()->GetLoad(k, turb->GetDelta(k)),
                    8.0, 1e-9)
            << k;
    }
}

// A boiler whose fuel supply is limited is cut back to what the supply gives.
TEST(EngTrial, DeficitOfAnInputCutsTheUnitBack)
{
    TPlant p = NewPlant(12);
    p.Type(p.Gas)->SetIgnoreWhenDistributingEnergy(false);
    TeEngSupply* gas = p.Bal(0, p.Gas)->Supply();
    for (int32_t k = 0; k <= 12; ++k) gas->SetSU(k, 6.0);
    AddHeatDemand(p, 0, 20.0, false);
    TeEngEnergyConversionUnit* b = AddBoiler(p, 0, QStringLiteral("B"), 10.0, 1.0, 30.0).Unit;
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    for (int32_t k = 1; k < 12; ++k) {
        EXPECT_NEAR(b->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Gas))->Input()->GetLoad(k, b->GetDelta(k)), 6.0,
                    1e-9)
            << k;
        EXPECT_NEAR(gas->GetUsed(k), 6.0, 1e-9);
    }
}

}  // namespace
}  // namespace kx
