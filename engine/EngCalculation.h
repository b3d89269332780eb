// The dispatch engine of one calculation period (TeEngCalculation): the model it owns
// (energy types, nodes with their balances and units, transmissions), the operations
// that build it, the set-up with its priority list, the dispatch loop that tries the
// candidates from the cheapest on (each start a trial kept or taken back), and the
// energy distribution that balances the nodes after units changed their operating
// points.
//
// Model data is public to read: the bridge that builds the model and collates its
// results and the mixed-integer model writer reach every object through Nodes(),
// Transmissions() and EnergyTypes(); every per-step array is a flat vector of N + 1
// entries (see docs/engine.md).
#pragma once

#include "engine/EngBase.h"
#include "engine/EngFlow.h"
#include "engine/EngNode.h"
#include "engine/EngSortedList.h"
#include "engine/EngUnit.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TSortInfo;

enum class TCalculationStatus : int32_t { csOK, csStopped, csFailed };
enum class TCalculationEvent : int32_t { ceTryToStart, ceCommit, ceRollback };

using IEngECUInsertedHandler = std::function<bool(TSortInfo* Item, bool fullCommit)>;
using TDoLogCB = std::function<void(TCalculationEvent Event, TSortInfo* Item, double v1, double v2, double v3,
                                    double v4)>;
using TDoBasicLogCB = std::function<void(const QString& Text)>;
using TDataUpdatedCB = std::function<void(int32_t Level)>;
using TEnableStepCB = std::function<void()>;

// One entry per node of the energy distribution's working list.
struct TeEngNodeSortListItem {
    TeEngNode* Node = nullptr;
    double CalcStu = 0.0;
    TeEngNodeEnergyTypeSpecific* NodeSpec = nullptr;
    bool AccessToStore = false;
    bool Startup = false;
};

class TeEngNodeSortList {
public:
    explicit TeEngNodeSortList(int32_t lCount) : FItems(size_t(std::max(lCount, 0))) {}
    TeEngNodeSortListItem& GetItem(int32_t Index)
    {
        EngCheckIndex(Index, FItems.size());
        return FItems[size_t(Index)];
    }
    int32_t Count() const noexcept { return int32_t(FItems.size()); }

private:
    std::vector<TeEngNodeSortListItem> FItems;
};

class TeEngCalculation {
public:
    TeEngCalculation();
    virtual ~TeEngCalculation();
    TeEngCalculation(const TeEngCalculation&) = delete;
    TeEngCalculation& operator=(const TeEngCalculation&) = delete;

    // How the dispatch loop walks its list. With parking (the default) a candidate whose
    // turn changed nothing waits, without being looked at, until a value in the steps it
    // depends on changes; the plain walk looks at every candidate in every pass. Both
    // give the same dispatch.
    bool ParkWaitingCandidates = true;
    // The lone storage balance at a single node takes the lean path of the distribution
    // (BalanceLoneStore), and so does a type's balance at the two nodes of a two-node
    // model (BalanceTwoNodes); false sends them through the general one. Both give the
    // same dispatch to the last bit.
    bool LeanStoreBalances = true;
    // Statistics of the last Calculate.
    struct TStatistics {
        int64_t Passes = 0;
        int64_t Trials = 0;
        int64_t Evaluations = 0;
        int64_t Balances = 0;  // energy types balanced in one step
    };
    const TStatistics& Statistics() const noexcept { return FStatistics; }

    // Empties the model (callbacks and settings stay).
    void Clear();

    // --- building -----------------------------------------------------------------------
    int32_t AddEnergyType(const QString& lName);
    int32_t AddNode(const QString& lName);

    TeEngDemand* AddDemand(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue, bool lInfinite,
                           double lConstValue);
    TeEngDump* AddDump(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue, bool lInfinite,
                       double lConstValue);
    TeEngStorage* AddStorage(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue, bool lInfinite,
                             double lConstValue);
    TeEngSupply* AddSupply(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue, bool lInfinite,
                           double lConstValue);
    // Every connection exists in both directions: the reverse one is created with
    // capacity 0 (unlimited with lInfiniteOther) when missing; the caller sets the
    // capacity of the returned direction.
    TeEngTransmission* AddTransmission(int32_t lEnergyTypeNdx, int32_t lNodeFromNdx, int32_t lNodeToNdx,
                                       bool lInfiniteOther, TPersistent* lOwnerObject);
    TeEngEnergyConversionUnit* AddEnergyConversionUnit(int32_t NodeNdx, const QString& lName, int32_t lOrderNdx);

