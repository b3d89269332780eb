// Energy distribution: after a unit's operating points changed, every node balance of
// the touched energy types is recalculated step by step; storages take or give what
// they can, surplus goes to dumps, energy flows between nodes over the transmissions
// (three maximum-flow passes: sharing, room in storages, dumps elsewhere; between two
// nodes the one edge decides, without the network), and what is left over or missing is
// reported as surplus or deficit.
#include "engine/EngCalculation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace kx {

namespace {

// Lifts the trial limits on storages and transmissions when the distribution returns.
class TTrialLimits {
public:
    TTrialLimits(TeEngNodeList& nodes, TeEngEnergyConversionUnit* ecu) : FNodes(nodes), FECU(ecu)
    {
        // Only a trial sets a limit and lifts it on return: with every output allowed to
        // store and to transmit, setting and lifting would write the cleared flags again;
        // where no storage or line of the outputs' energy types is there to limit, they
        // would write nothing.
        if (FECU->TrialLimitsReach() == 0) return;
        for (int32_t p = 0; p < FECU->EnergyTypes().Count(); ++p) {
            const TeEngOutput* out = FECU->EnergyTypes().At(size_t(p))->Output();
            if (out && (!out->ProductionToStoreAllowed() || !out->TransmitToOthersAllowed())) FActive = true;
        }
        if (FActive) Apply(true);
    }
    ~TTrialLimits()
    {
        if (FActive) Apply(false);
    }
    TTrialLimits(const TTrialLimits&) = delete;
    TTrialLimits& operator=(const TTrialLimits&) = delete;
    // Whether setting or lifting the limits of a trial of ecu writes any flag: a storage at
    // any node or a line of its balance for an output's energy type.
    static bool Reach(const TeEngNodeList& nodes, const TeEngEnergyConversionUnit& ecu)
    {
        for (int32_t p = 0; p < ecu.EnergyTypes().Count(); ++p) {
            const TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().At(size_t(p));
            if (!part->Output()) continue;
            const TeEngEnergyType* et = part->EnergyType();
            for (int32_t n = 0; n < nodes.Count(); ++n) {
                const TeEngNodeEnergyTypeSpecific* b = nodes.At(size_t(n))->EnergyTypes().GetItemByEnergyType(et);
                if (b && b->Storage()) return true;
            }
            const TeEngNodeEnergyTypeSpecific* own = part->NodeEnergyType();
            for (const TeEngTransmissionList* l : {&own->TransmissionsToOther(), &own->TransmissionsFromOther()})
                for (int32_t t = 0; t < l->Count(); ++t)
                    if (l->At(size_t(t))->EnergyType() == et) return true;
        }
        return false;
    }

private:
    void Apply(bool set)
    {
        for (int32_t p = 0; p < FECU->EnergyTypes().Count(); ++p) {
            TeEngECUEnergyTypeSpecific* part = FECU->EnergyTypes().At(size_t(p));
            TeEngOutput* out = part->Output();
            if (!out) continue;
            TeEngEnergyType* et = part->EnergyType();
            FNodes.SetLimitStMax(et, set && !out->ProductionToStoreAllowed());
            const bool trLimit = set && !out->TransmitToOthersAllowed();
            part->NodeEnergyType()->TransmissionsToOther().SetLimitTrMax(et, trLimit);
            part->NodeEnergyType()->TransmissionsFromOther().SetLimitTrMax(et, trLimit);
        }
    }
    TeEngNodeList& FNodes;
    TeEngEnergyConversionUnit* FECU;
    bool FActive = false;
};

// The transmission from a balance's node to toNode (the last one in its list).
TeEngTransmission* TransmissionTo(TeEngNodeEnergyTypeSpecific* b, const TeEngNode* toNode)
{
    TeEngTransmission* r = nullptr;
    for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t) {
        TeEngTransmission* tr = b->TransmissionsToOther().At(size_t(t));
        if (tr->NodeTo() == toNode) r = tr;
    }
    return r;
}

// The look-ups of a balance without storage, dump and transmissions, taken once for its
// steps (the arrays keep their places while a distribution runs).
struct TDistribPlainNode {
    explicit TDistribPlainNode(TeEngNodeEnergyTypeSpecific* b)
        : Balance(b), De(b->Demand() ? b->Demand()->ValueArr().data() : nullptr), Iap(b->IapArr().data()),
          Oap(b->OapArr().data()), Supply(b->Supply()), SupplyValue(Supply ? Supply->ValueArr().data() : nullptr),
          Used(Supply ? Supply->UsedArr().data() : nullptr), Lb(b->PeriodLen())
    {
    }
    TeEngNodeEnergyTypeSpecific* Balance;
    const double* De;
    const double* Iap;
    const double* Oap;
    TeEngSupply* Supply;
    const double* SupplyValue;
    const double* Used;
    double Lb;
};

// A plain balance's step reads and writes its supply's used amounts through the supply,
struct TDistribUsedOfSupply {
    TeEngSupply* Supply;
    double Prev(int32_t Ndx) const { return Supply->GetPrevUsed(Ndx); }
    void Set(int32_t Ndx, double v) const { Supply->SetUsed(Ndx, v); }
};

// or in a run of steps through a run writer of them (its look-ups taken once for the run;
// the caller checked the steps' range).
struct TDistribUsedOfRun {
    TeStepArray::TRunWriter* Writer;
    double Prev(int32_t Ndx) const { return Writer->Prev(size_t(Ndx)); }
    void Set(int32_t Ndx, double v) const { Writer->SetGivingPrev(size_t(Ndx), v); }
};

// A run of a plain balance's steps can write its supply's used amounts so.
bool DistribPlainRunFits(TeEngNodeEnergyTypeSpecific* b)
{
    return !b->Supply() || TeStepArray::TRunWriter::Fits(b->Supply()->UsedSteps());
}

// GetCalculatedSTu and FinishBalance of such a balance in step Ndx (checked by the
// caller), for the room g (the balance and the lone store's run share the arithmetic).
// FinishBalance then clears the balance's room kept free: left to the caller, so that a
// run keeps it in a register.
template <class TUsed>
[[gnu::always_inline]] inline void DistribPlainNodeStep(const TDistribPlainNode& p, const TUsed& usedSteps,
                                                        int32_t Ndx, double g, double L, double& Surplus,
                                                        double& Deficit, bool& Unchanged, bool& NoContent)
{
    const size_t k = size_t(Ndx);
    // The content the step leaves: no content before, and a supply used up to what the
    // balance lacks.
    const double Lb = p.Lb;
    double out = p.De ? p.De[k] : 0.0;
    out += p.Iap[k];
    double c = 0.0 - out * Lb;
    double sv = 0.0;
    if (p.Supply) {
        sv = p.SupplyValue[k];
        const double m = std::min(sv, std::max((0.0 - c) / Lb, 0.0));
        const double u = usedSteps.Prev(Ndx);
        // A write of the value the step holds changes nothing (neither the value nor what
        // a rollback restores), so it is left out.
        const double used = std::max(m, u);
        if (!(p.Used[k] == used)) usedSteps.Set(Ndx, used);
    }
    const double in = sv + p.Oap[k];
    c = c + in * Lb;

    // FinishBalance without a storage: nothing before the trial, nothing to keep free
    // afterwards.
    if (std::fabs(c) < 1e-9) c = 0.0;
    if (!EngSameValue(c, 0.0, EngCompareEpsilon)) Unchanged = false;
    if (c > 0.0) NoContent = false;
    if (EngCompareValue(c, g, 1e-9) > 0) {
        if (p.Supply) {
            c = std::max(g, c - (p.SupplyValue[k] - p.Used[k]) * L);
            if (c - g > EngCompareEpsilon) Surplus += c - g;
        } else {
            Surplus += c - g;
        }
    }
    if (EngCompareValue(c, 0.0, 1e-9) < 0) Deficit += 0.0 - c;
}

// GetCalculatedSTu of one side of a two-node pair (TeEngCalculation::TTwoNodeSide),
// with its look-ups taken once: the same terms in the same order (a balance of the pair
// has no dump and at most the one transmission each way).
template <class TSide>
[[gnu::always_inline]] inline double TwoNodeContent(const TSide& s, int32_t Ndx)
{
    const size_t k = size_t(Ndx);
    const double L = s.Lb;
    TeEngStorage* const st = s.St;
    const double prev = st && Ndx > 0 ? st->STuAt(k - 1) : 0.0;
    double out = s.De ? s.De[k] : 0.0;
    out += s.Iap[k];
    // The sums over the transmissions start from 0, as the balance's sums do.
    if (s.Out) out += 0.0 + s.Out->TRapArr()[k];
    if (s.In) out += s.In->LossDefined() ? 0.0 + s.In->LossArr()[k] : 0.0;
    double c = prev - out * L;
    if (st && st->LossDefined()) c -= st->GetLossAt(Ndx, prev) * L;
    double su = 0.0;
    if (TeEngSupply* const supply = s.Su) {
        su = supply->ValueAt(k);
        const double cap = st ? st->GetSTmax(Ndx) : 0.0;
        const double m = std::min(su, std::max((cap - c) / L, 0.0));
        const double u = supply->GetPrevUsed(Ndx);
        supply->SetUsed(Ndx, std::max(m, u));
    }
    double in = su + s.Oap[k];
    if (s.In) in += 0.0 + s.In->TRapArr()[k];
    return c + in * L;
}

