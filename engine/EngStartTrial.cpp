// The trial of one start: the candidate's operating points are written, the energy
// distribution works out what follows, and what does not fit is corrected: a surplus
// is first offered to units that can consume it, else the unit is cut back; a deficit
// is first offered to units that can produce it, else the unit's consumption is cut
// back. A partner's start is a nested trial with its own backup.
#include "engine/EngCalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace kx {

namespace {

// Counts a starting unit at its node for the trial's duration.
class TStartingGuard {
public:
    explicit TStartingGuard(TeEngNode* n) : FNode(n) { FNode->SetECUStarting(FNode->ECUStarting() + 1); }
    // Lowers the current count instead of restoring a saved one, so nested trials at the same node
    // may each hold a guard and the count still comes out even.
    ~TStartingGuard() { FNode->SetECUStarting(FNode->ECUStarting() - 1); }
    TStartingGuard(const TStartingGuard&) = delete;
    TStartingGuard& operator=(const TStartingGuard&) = delete;

private:
    TeEngNode* FNode;
};

// Counts how deep the partner searches are nested. TrialLoop writes its caps on the highest
// operating points only at depth 0, so a search must hold this guard while it runs trials. The
// counter is held by reference and must outlive the guard.
class TDepthGuard {
public:
    explicit TDepthGuard(int32_t& d) : FDepth(d) { ++FDepth; }
    ~TDepthGuard() { --FDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    int32_t& FDepth;
};

// A nested trial asking to be repeated is searched again at most this often.
constexpr int MaxRetriesPerCandidate = 100;

}  // namespace

// The step buckets have no order, so the hits are collected with their list position and sorted by
// it: the result runs from the first item of the list to the last. A window with from > to gives
// an empty result.
std::vector<TSortInfo*> TeEngCalculation::Candidates(int32_t from, int32_t to,
                                                     const std::function<bool(TSortInfo*)>& filter) const
{
    std::vector<std::pair<int64_t, TSortInfo*>> found;
    for (int32_t k = std::max(from, 0); k <= to; ++k)
        for (TSortInfo* it : FSortedList.ItemsAt(k))
            if (filter(it)) found.emplace_back(FSortedList.OrderOf(it), it);
    // Two items in the list have different position keys, so the order is fully determined
    // although std::sort is not stable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TSortInfo*> r;
    r.reserve(found.size());
    for (const auto& f : found) r.push_back(f.second);
    return r;
}

// Keeps the operating points reached so far as caps for a repeat of this item's trial. The repeat
// is asked for only if they differ from the caps this trial began with (empty on a first trial);
// otherwise the same trial would run again with the same outcome.
void TeEngCalculation::SaveRetry(TSortInfo* Item, const std::vector<double>& retrySnapshot)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    std::vector<double>& saved = Item->TryAgainDeltas();
    saved.assign(size_t(Item->SMinPeriods()), 0.0);
    // Entry i belongs to step SNdx + i; TrialLoop reads the caps back with the same shift.
    for (int32_t i = Item->SNdx(); i < Item->SNdx() + Item->SMinPeriods(); ++i)
        saved[size_t(i - Item->SNdx())] = u->GetDelta(i);
    if (saved != retrySnapshot) Item->SetSTryAgain(true);
}