    // --- reading ------------------------------------------------------------------------
    TDateTime GetDateTimeForInterval(int32_t lNdx) const;
    double GetAccumulatedPeakOutput(const TeEngEnergyType* lEnergyType);
    double GetAccumulatedPeakInput(const TeEngEnergyType* lEnergyType);

    // Fills the energy types' node maps and reads the network-wide flags of the lines.
    void InitializeModel();
    int32_t GetNumberOfItemsOnStartupList() const noexcept { return FSortedListOrigCount; }

    // --- set-up and dispatch ----------------------------------------------------------------
    // Readies the model: transmission lists, start priorities, the start-up list and,
    // unless for the solver path, its filters and one distribution of every step.
    void SetupCalculation(bool forSolver);
    // Gives whether items were inserted after the start-ups were sorted in.
    bool BuildStartupList(bool forSolver);
    // Dispatches the period by priority.
    TCalculationStatus Calculate();
    bool CanStart(TSortInfo* Item, bool fromTrial, int32_t lastNdx, bool& Blocked);
    bool EmptyStorageRuleAllows(TSortInfo* Item, double aBottomLimit);
    void Commit(TSortInfo* Item, bool fullCommit);
    void Rollback(TSortInfo* Item);
    // The trial of one candidate; the caller backs up before and commits or rolls back.
    bool TryToStart(TSortInfo* Item, TeEngECUEnergyTypeSpecific* SupplyFor, TeEngECUEnergyTypeSpecific* ConsumeFor);

    // --- energy distribution ------------------------------------------------------------
    // Inline up to the deficit check that balances nothing (a trial asks it once, and most
    // units' inputs are left out of the distribution); the rest is DistributeParts.
    void DistributeEnergy(TeEngEnergyConversionUnit* ECU, int32_t FromNdx, int32_t ToNdx,
                          const TDumpAllowedEngType& DumpAllowed, bool CheckSurplus, bool CheckDeficit,
                          bool StopWhenSettled, bool AllTypes, double& Surplus, double& Deficit, int32_t& ProblemNdx,
                          TeEngECUEnergyTypeSpecific*& ProblemPart)
    {
        Surplus = 0.0;
        Deficit = 0.0;
        ProblemNdx = -1;
        ProblemPart = nullptr;
        const bool samePartsAsked = FSamePartsNext;
        FSamePartsNext = false;
        ++FDistributions;
        if (!FDistributionReady) EnsureDistributionParts();
        // The deficit check of a unit whose inputs are all left out of the distribution (a
        // fuel without limit) balances nothing; with no room kept free to set up and no
        // trial limits to set and lift, it changes nothing either.
        if (CheckDeficit && !CheckSurplus && !AllTypes && ECU->TrialLimitsReach() == 0 &&
            !ECU->SetsUpReducedStorage()) {
            bool anyInput = false;
            for (int32_t p = 0; p < ECU->EnergyTypes().Count() && !anyInput; ++p) {
                const TeEngECUEnergyTypeSpecific* part = ECU->EnergyTypes().At(size_t(p));
                anyInput = part->Input() && !part->EnergyType()->IgnoreWhenDistributingEnergy();
            }
            if (!anyInput) return;
        }
        DistributeParts(ECU, FromNdx, ToNdx, DumpAllowed, CheckSurplus, CheckDeficit, StopWhenSettled, AllTypes,
                        samePartsAsked, Surplus, Deficit, ProblemNdx, ProblemPart);
    }
    void DistributeAllPeriods(int32_t Start);
    void BalanceEnergyType(TeEngEnergyType* EnergyType, int32_t Ndx, bool AllowDump, double& Surplus,
                           double& Deficit, bool& Unchanged, bool& NoContent);

    // --- undo of the whole model ----------------------------------------------------------
    // Every node's dynamic values and every unit's operating points, node by node. From
    // the set-up of a calculation on (until the model next changes) the quantities are
    // taken from a list made once, in the same order: a trial backs up every one of them.
    void Backup();
    void RollbackModel();
    void CommitModel();
    // Gives every dynamic quantity a new undo log (only while no backup is open); the
    // engine uses the journal unless told otherwise.
    void UseUndoLogs(TeUndoLogFactory factory);

