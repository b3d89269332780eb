// Set-up and the dispatch loop: the start-up list is built and filtered, then walked
// from the cheapest candidate on; every start, and every candidate dropped, restarts
// the walk from the top, since it may have changed what the cheaper candidates can do.
#include "engine/EngCalculation.h"

#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <cmath>

namespace kx {

// --- set-up ------------------------------------------------------------------------------------

void TeEngCalculation::SetupCalculation(bool forSolver)
{
    // The flow calculator is kept between runs while its node count still matches; the node sort
    // list is rebuilt on each set-up.
    if (!FFlowCalc || FFlowCalc->NodeCount() != FNodes.Count()) FFlowCalc = std::make_unique<TeFlowCalc>(FNodes.Count());
    FNodeSortList = std::make_unique<TeEngNodeSortList>(FNodes.Count());
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        FNodes.At(size_t(n))->InitializeTransmissionLists();
        FNodes.At(size_t(n))->InitializeStartupPriorityLists();
    }
    // The lines read the whole network (unlimited demands and supplies) before the
    // start-up list asks for it.
    InitializeModel();
    // The list building below reads priorities, deltas and minimum deltas from the units, so the
    // model has to be initialised before it.
    ApplyTracker();
    const bool inserted = BuildStartupList(forSolver);
    if (!forSolver) {
        // One walk removes what either filter refuses. The list was sorted (a stable
        // sort, then sorted inserts) and removing keeps the rest sorted, so there is
        // nothing to re-sort; Retain lays the buckets out in list order as a sort did.
        // Without a unit under either rule nothing goes, and without inserts the list
        // is still laid out as the sort left it: then there is nothing to do.
        bool anyRule = false;
        // The outer condition ends the search at the first node that has a unit under either rule.
        for (int32_t n = 0; n < FNodes.Count() && !anyRule; ++n)
            for (int32_t i = 0; i < FNodes.At(size_t(n))->EnergyConversionUnits().Count(); ++i) {
                const TeEngEnergyConversionUnit* u = FNodes.At(size_t(n))->EnergyConversionUnits().At(size_t(i));
                if (u->OperationInFixedPeriods() || !u->AllowBlocksAcrossMidnight()) anyRule = true;
            }
        // Returns true for an item that stays. The two rules are independent, so a unit may be
        // under both, and one refusal is enough to drop the item.
        auto keep = [this](const TSortInfo& item) {
            TeEngEnergyConversionUnit* u = item.SECU();
            // Fixed periods: a start only on whole hours that suit the start group, within a day.
            if (u->OperationInFixedPeriods() && !u->GetAllowSingleIntervalStart(item.SNdx())) {
                const TDateTime t0 = GetDateTimeForInterval(item.SNdx());
                const TDateTime t1 = GetDateTimeForInterval(item.SNdx() + item.SMinPeriods());
                // Just the first start group length counts. With 6, starts at hours 0, 6, 12 and
                // 18 stay; an empty list gives 1, which admits each whole hour.
                const int32_t g = u->StartGroupLengths().empty() ? 1 : u->StartGroupLengths().front();
                const int hour = HourOf(t0);
                // Items that are no start-up are refused here too, unless their step allows a
                // single-interval start. The second taken off the end lets a block from 18:00 to
                // 00:00 count as one day. Hour 0 passes with any group length, and the test for
                // zero comes before the modulo to avoid a division by zero.
                const bool stays = item.SStartup() && DayOf(t0) == DayOf(t1 - OneSecond) && MinuteOf(t0) == 0 &&
                                   (hour == 0 || (g != 0 && hour % g == 0));
                if (!stays) return false;
            }
            // Blocks that must not cross midnight.
            if (item.SStartup() && !u->AllowBlocksAcrossMidnight()) {
                // Both ends are moved one second inwards, so a block may touch midnight at either
                // end: 00:00 to 00:00 of the next day is compared as 00:00:01 and 23:59:59, the
                // same day, and stays.
                const TDateTime t0 = GetDateTimeForInterval(item.SNdx()) + OneSecond;
                const TDateTime t1 = GetDateTimeForInterval(item.SNdx() + item.SMinPeriods()) - OneSecond;
                if (DayOf(t0) != DayOf(t1)) return false;
            }
            return true;
        };
        if (anyRule || inserted) FSortedList.Retain(keep);
        FSortedList.FreeRemoved();
        DistributeAllPeriods(1);
    }
    DataUpdated(0);
}