// Looks at the problem step for another unit that can take up the surplus and runs its start as a
// nested trial. On true the partner is committed and FromNdx covers its first step; on false each
// partner tried has been rolled back.
bool TeEngCalculation::SearchConsumer(TSortInfo* Item, TeEngECUEnergyTypeSpecific* part, int32_t problemNdx,
                                      double surplus, std::vector<int32_t>& consumerSteps, int32_t& FromNdx)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    TeEngEnergyType* et = part->EnergyType();
    TDepthGuard depth(FECUDepth);
    auto inputOf = [et](TSortInfo* c) -> TeEngECUEnergyTypeSpecific* {
        TeEngECUEnergyTypeSpecific* p = c->SECU()->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
        return p && p->Input() && p->Input()->CanBeUsedForOutputConsumption() && p->Input()->CanBeStartedByOthers()
                   ? p
                   : nullptr;
    };
    auto staticOk = [&](TSortInfo* c) {
        return c->SECU() != u && c->SMinPeriods() <= Item->SMinPeriods() && inputOf(c) &&
               !c->SECU()->AnyOfMyOutputsInputsOnOther(u->EnergyTypes());
    };
    std::vector<TSortInfo*> examined;
    // The candidates are read afresh each round, since a nested trial may change the list. Each
    // round adds one item to examined, so the search ends once the step has no new candidate.
    for (;;) {
        TSortInfo* C = nullptr;
        for (TSortInfo* c : Candidates(problemNdx, problemNdx, staticOk))
            if (std::find(examined.begin(), examined.end(), c) == examined.end()) {
                C = c;
                break;
            }
        if (!C) return false;
        examined.push_back(C);
        TeEngEnergyConversionUnit* cu = C->SECU();
        bool fits;
        if (const auto& provider = cu->EngMaxAllowedPriorityProvider())
            fits = EngCompareValue(Item->SPrio(), provider(cu, u, C->SPrio(), C->SNdx(), Item->SNdx())) <= 0;
        else
            fits = EngCompareValue(Item->SPrio(), C->SPrio()) <= 0;
        bool blocked = false;
        if (!fits || !CanStart(C, true, problemNdx, blocked)) continue;
        TeEngECUEnergyTypeSpecific* cpart = inputOf(C);
        // Each way out of the trial below must pair this with Commit or Rollback.
        Backup();
        // The unit may already consume at these steps, so what counts is the increase over this
        // value, not the total afterwards.
        const double before = C->EnergyConsumed(cpart);
        if (TryToStart(C, nullptr, part) && C->EnergyConsumed(cpart) - before > EngCompareEpsilon) {
            Commit(C, false);
            // Energy per period becomes a rate: a surplus of 50 with a period length of 0.5 is
            // compared as 100. If the partner's consumption does not match it, the step is noted,
            // and a later cut of the item at this step makes TrialLoop save a retry.
            if (!EngSameValue(C->EnergyConsumed(cpart), surplus / FPeriodLength, EngCompareEpsilon))
                consumerSteps.push_back(problemNdx);
            cu->SetUsedForOutputConsumption(true);
            DataUpdated(1);
            FromNdx = std::min(FromNdx, C->SNdx());
            return true;
        }
        Rollback(C);
    }
}