// FinishPlainNode of step Ndx of the N + 1 steps of length L, inline where a distribution
// balances a plain balance (a trial's step, the set-up's every step).
[[gnu::always_inline]] inline void FinishPlainStep(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump,
                                                   int32_t N, double L, double& Surplus, double& Deficit,
                                                   bool& Unchanged, bool& NoContent)
{
    EngCheckIndex(Ndx, size_t(N) + 1);
    // FinishBalance's room without a storage (the content does not enter it).
    double g;
    if (Ndx == N && !(AllowDump && b->AnyDumpsICanUse()))
        g = std::max(b->UltimoMaxDesired(), 0.0);
    else
        g = std::max(0.0 - b->ReducedStorage, 0.0);
    const TDistribPlainNode p(b);
    EngCheckIndex(Ndx, b->IapArr().size());
    if (p.Supply) EngCheckIndex(Ndx, p.Supply->UsedArr().size());
    DistribPlainNodeStep(p, TDistribUsedOfSupply{p.Supply}, Ndx, g, L, Surplus, Deficit, Unchanged, NoContent);
    b->ReducedStorage = 0.0;
}

}  // namespace

// Inline in this file: a trial's distribution balances mostly plain balances of a step.
[[gnu::always_inline]] inline void TeEngCalculation::BalancePlainNode(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx,
                                                                      bool AllowDump, double& Surplus,
                                                                      double& Deficit, bool& Unchanged,
                                                                      bool& NoContent)
{
    ++FStatistics.Balances;
    Surplus = 0.0;
    Deficit = 0.0;
    FinishPlainStep(b, Ndx, AllowDump, FNumberOfPeriods, FPeriodLength, Surplus, Deficit, Unchanged, NoContent);
}

void TeEngCalculation::KnowTrialLimits(bool known)
{
    ForEachUnit([this, known](TeEngEnergyConversionUnit& u) {
        u.SetTrialLimitsReach(known ? int8_t(TTrialLimits::Reach(FNodes, u)) : int8_t(-1));
    });
}

void TeEngCalculation::EnsureDistributionParts()
{
    FDistributionReady = true;
    if (!FFlowCalc || FFlowCalc->NodeCount() != FNodes.Count()) FFlowCalc = std::make_unique<TeFlowCalc>(FNodes.Count());
    if (!FNodeSortList || FNodeSortList->Count() != FNodes.Count())
        FNodeSortList = std::make_unique<TeEngNodeSortList>(FNodes.Count());
}

void TeEngCalculation::BalancesOf(const TeEngEnergyType* et, std::vector<TeEngNodeEnergyTypeSpecific*>& out) const
{
    // The node map of the set-up, while it covers every node.
    if (et->NodeEnergyTypeMap().size() == size_t(FNodes.Count())) {
        out = et->NodeEnergyTypeMap();
        return;
    }
    out.assign(size_t(FNodes.Count()), nullptr);
    for (int32_t n = 0; n < FNodes.Count(); ++n) out[size_t(n)] = FNodes.At(size_t(n))->EnergyTypes().GetItemByEnergyType(et);
}

void TeEngCalculation::DistributeParts(TeEngEnergyConversionUnit* ECU, int32_t FromNdx, int32_t ToNdx,
                                       const TDumpAllowedEngType& DumpAllowed, bool CheckSurplus, bool CheckDeficit,
                                       bool StopWhenSettled, bool AllTypes, bool samePartsAsked, double& Surplus,
                                       double& Deficit, int32_t& ProblemNdx, TeEngECUEnergyTypeSpecific*& ProblemPart)
{
    ECU->SetupReducedStorage(FromNdx, FPeriodLength, DumpAllowed);
    TTrialLimits limits(FNodes, ECU);

    const uint8_t flags = uint8_t((CheckSurplus ? 1 : 0) | (CheckDeficit ? 2 : 0) | (AllTypes ? 4 : 0));
    size_t parts = 0;
    const int32_t nodeCount = FNodes.Count();
    if (samePartsAsked && FPartsBuiltAt != 0 && FPartsBuiltAt + 1 == FDistributions && FPartsECU == ECU &&
        FPartsDumpAllowed == &DumpAllowed && FPartsFlags == flags) {
        // The last call's records: the same unit, kinds and dump permissions, and only
        // the unit's own operating points written since.
        parts = FPartsBuilt;
        FPartsBuiltAt = FDistributions;
    } else {
        FEcuTypeList.clear();
        for (int32_t p = 0; p < ECU->EnergyTypes().Count(); ++p) {
            TeEngECUEnergyTypeSpecific* part = ECU->EnergyTypes().At(size_t(p));
            TeEngEnergyType* et = part->EnergyType();
            if (et->IgnoreWhenDistributingEnergy()) continue;
            if (!AllTypes) {
                if (CheckSurplus && !part->Output()) continue;
                if (CheckDeficit && !part->Input()) continue;
            }
            const bool append = part->Output() ? et->IsInputOnAnyECUS() : et->IsOutputOnAnyECUS();
            // A part put first goes ahead of those put first before it.
            if (append)
                FEcuTypeList.push_back(part);
            else
                FEcuTypeList.insert(FEcuTypeList.begin(), part);
        }

        // The records stay from call to call: each is written over, none built and copied in
        // (a record holds the two-node pair, read only where TwoNodes is set).
        bool anyPair = false;
        for (TeEngECUEnergyTypeSpecific* part : FEcuTypeList) {
            TeEngEnergyType* et = part->EnergyType();
            const auto& map = et->NodeEnergyTypeMap();
            const bool mapped = map.size() == size_t(nodeCount);
            TeEngNodeEnergyTypeSpecific* lone = LeanStoreBalances && nodeCount == 1 && mapped ? map[0] : nullptr;
            TeEngNodeEnergyTypeSpecific* plain = nullptr;
            if (lone && (lone->Dump() || lone->TransmissionsToOther().Count() != 0 ||
                         lone->TransmissionsFromOther().Count() != 0))
                lone = nullptr;
            if (lone && !lone->Storage()) {
                plain = lone;
                lone = nullptr;
            } else if (lone && lone->Supply()) {
                lone = nullptr;
            }
            if (parts == FPartInfo.size()) FPartInfo.emplace_back();
            TPartInfo& info = FPartInfo[parts++];
            info.Part = part;
            info.Type = et;
            info.AllowDump = DumpAllowed.GetAllowDump(et) || !part->Output();
            info.Consumed = et->IsInputOnAnyECUS();
            info.Map = mapped ? &map : nullptr;
            info.LoneStore = lone;
            info.Plain = plain;
            info.TwoNodes = LeanStoreBalances && nodeCount == 2 && mapped && TwoNodesFit(map, info.Pair);
            anyPair = anyPair || info.TwoNodes;
        }
        // A two-node pair's look-ups are taken anew at every call.
        FPartsBuiltAt = anyPair ? 0 : FDistributions;
        FPartsBuilt = parts;
        FPartsECU = ECU;
        FPartsDumpAllowed = &DumpAllowed;
        FPartsFlags = flags;
    }
    const std::span<const TPartInfo> infos(FPartInfo.data(), parts);
    if (parts == 0) {
        // Nothing to balance: of the steps only the second one's set-up of the room kept
        // free changes anything.
        if (FromNdx < ToNdx && !(StopWhenSettled && FromNdx >= FDistributeTo))
            ECU->SetupReducedStorage(FromNdx, FPeriodLength, DumpAllowed);
        return;
    }
    TeEngNode* const firstNode = nodeCount > 0 ? FNodes.At(0) : nullptr;
    // With the lone storage balance as the only part, the steps before the last run in
    // one tight loop (the content carried on from step to step is most of a dispatch).
    // A step the run leaves to the general path is balanced below, and the run goes on
    // from the next step.
    // The same when the lone store comes with a plain balance (a unit's second output),
    // balanced after it in every step.
    const bool lonePlainRun = parts == 2 && infos[1].Plain && DistribPlainRunFits(infos[1].Plain) &&
                              LoneStoreRunFits(infos[0]);
    const bool loneRun = (parts == 1 && LoneStoreRunFits(infos[0])) || lonePlainRun;
    const TPartInfo* const runPlain = lonePlainRun ? &infos[1] : nullptr;
    // And a plain balance alone.
    const bool plainRun = parts == 1 && infos[0].Plain && DistribPlainRunFits(infos[0].Plain);
    for (int32_t k = FromNdx; k <= ToNdx; ++k) {
        if (k == FromNdx + 1) ECU->SetupReducedStorage(FromNdx, FPeriodLength, DumpAllowed);
        if (loneRun && k > FromNdx && k < FNumberOfPeriods) {
            bool stopped = false;
            k = DistributeLoneStoreRun(infos[0], runPlain, k, std::min(ToNdx, FNumberOfPeriods - 1),
                                       CheckSurplus, CheckDeficit, StopWhenSettled, Surplus, Deficit, ProblemNdx,
                                       ProblemPart, stopped);
            if (stopped) return;
            if (k > ToNdx) return;
        }
        if (plainRun && k > FromNdx && k < FNumberOfPeriods) {
            bool stopped = false;
            k = DistributePlainRun(infos[0], k, std::min(ToNdx, FNumberOfPeriods - 1), CheckSurplus, CheckDeficit,
                                   StopWhenSettled, Surplus, Deficit, ProblemNdx, ProblemPart, stopped);
            if (stopped) return;
            if (k > ToNdx) return;
        }
        bool Unchanged = true;
        bool NoContent = true;
        for (const TPartInfo& info : infos) {
            double s = 0.0;
            double d = 0.0;
            if (info.LoneStore) {
                firstNode->SetOapAndIapBasedOnECUs(k, info.LoneStore);
                BalanceLoneStore(info.LoneStore, info.LoneStore->Storage(), k, info.AllowDump, s, d, Unchanged,
                                 NoContent);
            } else if (info.Plain) {
                firstNode->SetOapAndIapBasedOnECUs(k, info.Plain);
                BalancePlainNode(info.Plain, k, info.AllowDump, s, d, Unchanged, NoContent);
            } else if (info.TwoNodes) {
                info.Pair.Side[0].Node->SetOapAndIapBasedOnECUs(k, info.Pair.Side[0].B);
                info.Pair.Side[1].Node->SetOapAndIapBasedOnECUs(k, info.Pair.Side[1].B);
                ++FStatistics.Balances;
                BalanceTwoNodes(info.Pair, k, info.AllowDump, s, d, Unchanged, NoContent);
            } else {
                for (int32_t n = 0; n < nodeCount; ++n) {
                    TeEngNode* node = FNodes.At(size_t(n));
                    node->SetOapAndIapBasedOnECUs(
                        k, info.Map ? (*info.Map)[size_t(n)] : node->EnergyTypes().GetItemByEnergyType(info.Type));
                }
                BalanceEnergyType(info.Type, k, info.AllowDump, s, d, Unchanged, NoContent);
            }
            if (k > FDistributeTo) FDistributeTo = k;
            if (CheckSurplus && s > EngCompareEpsilon) {
                Surplus = s;
                ProblemNdx = k;
                ProblemPart = info.Part;
                return;
            }
            if (CheckDeficit && d > EngCompareEpsilon) {
                Deficit = d;
                ProblemNdx = k;
                ProblemPart = info.Part;
                return;
            }
            if (CheckSurplus && NoContent && !info.Consumed) Unchanged = true;
        }
        if (StopWhenSettled && Unchanged && k >= FDistributeTo) return;
    }
}