// Builds the list in two stages: full start blocks are collected and sorted in one go, then
// one-step items are inserted in sorted position. The result tells whether the second stage
// inserted anything, which SetupCalculation uses to decide if the buckets must be laid out again.
bool TeEngCalculation::BuildStartupList(bool forSolver)
{
    FSortedList.SetTimes(FCalcStartTime, FPeriodLength);
    FSortedList.Clear();
    const int32_t N = FNumberOfPeriods;
    std::vector<TSortInfo*> starts;
    size_t expected = 0;
    for (int32_t n = 0; n < FNodes.Count(); ++n)
        for (int32_t i = 0; i < FNodes.At(size_t(n))->EnergyConversionUnits().Count(); ++i) {
            const TeEngEnergyConversionUnit* u = FNodes.At(size_t(n))->EnergyConversionUnits().At(size_t(i));
            // A negative count is raised to zero before the cast, since it would otherwise turn
            // into a huge unsigned number and a huge reservation.
            const size_t states = size_t(std::max(u->GetNumberOfPriorityStates(), 0));
            expected += u->StartGroupLengths().size() * states * size_t(std::max(N, 0));
        }
    starts.reserve(expected);  // at most one item per start group, state and step
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t i = 0; i < node->EnergyConversionUnits().Count(); ++i) {
            TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().At(size_t(i));
            u->InitializeLocked();
            // EvaluateInPass and EmptyStorageRuleAllows read what these two calls set up, so they
            // are made just for the dispatch loop's list.
            if (!forSolver) {
                u->SetupCanMyOutputBeConsumedLater();
                u->SetupPrioritizeEmptyStorage();
            }
            const int32_t S = u->StartupPeriodInIntervals();
            const int32_t D = u->ShutdownPeriodInIntervals();
            // The start-up priorities' rows are read in place (as GetStartupPriority reads
            // them: blocked outside the rows).
            const std::vector<TPriorityDynMatrix>& prios = u->StartupPriorities();
            for (size_t g = 0; g < u->StartGroupLengths().size(); ++g) {
                const int32_t L = u->StartGroupLengths()[g];
                // A start group or state without a row of priorities counts as blocked and gives
                // no candidates.
                if (g >= prios.size()) continue;
                for (int32_t s = 0; s < u->GetNumberOfPriorityStates(); ++s) {
                    if (size_t(s) >= prios[g].size()) continue;
                    const TPriorityDynArray& row = prios[g][size_t(s)];
                    // The upper bound lets the last block end on step N - 1. With 96 steps, a
                    // start-up of 2, a shut-down of 1 and a group length of 4, starts run from
                    // step 3 to step 89, and the block of 7 steps from 89 ends on 95. If the
                    // horizon is too short the loop does not run.
                    for (int32_t k = S + 1; k <= N - D - L - S; ++k) {
                        if (k < 0 || size_t(k) >= row.size()) continue;
                        const double p = row[size_t(k)];
                        if (EngSameValue(p, EngPriorityBlocked)) continue;
                        // The item's length includes start-up and shut-down, not just the start
                        // group length; Commit relies on this when it works out where the block
                        // can be extended.
                        starts.push_back(FSortedList.NewItem(p, s, true, false, L + S + D, k, u));
                    }
                }
            }
        }
    }
    // All at once: the order of appending each and sorting, without one insert each.
    FSortedList.Fill(starts, !forSolver);
    // The solver's list holds full start blocks and no one-step items. SetupCalculation does not
    // read the result in this case.
    if (forSolver) return false;
    bool inserted = false;
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t i = 0; i < node->EnergyConversionUnits().Count(); ++i) {
            TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().At(size_t(i));
            // Steps 0 and N get no one-step item, so the reads of k - 1 and k + 1 below stay
            // within 0 to N.
            for (int32_t s = 0; s < u->GetNumberOfPriorityStates(); ++s)
                for (int32_t k = 1; k <= N - 1; ++k) {
                    const double p = u->GetPriority(s, k);
                    if (EngSameValue(p, EngPriorityBlocked)) continue;
                    if (u->GetAllowSingleIntervalStart(k)) {
                        FSortedList.InsertAfterSort(k, p, s, false, true, 1, k, u, true, false);
                        inserted = true;
                    }
                    // The step before already runs, so this step can continue the run to the
                    // right. The neighbour is measured against the minimum of step k, and values
                    // from EngShutdownDeltaBase on do not count as running.
                    const double before = u->GetDelta(k - 1);
                    if (before >= u->GetMinDelta(k) && before < double(EngShutdownDeltaBase)) {
                        FSortedList.InsertAfterSort(k - 1, p, s, false, true, 1, k, u, false, false);
                        inserted = true;
                    }
                    // The mirror case: the step after already runs, and this step extends the run
                    // to the left. A step between two running ones gets both entries.
                    const double after = u->GetDelta(k + 1);
                    if (after >= u->GetMinDelta(k) && after < double(EngShutdownDeltaBase)) {
                        FSortedList.InsertAfterSort(k - 1, p, s, false, false, 1, k, u, false, false);
                        inserted = true;
                    }
                }
        }
    }
    return inserted;
}