    // --- callbacks ----------------------------------------------------------------------
    // Inline: asked at every trial, commit and rollback, mostly with no one listening.
    void DoLog(TCalculationEvent Event, TSortInfo* Item, double v1 = 0, double v2 = 0, double v3 = 0, double v4 = 0)
    {
        if (FDoLogCB) FDoLogCB(Event, Item, v1, v2, v3, v4);
    }
    void DoBasicLog(const QString& Text);
    // Inline: the engine notices several times a step.
    void DataUpdated(int32_t Level)
    {
        if (FDataUpdatedCB) FDataUpdatedCB(Level);
    }

    // --- properties ---------------------------------------------------------------------
    int32_t NumberOfPeriods() const noexcept { return FNumberOfPeriods; }
    void SetNumberOfPeriods(int32_t v) noexcept { FNumberOfPeriods = v; }
    double PeriodLength() const noexcept { return FPeriodLength; }
    void SetPeriodLength(double v) noexcept { FPeriodLength = v; }
    TeEngEnergyTypeList& EnergyTypes() noexcept { return FEnergyTypes; }
    TeEngNodeList& Nodes() noexcept { return FNodes; }
    TeEngTransmissionList& Transmissions() noexcept { return FTransmissions; }
    const QStringList& CommitLog() const noexcept { return FCommitLog; }
    TDateTime CalcStartTime() const noexcept { return FCalcStartTime; }
    void SetCalcStartTime(TDateTime v) noexcept { FCalcStartTime = v; }
    int32_t CalcStartTimestepOffset() const noexcept { return FCalcStartTimestepOffset; }
    void SetCalcStartTimestepOffset(int32_t v) noexcept { FCalcStartTimestepOffset = v; }
    bool KeepStartingInputs() const noexcept { return FKeepStartingInputs; }
    void SetKeepStartingInputs(bool v) noexcept { FKeepStartingInputs = v; }
    // The stop request: a plain flag written from outside the loop, read after each pass.
    bool StopCalculation() const noexcept { return FStopCalculation; }
    void SetStopCalculation(bool v) noexcept { FStopCalculation = v; }
    int32_t IndexOfLastStart() const noexcept { return FIndexOfLastStart; }
    double PercentInToList() const noexcept { return FPercentInToList; }
    int32_t ECUDepth() const noexcept { return FECUDepth; }
    const IEngECUInsertedHandler& ECUInsertedHandler() const noexcept { return FECUInsertedHandler; }
    void SetECUInsertedHandler(IEngECUInsertedHandler v) { FECUInsertedHandler = std::move(v); }
    void SetDoLogCB(TDoLogCB v) { FDoLogCB = std::move(v); }
    void SetDoBasicLogCB(TDoBasicLogCB v) { FDoBasicLogCB = std::move(v); }
    void SetDataUpdatedCB(TDataUpdatedCB v) { FDataUpdatedCB = std::move(v); }
    const TDataUpdatedCB& DataUpdatedCB() const noexcept { return FDataUpdatedCB; }
    void SetEnableStepCB(TEnableStepCB v) { FEnableStepCB = std::move(v); }
    const TEnableStepCB& EnableStepCB() const noexcept { return FEnableStepCB; }
    TSortedList& SortedList() noexcept { return FSortedList; }
    bool IslandOperation() const noexcept { return FIslandOperation; }
    void SetIslandOperation(bool v) noexcept { FIslandOperation = v; }
    int32_t DistributeTo() const noexcept { return FDistributeTo; }
    void SetDistributeTo(int32_t v) noexcept { FDistributeTo = v; }
    TeFlowCalc* FlowCalc() const noexcept { return FFlowCalc.get(); }
    TeEngNodeSortList* NodeSortList() const noexcept { return FNodeSortList.get(); }
    TeChangeTracker& Tracker() noexcept { return FTracker; }
    // Calls fn for every dynamic quantity of the model.
    void ForEachDynamicArray(const std::function<void(TeStepArray&)>& fn);

protected:
    void EnsureDistributionParts();
    // Gives every unit whether its trials' limits meet a storage or a line (for the model of
    // one dispatch), or takes that back (known false).
    void KnowTrialLimits(bool known);
    // The balances of a type, by node index (null where a node has none).
    void BalancesOf(const TeEngEnergyType* et, std::vector<TeEngNodeEnergyTypeSpecific*>& out) const;
    void ApplyTracker();