bool TeEngCalculation::LoneStoreRunFits(const TPartInfo& info)
{
    TeEngStorage* st = info.LoneStore ? info.LoneStore->Storage() : nullptr;
    return st && !st->LimitStMax() && TeStepArray::TRunWriter::Fits(st->STuSteps());
}

namespace {

// The inputs of a lone store's run of steps, taken once.
struct TLoneStoreRun {
    TeEngNode* Node;
    TeEngNodeEnergyTypeSpecific* Balance;
    TeStepArray* Contents;
    double Lb;
    const double* De;
    const double* Iap;
    const double* Oap;
    const double* LossEmpty;
    const double* Ratio;
    const double* StMax;
    const TeEngStorage* Store;
    bool CheckSurplus, CheckDeficit, StopWhenSettled, SettledIfEmpty;
    // A plain balance balanced after the store in every step (the unit's second part),
    // with FinishBalance's period length and its own settled-if-empty rule.
    const TDistribPlainNode* Plain;
    double PeriodLength;
    bool PlainSettledIfEmpty;
};

// The outcome of a run: 0 through or left to the general path, 1 surplus, 2 deficit,
// 3 settled; k the step it ended at.
struct TLoneStoreRunEnd {
    int32_t K;
    int Result;
    double Problem;
    double Reduced;
    int32_t DistributeTo;
    bool InPlain;         // the step that ended the run reached the plain balance
    double PlainReduced;  // the plain balance's room kept free as the run leaves it
};

// The forms of a store's loss in a run: none; a constant term in every step of the run
// (the ratio zero, the loss at empty not: known before the run); either, told apart
// step by step; or the storage's own loss of each step, where some step's loss is a line
// in pieces (a joint storage of stores that lose unequally).
enum class TRunLoss { None, Constant, Mixed, Pieces };

// The loop of DistributeLoneStoreRun, made once for each combination of a backup being
// open, a form of the loss, a demand and a plain balance after the store, so that the
// loop carries no test of them. The sums' test and the writer are local objects here, so
// that their state stays in registers.
template <bool Open, TRunLoss Loss, bool Demand, bool Plain>
TLoneStoreRunEnd LoneStoreRunSteps(const TLoneStoreRun& run, int32_t k0, int32_t k1, double prev, double reduced,
                                   int32_t distributeTo)
{
    // Local copies of the inputs (their addresses do not escape, so the writes of the
    // loop cannot change them: they stay in registers), and the plain balance's room
    // kept free carried in one, written back by the caller.
    const TLoneStoreRun r = run;
    const TDistribPlainNode plain = Plain ? *run.Plain : TDistribPlainNode(run.Balance);
    double plainReduced = Plain ? plain.Balance->ReducedStorage : 0.0;
    std::optional<TeStepArray::TRunWriter> usedWriter;
    if (Plain && plain.Supply) usedWriter.emplace(plain.Supply->UsedSteps(), size_t(k1 - k0) + 1);
    const TDistribUsedOfRun usedSteps{usedWriter ? &*usedWriter : nullptr};
    const TeEngNode::TOapIapSums sums(r.Node, r.Balance);
    const TeEngNode::TOapIapSums plainSums(r.Node, Plain ? r.Plain->Balance : r.Balance);
    TeStepArray::TRunWriter writer(*r.Contents, size_t(k1 - k0) + 1);
    const double Lb = r.Lb;
    // The steps from the sums' bound on are left to the general path; below it each
    // step's sums are tested.
    const size_t bound = Plain ? std::min(sums.Bound(), plainSums.Bound()) : sums.Bound();
    const int32_t kLast = int32_t(std::min<int64_t>(k1, int64_t(bound) - 1));
    // DistributeTo becomes the last step balanced: from the first step at or past it on,
    // every balanced step is that step.
    const int32_t distributeTo0 = distributeTo;
    int32_t k = k0;
    // The sums are tested a block of steps ahead (nothing in the run writes them): the
    // steps below checkedTo are known valid.
    int32_t checkedTo = k0;
    for (; k <= kLast; ++k) {
        const size_t i = size_t(k);
        if (k >= checkedTo) [[unlikely]] {
            if (!sums.ValidBelowBound(k)) break;
            if constexpr (Plain) {
                if (!plainSums.ValidBelowBound(k)) break;
            }
            checkedTo = k + 1;
            if (i + 9 <= bound && sums.AllValidBelowBound8(k + 1) &&
                (!Plain || plainSums.AllValidBelowBound8(k + 1)))
                checkedTo += 8;
        }
        double out = Demand ? r.De[i] : 0.0;
        out += r.Iap[i];
        double c = prev - out * Lb;
        if constexpr (Loss == TRunLoss::Constant) {
            // As the mixed form's first branch; a content that is not finite (whose
            // product with a zero ratio is not zero) is left to the general path.
            if (!(std::fabs(prev) <= std::numeric_limits<double>::max())) [[unlikely]]
                break;
            c -= r.LossEmpty[i] * Lb;
        } else if constexpr (Loss == TRunLoss::Mixed) {
            // Without growth the loss does not depend on the content: its term is then
            // taken off the chain from step to step (the same value: a nonzero loss plus
            // a zero product is the loss itself, for any finite content).
            // ratio == 0 and lossEmpty != 0 tested on the bits (the sign bit shifted out:
            // either zero is 0, NaN is not), finite as an exponent below all ones.
            const double ratio = r.Ratio[i];
            const double lossEmpty = r.LossEmpty[i];
            const uint64_t ratioBits = std::bit_cast<uint64_t>(ratio) << 1;
            const uint64_t lossBits = std::bit_cast<uint64_t>(lossEmpty) << 1;
            const uint64_t prevBits = std::bit_cast<uint64_t>(prev) << 1;
            if ((ratioBits == 0) & (lossBits != 0) & (prevBits < (uint64_t(0x7ff) << 53)))
                c -= lossEmpty * Lb;
            else
                c -= (lossEmpty + ratio * std::max(prev, 0.0)) * Lb;
        } else if constexpr (Loss == TRunLoss::Pieces) {
            c -= r.Store->GetLossAt(k, prev) * Lb;
        }
        const double in = 0.0 + r.Oap[i];
        c = c + in * Lb;
        if (std::fabs(c) < 1e-9) [[unlikely]]
            break;
        const double pre = writer.SetGivingPrevAs<Open>(i, c);
        const bool unchanged = EngSameValue(c, pre, EngCompareEpsilon);
        const bool noContent = !(c > 0.0);
        prev = c;
        const double g = std::max(r.StMax[i] - reduced, 0.0);
        const double over = c - g;
        const bool surplus = over > 1e-9;
        const bool deficit = c < -1e-9;
        if (deficit) [[unlikely]] {
            prev = 0.0;
            writer.SetGivingPrevAs<Open>(i, prev);
        }
        // Without an open backup Prev is the value as it now stands.
        const double preNow = Open ? pre : prev;
        reduced = preNow > EngCompareEpsilon ? reduced : 0.0;
        if (surplus && r.CheckSurplus) [[unlikely]]
            return TLoneStoreRunEnd{k, 1, over, reduced, std::max(distributeTo0, k), false, plainReduced};
        if (deficit && r.CheckDeficit) [[unlikely]]
            return TLoneStoreRunEnd{k, 2, 0.0 - c, reduced, std::max(distributeTo0, k), false, plainReduced};
        if constexpr (!Plain) {
            if (r.StopWhenSettled && k >= distributeTo0 && (unchanged || (r.SettledIfEmpty && noContent))) [[unlikely]]
                return TLoneStoreRunEnd{k, 3, 0.0, reduced, k, false, plainReduced};
        } else {
            // DistributeEnergy's step goes on with the plain balance (before the last step
            // its room is what is kept free, which its previous step cleared).
            bool stepUnchanged = unchanged || (r.SettledIfEmpty && noContent);
            bool stepNoContent = noContent;
            double s = 0.0;
            double d = 0.0;
            DistribPlainNodeStep(plain, usedSteps, k, std::max(0.0 - plainReduced, 0.0), r.PeriodLength, s, d,
                                 stepUnchanged, stepNoContent);
            plainReduced = 0.0;
            if (r.CheckSurplus && s > EngCompareEpsilon) [[unlikely]]
                return TLoneStoreRunEnd{k, 1, s, reduced, std::max(distributeTo0, k), true, plainReduced};
            if (r.CheckDeficit && d > EngCompareEpsilon) [[unlikely]]
                return TLoneStoreRunEnd{k, 2, d, reduced, std::max(distributeTo0, k), true, plainReduced};
            if (r.PlainSettledIfEmpty && stepNoContent) stepUnchanged = true;
            if (r.StopWhenSettled && stepUnchanged && k >= distributeTo0) [[unlikely]]
                return TLoneStoreRunEnd{k, 3, 0.0, reduced, k, true, plainReduced};
        }
    }
    return TLoneStoreRunEnd{
        k, 0, 0.0, reduced, k > k0 ? std::max(distributeTo0, k - 1) : distributeTo0, false, plainReduced};
}

template <bool Open, bool Plain, TRunLoss Loss>
TLoneStoreRunEnd LoneStoreRunStepsWith(const TLoneStoreRun& r, int32_t k0, int32_t k1, double prev, double reduced,
                                       int32_t distributeTo)
{
    return r.De ? LoneStoreRunSteps<Open, Loss, true, Plain>(r, k0, k1, prev, reduced, distributeTo)
                : LoneStoreRunSteps<Open, Loss, false, Plain>(r, k0, k1, prev, reduced, distributeTo);
}

template <bool Open, bool Plain>
TLoneStoreRunEnd LoneStoreRunStepsOf(TRunLoss loss, const TLoneStoreRun& r, int32_t k0, int32_t k1, double prev,
                                     double reduced, int32_t distributeTo)
{
    switch (loss) {
    case TRunLoss::Constant:
        return LoneStoreRunStepsWith<Open, Plain, TRunLoss::Constant>(r, k0, k1, prev, reduced, distributeTo);
    case TRunLoss::Mixed:
        return LoneStoreRunStepsWith<Open, Plain, TRunLoss::Mixed>(r, k0, k1, prev, reduced, distributeTo);
    case TRunLoss::Pieces:
        return LoneStoreRunStepsWith<Open, Plain, TRunLoss::Pieces>(r, k0, k1, prev, reduced, distributeTo);
    case TRunLoss::None:
        break;
    }
    return LoneStoreRunStepsWith<Open, Plain, TRunLoss::None>(r, k0, k1, prev, reduced, distributeTo);
}

}  // namespace