// --- the loop ------------------------------------------------------------------------------------

TCalculationStatus TeEngCalculation::Calculate()
{
    FStatistics = TStatistics();
    // Storages are joined before set-up, so that set-up and the whole loop work on the joined
    // ones; the guard below splits them again.
    ForEachBalance([](TeEngNodeEnergyTypeSpecific& b) { b.JoinStorages(); });
    DropUndoTargets();
    // The destructor restores the model on each way out, the early return of a stopped calculation
    // included. The undo list is dropped after joining and again after splitting, so a list
    // collected for one storage layout is not used with the other.
    struct TSplit {
        TeEngCalculation& C;
        ~TSplit()
        {
            C.KnowTrialLimits(false);
            C.ForEachBalance([](TeEngNodeEnergyTypeSpecific& b) { b.SplitJointStorage(); });
            C.DropUndoTargets();
        }
    } split{*this};
    SetupCalculation(false);
    KnowTrialLimits(true);
    {
        int32_t i = 0;
        // Later removals and inserts shift the positions, so each item keeps its place in the
        // untouched list. FIndexOfLastStart is taken from this number.
        for (TSortInfo* it = FSortedList.First(); it; it = FSortedList.Next(it)) it->SetSOrigNdx(i++);
        FSortedListOrigCount = FSortedList.Count();
    }
    // Changes made during set-up are forgotten before the list gets the tracker, so the first
    // turns are judged by their own changes.
    FTracker.Reset();
    FSortedList.SetTracker(&FTracker);
    bool done = false;
    // EvaluateInPass clears done whenever it asks for a restart, so the loop ends after a walk
    // that reached the end of the list without one, or on a stop request, which is looked at
    // between walks and not within one.
    do {
        done = true;
        ++FStatistics.Passes;
        // Removed items are freed here, between walks, when no pointer into the list is held.
        // Within a turn an item can therefore still be read after it was taken off the list.
        FSortedList.FreeRemoved();
        DataUpdated(1);
        TSortInfo* item = ParkWaitingCandidates ? FSortedList.FirstActive() : FSortedList.First();
        while (item) {
            ++FStatistics.Evaluations;
            if (EvaluateInPass(item, done)) break;
            // The successor is taken from the full list, because the turn may just have parked
            // this item; after that the parked ones are skipped.
            TSortInfo* next = FSortedList.Next(item);
            item = ParkWaitingCandidates ? FSortedList.NextActive(next) : next;
        }
        // The next turn begins by resetting the tracker, so the changes of a turn that broke off
        // the walk have to wake the parked candidates now or they would be lost.
        WakeChanged();
    } while (!done && !FStopCalculation);
    // Parking belongs to the walk, so the list is left without parked or removed items, also after
    // a stop.
    FSortedList.UnparkAll();
    FSortedList.FreeRemoved();
    FSortedList.SetTracker(nullptr);
    if (FStopCalculation) return TCalculationStatus::csStopped;

    // Steps that do not run get the lowest priority among the unit's states as their used
    // priority: 12 and 9 give 9. The search begins at the blocked value, which remains if no state
    // is below it. Running steps keep what Commit wrote.
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t i = 0; i < node->EnergyConversionUnits().Count(); ++i) {
            TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().At(size_t(i));
            for (int32_t k = 0; k <= u->NumberOfPeriods(); ++k) {
                if (!(u->GetDelta(k) < 0.0)) continue;
                double p = EngPriorityBlocked;
                for (int32_t s = 0; s < u->GetNumberOfPriorityStates(); ++s) p = std::min(p, u->GetPriority(s, k));
                u->SetUsedPriority(k, p);
            }
        }
    }
    return TCalculationStatus::csOK;
}