    TeEngNodeList FNodes;
    TeEngTransmissionList FTransmissions{true};
    TeEngEnergyTypeList FEnergyTypes;
    TSortedList FSortedList;
    int32_t FNumberOfPeriods = 0;
    double FPeriodLength = 1.0;
    int32_t FECUDepth = 0;
    TDateTime FCalcStartTime;
    int32_t FCalcStartTimestepOffset = 0;
    QStringList FCommitLog;
    std::unique_ptr<TeFlowCalc> FFlowCalc;
    std::unique_ptr<TeEngNodeSortList> FNodeSortList;
    bool FKeepStartingInputs = false;
    bool FStopCalculation = false;
    int32_t FIndexOfLastStart = 0;
    double FPercentInToList = 0.0;
    int32_t FDistributeTo = 0;
    int32_t FSortedListOrigCount = 0;
    IEngECUInsertedHandler FECUInsertedHandler;
    TDoLogCB FDoLogCB;
    TDoBasicLogCB FDoBasicLogCB;
    TDataUpdatedCB FDataUpdatedCB;
    TEnableStepCB FEnableStepCB;
    std::vector<TeEngECUEnergyTypeSpecific*> FEcuTypeList;
    bool FIslandOperation = false;
    bool FPriosChanged = false;

    // Steps whose values changed since the dispatch loop last looked.
    TeChangeTracker FTracker;

    // What the model's backup, rollback and commit walk: a node's quantity or a unit
    // (whose own undo decides which of its quantities take part).
    struct TUndoTarget {
        TeStepArray* Array = nullptr;
        TeEngEnergyConversionUnit* Unit = nullptr;
    };
    void BuildUndoTargets();
    // Dropped whenever the model's objects change.
    void DropUndoTargets() noexcept { FUndoTargetsReady = false; }
    template <class F>
    void ForEachUnit(F&& Fn)
    {
        for (int32_t n = 0; n < FNodes.Count(); ++n) {
            TeEngNode* node = FNodes.At(size_t(n));
            for (int32_t i = 0; i < node->EnergyConversionUnits().Count(); ++i)
                Fn(*node->EnergyConversionUnits().At(size_t(i)));
        }
    }
    template <class F>
    void ForEachBalance(F&& Fn)
    {
        for (int32_t n = 0; n < FNodes.Count(); ++n) {
            TeEngNode* node = FNodes.At(size_t(n));
            for (int32_t i = 0; i < node->EnergyTypes().Count(); ++i) Fn(*node->EnergyTypes().At(size_t(i)));
        }
    }
    std::vector<TUndoTarget> FUndoTargets;
    bool FUndoTargetsReady = false;

private:
    // One candidate's turn in a pass: 0 nothing changed, 1 the pass ends.
    int EvaluateInPass(TSortInfo* Item, bool& done);
    // Wakes what the turn changed; parks the candidate when its turn changed nothing.
    void ParkAfterTurn(TSortInfo* Item, bool parkable);
    // Wakes the parked candidates that read what changed since the last call.
    void WakeChanged();
    bool TrialLoop(TSortInfo* Item, TeEngECUEnergyTypeSpecific* SupplyFor, TeEngECUEnergyTypeSpecific* ConsumeFor);
    bool SearchConsumer(TSortInfo* Item, TeEngECUEnergyTypeSpecific* part, int32_t problemNdx, double surplus,
                        std::vector<int32_t>& consumerSteps, int32_t& FromNdx);
    bool SearchSupplier(TSortInfo* Item, TeEngECUEnergyTypeSpecific* part, int32_t problemNdx, double deficit,
                        std::vector<TSortInfo*>& tried, TDumpAllowedEngType& dumpAllowed, int32_t& FromNdx);
    // Candidates with SNdx in from .. to passing filter, in list order.
    std::vector<TSortInfo*> Candidates(int32_t from, int32_t to, const std::function<bool(TSortInfo*)>& filter) const;
    void SaveRetry(TSortInfo* Item, const std::vector<double>& retrySnapshot);