int32_t TeEngCalculation::DistributeLoneStoreRun(const TPartInfo& info, const TPartInfo* plain, int32_t k0,
                                                 int32_t k1, bool CheckSurplus, bool CheckDeficit,
                                                 bool StopWhenSettled, double& Surplus, double& Deficit,
                                                 int32_t& ProblemNdx, TeEngECUEnergyTypeSpecific*& ProblemPart,
                                                 bool& stopped)
{
    // DistributeEnergy's step and BalanceLoneStore's arithmetic for the steps k0 .. k1
    // (before the last step, whose bounds differ), in the same order, with the look-ups
    // hoisted and no call in the loop (so the content stays in a register from step to
    // step). A step the loop leaves to the general path (its sums to recompute, a tiny
    // content to zero) ends the run before anything of it changed.
    //
    // The comparisons are those of BalanceLoneStore written out: above the bound g by
    // more than 1e-9 is c - g > 1e-9, below 0 by more than 1e-9 is c < -1e-9; with g >= 0
    // the two exclude each other, and both exceed the 1e-13 at which DistributeEnergy
    // reports them.
    TeEngNodeEnergyTypeSpecific* const b = info.LoneStore;
    TeEngStorage* const st = b->Storage();
    TeStepArray& stu = st->STuSteps();
    EngCheckIndex(k0, stu.Size());
    EngCheckIndex(k1, stu.Size() - 1);
    if (k1 < k0) return k0;
    std::optional<TDistribPlainNode> plainNode;
    if (plain) {
        plainNode.emplace(plain->Plain);
        EngCheckIndex(k1, plain->Plain->IapArr().size());
        if (plainNode->Supply) EngCheckIndex(k1, plainNode->Supply->UsedArr().size());
    }
    const TLoneStoreRun run{b->Node(),
                            b,
                            &stu,
                            b->PeriodLen(),
                            b->Demand() ? b->Demand()->ValueArr().data() : nullptr,
                            b->IapArr().data(),
                            b->OapArr().data(),
                            st->LossEmptyStorageArr().data(),
                            st->RatioArr().data(),
                            st->ValueArr().data(),
                            st,
                            CheckSurplus,
                            CheckDeficit,
                            StopWhenSettled,
                            CheckSurplus && !info.Consumed,
                            plain ? &*plainNode : nullptr,
                            FPeriodLength,
                            plain && CheckSurplus && !plain->Consumed};
    const bool open = stu.Depth() > 0;
    const auto runSteps = [&](TRunLoss loss, int32_t from, int32_t to, double prev, double reduced,
                              int32_t distributeTo) {
        if (plain)
            return open ? LoneStoreRunStepsOf<true, true>(loss, run, from, to, prev, reduced, distributeTo)
                        : LoneStoreRunStepsOf<false, true>(loss, run, from, to, prev, reduced, distributeTo);
        return open ? LoneStoreRunStepsOf<true, false>(loss, run, from, to, prev, reduced, distributeTo)
                    : LoneStoreRunStepsOf<false, false>(loss, run, from, to, prev, reduced, distributeTo);
    };
    TLoneStoreRunEnd end;
    if (!st->LossDefined()) {
        end = runSteps(TRunLoss::None, k0, k1, k0 > 0 ? stu.At(size_t(k0) - 1) : 0.0, b->ReducedStorage,
                       FDistributeTo);
    } else if (st->HasLossPieces()) {
        end = runSteps(TRunLoss::Pieces, k0, k1, k0 > 0 ? stu.At(size_t(k0) - 1) : 0.0, b->ReducedStorage,
                       FDistributeTo);
    } else {
        // The steps of a constant loss first, then the rest told apart step by step. A run
        // split in two gives what one run gives: the second goes on with the first's
        // content, room and reach (its steps all lie past the first's, so its tests of
        // the reach are the same).
        const int32_t constantTo = std::min(k1, st->ConstantLossEnd(k0) - 1);
        end = TLoneStoreRunEnd{
            k0, 0, 0.0, b->ReducedStorage, FDistributeTo, false, plain ? plain->Plain->ReducedStorage : 0.0};
        if (constantTo >= k0) {
            end = runSteps(TRunLoss::Constant, k0, constantTo, k0 > 0 ? stu.At(size_t(k0) - 1) : 0.0, end.Reduced,
                           end.DistributeTo);
            // The second run starts from the plain balance's room as the first left it.
            if (plain) plain->Plain->ReducedStorage = end.PlainReduced;
        }
        if (end.Result == 0 && end.K == std::max(constantTo, k0 - 1) + 1 && end.K <= k1)
            end = runSteps(TRunLoss::Mixed, end.K, k1, end.K > 0 ? stu.At(size_t(end.K) - 1) : 0.0, end.Reduced,
                           end.DistributeTo);
    }
    const int32_t k = end.K;
    // The balances made here: each part in every step up to the one the run stopped at,
    // and in that one up to the part that stopped it.
    const int32_t perStep = plain ? 2 : 1;
    FStatistics.Balances += perStep * (k - k0) + (end.Result == 0 ? 0 : end.InPlain ? 2 : 1);
    b->ReducedStorage = end.Reduced;
    if (plain) plain->Plain->ReducedStorage = end.PlainReduced;
    FDistributeTo = end.DistributeTo;
    if (end.Result == 0) return k;
    stopped = true;
    if (end.Result == 1 || end.Result == 2) {
        (end.Result == 1 ? Surplus : Deficit) = end.Problem;
        ProblemNdx = k;
        ProblemPart = end.InPlain ? plain->Part : info.Part;
    }
    return k;
}