// Gives one candidate its turn: the storage rule, then the start conditions, then a trial that is
// committed or rolled back. A result of 1 means the list or a flag changed so that the walk must
// restart, and done is then false; 0 lets the walk go on.
int TeEngCalculation::EvaluateInPass(TSortInfo* Item, bool& done)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    const int32_t N = FNumberOfPeriods;
    // From here the tracker holds just this turn's changes, and ParkAfterTurn decides by them
    // whether the candidate may be parked.
    FTracker.Reset();
    auto oneStateNotLater = [&] { return u->GetNumberOfPriorityStates() == 1 && !u->CanMyOutputBeConsumedLater(); };

    // A refusal is no reason to drop the candidate: it waits, and is parked unless the rule's
    // check changed something, such as setting a lock.
    if (!EmptyStorageRuleAllows(Item, 0.0)) {
        ParkAfterTurn(Item, true);
        return 0;
    }
    bool Blocked = false;
    if (CanStart(Item, false, N - 1, Blocked)) {
        Backup();
        // The last step of the block: a start at step 10 with 4 periods gives 13.
        FDistributeTo = Item->SNdx() + Item->SMinPeriods() - 1;
        // CanStart refuses an attempted candidate outside a trial, so a failed one that stays on
        // the list is not tried again in every walk. The try-again branch below clears the mark.
        Item->SetStartupAlreadyAttempted(true);
        FTracker.Touch(Item->SNdx());  // other candidates read whether this one was tried
        // Both flags are cleared before the trial, so that the decisions to drop the candidate
        // afterwards rest on this trial and not on an earlier one.
        Item->SetLimitedByOutput(false);
        Item->SetLimitedByInput(false);
        FPriosChanged = false;
        ++FStatistics.Trials;
        if (TryToStart(Item, nullptr, nullptr)) {
            Commit(Item, true);
            FIndexOfLastStart = Item->SOrigNdx();
            done = false;
            // These values are copied because the item may leave the list before
            // CheckForBlockCloser needs them.
            const int32_t sNdx = Item->SNdx();
            const int32_t minPeriods = Item->SMinPeriods();
            const bool startup = Item->SStartup();
            const bool closer = Item->SBlockCloser();
            const bool right = Item->Right();
            // The flags before the full-load test: all three only read.
            if (oneStateNotLater() || Item->LimitedByOutput() || Item->AllPeriodsRunningAtFullLoad(N))
                FSortedList.Remove(Item);
            // A committed block closer does not lead to a further search for closers.
            if (!closer) FSortedList.CheckForBlockCloser(u, sNdx, minPeriods, startup, !right, right);
            DataUpdated(0);
            return 1;
        }
        Rollback(Item);
        // The mark is taken back and the walk restarts, so the same candidate can be tried once
        // more. The touch tells other candidates that the mark changed.
        if (Item->STryAgain()) {
            done = false;
            Item->SetStartupAlreadyAttempted(false);
            FTracker.Touch(Item->SNdx());
            return 1;
        }
        // After a failed trial the candidate goes if another attempt has nothing to gain: a single
        // state whose output cannot be used later, a limit at the output, a limit at the input of
        // a unit not used for output consumption, or full load already. Otherwise it stays for
        // later walks.
        if (oneStateNotLater() || Item->LimitedByOutput() || (Item->LimitedByInput() && !u->UsedForOutputConsumption()) ||
            Item->AllPeriodsRunningAtFullLoad(N)) {
            // The lock makes CanStart refuse any block of this state that covers the step. A
            // failed start block sets none, since its steps may still work in another block.
            if (!Item->SStartup()) u->SetILocked(Item->SPrioState(), Item->SNdx(), true);
            FSortedList.Remove(Item);
            done = false;
            return 1;
        }
        // The pass goes on; what the trial touched is looked at again.
        ParkAfterTurn(Item, false);
        return 0;
    }
    // No trial took place. Blocked means that the refusal may lift once a neighbour runs or a
    // dependency is met, so such a candidate stays; without it the candidate goes if its output
    // cannot be used later. Full load drops it in either case.
    if ((!Blocked && !u->CanMyOutputBeConsumedLater()) || Item->AllPeriodsRunningAtFullLoad(N)) {
        FSortedList.Remove(Item);
        done = false;
        return 1;
    }
    ParkAfterTurn(Item, true);
    return 0;
}

