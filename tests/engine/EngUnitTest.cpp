// The engine unit: priorities, start priorities, locks, dependencies, reductions, parts.
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Builds small one-node models and checks what a conversion unit derives from its priorities,
// locks, dependencies and load lines. Each test makes fresh fixtures, whose steps run from 0 up to
// and including n. An operating point of -2 is undecided, -1 is off, and 0 to 1 runs from the
// lowest to the full load. Start priorities and locks are read only after their Initialize call,
// which derives them from the values set before it. A unit's parts tie its inputs and outputs to
// the node's balance of the same energy type, where the room kept free in a storage is written.
struct TNodeFixture {
    explicit TNodeFixture(int32_t n = 10, double periodLength = 1.0)
        : trs(false), node(0, QStringLiteral("Site"), &trs, n, 0, periodLength),
          heat(0, QStringLiteral("Heat")), gas(1, QStringLiteral("Gas"))
    {
    }
    TeEngEnergyConversionUnit* Unit(const QString& name = QStringLiteral("U"))
    {
        // The current count is passed as the new unit's number, so successive calls give 0, 1, 2
        // and the units stand in the order in which a test makes them.
        return node.AddEnergyConversionUnit(node.EnergyConversionUnits().Count(), name);
    }
    // Declared before node because members are built in this order and destroyed in reverse: the
    // list exists before the node is given its address, and outlives the node.
    TeEngTransmissionList trs;
    TeEngNode node;
    TeEngEnergyType heat;
    TeEngEnergyType gas;
};

TEST(EngUnit, NewUnitIsUndecidedWithOneState)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    for (int32_t k = 0; k <= 10; ++k) EXPECT_EQ(u->GetDelta(k), -2.0);
    EXPECT_EQ(u->GetNumberOfPriorityStates(), 1);
    EXPECT_EQ(u->GetMaxDelta(0, 4), 1.0);
    EXPECT_TRUE(u->AllowBlocksAcrossMidnight());
    EXPECT_EQ(u->CapacityCostAtDeltaEquals1(), EngInfinite);
}

TEST(EngUnit, StartPrioritiesOfBlocks)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    for (int32_t k = 0; k <= 10; ++k) u->SetPriority(0, k, double(k));
    u->SetPriorityReduction(3.0);
    u->AddStartGroupLengths({3});
    u->InitializeStartupPriorityLists();
    // A block of 3 started at step 9 would need step 11, past the last step 10, so it cannot start
    // there.
    EXPECT_EQ(u->GetStartupPriority(0, 0, 9), EngPriorityBlocked);
    EXPECT_EQ(u->GetStartupPriority(0, 0, 10), EngPriorityBlocked);
    // The start priority is the mean over the block with the reduction added once to the sum: (2 +
    // 3 + 4 + 3) / 3 = 4.
    EXPECT_DOUBLE_EQ(u->GetStartupPriority(0, 0, 2), (2.0 + 3 + 4 + 3.0) / 3.0);
    // Step 0 gets no start priority of its own: the formula would give (0 + 1 + 2 + 3) / 3 = 2,
    // but it reads 0.
    EXPECT_EQ(u->GetStartupPriority(0, 0, 0), 0.0);
    // Outside the arrays: blocked.
    EXPECT_EQ(u->GetStartupPriority(1, 0, 2), EngPriorityBlocked);
    EXPECT_EQ(u->GetStartupPriority(0, -1, 2), EngPriorityBlocked);
    // A blocked step blocks every block that covers it.
    u->SetPriority(0, 5, EngPriorityBlocked);
    // Called again so that the start priorities are worked out from the changed priority. With
    // length 3, the blocks starting at 3, 4 and 5 cover step 5, while the one starting at 6 covers
    // 6 to 8 and stays free.
    u->InitializeStartupPriorityLists();
    for (int32_t k = 3; k <= 5; ++k) EXPECT_EQ(u->GetStartupPriority(0, 0, k), EngPriorityBlocked) << k;
    EXPECT_NE(u->GetStartupPriority(0, 0, 6), EngPriorityBlocked);
    EXPECT_EQ(u->GetUsedPriority(5), EngPriorityBlocked);
}