int32_t TeEngCalculation::DistributePlainRun(const TPartInfo& info, int32_t k0, int32_t k1, bool CheckSurplus,
                                             bool CheckDeficit, bool StopWhenSettled, double& Surplus, double& Deficit,
                                             int32_t& ProblemNdx, TeEngECUEnergyTypeSpecific*& ProblemPart,
                                             bool& stopped)
{
    // DistributeEnergy's step and BalancePlainNode for the steps k0 .. k1 (before the last
    // step), with the look-ups taken once.
    TeEngNodeEnergyTypeSpecific* const b = info.Plain;
    const TDistribPlainNode p(b);
    EngCheckIndex(k1, b->IapArr().size());
    if (p.Supply) EngCheckIndex(k1, p.Supply->UsedArr().size());
    const TeEngNode::TOapIapSums sums(b->Node(), b);
    std::optional<TeStepArray::TRunWriter> usedWriter;
    if (p.Supply) usedWriter.emplace(p.Supply->UsedSteps(), size_t(k1 - k0) + 1);
    const TDistribUsedOfRun usedSteps{usedWriter ? &*usedWriter : nullptr};
    const int32_t kLast = int32_t(std::min<int64_t>(k1, int64_t(sums.Bound()) - 1));
    const bool settledIfEmpty = CheckSurplus && !info.Consumed;
    int32_t k = k0;
    for (; k <= kLast; ++k) {
        if (!sums.ValidBelowBound(k)) break;
        double s = 0.0;
        double d = 0.0;
        bool unchanged = true;
        bool noContent = true;
        DistribPlainNodeStep(p, usedSteps, k, std::max(0.0 - b->ReducedStorage, 0.0), FPeriodLength, s, d,
                             unchanged, noContent);
        b->ReducedStorage = 0.0;
        ++FStatistics.Balances;
        if (k > FDistributeTo) FDistributeTo = k;
        if ((CheckSurplus && s > EngCompareEpsilon) || (CheckDeficit && d > EngCompareEpsilon)) {
            if (CheckSurplus && s > EngCompareEpsilon)
                Surplus = s;
            else
                Deficit = d;
            ProblemNdx = k;
            ProblemPart = info.Part;
            stopped = true;
            return k;
        }
        if (settledIfEmpty && noContent) unchanged = true;
        if (StopWhenSettled && unchanged && k >= FDistributeTo) {
            stopped = true;
            return k;
        }
    }
    return k;
}

void TeEngCalculation::DistributeAllPeriods(int32_t Start)
{
    EnsureDistributionParts();
    // Each type's balances by node, with the lines of the node's units of that type, found
    // once: every step then adds the same loads in the same order (the units in the
    // node's order, the output before the input).
    struct TLines {
        TeEngEnergyConversionUnit* Unit;
        TeEngOutput* Out;
        TeEngInput* In;
    };
    struct TSums {
        TeEngNodeEnergyTypeSpecific* Balance;
        size_t First, End;  // into lines
    };
    std::vector<TLines> lines;
    std::vector<TSums> sums;
    // Per type: where its sums end, and how BalanceEnergyType would balance it on one
    // node (no balance there, or a plain one it finishes at once), so that a step takes
    // that way without the look-ups (the model's lists stay as they are for the steps).
    struct TTypeWay {
        TeEngEnergyType* Type;
        size_t SumsEnd;
        bool Absent;                          // one node without a balance of the type
        TeEngNodeEnergyTypeSpecific* Plain;  // one node, a balance without storage, dump or line
    };
    std::vector<TTypeWay> types(size_t(std::max(FEnergyTypes.Count(), 0)));
    for (int32_t e = 0; e < FEnergyTypes.Count(); ++e) {
        TeEngEnergyType* et = FEnergyTypes.Items(e);
        TTypeWay& way = types[size_t(e)];
        way = {et, 0, false, nullptr};
        if (FNodes.Count() == 1) {
            const auto& map = et->NodeEnergyTypeMap();
            TeEngNodeEnergyTypeSpecific* b = map.size() == 1 ? map[0] : FNodes.At(0)->EnergyTypes().GetItemByEnergyType(et);
            if (!b)
                way.Absent = true;
            else if (LeanStoreBalances && !b->Storage() && !b->Dump() && b->TransmissionsToOther().Count() == 0 &&
                     b->TransmissionsFromOther().Count() == 0)
                way.Plain = b;
        }
        for (int32_t n = 0; n < FNodes.Count(); ++n) {
            TeEngNode* node = FNodes.At(size_t(n));
            TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().GetItemByEnergyType(et);
            if (!b) continue;
            const size_t first = lines.size();
            for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u) {
                TeEngEnergyConversionUnit* unit = node->EnergyConversionUnits().At(size_t(u));
                const TeEngECUEnergyTypeSpecific* part = unit->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
                if (part && (part->Output() || part->Input())) lines.push_back({unit, part->Output(), part->Input()});
            }
            sums.push_back({b, first, lines.size()});
        }
        way.SumsEnd = sums.size();
    }
    for (int32_t k = Start; k <= FNumberOfPeriods; ++k) {
        size_t i = 0;
        for (const TTypeWay& way : types) {
            for (; i < way.SumsEnd; ++i) {
                const TSums& sum = sums[i];
                double oap = 0.0;
                double iap = 0.0;
                for (size_t j = sum.First; j < sum.End; ++j) {
                    const TLines& l = lines[j];
                    const double delta = l.Unit->GetDelta(k);
                    if (delta < -EngCompareEpsilon) continue;
                    if (l.Out) oap += l.Out->GetLoad(k, delta);
                    if (l.In) iap += l.In->GetLoad(k, delta);
                }
                sum.Balance->SetOap(k, oap);
                sum.Balance->SetIap(k, iap);
            }
            double s = 0.0;
            double d = 0.0;
            bool unchanged = true;
            bool noContent = true;
            // BalanceEnergyType's one-node ways, taken straight.
            if (way.Absent) {
                ++FStatistics.Balances;
            } else if (way.Plain) {
                ++FStatistics.Balances;
                FinishPlainStep(way.Plain, k, true, FNumberOfPeriods, FPeriodLength, s, d, unchanged, noContent);
            } else {
                BalanceEnergyType(way.Type, k, true, s, d, unchanged, noContent);
            }
        }
    }
}