// Puts a candidate to sleep until something it read changes. That is valid just for a turn that
// changed nothing itself; otherwise the candidate stays active and the changes are passed on to
// the parked ones.
void TeEngCalculation::ParkAfterTurn(TSortInfo* Item, bool parkable)
{
    if (FTracker.Any() || !parkable || !ParkWaitingCandidates) {
        // The turn changed values (a trial, a lock, a used supply): everything near them,
        // this candidate too, is looked at again.
        WakeChanged();
        return;
    }
    // The steps the turn read: the block with the unit's start-up, shut-down and spacing
    // around it, the run an extension continues, and the block of the candidate after it.
    TeEngEnergyConversionUnit* u = Item->SECU();
    // With 3 steps between starts, a start-up of 2 and a shut-down of 1 the margin is 8, so a
    // block of 4 steps at step 20 is watched from 12 to 32.
    const int32_t margin = std::max(u->MinTimeBetweenStarts(), 0) + u->StartupPeriodInIntervals() +
                           u->ShutdownPeriodInIntervals() + 2;
    // A window that overlaps or adjoins the first widens it (a change meets the union
    // exactly when it meets one of them): most do, and the park files one window.
    TSortedList::TParkWindow windows[4];
    // Slot 0 is reserved for the widened first window. At most three others follow, two for later
    // candidates and one for the run's end, so four slots are enough.
    int count = 1;
    int32_t lo0 = Item->SNdx() - margin;
    int32_t hi0 = Item->SNdx() + Item->SMinPeriods() + margin;
    auto watch = [&](int32_t lo, int32_t hi) {
        // The added 1 joins windows that merely touch: 12 to 32 and 33 to 40 become 12 to 40.
        if (lo <= hi0 + 1 && hi + 1 >= lo0) {
            lo0 = std::min(lo0, lo);
            hi0 = std::max(hi0, hi);
        } else {
            windows[count++] = {lo, hi};
        }
    };
    // The block of a following candidate of the same unit is watched on its own: the
    // steps between the two blocks are not read (a far one would make a wide window).
    const TSortInfo* next = FSortedList.Next(Item);
    // Two successors are looked at because EmptyStorageRuleAllows may skip the first and compare
    // with the second. A block lying within this candidate's own block is already covered.
    for (int i = 0; i < 2 && next; ++i, next = FSortedList.Next(next))
        if (next->SECU() == u && !(next->SNdx() >= Item->SNdx() && next->SNdx() + next->SMinPeriods() <=
                                                                          Item->SNdx() + Item->SMinPeriods()))
            watch(next->SNdx() - margin, next->SNdx() + next->SMinPeriods() + margin);
    // An extension read the run it continues up to its end: the unit's operating points
    // in the run, and the steps at its end.
    if (FLastRunEnd >= 0) watch(FLastRunEnd - 1, FLastRunEnd + 1);
    // Written after the last call of watch, which may still have widened the first window.
    windows[0] = {lo0, hi0};
    FSortedList.Park(Item, windows, count);
    if (FLastRunEnd >= 0) FSortedList.WatchRun(Item, u, Item->SNdx() + 1, FLastRunEnd);
}

// Passes the tracked changes on to the parked candidates and then clears them. Candidates are
// woken in two ways: by the steps their windows cover, and by changes in a run of their unit that
// they watch.
void TeEngCalculation::WakeChanged()
{
    if (!FTracker.Any()) return;
    if (FTracker.All()) {
        FSortedList.UnparkAll();
    } else {
        FSortedList.UnparkSteps(FTracker.Lo(), FTracker.Hi());
        auto wake = [this](TeEngEnergyConversionUnit* u) {
            int32_t lo = 0;
            int32_t hi = 0;
            if (u->TakeChangedSteps(lo, hi)) FSortedList.UnparkRuns(u, lo, hi);
        };
        // The units in the nodes' order, as the undo's list of the model's quantities
        // holds them while it is there (adding an object drops it).
        if (FUndoTargetsReady) {
            for (const TUndoTarget& t : FUndoTargets)
                if (t.Unit) wake(t.Unit);
        } else {
            ForEachUnit([&wake](TeEngEnergyConversionUnit& u) { wake(&u); });
        }
    }
    FTracker.Reset();
}

namespace {

// The first answer of AllStoragesThatImDelivingToAreEmpty, read without the call: the
// balance's own store holds more than the bottom. The rule asks this of a store that
// mostly holds something, so the call is made only when the answer is still open.
bool StoreOfBalanceHoldsMore(const TeEngNodeEnergyTypeSpecific* bal, int32_t k, double aBottomLimit)
{
    // False leaves the question open, it does not mean empty: the balance may have no store of its
    // own, or one with zero capacity, and the full check then has to answer.
    const TeEngStorage* st = bal->Storage();
    return st && !EngSameValue(st->GetSTmax(k), 0.0, EngCompareEpsilon) && st->GetSTu(k) > aBottomLimit;
}

}  // namespace