TEST(EngUnit, WithoutStartGroupsTheLengthIsOne)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    u->SetPriority(0, 4, 7.0);
    u->SetPriorityReduction(2.0);
    u->InitializeStartupPriorityLists();
    ASSERT_EQ(u->StartGroupLengths().size(), 1u);
    EXPECT_EQ(u->StartGroupLengths()[0], 1);
    // A block of one step carries the whole reduction: (7 + 2) / 1 = 9.
    EXPECT_DOUBLE_EQ(u->GetStartupPriority(0, 0, 4), 9.0);
}

TEST(EngUnit, ReductionReadsInSteps)
{
    TNodeFixture f(8, 0.25);
    TeEngEnergyConversionUnit* u = f.Unit();
    u->SetPriorityReduction(5.0);
    // The value set is divided by the period length when read: 5 / 0.25 = 20. With periods of
    // length 1 both are the same, as in the start priority test above.
    EXPECT_DOUBLE_EQ(u->PriorityReduction(), 20.0);
}

TEST(EngUnit, StatesStartGroupsLocksMustRun)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    u->SetMaxDelataOnPrio(3, 0.5);
    // Changing the number of states resets the highest operating points to 1.0, so the 0.5 set
    // just before is lost. Limits therefore have to be set after the number of states.
    u->SetNumberOfPriorityStates(2);
    EXPECT_EQ(u->GetMaxDelta(0, 3), 1.0);
    EXPECT_EQ(u->GetMaxDelta(1, 3), 1.0);
    u->AddStartGroupLengths({4});
    // A length already in the list is not added twice: the 4 is skipped and only the 2 is
    // appended.
    u->AddStartGroupLengths({4, 2});
    EXPECT_EQ(u->StartGroupLengths(), (std::vector<int32_t>{4, 2}));
    u->SetUserLocked(7, true);
    // Spreads the user's lock of step 7 to the locks of both states.
    u->InitializeLocked();
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t k = 0; k <= 10; ++k) EXPECT_EQ(u->GetILocked(s, k), k == 7) << s << " " << k;
    EXPECT_FALSE(u->MustRunInAnyPeriod());
    u->SetMustRunAllPeriods(true);
    EXPECT_TRUE(u->GetMustRun(0));
    EXPECT_TRUE(u->MustRunInAnyPeriod());
    EXPECT_EQ(u->GetMinPriority(-1), 0.0);
    EXPECT_EQ(u->GetMaxPriority(1), 0.0);
}

TEST(EngUnit, DependencyOnAnotherUnitBeingOff)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* a = f.Unit(QStringLiteral("A"));
    TeEngEnergyConversionUnit* b = f.Unit(QStringLiteral("B"));
    // With these arguments the dependency holds while b's operating point is below 0. A point of
    // 0.0 fails like 0.6 does, because it means running at the lowest load, not being off.
    a->AddECUDependency(b, -1, true, 0.0);
    b->SetDelta(2, 0.0);
    b->SetDelta(3, 0.6);
    b->SetDelta(4, -1.0);
    EXPECT_TRUE(a->AreDependenciesOK(1, 1.0));  // undecided
    EXPECT_FALSE(a->AreDependenciesOK(2, 1.0));
    EXPECT_FALSE(a->AreDependenciesOK(3, 1.0));
    EXPECT_TRUE(a->AreDependenciesOK(4, 1.0));
    // One failing step fails the whole period: starting at 1 it meets steps 2 and 3, where b runs.
    // From step 4 on, b is off or undecided.
    EXPECT_FALSE(a->AreDependenciesOKInPeriod(1, 4, 1.0));
    EXPECT_TRUE(a->AreDependenciesOKInPeriod(4, 3, 1.0));
    // Compare with the proposed operating point.
    TeEngEnergyConversionUnit* c = f.Unit(QStringLiteral("C"));
    TeEngECUDependencyItem* dep = c->AddECUDependency(b, 0, true, 0.0);
    // In step 3 the fixed value gives way to the point proposed for c, so c may only run at the
    // same 0.6 as b.
    dep->SetValue(3, EngDependencyCompareNewDelta);
    EXPECT_TRUE(c->AreDependenciesOK(3, 0.6));
    EXPECT_FALSE(c->AreDependenciesOK(3, 0.5));
}