void TeEngCalculation::SingleNodeDumps(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, int32_t Ndx,
                                       bool AllowDump)
{
    for (TeEngNodeEnergyTypeSpecific* b : balances) {
        if (!b || !b->Dump()) continue;
        const double content = b->GetCalculatedSTu(Ndx);
        const double cap = b->GetSTmax(Ndx);
        if (EngCompareValue(content, cap, EngCompareEpsilon) <= 0) continue;
        double dumped = b->GetDUap(Ndx);
        dumped += std::min((content - cap) / FPeriodLength, b->GetDUmax(Ndx) - dumped);
        if (!AllowDump) dumped = std::min(b->GetPrevDUap(Ndx), dumped);
        b->SetDUap(Ndx, dumped);
    }
}

const TeEngCalculation::TNetPlan& TeEngCalculation::NetPlanOf(const TeEngEnergyType* et,
                                                              const std::vector<TeEngNodeEnergyTypeSpecific*>& balances)
{
    const size_t e = size_t(et->UID());
    if (FNetPlans.size() <= e) FNetPlans.resize(e + 1);
    TNetPlan& plan = FNetPlans[e];
    bool fits = plan.Balances == balances && plan.AllTransmissions == FTransmissions.Count();
    for (size_t i = 0; fits && i < balances.size(); ++i)
        fits = !balances[i] || plan.Counts[i] == balances[i]->TransmissionsToOther().Count();
    if (fits) return plan;
    plan.Balances = balances;
    plan.AllTransmissions = FTransmissions.Count();
    plan.Counts.assign(balances.size(), 0);
    plan.Trs.clear();
    plan.FirstOf.assign(balances.size() + 1, 0);
    for (size_t i = 0; i < balances.size(); ++i) {
        plan.FirstOf[i] = int32_t(plan.Trs.size());
        TeEngNodeEnergyTypeSpecific* b = balances[i];
        if (!b) continue;
        plan.Counts[i] = b->TransmissionsToOther().Count();
        for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t) {
            TeEngTransmission* tr = b->TransmissionsToOther().At(size_t(t));
            TeEngTransmission* rev = tr->NodeToSpec() ? TransmissionTo(tr->NodeToSpec(), tr->NodeFrom()) : nullptr;
            const int32_t from = tr->NodeFrom()->NodeIndex();
            const int32_t to = tr->NodeTo()->NodeIndex();
            plan.Trs.push_back(TNetTransmission{tr, rev, from, to, from <= to && rev});
        }
    }
    plan.FirstOf[balances.size()] = int32_t(plan.Trs.size());
    return plan;
}

void TeEngCalculation::SetFlowEdges(const TNetPlan& plan, int32_t Ndx)
{
    FFlowCalc->ClearEdgeCapacities();
    for (size_t i = 0; i < plan.Balances.size(); ++i) {
        TeEngNodeEnergyTypeSpecific* b = plan.Balances[i];
        if (!b || plan.FirstOf[i] == plan.FirstOf[i + 1]) continue;
        const bool starting = FNodes.At(i)->ECUStarting() > 0;
        const double leaving = starting ? b->GetSumTRapTo(Ndx) : 0.0;
        const double room = std::max(0.0, b->SendingRoom(Ndx));
        for (int32_t t = plan.FirstOf[i]; t < plan.FirstOf[i + 1]; ++t) {
            const TNetTransmission& n = plan.Trs[size_t(t)];
            const double F = n.Tr->GetTRmax(Ndx);
            const double G = n.Tr->GetTRap(Ndx);
            const double R = n.Rev ? n.Rev->GetTRap(Ndx) : 0.0;
            double cap;
            if (EngSameValue(F, 0.0))
                cap = starting ? std::max(0.0, R - leaving) : std::max(0.0, R);
            else
                cap = std::max(0.0, F - G + R);
            FFlowCalc->SetCapacityOnEdge(int32_t(i), n.To, std::min(cap, room));
        }
    }
}

void TeEngCalculation::AddFlowsToTransmissions(const TNetPlan& plan, int32_t Ndx)
{
    for (const TNetTransmission& n : plan.Trs) {
        const double f = FFlowCalc->GetFlowOnEdge(n.From, n.To);
        if (f != 0.0) n.Tr->SetTRap(Ndx, n.Tr->GetTRap(Ndx) + f);
    }
}

// Inline where it is called: FinishBalance and the two-node balance.
[[gnu::always_inline]] inline void TeEngCalculation::FinishBalanceWith(TeEngNodeEnergyTypeSpecific* b, double c,
                                                                       int32_t Ndx, bool AllowDump, double& Surplus,
                                                                       double& Deficit, bool& Unchanged,
                                                                       bool& NoContent)
{
    const int32_t N = FNumberOfPeriods;
    const size_t k = size_t(Ndx);
    const double L = FPeriodLength;
    TeEngStorage* st = b->Storage();
    if (std::fabs(c) < 1e-9) c = 0.0;
    const double pre = st ? st->GetPrevSTu(Ndx) : 0.0;
    // Within a trial the content before it stays what it was; without one it is the
    // content as this step leaves it.
    const bool open = st && st->STuSteps().Depth() > 0;
    if (!EngSameValue(c, pre, EngCompareEpsilon)) Unchanged = false;
    if (c > 0.0) NoContent = false;
    if (st) st->SetSTu(Ndx, c);
    double g;
    if (Ndx == N && !(AllowDump && b->AnyDumpsICanUse()))
        g = std::max(b->UltimoMaxDesired(), st ? st->GetOrigSTu(N) : 0.0);
    else
        g = std::max((st ? st->GetSTmax(Ndx) : 0.0) - b->ReducedStorage, 0.0);
    const double l = Ndx == N && st ? b->UltimoMinDesired() : 0.0;
    if (EngCompareValue(c, g, 1e-9) > 0) {
        if (TeEngSupply* su = b->Supply()) {
            c = std::max(g, c - (su->ValueAt(k) - su->GetUsed(Ndx)) * L);
            if (st) st->SetSTu(Ndx, c);
            if (c - g > EngCompareEpsilon) Surplus += c - g;
        } else {
            Surplus += c - g;
        }
    }
    if (EngCompareValue(c, l, 1e-9) < 0) {
        Deficit += l - c;
        if (st) st->SetSTu(Ndx, std::max(0.0, c));
    }
    const double preNow = st ? (open ? pre : st->STuAt(k)) : 0.0;
    if (!(preNow > EngCompareEpsilon)) b->ReducedStorage = 0.0;
}

bool TeEngCalculation::TwoNodesFit(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, TTwoNodes& pair) const
{
    if (FNodes.Count() != 2 || balances.size() != 2) return false;
    for (size_t i = 0; i < 2; ++i) {
        TeEngNodeEnergyTypeSpecific* b = balances[i];
        if (!b || b->Dump() || b->Node() != FNodes.At(i) || b->Node()->NodeIndex() != int32_t(i)) return false;
        if (b->IapArr().size() != size_t(FNumberOfPeriods) + 1 || b->OapArr().size() != b->IapArr().size())
            return false;
        TTwoNodeSide& s = pair.Side[i];
        s = TTwoNodeSide{b,
                         b->Node(),
                         b->Storage(),
                         b->Supply(),
                         nullptr,
                         nullptr,
                         b->Demand() ? b->Demand()->ValueArr().data() : nullptr,
                         b->IapArr().data(),
                         b->OapArr().data(),
                         b->PeriodLen()};
    }
    TeEngNodeEnergyTypeSpecific* const a = balances[0];
    TeEngNodeEnergyTypeSpecific* const b = balances[1];
    const int32_t counts = a->TransmissionsToOther().Count() + a->TransmissionsFromOther().Count() +
                           b->TransmissionsToOther().Count() + b->TransmissionsFromOther().Count();
    if (counts == 0) {
        pair.Network = false;
        return true;
    }
    // One transmission each way, each the other's reverse as the network rule finds it.
    if (a->TransmissionsToOther().Count() != 1 || a->TransmissionsFromOther().Count() != 1 ||
        b->TransmissionsToOther().Count() != 1 || b->TransmissionsFromOther().Count() != 1)
        return false;
    TeEngTransmission* const ab = a->TransmissionsToOther().At(0);
    TeEngTransmission* const ba = b->TransmissionsToOther().At(0);
    if (ab == ba || b->TransmissionsFromOther().At(0) != ab || a->TransmissionsFromOther().At(0) != ba) return false;
    if (ab->NodeFrom() != a->Node() || ab->NodeTo() != b->Node() || ab->NodeToSpec() != b) return false;
    if (ba->NodeFrom() != b->Node() || ba->NodeTo() != a->Node() || ba->NodeToSpec() != a) return false;
    for (const TeEngTransmission* t : {ab, ba})
        if (t->TRapArr().size() != size_t(FNumberOfPeriods) + 1 || t->LossArr().size() != t->TRapArr().size())
            return false;
    pair.Side[0].Out = ab;
    pair.Side[0].In = ba;
    pair.Side[1].Out = ba;
    pair.Side[1].In = ab;
    pair.Network = true;
    return true;
}

