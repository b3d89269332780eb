// The dispatch engine of one calculation period (TeEngCalculation): the model it owns
// (energy types, nodes with their balances and units, transmissions), the operations
// that build it, and the energy distribution that balances the nodes after units
// changed their operating points.
//
// Model data is public to read: the bridge that builds the model and collates its
// results and the mixed-integer model writer reach every object through Nodes(),
// Transmissions() and EnergyTypes(); every per-step array is a flat vector of N + 1
// entries (see docs/engine.md).
#pragma once

#include "engine/EngBase.h"
#include "engine/EngFlow.h"
#include "engine/EngNode.h"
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

    // --- energy distribution ------------------------------------------------------------
    void DistributeEnergy(TeEngEnergyConversionUnit* ECU, int32_t FromNdx, int32_t ToNdx,
                          const TDumpAllowedEngType& DumpAllowed, bool CheckSurplus, bool CheckDeficit,
                          bool StopWhenSettled, bool AllTypes, double& Surplus, double& Deficit, int32_t& ProblemNdx,
                          TeEngECUEnergyTypeSpecific*& ProblemPart);
    void DistributeAllPeriods(int32_t Start);
    void BalanceEnergyType(TeEngEnergyType* EnergyType, int32_t Ndx, bool AllowDump, double& Surplus,
                           double& Deficit, bool& Unchanged, bool& NoContent);

    // --- undo of the whole model ----------------------------------------------------------
    // Every node's dynamic values and every unit's operating points, node by node.
    void Backup();
    void RollbackModel();
    void CommitModel();
    // Gives every dynamic quantity a new undo log (only while no backup is open); the
    // engine uses the journal unless told otherwise.
    void UseUndoLogs(TeUndoLogFactory factory);

    // --- callbacks ----------------------------------------------------------------------
    void DoLog(TCalculationEvent Event, TSortInfo* Item, double v1 = 0, double v2 = 0, double v3 = 0, double v4 = 0);
    void DoBasicLog(const QString& Text);
    void DataUpdated(int32_t Level);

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
    void SetEnableStepCB(TEnableStepCB v) { FEnableStepCB = std::move(v); }
    const TEnableStepCB& EnableStepCB() const noexcept { return FEnableStepCB; }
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
    // The balances of a type, by node index (null where a node has none).
    void BalancesOf(const TeEngEnergyType* et, std::vector<TeEngNodeEnergyTypeSpecific*>& out) const;
    void ApplyTracker();

    TeEngNodeList FNodes;
    TeEngTransmissionList FTransmissions{true};
    TeEngEnergyTypeList FEnergyTypes;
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

private:
    void SingleNodeDumps(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, int32_t Ndx, bool AllowDump);
    void SetFlowEdges(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, int32_t Ndx);
    void AddFlowsToTransmissions(const std::vector<TeEngNodeEnergyTypeSpecific*>& balances, int32_t Ndx);

    std::vector<TeEngNodeEnergyTypeSpecific*> FBalances;  // scratch of BalanceEnergyType
};

}  // namespace kx