// Decides between a start and an equally priced start of the same unit one step later. False holds
// the earlier one back so that the walk reaches the later one; true lets it go on to CanStart.
// Units without the setting, units in reverse chronological use and items that are no start-up
// pass at once.
bool TeEngCalculation::EmptyStorageRuleAllows(TSortInfo* Item, double aBottomLimit)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    if (!(u->PrioritizeEmptyStorage() && !u->UseReverseChronological() && Item->SStartup())) return true;
    TSortInfo* Next = FSortedList.Next(Item);
    if (!Next) return true;
    const double prio = Item->SPrio();
    // The same start in another state may lie between the two, so it is skipped once. If nothing
    // follows it, the test of the step below fails and the item passes.
    if (Next->SStartup() && Next->SECU() == u && EngSameValue(Next->SPrio(), prio) && Next->SNdx() == Item->SNdx() &&
        Next->SPrioState() != Item->SPrioState()) {
        if (TSortInfo* after = FSortedList.Next(Next)) Next = after;
    }
    const int32_t k1 = Item->SNdx() + 1;
    // Waiting makes sense just for a later start that is possible itself, so an unmet dependency
    // or a lock on it lets the earlier one pass.
    if (!(Next->SStartup() && Next->SECU() == u && EngSameValue(Next->SPrio(), prio) && Next->SNdx() == k1 &&
          u->AreDependenciesOKInPeriod(Next->SNdx(), Next->SNdx() + Next->SMinPeriods() - 1, 1.0) &&
          !u->GetILocked(Next->SPrioState(), k1)))
        return true;
    // From here on Next starts at k1.
    if (!(u->GetDelta(k1) <= 0.0)) return true;
    const int32_t k0 = k1 - 1;
    bool result = false;
    bool hasLoad = false;
    const TeEngECUEnergyTypeSpecificList& parts = u->EnergyTypes();
    for (int32_t p = 0; p < parts.Count(); ++p) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(p));
        TeEngNodeEnergyTypeSpecific* bal = part->NodeEnergyType();
        if (TeEngOutput* out = part->Output(); out && !out->IgnoreWhenDistributingEnergy()) {
            if (out->GetLoad(k1, 1.0) > EngCompareEpsilon) hasLoad = true;
            // An output with finite demand allows the earlier start if the stores it delivers to
            // are empty at that start. The cheap test of the balance's own store comes first to
            // save the wider call.
            if (!out->ConnectedToInfiniteDemand() && !StoreOfBalanceHoldsMore(bal, k0, aBottomLimit) &&
                bal->AllStoragesThatImDelivingToAreEmpty(k0, aBottomLimit) && bal->GetDUap(k0) == 0.0) {
                result = true;
                break;
            }
        }
        if (TeEngInput* in = part->Input(); in && !in->IgnoreWhenDistributingEnergy()) {
            if (in->GetLoad(k1, 1.0) > EngCompareEpsilon) hasLoad = true;
            if (part->EnergyType()->IsOutputOnAnyECUS()) {
                result = true;
                break;
            }
            // On the input side a store that is full at the later step allows the earlier start. A
            // capacity of zero is excluded, because an empty store would then look full.
            if (!in->ConnectedToInfiniteSupply() && bal->Storage()) {
                const double cap = bal->GetSTmax(Item->SNdx());
                if (!EngSameValue(cap, 0.0, EngCompareEpsilon) &&
                    EngSameValue(bal->GetSTu(k1), cap, EngCompareEpsilon)) {
                    result = true;
                    break;
                }
            }
        }
    }
    // The result counts if one of the parts looked at has load at the later step. Without load
    // there is nothing to wait for: the later start is locked and the earlier one passes.
    if (hasLoad) return result;
    u->SetILocked(Next->SPrioState(), k1, true);
    return true;
}