    TStatistics FStatistics;
    int32_t FLastRunEnd = -1;  // where CanStart's scan of a run ended (-1: no scan)

    void SingleNodeDumps(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, int32_t Ndx, bool AllowDump);
    // The content, bounds, surplus and deficit of one balance after dumps and flows.
    void FinishBalance(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump, double& Surplus, double& Deficit,
                       bool& Unchanged, bool& NoContent);
    // BalanceEnergyType for the one balance of a type at the only node when it has a
    // storage and no dump, supply or transmission: the same arithmetic in the same
    // order, without the general case's look-ups (most balances of a dispatch are a
    // storage's content carried on step by step after a trial).
    void BalanceLoneStore(TeEngNodeEnergyTypeSpecific* b, TeEngStorage* st, int32_t Ndx, bool AllowDump,
                          double& Surplus, double& Deficit, bool& Unchanged, bool& NoContent);
    // The same for a balance at the only node without storage, dump and transmissions
    // (a market or a fuel at the site): GetCalculatedSTu and FinishBalance in one, in
    // the same order. Inline, defined in EngDistribution.cpp (the distribution's own).
    inline void BalancePlainNode(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump, double& Surplus,
                                 double& Deficit, bool& Unchanged, bool& NoContent);
    // The balances of one type in a model of two nodes, when neither has a dump and they
    // are joined by one transmission each way (the only ones of the type: Network) or by
    // none; looked up once. Then a flow can only run over the one edge from the node with
    // too much to the node with too little, and the maximum flow is the least of the
    // three capacities on that path: BalanceTwoNodes does the network rule's arithmetic
    // in its order without the network, the plan and the general look-ups.
    struct TTwoNodeSide {
        TeEngNodeEnergyTypeSpecific* B = nullptr;
        TeEngNode* Node = nullptr;
        TeEngStorage* St = nullptr;
        TeEngSupply* Su = nullptr;
        TeEngTransmission* Out = nullptr;  // to the other node (Network only)
        TeEngTransmission* In = nullptr;   // from the other node (Network only)
        const double* De = nullptr;        // the demand's rates, null without one
        const double* Iap = nullptr;
        const double* Oap = nullptr;
        double Lb = 0.0;  // the balance's period length
    };
    struct TTwoNodes {
        TTwoNodeSide Side[2];
        bool Network = false;
    };
    // Whether the balances (by node) fit BalanceTwoNodes, filling pair.
    bool TwoNodesFit(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, TTwoNodes& pair) const;
    // BalanceEnergyType for such a pair (Surplus and Deficit added to, not cleared).
    void BalanceTwoNodes(const TTwoNodes& pair, int32_t Ndx, bool AllowDump, double& Surplus, double& Deficit,
                         bool& Unchanged, bool& NoContent);
    // One pass of the network rule between the two nodes with the given node capacities
    // (the flow into the node with too little): whether a flow could arise; pushed is
    // set when one was added to a transmission.
    bool TwoNodeFlowPass(const TTwoNodes& pair, int32_t Ndx, double cap0, double cap1, bool& pushed);
    // FinishBalance with the content of the step given (as GetCalculatedSTu gave it).
    inline void FinishBalanceWith(TeEngNodeEnergyTypeSpecific* b, double c, int32_t Ndx, bool AllowDump,
                                  double& Surplus, double& Deficit, bool& Unchanged, bool& NoContent);
    // BalancePlainNode's arithmetic (Surplus and Deficit added to).
    void FinishPlainNode(TeEngNodeEnergyTypeSpecific* b, int32_t Ndx, bool AllowDump, double& Surplus, double& Deficit,
                         bool& Unchanged, bool& NoContent);
    // The transmissions of one energy type's balances as the network rule walks them
    // (balances in node order, each one's transmissions in its list's order), with their
    // reverse transmissions looked up once; kept per type while the balances and their
    // lists stay what they were.
    struct TNetTransmission {
        TeEngTransmission* Tr;
        TeEngTransmission* Rev;  // the transmission back, as TransmissionTo finds it
        int32_t From;
        int32_t To;
        bool Nets;  // the pair is netted from this side
    };
    struct TNetPlan {
        std::vector<TeEngNodeEnergyTypeSpecific*> Balances;
        std::vector<int32_t> Counts;  // transmissions to other nodes, per balance
        int32_t AllTransmissions = 0;
        std::vector<TNetTransmission> Trs;
        std::vector<int32_t> FirstOf;  // per node: its first entry in Trs (size n + 1)
    };
    const TNetPlan& NetPlanOf(const TeEngEnergyType* et, const std::vector<TeEngNodeEnergyTypeSpecific*>& balances);
    void SetFlowEdges(const TNetPlan& plan, int32_t Ndx);
    void AddFlowsToTransmissions(const TNetPlan& plan, int32_t Ndx);
    std::vector<TNetPlan> FNetPlans;  // per energy type
    std::vector<double> FCalcSTu;     // scratch of BalanceEnergyType: a pass's contents