bool TeEngCalculation::TwoNodeFlowPass(const TTwoNodes& pair, int32_t Ndx, double cap0, double cap1, bool& pushed)
{
    // The pass's sources and sinks as the network sees them; a flow needs one of each.
    const int c0 = EngCompareValue(cap0, 0.0, 1e-12);
    const int c1 = EngCompareValue(cap1, 0.0, 1e-12);
    if (!((c0 > 0 || c1 > 0) && (c0 < 0 || c1 < 0))) return false;
    // From the source s to the sink t: the network's one augmenting path is source, s, t,
    // sink, each edge's residual the capacity (no flow yet), and the flow the least of
    // them, taken in the path's order from the sink back. After it one edge of the path
    // is full, so no second path exists.
    const int32_t from = c0 > 0 ? 0 : 1;
    const TTwoNodeSide& s = pair.Side[from];
    const double capS = from == 0 ? cap0 : cap1;
    const double capT = from == 0 ? cap1 : cap0;
    TeEngTransmission* const out = s.Out;
    TeEngTransmission* const back = s.In;
    // The edge's capacity as the network rule sets it.
    const bool starting = s.Node->ECUStarting() > 0;
    const double F = out->GetTRmax(Ndx);
    const double G = out->GetTRap(Ndx);
    const double R = back->GetTRap(Ndx);
    double edge;
    if (EngSameValue(F, 0.0)) {
        const double leaving = starting ? 0.0 + G : 0.0;
        edge = starting ? std::max(0.0, R - leaving) : std::max(0.0, R);
    } else {
        edge = std::max(0.0, F - G + R);
    }
    edge = std::min(edge, std::max(0.0, s.B->SendingRoom(Ndx)));
    // The residuals with no flow yet are the capacities: the sink's edge takes the
    // sink's need, the source's edge gives the source's excess. The search goes on only
    // over residuals above the network's tolerance (a NaN stops it too).
    constexpr double FlowTolerance = 1e-12;
    const double toSink = -capT;
    const double fromSource = capS;
    const double along = edge;
    if (!(fromSource > FlowTolerance) || !(along > FlowTolerance) || !(toSink > FlowTolerance)) return true;
    double push = std::numeric_limits<double>::max();
    push = std::min(push, toSink);
    push = std::min(push, along);
    push = std::min(push, fromSource);
    if (push <= FlowTolerance) return true;
    // The flow added to the transmission that carries it (the other one carries none).
    out->SetTRap(Ndx, out->GetTRap(Ndx) + push);
    pushed = true;
    return true;
}