TEST(EngUnit, ReduceDeltaAlongTheLoadLine)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    // Fetching the part creates it, and the output added next goes into this same part, so the
    // pointer can be used for the reductions below.
    TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyType(&f.heat);
    u->AddOutput(&f.heat, 2, {10, 2});
    u->SetDelta(3, 1.0);
    // The load line runs from 2 at point 0 to 10 at point 1. Taking 4 off the 10 leaves 6, which
    // is point (6 - 2) / 8 = 0.5, and nothing remains.
    EXPECT_DOUBLE_EQ(u->ReduceDelta(3, part, 4.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(u->GetDelta(3), 0.5);
    // Not below the given minimum: what remains is returned.
    EXPECT_DOUBLE_EQ(u->ReduceDelta(3, part, 5.0, 0.25), 3.0);
    EXPECT_DOUBLE_EQ(u->GetDelta(3), 0.25);
    // Not below the lowest load.
    u->SetDelta(4, 1.0);
    // The unit can go down from 10 to 2 without stopping, so 8 of the 20 is taken off and 12 comes
    // back.
    EXPECT_DOUBLE_EQ(u->ReduceDelta(4, part, 20.0, 0.0), 12.0);
    EXPECT_DOUBLE_EQ(u->GetDelta(4), 0.0);
    // In start-up or at 0 nothing changes.
    u->SetDelta(5, 10001);
    EXPECT_DOUBLE_EQ(u->ReduceDelta(5, part, 3.0, 0.0), 3.0);
    EXPECT_EQ(u->GetDelta(5), 10001);
    EXPECT_DOUBLE_EQ(u->ReduceDelta(4, part, 3.0, 0.0), 3.0);
}

TEST(EngUnit, UndoOfStatesOnlyWithTwoOrMore)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    u->BackupDeltas();
    u->SetDelta(2, 0.5);
    u->SetMaxDelataOnPrio(2, 0.3);
    u->RollbackDeltas();
    EXPECT_EQ(u->GetDelta(2), -2.0);
    EXPECT_EQ(u->GetMaxDelta(0, 2), 0.3);  // one state: not backed up
    EXPECT_EQ(u->GetOrigPriority(0, 2), 0.0);

    // From two states on, a backup also covers the highest operating points and the priorities.
    // The change of number also puts the 0.3 left from above back to 1.0, the value the rollback
    // below returns to.
    u->SetNumberOfPriorityStates(2);
    u->SetPriority(1, 2, 4.0);
    u->BackupDeltas();
    u->SetMaxDelataOnPrio(2, 0.3);
    u->SetPriority(1, 2, 9.0);
    EXPECT_EQ(u->GetOrigPriority(1, 2), 4.0);
    u->RollbackDeltas();
    EXPECT_EQ(u->GetMaxDelta(1, 2), 1.0);
    EXPECT_EQ(u->GetPriority(1, 2), 4.0);
    // Both backups have been rolled back, so none is open, and a commit without one raises an
    // error.
    EXPECT_TRUE(test::Raises<ERangeError>([&] { u->CommitDeltas(); }));
}

TEST(EngUnitParts, PartsAndLines)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    TeEngECUEnergyTypeSpecificList& parts = u->EnergyTypes();
    TeEngECUEnergyTypeSpecific* p = parts.GetItemByEnergyType(&f.heat);
    EXPECT_EQ(parts.GetItemByEnergyType(&f.heat), p);
    EXPECT_EQ(parts.GetItemByEnergyTypeNoAdd(&f.gas), nullptr);
    EXPECT_EQ(parts.Count(), 1);
    EXPECT_EQ(p->NodeEnergyType(), f.node.EnergyTypes().GetItemByEnergyType(&f.heat));

    TeEngOutput* out = u->AddOutput(&f.heat, 2, {10, 2}, {}, false);
    EXPECT_TRUE(out->ProductionToStoreAllowed());
    EXPECT_FALSE(u->TransmitAllowedOnAllOutputs());
    out->SetTransmitToOthersAllowed(true);
    EXPECT_FALSE(u->TransmitAllowedOnAllOutputs());
    TeEngInput* in = u->AddInput(&f.heat, 2, {3, 1});
    // The unit now has both an output and an input of heat in the same part, and the part's loads
    // are those of the output.
    EXPECT_EQ(p->GetLoads(), out);
    EXPECT_TRUE(f.heat.IsInputOnAnyECUS());
    EXPECT_TRUE(f.heat.IsOutputOnAnyECUS());
    EXPECT_TRUE(in->IsInput());
    EXPECT_FALSE(out->IsInput());
    EXPECT_TRUE(u->HasOutput(&f.heat));
    EXPECT_FALSE(u->HasInput(&f.gas));
}