    std::vector<TeEngNodeEnergyTypeSpecific*> FBalances;  // scratch of BalanceEnergyType
    bool FDistributionReady = false;  // flow network and node sort list fit the nodes
    // What each part of the working list needs in every step, looked up once.
    struct TPartInfo {
        TeEngECUEnergyTypeSpecific* Part;
        TeEngEnergyType* Type;
        bool AllowDump;
        bool Consumed;
        const std::vector<TeEngNodeEnergyTypeSpecific*>* Map;
        TeEngNodeEnergyTypeSpecific* LoneStore;  // set when BalanceLoneStore applies
        TeEngNodeEnergyTypeSpecific* Plain;      // set when BalancePlainNode applies
        bool TwoNodes;                           // set when BalanceTwoNodes applies
        TTwoNodes Pair;
    };
    std::vector<TPartInfo> FPartInfo;  // scratch of DistributeEnergy
    // DistributeEnergy after its prologue (its outputs cleared, the call counted);
    // samePartsAsked is FSamePartsNext as the call found it.
    void DistributeParts(TeEngEnergyConversionUnit* ECU, int32_t FromNdx, int32_t ToNdx,
                         const TDumpAllowedEngType& DumpAllowed, bool CheckSurplus, bool CheckDeficit,
                         bool StopWhenSettled, bool AllTypes, bool samePartsAsked, double& Surplus, double& Deficit,
                         int32_t& ProblemNdx, TeEngECUEnergyTypeSpecific*& ProblemPart);
    // The records of the last distribution that built them, kept for the next call when
    // the caller says nothing they depend on changed (FSamePartsNext: a trial's round
    // after a cut of its own unit) and no distribution ran in between.
    uint64_t FDistributions = 0;         // calls of DistributeEnergy
    uint64_t FPartsBuiltAt = 0;          // the call that built them (0: none to keep)
    size_t FPartsBuilt = 0;
    const TeEngEnergyConversionUnit* FPartsECU = nullptr;
    const TDumpAllowedEngType* FPartsDumpAllowed = nullptr;
    uint8_t FPartsFlags = 0;
    bool FSamePartsNext = false;
    // DistributeEnergy's steps k0 .. k1 (before the last step) when the working list is
    // one lone storage balance that fits the run (LoneStoreRunFits); returns the step it
    // stopped at (stopped set, with its surplus or deficit reported), else the first
    // step it left to the general path (k1 + 1 when it went through).
    static bool LoneStoreRunFits(const TPartInfo& info);
    // With plain set (a plain balance after the store in the working list) each step
    // balances it after the store.
    int32_t DistributeLoneStoreRun(const TPartInfo& info, const TPartInfo* plain, int32_t k0, int32_t k1,
                                   bool CheckSurplus,
                                   bool CheckDeficit, bool StopWhenSettled, double& Surplus, double& Deficit,
                                   int32_t& ProblemNdx, TeEngECUEnergyTypeSpecific*& ProblemPart, bool& stopped);
    // The same for a working list of one plain balance (BalancePlainNode).
    int32_t DistributePlainRun(const TPartInfo& info, int32_t k0, int32_t k1, bool CheckSurplus, bool CheckDeficit,
                               bool StopWhenSettled, double& Surplus, double& Deficit, int32_t& ProblemNdx,
                               TeEngECUEnergyTypeSpecific*& ProblemPart, bool& stopped);
};

}  // namespace kx