// Checks without changing the plan whether a candidate may be tried. Blocked is set when a refusal
// comes from a missing running neighbour or an unmet dependency, and stays false for the others;
// EvaluateInPass uses it to keep or drop the candidate.
bool TeEngCalculation::CanStart(TSortInfo* Item, bool fromTrial, int32_t lastNdx, bool& Blocked)
{
    Blocked = false;
    // ParkAfterTurn reads this field to choose its windows, so the run end of an earlier candidate
    // must not remain in it.
    FLastRunEnd = -1;
    TeEngEnergyConversionUnit* u = Item->SECU();
    // An attempted candidate is refused outside a trial whatever else holds.
    if (!fromTrial && Item->StartupAlreadyAttempted()) return false;
    const int32_t N = u->NumberOfPeriods();
    const int32_t s = Item->SPrioState();
    const int32_t sNdx = Item->SNdx();
    const int32_t blockEnd = sNdx + Item->SMinPeriods() - 1;
    for (int32_t k = sNdx; k <= std::min(N, blockEnd); ++k)
        if (u->GetILocked(s, k)) return false;
    const int32_t M = u->MinTimeBetweenStarts();
    if (!fromTrial) {
        if (!Item->SUploader() && !u->UsedForOutputConsumption()) {
            const double d = u->GetDelta(sNdx);
            if (!(EngSameValue(d, EngUndecidedDelta, EngCompareEpsilon) || IsStartupDelta(d) || IsShutdownDelta(d)))
                return false;
        }
        // A new start needs idle steps over its block and the minimum spacing on both sides: a
        // block from 10 to 13 with a spacing of 3 needs 7 to 16 idle, clipped to the horizon.
        if (Item->SStartup())
            for (int32_t k = std::max(sNdx - M, 0); k <= std::min(N, blockEnd + M); ++k)
                if (!(u->GetDelta(k) < -EngCompareEpsilon)) return false;
    }
    // An extension has to adjoin a running block. The left extension is tested first, then the
    // right one; e and d bound the steps beyond it that must be idle. Attempted candidates reach
    // this line in trials alone, and skip the check.
    if (!Item->SStartup() && !Item->SBlockCloser() && !Item->StartupAlreadyAttempted()) {
        const int32_t S = u->StartupPeriodInIntervals();
        const int32_t D = u->ShutdownPeriodInIntervals();
        bool found = false;
        int32_t e = 0;
        int32_t d = 0;
        if (S == 0) {
            // With a spacing of 3, an extension at step 20 in front of a run that starts at 21
            // needs steps 17 to 19 idle.
            if (sNdx < N && u->GetDelta(sNdx + 1) >= u->GetMinDelta(sNdx + 1)) {
                found = true;
                e = std::max(sNdx - M, 0);
                d = std::max(sNdx - 1, 0);
            }
        } else if (u->GetIsDeltaLastIntervalInStartup(sNdx)) {
            // With a start-up phase the extension takes over its last step and the phase moves
            // left. For step 20, a start-up of 2 and a spacing of 3, steps 15 to 18 must be idle.
            found = true;
            e = std::max(sNdx - S, 0);
            d = std::max(sNdx - S - M, 0);
        }
        // At equal priority the far end of the run goes first: the left extension gives way while
        // an untried extension waits there that is neither locked nor short of a dependency. With
        // several states this preference is not applied.
        if (found && u->GetNumberOfPriorityStates() == 1) {
            const int32_t j = u->RunEnd(sNdx + 1, lastNdx);
            FLastRunEnd = j;
            if (j <= lastNdx && EngSameValue(u->GetPriority(s, j), u->GetPriority(s, sNdx)) && !u->GetILocked(s, j) &&
                u->AreDependenciesOK(j, 1.0)) {
                TSortInfo* first = nullptr;
                int64_t firstOrder = 0;
                // The bucket is searched for the item that comes first in the sorted list, since
                // its attempted mark alone decides.
                for (TSortInfo* other : FSortedList.ItemsAt(j)) {
                    if (other->SECU() != u || other->SStartup() || other->SBlockCloser()) continue;
                    const int64_t o = FSortedList.OrderOf(other);
                    if (!first || o < firstOrder) {
                        first = other;
                        firstOrder = o;
                    }
                }
                if (first && !first->StartupAlreadyAttempted()) found = false;
            }
        }
        if (!found) {
            if (D == 0) {
                if (sNdx >= 1 && u->GetDelta(sNdx - 1) >= u->GetMinDelta(sNdx - 1)) {
                    found = true;
                    e = std::min(N, sNdx + 1);
                    d = std::min(N, sNdx + M);
                }
            } else if (EngSameValue(u->GetDelta(sNdx), double(EngShutdownDeltaBase))) {
                // The extension replaces the first shut-down step, so the idle steps are counted
                // from where the moved shut-down ends.
                found = true;
                e = sNdx + D;
                d = std::min(N, e + M);
            }
        }
        if (!found) {
            Blocked = true;
            return false;
        }
        // The bounds may come in either order, depending on the side. Equal bounds mean that no
        // steps are tested.
        if (e != d)
            for (int32_t k = std::min(e, d); k <= std::max(e, d); ++k)
                if (!(u->GetDelta(k) < 0.0)) return false;
    }
    for (int32_t k = sNdx; k <= blockEnd; ++k)
        if (!u->AreDependenciesOK(k, 1.0)) {
            Blocked = true;
            return false;
        }
    if (Item->AllPeriodsRunningAtFullLoad(N)) return false;
    // The rest concerns new starts of units with an output that may not produce into a store.
    if (u->ProductionToStoreAllowedOnAllOutputs() || !Item->SStartup()) return true;
    for (int32_t p = 0; p < u->EnergyTypes().Count(); ++p) {
        TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().At(size_t(p));
        TeEngOutput* out = part->Output();
        if (!out || out->ProductionToStoreAllowed()) continue;
        const auto row = out->GetValue(sNdx);
        if (row.empty() || !(row[0] > EngCompareEpsilon)) continue;
        bool somewhere = false;
        // Such an output needs at least one balance of its energy type, in any node, without a
        // store or with a store that is empty at the step before, at this step or in its
        // calculated level. If the stores hold energy everywhere, the start is refused. At step 0
        // the step before counts as empty.
        for (int32_t n = 0; n < FNodes.Count() && !somewhere; ++n) {
            TeEngNodeEnergyTypeSpecific* bal = FNodes.At(size_t(n))->EnergyTypes().GetItemByEnergyType(part->EnergyType());
            if (!bal) continue;
            somewhere = !bal->Storage() || !(sNdx >= 1 && bal->GetSTu(sNdx - 1) > EngCompareEpsilon) ||
                        !(bal->GetSTu(sNdx) > EngCompareEpsilon) || !(bal->GetCalculatedSTu(sNdx) > EngCompareEpsilon);
        }
        if (!somewhere) return false;
    }
    return true;
}