// The counterpart of SearchConsumer for a deficit. Because storages can carry energy forward, it
// searches a window of steps up to the problem step. The caller keeps tried across calls within
// one trial, so a supplier that failed is not tried again, while examined lasts for one call.
bool TeEngCalculation::SearchSupplier(TSortInfo* Item, TeEngECUEnergyTypeSpecific* part, int32_t problemNdx,
                                      double deficit, std::vector<TSortInfo*>& tried, TDumpAllowedEngType& dumpAllowed,
                                      int32_t& FromNdx)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    TeEngEnergyType* et = part->EnergyType();
    TeEngNodeEnergyTypeSpecific* bal = part->NodeEnergyType();
    int32_t start;
    if (EngCompareValue(deficit, 1e-9) < 0) {
        start = Item->SNdx();
    } else {
        start = -1;
        // Walks back to the latest step at which the delivering storages are full; production
        // before it would find no room to be carried to the problem step.
        for (int32_t k = problemNdx; k >= 0; --k)
            if (bal->AllStoragesThatDeliverToMeAreFull(k, true)) {
                start = k;
                break;
            }
    }
    // The window starts after the full step, unless that is the problem step itself. With the
    // problem at 10: full at 6 gives 7 .. 10, full at 10 gives 10 .. 10, and no full step turns -1
    // into 0, giving 0 .. 10.
    if (start != problemNdx) ++start;
    const double P = part->Input()->GetLoad(problemNdx, 1.0);
    TDepthGuard depth(FECUDepth);
    auto outputOf = [et](TSortInfo* c) -> TeEngECUEnergyTypeSpecific* {
        TeEngECUEnergyTypeSpecific* p = c->SECU()->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
        return p && p->Output() ? p : nullptr;
    };
    // Compares the description, not the pointer, so an item made anew with the same unit, step,
    // length, state and priority also counts as tried.
    auto alreadyTried = [&](TSortInfo* c) {
        for (TSortInfo* t : tried)
            if (t->SECU() == c->SECU() && t->SNdx() == c->SNdx() && t->SMinPeriods() == c->SMinPeriods() &&
                t->SPrioState() == c->SPrioState() && EngSameValue(t->SPrio(), c->SPrio()))
                return true;
        return false;
    };
    auto staticOk = [&](TSortInfo* c) {
        if (c->SECU() == u) return false;
        TeEngECUEnergyTypeSpecific* p = outputOf(c);
        if (!p) return false;
        return p->Output()->CanBeStartedByOthers() || u->OwnerObject() == nullptr;
    };
    // Each round takes the first candidate in list order not yet examined nor tried. The
    // candidates of the window (which may span a year when no store fills) are read
    // once and walked on while the list keeps its layout: a failed trial mostly leaves it
    // so. Only tried grows between rounds (a retry shrinks it: the walk starts over).
    std::vector<TSortInfo*> order;
    std::unordered_set<const TSortInfo*> examined;
    uint64_t orderStamp = 0;
    bool orderRead = false;
    size_t at = 0;
    int retries = 0;
    TSortInfo* retry = nullptr;
    for (;;) {
        TSortInfo* C = retry;
        retry = nullptr;
        if (!C) {
            if (!orderRead || orderStamp != FSortedList.LayoutStamp()) {
                order = Candidates(start, problemNdx, staticOk);
                orderStamp = FSortedList.LayoutStamp();
                orderRead = true;
                at = 0;
            }
            // The increment still runs after a hit, so at stands behind the chosen candidate and
            // the next round goes on from there.
            for (; at < order.size() && !C; ++at)
                if (!examined.count(order[at]) && !alreadyTried(order[at])) C = order[at];
        }
        if (!C) return false;
        examined.insert(C);
        TeEngEnergyConversionUnit* cu = C->SECU();
        TeEngECUEnergyTypeSpecific* cpart = outputOf(C);
        // A one-step start-up item whose unit already has a positive operating point at that step
        // is exempt from the storage rule.
        if (!(C->SStartup() && C->SMinPeriods() == 1 && cu->GetDelta(C->SNdx()) > 0.0)) {
            const double cLoad = cpart->Output()->GetLoad(C->SNdx(), 1.0);
            if (!EmptyStorageRuleAllows(C, std::max(P, cLoad))) continue;
        }
        // Output that may not go to a store has to be produced between the item's first step and
        // the problem step. With the item at 8 and the problem at 12, candidates at 3 .. 7 are
        // passed over and those at 8 .. 12 stay.
        if (!cpart->Output()->ProductionToStoreAllowed()) {
            const int32_t lo = std::min(Item->SNdx(), problemNdx);
            const int32_t hi = std::max(Item->SNdx(), problemNdx);
            if (C->SNdx() < lo || C->SNdx() > hi) continue;
        }
        bool fits;
        if (const auto& provider = u->EngMaxAllowedPriorityProvider())
            fits = EngCompareValue(C->SPrio(), provider(u, cu, Item->SPrio(), Item->SNdx(), C->SNdx())) <= 0;
        else
            fits = EngCompareValue(C->SPrio(), Item->SPrio()) <= 0;
        if (!fits) continue;
        // Outside island operation a supplier may only be a one-step item whose unit already has a
        // nonzero operating point there; longer blocks are passed over.
        if (!FIslandOperation && !(C->SMinPeriods() == 1 && !EngSameValue(cu->GetDelta(C->SNdx()), 0.0))) continue;
        bool blocked = false;
        if (!CanStart(C, true, problemNdx, blocked)) continue;
        Backup();
        // Entered before the trial so that a failure stays recorded; success and a granted retry
        // take it out again.
        tried.push_back(C);
        const double before = C->ProducedEnergy(et);
        const bool useReduced = cu->UseReducedStorage();
        // Switched off for the trial only. Both the success path and the failure path have to put
        // the old value back.
        cu->SetUseReducedStorage(false);
        if (TryToStart(C, part, nullptr) && C->ProducedEnergy(et) - before > EngCompareEpsilon) {
            tried.erase(std::find(tried.begin(), tried.end(), C));
            Commit(C, false);
            cu->SetUseReducedStorage(useReduced);
            DataUpdated(0);
            FromNdx = std::min(FromNdx, C->SNdx());
            // When the supplier starts at the item's own first step and one of its outputs may
            // dump there, the item's outputs that may not are allowed to dump as well. This goes
            // into the caller's dumpAllowed and so holds for the remaining distributions of its
            // trial.
            if (C->SNdx() == Item->SNdx()) {
                bool cMayDump = false;
                for (int32_t p = 0; p < cu->EnergyTypes().Count() && !cMayDump; ++p) {
                    const TeEngOutput* out = cu->EnergyTypes().At(size_t(p))->Output();
                    if (out && out->GetDumpAllowed(Item->SNdx())) cMayDump = true;
                }
                if (cMayDump)
                    for (int32_t p = 0; p < u->EnergyTypes().Count(); ++p) {
                        const TeEngECUEnergyTypeSpecific* mine = u->EnergyTypes().At(size_t(p));
                        if (mine->Output() && !mine->Output()->GetDumpAllowed(Item->SNdx()))
                            dumpAllowed.SetAllowDump(mine->EnergyType(), true);
                    }
            }
            return true;
        }
        cu->SetUseReducedStorage(useReduced);
        Rollback(C);
        // A failed trial that leaves STryAgain set wants another run with its saved caps. The
        // counter runs over the whole call, not per candidate, which bounds the search.
        if (C->STryAgain() && retries < MaxRetriesPerCandidate) {
            ++retries;
            examined.erase(C);
            at = 0;
            // The same candidate once more, with its saved operating points.
            auto it = std::find(tried.begin(), tried.end(), C);
            if (it != tried.end()) tried.erase(it);
            retry = C;
        }
    }
}