// Flattened: the step arrays' writes and reads, FinishBalance and the contents inline in
// one body (a dispatch of two sites is mostly these steps).
[[gnu::flatten]] void TeEngCalculation::BalanceTwoNodes(const TTwoNodes& pair, int32_t Ndx, bool AllowDump,
                                                        double& Surplus, double& Deficit, bool& Unchanged,
                                                        bool& NoContent)
{
    EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
    const TTwoNodeSide& a = pair.Side[0];
    const TTwoNodeSide& b = pair.Side[1];
    if (!pair.Network) {
        // Each node on its own, as without a transmission of the type.
        for (const TTwoNodeSide& side : pair.Side) {
            if (side.St)
                FinishBalance(side.B, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
            else
                FinishPlainNode(side.B, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
        }
        return;
    }
    const double L = FPeriodLength;
    // x / L; a division by 1 gives x itself, bit for bit.
    const bool unitLength = L == 1.0;
    const auto perL = [L, unitLength](double x) { return unitLength ? x : x / L; };
    // Back to the flows before the trial, and only the difference of opposite flows.
    TeStepArray& ab = a.Out->TRapSteps();
    TeStepArray& ba = b.Out->TRapSteps();
    ab.Set(Ndx, ab.Depth() > 0 ? ab.Prev(Ndx) : 0.0);
    ba.Set(Ndx, ba.Depth() > 0 ? ba.Prev(Ndx) : 0.0);
    {
        const double M = ab.Get(Ndx);
        const double R = ba.Get(Ndx);
        if (EngSameValue(M, R)) {
            ab.Set(Ndx, 0.0);
            ba.Set(Ndx, 0.0);
        } else if (M > R) {
            ab.Set(Ndx, M - R);
            ba.Set(Ndx, 0.0);
        } else {
            ba.Set(Ndx, R - M);
            ab.Set(Ndx, 0.0);
        }
    }

    // A content depends on the step's transmissions and on nothing else the balance
    // writes (a supply's used amount it writes is the same again for the same content):
    // it is computed again only after a flow changed them, as the general rule's
    // recalculation would give the same.
    // Pass 1: sharing.
    double c0 = TwoNodeContent(a, Ndx);
    double c1 = TwoNodeContent(b, Ndx);
    bool pushed = false;
    const bool flowed = TwoNodeFlowPass(pair, Ndx, perL(c0), perL(c1), pushed);

    // Pass 2: room in storages.
    if (flowed && pushed) {
        c0 = TwoNodeContent(a, Ndx);
        c1 = TwoNodeContent(b, Ndx);
        pushed = false;
    }
    const double cap0 = perL(c0) - perL(std::max((a.St ? a.St->GetSTmax(Ndx) : 0.0) - a.B->ReducedStorage, 0.0));
    const double cap1 = perL(c1) - perL(std::max((b.St ? b.St->GetSTmax(Ndx) : 0.0) - b.B->ReducedStorage, 0.0));
    TwoNodeFlowPass(pair, Ndx, cap0, cap1, pushed);

    // No dumps: no pass 3. A's finish writes nothing B's content reads.
    if (pushed) {
        c0 = TwoNodeContent(a, Ndx);
        c1 = TwoNodeContent(b, Ndx);
    }
    FinishBalanceWith(a.B, c0, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
    FinishBalanceWith(b.B, c1, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
}

void TeEngCalculation::BalanceEnergyType(TeEngEnergyType* EnergyType, int32_t Ndx, bool AllowDump, double& Surplus,
                                         double& Deficit, bool& Unchanged, bool& NoContent)
{
    Surplus = 0.0;
    Deficit = 0.0;
    ++FStatistics.Balances;
    if (!FDistributionReady) EnsureDistributionParts();
    if (FNodes.Count() == 1) {
        // One node: no network, no transmissions.
        const auto& map = EnergyType->NodeEnergyTypeMap();
        TeEngNodeEnergyTypeSpecific* b =
            map.size() == 1 ? map[0] : FNodes.At(0)->EnergyTypes().GetItemByEnergyType(EnergyType);
        if (!b) return;
        // A balance without a storage, dump or line takes the plain balance's finish, as
        // a trial's distribution gives it (the same terms in the same order).
        if (LeanStoreBalances && !b->Storage() && !b->Dump() && b->TransmissionsToOther().Count() == 0 &&
            b->TransmissionsFromOther().Count() == 0) {
            FinishPlainNode(b, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
            return;
        }
        if (b->TransmissionsToOther().Count() > 0) b->ClearTRapToAll(Ndx);
        if (TeEngDump* d = b->Dump()) {
            d->SetDUap(Ndx, 0.0);
            FBalances.assign(1, b);
            SingleNodeDumps(FBalances, Ndx, AllowDump);
        }
        FinishBalance(b, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
        return;
    }
    const bool mapped = EnergyType->NodeEnergyTypeMap().size() == size_t(FNodes.Count());
    if (!mapped) BalancesOf(EnergyType, FBalances);
    const std::vector<TeEngNodeEnergyTypeSpecific*>& balances = mapped ? EnergyType->NodeEnergyTypeMap() : FBalances;
    if (LeanStoreBalances && FNodes.Count() == 2) {
        TTwoNodes pair;
        if (TwoNodesFit(balances, pair)) {
            BalanceTwoNodes(pair, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
            return;
        }
    }
    const double L = FPeriodLength;
    bool anyDump = false;
    bool anyTransmission = false;
    for (TeEngNodeEnergyTypeSpecific* b : balances) {
        if (!b) continue;
        // The network rule sets the transmissions back to their amounts before the trial
        // in place of clearing them first: nothing reads them in between.
        if (b->TransmissionsToOther().Count() > 0 || b->TransmissionsFromOther().Count() > 0) anyTransmission = true;
        if (TeEngDump* d = b->Dump()) {
            d->SetDUap(Ndx, 0.0);
            anyDump = true;
        }
    }

    if (FNodes.Count() < 2 || !anyTransmission) {
        // Without a transmission of the type nothing can flow: the passes would find no
        // flow, and the nodes' supplies they set are set again to the same amounts by
        // the dumps and the finish, so each node is balanced on its own.
        if (anyDump) SingleNodeDumps(balances, Ndx, AllowDump);
    } else {
        const int32_t n = FNodes.Count();
        const TNetPlan& plan = NetPlanOf(EnergyType, balances);
        if (FCalcSTu.size() < size_t(n)) FCalcSTu.resize(size_t(n));
        // Back to the flows before the trial, and only the difference of opposite flows.
        for (const TNetTransmission& t : plan.Trs) t.Tr->SetTRap(Ndx, t.Tr->GetPrevTRap(Ndx));
        for (const TNetTransmission& t : plan.Trs) {
            if (!t.Nets) continue;
            TeEngTransmission* tr = t.Tr;
            TeEngTransmission* rev = t.Rev;
            const double M = tr->GetTRap(Ndx);
            const double R = rev->GetTRap(Ndx);
            if (EngSameValue(M, R)) {
                tr->SetTRap(Ndx, 0.0);
                rev->SetTRap(Ndx, 0.0);
            } else if (M > R) {
                tr->SetTRap(Ndx, M - R);
                rev->SetTRap(Ndx, 0.0);
            } else {
                rev->SetTRap(Ndx, R - M);
                tr->SetTRap(Ndx, 0.0);
            }
        }

        // A pass sets the nodes' capacities; the network runs only where a flow can
        // arise (a source and a sink), else every flow is 0 and the pass changes
        // nothing.
        int32_t sources = 0;
        int32_t sinks = 0;
        const auto setNode = [&](int32_t i, double cap) {
            FFlowCalc->SetCapacityOnNode(i, cap);
            const int c = EngCompareValue(cap, 0.0, 1e-12);
            sources += c > 0;
            sinks += c < 0;
        };
        const auto runPass = [&]() {
            const bool flows = sources > 0 && sinks > 0;
            sources = 0;
            sinks = 0;
            if (!flows) return false;
            SetFlowEdges(plan, Ndx);
            FFlowCalc->DoMaxFlow(nullptr);
            return true;
        };

        // Pass 1: sharing.
        for (int32_t i = 0; i < n; ++i) {
            TeEngNode* node = FNodes.At(size_t(i));
            TeEngNodeEnergyTypeSpecific* b = balances[size_t(i)];
            TeEngNodeSortListItem& item = FNodeSortList->GetItem(i);
            item.Node = node;
            item.NodeSpec = b;
            item.AccessToStore = b ? b->AnyStoragesImDeliveringToWithCapacity(Ndx, 0.0) : false;
            item.Startup = node->ECUStarting() > 0;
            const double c = b ? b->GetCalculatedSTu(Ndx) : 0.0;
            FCalcSTu[size_t(i)] = c;
            item.CalcStu = b ? c / L : 0.0;
            node->SetSortIndex(i);
            setNode(i, item.CalcStu);
        }
        // Without a flow in the first pass the contents stay what they were (and their
        // recalculation would set the supplies to the same amounts again).
        const bool flowed = runPass();
        if (flowed) AddFlowsToTransmissions(plan, Ndx);

        // Pass 2: room in storages.
        for (int32_t i = 0; i < n; ++i) {
            TeEngNodeEnergyTypeSpecific* b = balances[size_t(i)];
            double cap = 0.0;
            if (b) {
                const double c = flowed ? b->GetCalculatedSTu(Ndx) : FCalcSTu[size_t(i)];
                cap = c / L - std::max(b->GetSTmax(Ndx) - b->ReducedStorage, 0.0) / L;
            }
            setNode(i, cap);
        }
        if (runPass()) AddFlowsToTransmissions(plan, Ndx);

        // Local dumps, then pass 3: dumps elsewhere.
        SingleNodeDumps(balances, Ndx, AllowDump);
        if (anyDump) {
            for (int32_t i = 0; i < n; ++i) {
                TeEngNodeEnergyTypeSpecific* b = balances[size_t(i)];
                double cap = 0.0;
                if (b) {
                    const double over = std::max((b->GetCalculatedSTu(Ndx) - b->GetSTmax(Ndx)) / L, 0.0);
                    if (over > 0.0) {
                        cap = over;
                    } else {
                        // A sink without limit (a market at its node) has room for what
                        // comes over the lines, whatever its node's own supply left in it;
                        // for a trial that may not dump it has none (what it held before
                        // is that supply's, not the trial's to take back).
                        const TeEngDump* d = b->Dump();
                        double room;
                        if (d && d->InfiniteInAllPeriods()) {
                            room = AllowDump ? EngInfinite : 0.0;
                        } else {
                            room = std::max(b->GetDUmax(Ndx) - b->GetDUap(Ndx), 0.0);
                            if (!AllowDump) room = std::min(room, b->GetPrevDUap(Ndx));
                        }
                        if (room > 0.0) cap = -room;
                    }
                }
                setNode(i, cap);
            }
            if (runPass()) {
                for (int32_t i = 0; i < n; ++i) {
                    TeEngNodeEnergyTypeSpecific* b = balances[size_t(i)];
                    if (!b) continue;
                    const double net = FFlowCalc->GetCapacityOnNode(i);
                    if (net > 0.0) {
                        double dumped = b->GetDUap(Ndx) + net;
                        if (!AllowDump) dumped = std::min(dumped, b->GetPrevDUap(Ndx));
                        b->SetDUap(Ndx, dumped);
                    }
                }
                AddFlowsToTransmissions(plan, Ndx);
            }
        }
    }

    for (TeEngNodeEnergyTypeSpecific* b : balances)
        if (b) FinishBalance(b, Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
}

void TeEngCalculation::BalanceLoneStore(TeEngNodeEnergyTypeSpecific* b, TeEngStorage* st, int32_t Ndx,
                                        bool AllowDump, double& Surplus, double& Deficit, bool& Unchanged,
                                        bool& NoContent)
{
    ++FStatistics.Balances;
    Surplus = 0.0;
    Deficit = 0.0;
    const int32_t N = FNumberOfPeriods;
    EngCheckIndex(Ndx, size_t(N) + 1);
    const size_t k = size_t(Ndx);
    // The content the step leaves, as GetCalculatedSTu has it without dump, supply and
    // transmissions (a supply of 0 stays in the sum: it turns -0 into +0).
    const double Lb = b->PeriodLen();
    const double prev = Ndx > 0 ? st->STuAt(k - 1) : 0.0;
    double out = b->Demand() ? b->Demand()->ValueAt(k) : 0.0;
    out += b->IapArr()[k];
    double c = prev - out * Lb;
    if (st->LossDefined()) c -= st->GetLossAt(Ndx, prev) * Lb;
    const double in = 0.0 + b->OapArr()[k];
    c = c + in * Lb;

    // FinishBalance with a storage and no supply.
    if (std::fabs(c) < 1e-9) c = 0.0;
    const TeStepArray& stu = st->STuSteps();
    const double pre = stu.Prev(Ndx);
    const bool open = stu.Depth() > 0;
    if (!EngSameValue(c, pre, EngCompareEpsilon)) Unchanged = false;
    if (c > 0.0) NoContent = false;
    st->SetSTu(Ndx, c);
    double g;
    if (Ndx == N && !(AllowDump && b->AnyDumpsICanUse()))
        g = std::max(b->UltimoMaxDesired(), st->GetOrigSTu(N));
    else
        g = std::max(st->GetSTmax(Ndx) - b->ReducedStorage, 0.0);
    const double l = Ndx == N ? b->UltimoMinDesired() : 0.0;
    if (EngCompareValue(c, g, 1e-9) > 0) Surplus += c - g;
    if (EngCompareValue(c, l, 1e-9) < 0) {
        Deficit += l - c;
        st->SetSTu(Ndx, std::max(0.0, c));
    }
    const double preNow = open ? pre : st->STuAt(k);
    if (!(preNow > EngCompareEpsilon)) b->ReducedStorage = 0.0;
}

void TeEngCalculation::FinishPlainNode(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump, double& Surplus,
                                       double& Deficit, bool& Unchanged, bool& NoContent)
{
    FinishPlainStep(b, Ndx, AllowDump, FNumberOfPeriods, FPeriodLength, Surplus, Deficit, Unchanged, NoContent);
}

void TeEngCalculation::FinishBalance(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump, double& Surplus,
                                     double& Deficit, bool& Unchanged, bool& NoContent)
{
    FinishBalanceWith(b, b->GetCalculatedSTu(Ndx), Ndx, AllowDump, Surplus, Deficit, Unchanged, NoContent);
}


}  // namespace kx