void TeEngCalculation::Commit(TSortInfo* Item, bool fullCommit)
{
    DoLog(TCalculationEvent::ceCommit, Item);
    TeEngEnergyConversionUnit* u = Item->SECU();
    const int32_t sNdx = Item->SNdx();
    const int32_t state = Item->SPrioState();
    // Steps whose load rose get this state's original priority; steps that were already at that
    // load keep the priority recorded for them.
    for (int32_t k = sNdx; k < sNdx + Item->SMinPeriods(); ++k)
        if (EngCompareValue(u->GetDelta(k), u->GetPrevDelta(k)) > 0) u->SetUsedPriority(k, u->GetOrigPriority(state, k));
    // If the handler reports changed priorities, the list is updated for the block's steps and the
    // tracker is set to everything, because changed priorities can affect candidates far from the
    // block.
    if (FECUInsertedHandler) {
        if (FECUInsertedHandler(Item, fullCommit)) {
            FSortedList.InsertUploaders(Item);
            FPriosChanged = true;
            FSortedList.ChangePrios(sNdx, Item->SMinPeriods());
            FTracker.TouchAll();
        } else {
            FSortedList.InsertUploaders(Item);
        }
    }
    const int32_t L = u->OperationInFixedPeriods() && !u->StartGroupLengths().empty() ? u->StartGroupLengths().front()
                                                                                      : 1;
    // Makes the run that was just committed extendable. Units in fixed periods are left out, so
    // the extensions entered here are one step long.
    if (!Item->SBlockCloser() && !u->OperationInFixedPeriods()) {
        const int32_t S = u->StartupPeriodInIntervals();
        const int32_t D = u->ShutdownPeriodInIntervals();
        const int32_t N = FNumberOfPeriods;
        const int32_t minPeriods = Item->SMinPeriods();
        auto allowed = [&](int32_t s, int32_t k) { return !EngSameValue(u->GetPriority(s, k), EngPriorityBlocked); };
        auto extend = [&](int32_t s, int32_t k, bool right) {
            FSortedList.InsertAfterSort(sNdx, u->GetPriority(s, k), s, false, right, L, k, u, false, false);
        };
        for (int32_t s = 0; s < u->GetNumberOfPriorityStates(); ++s) {
            // A single step committed below full load is entered again in place of its old item,
            // so that the rest of its load can be tried later.
            if (minPeriods == L && u->GetDelta(sNdx) < 1.0)
                FSortedList.DeleteAndInsertAfterSort(u->GetPriority(s, sNdx), s, false, L, sNdx, u, false, true, false);
            if (Item->SStartup()) {
                // The steps chosen are the ones CanStart expects. For a block of 7 from step 20
                // with a start-up of 2 and a shut-down of 1, the left extension is at 21, the last
                // start-up step, and the right one at 26, the shut-down step.
                if (sNdx > 1 && allowed(s, sNdx - 1 + S)) extend(s, sNdx - 1 + S, false);
                const int32_t r = sNdx + minPeriods - D;
                if (r < N && allowed(s, r)) extend(s, r, true);
            } else if (Item->Right()) {
                const int32_t r = sNdx + minPeriods;
                // An extension enters a follow-up on its own side, so a run grows step by step in
                // the direction that just succeeded.
                if (r < N && allowed(s, r)) extend(s, r, true);
            } else {
                // The bound leaves room for the start-up phase in front of the new step.
                if (sNdx - 1 - S > 0 && allowed(s, sNdx - 1)) extend(s, sNdx - 1, false);
            }
        }
    }
    CommitModel();
}

// Undoes a failed trial. The model goes back first, so that the list then takes up the restored
// priorities; this is needed just when the trial changed them, which FPriosChanged records since
// EvaluateInPass cleared it.
void TeEngCalculation::Rollback(TSortInfo* Item)
{
    RollbackModel();
    if (FPriosChanged) {
        FSortedList.ChangePrios(Item->SNdx(), Item->SMinPeriods());
        FTracker.TouchAll();
    }
    DataUpdated(1);
    DoLog(TCalculationEvent::ceRollback, Item);
}

}  // namespace kx