TEST(EngUnitParts, ReducedStorageKeptOnlyBetweenATenthAndFifteenPercent)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    TeEngOutput* out = u->AddOutput(&f.heat, 2, {20, 12});
    f.node.AddStorage(&f.heat, true, false, 100.0);
    TeEngECUEnergyTypeSpecific* p = u->EnergyTypes().GetItemByEnergyTypeNoAdd(&f.heat);
    TeEngNodeEnergyTypeSpecific* bal = p->NodeEnergyType();
    // Rows written before any load was asked (the cache keeps the first answer).
    out->SetValue(4, std::vector<double>{20, 16});
    out->SetValue(5, std::vector<double>{20, 0.1});
    p->SetupReducedStorage(3, 1.0, 0.0, false);
    // The room kept free is the lowest load, 12, which is within 15 percent of the storage's 100.
    // In step 4 the lowest load of 16 exceeds that 15, and in step 5 the load of 0.1 is too small,
    // so both reserve nothing.
    EXPECT_DOUBLE_EQ(bal->ReducedStorage, 12.0);
    p->SetupReducedStorage(4, 1.0, 0.0, false);
    EXPECT_EQ(bal->ReducedStorage, 0.0);
    p->SetupReducedStorage(5, 1.0, 0.0, false);
    EXPECT_EQ(bal->ReducedStorage, 0.0);
    // A reachable dump with dumping allowed: nothing reserved.
    f.node.AddDump(&f.heat, true, false, 50.0);
    p->SetupReducedStorage(3, 1.0, 0.0, true);
    EXPECT_EQ(bal->ReducedStorage, 0.0);
    p->SetupReducedStorage(3, 1.0, 0.0, false);
    EXPECT_DOUBLE_EQ(bal->ReducedStorage, 12.0);
}

TEST(EngUnitParts, TheUnitSetsUpTheRoomKeptFreeWhileAnOutputMayStore)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* u = f.Unit();
    u->AddInput(&f.gas, 2, {30, 15});
    f.node.AddStorage(&f.heat, true, false, 100.0);
    const TDumpAllowedEngType noDump;
    // No output yet: nothing to set up.
    u->SetupReducedStorage(3, 1.0, noDump);
    // An output made after that set-up is counted.
    TeEngOutput* out = u->AddOutput(&f.heat, 2, {20, 12});
    TeEngNodeEnergyTypeSpecific* bal = u->EnergyTypes().GetItemByEnergyTypeNoAdd(&f.heat)->NodeEnergyType();
    u->SetupReducedStorage(3, 1.0, noDump);
    EXPECT_DOUBLE_EQ(bal->ReducedStorage, 12.0);
    // Its permission withdrawn: the unit leaves the balance as it is.
    out->SetProductionToStoreAllowed(false);
    // A marker that no set-up would give here: finding 7 afterwards shows that the balance was not
    // written at all, not even reset to 0.
    bal->ReducedStorage = 7.0;
    u->SetupReducedStorage(3, 1.0, noDump);
    EXPECT_EQ(bal->ReducedStorage, 7.0);
    // And given back.
    out->SetProductionToStoreAllowed(true);
    u->SetupReducedStorage(3, 1.0, noDump);
    EXPECT_DOUBLE_EQ(bal->ReducedStorage, 12.0);
}

TEST(EngUnitParts, OutputConsumedLaterAndAnyOfMyOutputsOnOther)
{
    TNodeFixture f;
    TeEngEnergyConversionUnit* chp = f.Unit(QStringLiteral("CHP"));
    TeEngEnergyConversionUnit* hp = f.Unit(QStringLiteral("HP"));
    TeEngEnergyType el(2, QStringLiteral("El"));
    chp->AddOutput(&el, 2, {5, 2});
    chp->AddOutput(&f.heat, 2, {8, 3});
    hp->AddInput(&el, 2, {2, 1});
    hp->AddOutput(&f.heat, 2, {6, 3});
    // The CHP's electricity is an input of the heat pump. The other way round nothing matches,
    // since the heat pump makes only heat and the CHP has no input.
    EXPECT_TRUE(chp->AnyOfMyOutputsInputsOnOther(hp->EnergyTypes()));
    EXPECT_FALSE(hp->AnyOfMyOutputsInputsOnOther(chp->EnergyTypes()));
    el.SetIgnoreWhenDistributingEnergy(true);
    EXPECT_FALSE(chp->AnyOfMyOutputsInputsOnOther(hp->EnergyTypes()));
    chp->SetupCanMyOutputBeConsumedLater();
    hp->SetupCanMyOutputBeConsumedLater();
    // Still true although electricity is now ignored when distributing: that setting affects the
    // direct comparison above, not this answer.
    EXPECT_TRUE(chp->CanMyOutputBeConsumedLater());
    EXPECT_FALSE(hp->CanMyOutputBeConsumedLater());
}