// Makes no backup: after false the operating points written by the trial are still in place until
// the caller rolls back. SupplyFor or ConsumeFor names the part of the searching unit when this is
// a nested trial.
bool TeEngCalculation::TryToStart(TSortInfo* Item, TeEngECUEnergyTypeSpecific* SupplyFor,
                                  TeEngECUEnergyTypeSpecific* ConsumeFor)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    TStartingGuard starting(u->Node());
    DoLog(TCalculationEvent::ceTryToStart, Item);
    return TrialLoop(Item, SupplyFor, ConsumeFor);
}

// Alternates between distributing the energy and correcting the first problem reported. Surpluses
// are settled first, then deficits; a partner's start or a cut that covers the deficit leads back
// to the surplus phase, since it may create a new surplus. False with STryAgain set means that the
// item should be repeated with its saved caps.
bool TeEngCalculation::TrialLoop(TSortInfo* Item, TeEngECUEnergyTypeSpecific* SupplyFor,
                                 TeEngECUEnergyTypeSpecific* ConsumeFor)
{
    TeEngEnergyConversionUnit* u = Item->SECU();
    const int32_t N = FNumberOfPeriods;
    const int32_t S = u->StartupPeriodInIntervals();
    const int32_t D = u->ShutdownPeriodInIntervals();
    const int32_t B = Item->SMinPeriods();
    const int32_t s = Item->SPrioState();
    const int32_t sNdx = Item->SNdx();
    int32_t FromNdx = sNdx;
    // Widens the range to distribute along with each write; a step written past this helper must
    // already lie in that range, as the capped running steps below do.
    auto write = [&](int32_t k, double v) {
        u->SetDelta(k, v);
        FDistributeTo = std::max(FDistributeTo, k);
        FromNdx = std::min(FromNdx, k);
    };

    // Proposed operating points; the running steps (runFirst .. runLast) come from the
    // highest ones.
    int32_t runFirst = sNdx;
    int32_t runLast = sNdx + B - 1;
    if (Item->SStartup()) {
        runFirst = sNdx + S;
        // With sNdx = 10, B = 6, S = 2 and D = 1, the start-up takes steps 10 and 11, the running
        // steps are 12 .. 14 and the shut-down is step 15.
        runLast = sNdx + B - D - 1;
        for (int32_t i = 0; i < S; ++i) write(sNdx + i, double(EngStartupDeltaBase + i));
        for (int32_t k = runFirst; k <= runLast; ++k) write(k, u->GetMaxDelta(s, k));
        for (int32_t i = 0; i < D; ++i) write(sNdx + B - D + i, double(EngShutdownDeltaBase + i));
    } else {
        if (u->GetIsDeltaLastIntervalInStartup(sNdx)) {
            // The start-up moves one step earlier.
            int32_t j = 0;
            for (int32_t k = sNdx - 1; k >= 0; --k)
                if (u->GetDelta(k) < 0.0) {
                    j = k;
                    break;
                }
            // Copies upwards because each step reads its right neighbour before that one is
            // overwritten. With a start-up at 5 and 6, sNdx = 6 and step 4 negative, the start-up
            // moves to 4 and 5 and step 6 becomes a running step below.
            for (int32_t k = j; k <= sNdx - 1; ++k) write(k, u->GetDelta(k + 1));
        } else if (IsShutdownDelta(u->GetDelta(sNdx))) {
            // The shut-down moves one step later.
            int32_t j = N;
            for (int32_t k = sNdx + 1; k <= N; ++k)
                if (!IsShutdownDelta(u->GetDelta(k))) {
                    j = k;
                    break;
                }
            // Copies downwards for the same reason, each step reading its left neighbour. A
            // shut-down at 8 and 9 with sNdx = 8 moves to 9 and 10, which frees step 8 for
            // running.
            for (int32_t k = j; k >= sNdx + 1; --k) write(k, u->GetDelta(k - 1));
        }
        for (int32_t k = runFirst; k <= runLast; ++k) write(k, u->GetMaxDelta(s, k));
    }
    if (Item->STryAgain()) {
        const std::vector<double>& caps = Item->TryAgainDeltas();
        for (int32_t k = runFirst; k <= runLast; ++k) {
            const size_t i = size_t(k - sNdx);
            // The caps can only lower the proposal, and only in running steps, so start-up and
            // shut-down markers stay untouched.
            if (i < caps.size()) u->SetDelta(k, std::min(u->GetDelta(k), caps[i]));
        }
    }
    Item->SetSTryAgain(false);
    // Taken out of the item so that SaveRetry can compare new caps with the ones this trial used.
    const std::vector<double> retrySnapshot = std::move(Item->TryAgainDeltas());
    Item->TryAgainDeltas().clear();
    TDumpAllowedEngType dumpAllowed = Item->DumpAllowedInBlock();

    // A failing trial does not ask to be repeated.
    auto fail = [Item] {
        Item->SetSTryAgain(false);
        return false;
    };
    bool deficitPhase = false;
    bool stopWhenSettled = true;
    std::vector<int32_t> consumerSteps;
    std::vector<TSortInfo*> triedSuppliers;
    bool extend = SupplyFor != nullptr;
    int32_t counter = 0;
    uint32_t rounds = 0;
    // The round before cut the unit back for a surplus of its own output: the next
    // distribution balances the same parts.
    bool afterCut = false;
    int32_t lastProblem = -1;
    bool supplierStarted = false;
    bool reductionAfterSupplier = false;
    bool result = false;

    for (;;) {
        double surplus = 0.0;
        double deficit = 0.0;
        int32_t pNdx = -1;
        TeEngECUEnergyTypeSpecific* pPart = nullptr;
        FSamePartsNext = afterCut;
        afterCut = false;
        DistributeEnergy(u, FromNdx, N, dumpAllowed, !deficitPhase, deficitPhase, stopWhenSettled, false, surplus,
                         deficit, pNdx, pPart);
        // The first round of a trial and every 16th after notice: the stop is read at the
        // end of a pass, and a trial of the usual two or three rounds is over in a few
        // microseconds, so a notice per round only called the listeners more often.
        if ((rounds++ & 15) == 0) DataUpdated(1);
        // Ends a trial that makes no headway: the same problem step may be reported again 100
        // times in a row, and the next time fails. A different step starts the count anew.
        if (pNdx == lastProblem) {
            if (++counter > 100) return fail();
        } else {
            counter = 0;
        }
        lastProblem = pNdx;

        if (!deficitPhase && !(surplus > EngCompareEpsilon)) {
            deficitPhase = true;
            FromNdx = std::min(FromNdx, sNdx);
            continue;
        }

        if (!deficitPhase && pPart && pPart->Output()) {
            TeEngEnergyType* et = pPart->EnergyType();
            if (!et->IsInputOnAnyECUS()) Item->SetLimitedByOutput(true);
            // A trial run to consume starts no further consumers, and a trial run to supply starts
            // none for the energy it was started to deliver.
            if (et->IsInputOnAnyECUS() && !ConsumeFor && (!SupplyFor || SupplyFor->EnergyType() != et) &&
                pPart->Output()->CanStartOthers()) {
                if (SearchConsumer(Item, pPart, pNdx, surplus, consumerSteps, FromNdx)) {
                    deficitPhase = false;
                    continue;
                }
            }
            double minDelta = 0.0;
            if (!Item->GetMinDelta(extend, minDelta)) return fail();
            // Cuts run backwards from the problem step but stay within the block. For a block at
            // 10 .. 13, a problem at 12 cuts from 12, one at 20 cuts from 13, and one at 8 fails.
            const int32_t last = std::min(pNdx, sNdx + B - 1);
            if (last < sNdx) return fail();
            double rem = surplus / FPeriodLength;
            for (int32_t k = last; k >= sNdx; --k) {
                const double pre = u->GetPrevDelta(k);
                // A step is not cut below the value GetPrevDelta gives nor below minDelta; a
                // start-up or shut-down marker counts as 0, being no load. With minDelta 0.4, a
                // previous 0.6 gives a floor of 0.6 and a marker gives 0.4.
                const double floor = std::max(minDelta, IsStartupOrShutdownDelta(pre) ? 0.0 : pre);
                rem = u->ReduceDelta(k, pPart, rem, floor);
                // A partner's trial caps nothing: it reads the production of the unit that
                // searched for it, which is not committed, and a unit of one priority state
                // keeps no backup of its highest operating points, so the cap would outlive
                // the partner's rollback and hold the unit below what it can deliver.
                if (!et->IsInputOnAnyECUS() && FECUDepth == 0) u->SetMaxDelataOnPrio(k, u->GetDelta(k));
                if (std::find(consumerSteps.begin(), consumerSteps.end(), k) != consumerSteps.end() &&
                    !EngSameValue(u->GetDelta(k), pre)) {
                    u->SetILocked(s, last, false);
                    SaveRetry(Item, retrySnapshot);
                }
                if (!(rem > EngCompareEpsilon)) break;
            }
            if (rem > EngCompareEpsilon) return fail();
            // The cut touched a step whose consumer was started for a different amount. The loop
            // ends as a success here only so that the check after it can turn this into a request
            // for a repeat.
            if (Item->STryAgain()) {
                result = true;
                break;
            }
            afterCut = true;
            continue;
        }

        if (deficitPhase && pPart && pPart->Input() && deficit > EngCompareEpsilon) {
            TeEngEnergyType* et = pPart->EnergyType();
            // The deficit is not the item's to solve if it consumes none of this energy, or if the
            // problem lies outside its block and no storage links the two.
            if (!(Item->EnergyConsumed(pPart) > EngCompareEpsilon) ||
                (!Item->IsIndexInBlock(pNdx) && !pPart->NodeEnergyType()->AnyStoragesDeliveringToMe())) {
                result = true;
                break;
            }
            Item->SetLimitedByInput(true);
            if (pPart->Input()->CanStartOthers() && et->IsOutputOnAnyECUS() && !ConsumeFor) {
                if (SearchSupplier(Item, pPart, pNdx, deficit, triedSuppliers, dumpAllowed, FromNdx)) {
                    deficitPhase = false;
                    supplierStarted = true;
                    extend = true;
                    continue;
                }
            }
            const int32_t last = std::min(pNdx, sNdx + B - 1);
            // Stays off for the rest of the trial, also after a return to the surplus phase.
            stopWhenSettled = false;
            if (supplierStarted) reductionAfterSupplier = true;
            if (!ConsumeFor && !pPart->Input()->CanBeStartedByOthers()) u->SetILocked(s, last, true);
            double minDelta = 0.0;
            if (!Item->GetMinDelta(extend, minDelta)) return fail();
            double rem = deficit / FPeriodLength;
            bool reachedStart = true;
            for (int32_t k = last; k >= sNdx; --k) {
                const double pre = u->GetPrevDelta(k);
                const double floor = std::max(minDelta, IsStartupOrShutdownDelta(pre) ? 0.0 : pre);
                rem = u->ReduceDelta(k, pPart, rem, floor);
                if (!consumerSteps.empty() && !EngSameValue(u->GetDelta(k), pre)) {
                    SaveRetry(Item, retrySnapshot);
                    // Set even if the caps did not change, unlike in SaveRetry alone: the
                    // consumers were started for a higher load. The loop still runs on to settle
                    // the deficit before the repeat is asked for.
                    Item->SetSTryAgain(true);
                }
                if (!(rem > EngCompareEpsilon)) {
                    deficitPhase = false;
                    FromNdx = std::min(FromNdx, sNdx);
                    reachedStart = k == sNdx;
                    break;
                }
            }
            if (!FIslandOperation && B == 1 && EngSameValue(u->GetDelta(sNdx), 0.0)) return fail();
            if (last < sNdx) return fail();
            if (!reachedStart) continue;
            // Gets here when the cut went down to the block's first step; a remainder means that
            // no step was left to take it.
            if (rem > EngCompareEpsilon) return fail();
            continue;
        }

        result = !(surplus > EngCompareEpsilon) && !(deficit > EngCompareEpsilon);
        break;
    }

    // Also covers the early exits above, which set result without looking at the running steps.
    if (result) result = Item->IsReallyRunningInAllPeriods();
    if (Item->STryAgain()) {
        // The repeat is granted only if the trial would otherwise have succeeded. False is
        // returned even then, so that the caller rolls back before the next run.
        Item->SetSTryAgain(result);
        return false;
    }
    // The supplier was started for the load before the cut, so it may now deliver too much. One
    // more distribution looks for a surplus, and any that is left fails the trial.
    if (result && supplierStarted && reductionAfterSupplier) {
        double surplus = 0.0;
        double deficit = 0.0;
        int32_t pNdx = -1;
        TeEngECUEnergyTypeSpecific* pPart = nullptr;
        DistributeEnergy(u, FromNdx, N, dumpAllowed, true, false, false, true, surplus, deficit, pNdx, pPart);
        if (surplus > EngCompareEpsilon) result = false;
    }
    return result;
}

}  // namespace kx