TEST(EngUnit, AllDeltasAreEachStepSetInTurn)
{
    // A new unit's steps at once, and a unit with a tracker or an open backup (step by step).
    enum TSetUp { sNew, sTracked, sBackup };
    for (const TSetUp setUp : {sNew, sTracked, sBackup}) {
        for (const double v : {0.5, -2.0, 0.0, 1.0}) {
            // Two separate models, so that setting all steps of a at once cannot touch the b it is
            // compared with.
            TNodeFixture fa(130), fb(130);
            TeEngEnergyConversionUnit* a = fa.Unit();
            TeEngEnergyConversionUnit* b = fb.Unit();
            TeChangeTracker ta, tb;
            // One step differs from the undecided rest. With v = -2.0 it is the only step that
            // changes, which tests the reported range at its narrowest.
            a->SetDelta(7, 0.25);
            b->SetDelta(7, 0.25);
            if (setUp == sTracked) {
                a->SetTracker(&ta);
                b->SetTracker(&tb);
            }
            if (setUp == sBackup) {
                a->BackupDeltas();
                b->BackupDeltas();
            }
            int32_t lo = 0, hi = 0;
            // Takes away the changes recorded during set-up, so that the ranges compared below
            // come from setting the steps alone.
            a->TakeChangedSteps(lo, hi);
            b->TakeChangedSteps(lo, hi);
            a->SetAllDeltas(v);
            for (int32_t k = 0; k <= 130; ++k) b->SetDelta(k, v);
            for (int32_t k = 0; k <= 130; ++k) ASSERT_EQ(a->GetDelta(k), b->GetDelta(k)) << setUp << " " << v << " " << k;
            // Equal start values on both sides keep the comparison meaningful if a call reports no
            // change and leaves them untouched.
            int32_t loA = -1, hiA = -1, loB = -1, hiB = -1;
            EXPECT_EQ(a->TakeChangedSteps(loA, hiA), b->TakeChangedSteps(loB, hiB)) << setUp << " " << v;
            EXPECT_EQ(loA, loB) << setUp << " " << v;
            EXPECT_EQ(hiA, hiB) << setUp << " " << v;
            EXPECT_EQ(ta.Lo(), tb.Lo()) << setUp << " " << v;
            EXPECT_EQ(ta.Hi(), tb.Hi()) << setUp << " " << v;
            for (const int32_t from : {0, 6, 7, 63, 64, 100, 129})
                EXPECT_EQ(a->RunEnd(from, 130), b->RunEnd(from, 130)) << setUp << " " << v << " " << from;
            if (setUp == sBackup) {
                a->RollbackDeltas();
                b->RollbackDeltas();
                for (int32_t k = 0; k <= 130; ++k) ASSERT_EQ(a->GetDelta(k), b->GetDelta(k)) << v << " " << k;
                EXPECT_EQ(a->GetDelta(7), 0.25);
            }
        }
    }
    // The node made its units undecided in every step, and a running step ends no run.
    TNodeFixture f(200);
    TeEngEnergyConversionUnit* u = f.Unit();
    // The run ends at the first step from the start that is not running, here the start itself.
    // When every step runs, the answer is one past the last step, 201.
    EXPECT_EQ(u->RunEnd(0, 200), 0);
    EXPECT_EQ(u->RunEnd(199, 200), 199);
    for (int32_t k = 0; k <= 200; ++k) ASSERT_EQ(u->GetDelta(k), EngUndecidedDelta);
    u->SetAllDeltas(1.0);
    EXPECT_EQ(u->RunEnd(0, 200), 201);
}

}  // namespace
}  // namespace kx
