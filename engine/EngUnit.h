// The engine's picture of one energy conversion unit for one calculation period: its
// operating point ("delta") per step, priorities, highest operating points and locks
// per priority state and step, start groups, start-up and shut-down lengths,
// dependencies on other units, and its inputs and outputs per energy type.
#pragma once

#include "engine/EngBase.h"
#include "engine/EngLoads.h"

#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TeEngNode;
class TeEngNodeEnergyTypeSpecific;
class TeEngEnergyConversionUnit;

using TPriorityType = double;

// Asked how expensive a delivering unit may be for a requiring one.
using IEngMaxAllowedPriorityProvider =
    std::function<TPriorityType(TeEngEnergyConversionUnit* lRequiring, TeEngEnergyConversionUnit* lDelivering,
                                TPriorityType lReqPriority, int32_t lReqstepNdx, int32_t lDelivstepNdx)>;

// -1 less, 0 equal, 1 greater.
using TValueRelationship = int32_t;

// Value per step that marks "compare with the proposed operating point".
inline constexpr double EngDependencyCompareNewDelta = -3.0;

// A unit meets one energy type through one part: its input line, its output line or
// both, and the balance of that type at its node.
class TeEngECUEnergyTypeSpecific : public TeEngBase {
public:
    TeEngECUEnergyTypeSpecific(TeEngEnergyType* lEnergyType, TeEngNode* lNode);
    ~TeEngECUEnergyTypeSpecific() override;

    TeEngOutput* Output() const noexcept { return FOutput.get(); }
    TeEngInput* Input() const noexcept { return FInput.get(); }
    bool OutputDefined() const noexcept { return FOutput != nullptr; }
    bool InputDefined() const noexcept { return FInput != nullptr; }
    TeEngEnergyType* EnergyType() const noexcept { return FEnergyType; }
    TeEngNodeEnergyTypeSpecific* NodeEnergyType() const noexcept { return FNodeEnergyType; }

    TeEngOutput* DefineOutput(TeEngEnergyConversionUnit* lECU, const std::vector<double>& lInitValue,
                              int32_t NumberOfLoads, int32_t NumberOfPeriods,
                              const TEngExternalLoadProviders& lProviders, bool lTransmitToOthersAllowed);
    TeEngInput* DefineInput(TeEngEnergyConversionUnit* lECU, const std::vector<double>& lInitValue,
                            int32_t NumberOfLoads, int32_t NumberOfPeriods,
                            const TEngExternalLoadProviders& lProviders);
    // The output line when there is one, else the input line (or null).
    TeEngBaseDataLoads* GetLoads() const noexcept;
    // Keeps storage room free for one step at the lowest operating point.
    void SetupReducedStorage(int32_t Ndx, double PeriodLen, double lMinDelta, bool aAllowDump);

private:
    std::unique_ptr<TeEngOutput> FOutput;
    std::unique_ptr<TeEngInput> FInput;
    TeEngEnergyType* FEnergyType;
    TeEngNodeEnergyTypeSpecific* FNodeEnergyType;
};

// A unit's parts in order of creation.
class TeEngECUEnergyTypeSpecificList {
public:
    explicit TeEngECUEnergyTypeSpecificList(TeEngNode* lNode) : fNode(lNode) {}
    TeEngECUEnergyTypeSpecific* GetItemByEnergyType(TeEngEnergyType* ET);
    TeEngECUEnergyTypeSpecific* GetItemByEnergyTypeNoAdd(const TeEngEnergyType* ET) const noexcept
    {
        for (const auto& p : FItems)
            if (p->EnergyType() == ET) return p.get();
        return nullptr;
    }
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngECUEnergyTypeSpecific* Items(int32_t i) const { return EngListItem(FItems, i); }
    // Unchecked access for the engine's loops over 0 .. Count() - 1.
    TeEngECUEnergyTypeSpecific* At(size_t i) const noexcept { return FItems[i].get(); }

private:
    TeEngNode* fNode;
    std::vector<std::unique_ptr<TeEngECUEnergyTypeSpecific>> FItems;
};

// A condition on another unit's operating point, per step.
class TeEngECUDependencyItem : public TeEngBaseData {
public:
    TeEngECUDependencyItem(TeEngEnergyConversionUnit* lOwnerECU, TeEngEnergyConversionUnit* lDependencyECU,
                           TValueRelationship lRelationShip, bool lUseConstValue, double lConstValue,
                           int32_t NumberOfPeriods);
    TeEngEnergyConversionUnit* OwnerECU() const noexcept { return FOwnerECU; }
    TeEngEnergyConversionUnit* DependencyECU() const noexcept { return FDependencyECU; }
    TValueRelationship RelationShip() const noexcept { return FRelationShip; }
    // Whether step lNDX with the proposed operating point lNewDelta is accepted.
    bool IsProductionOK(int32_t lNDX, double lNewDelta) const;

private:
    TeEngEnergyConversionUnit* FOwnerECU;
    TeEngEnergyConversionUnit* FDependencyECU;
    TValueRelationship FRelationShip;
};

class TeEngECUDependencyItemList {
public:
    TeEngECUDependencyItem* Add(std::unique_ptr<TeEngECUDependencyItem> item);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngECUDependencyItem* Items(int32_t i) const { return EngListItem(FItems, i); }

private:
    std::vector<std::unique_ptr<TeEngECUDependencyItem>> FItems;
};

// A per-state matrix of step arrays under the engine's undo.
class TeStepMatrix {
public:
    int32_t RowCount() const noexcept { return int32_t(FRows.size()); }
    TeStepArray& Row(int32_t s)
    {
        EngCheckIndex(s, FRows.size());
        return FRows[size_t(s)];
    }
    const TeStepArray& Row(int32_t s) const
    {
        EngCheckIndex(s, FRows.size());
        return FRows[size_t(s)];
    }
    double Get(int32_t s, int32_t k) const { return Row(s).Get(k); }
    void Set(int32_t s, int32_t k, double v) { Row(s).Set(k, v); }
    void SetRowCount(int32_t n, size_t len, double v);
    void Backup()
    {
        for (auto& row : FRows) row.Backup();
    }
    void Rollback()
    {
        for (auto& row : FRows) row.Rollback();
    }
    void Commit()
    {
        for (auto& row : FRows) row.Commit();
    }
    int32_t Depth() const noexcept { return FRows.empty() ? 0 : FRows[0].Depth(); }
    std::vector<TeStepArray>& Rows() noexcept { return FRows; }

private:
    std::vector<TeStepArray> FRows;
};

class TeEngEnergyConversionUnit : public TeEngBaseData, private TeStepObserver {
public:
    TeEngEnergyConversionUnit(int32_t lUID, QString lName, TeEngNode* lNode, int32_t lNumberOfPeriods,
                              double lPeriodLength);
    ~TeEngEnergyConversionUnit() override;

    // --- set-up by the node and the bridge ---------------------------------------------
    void SetNumberOfPriorityStates(int32_t num);
    int32_t GetNumberOfPriorityStates() const noexcept { return FPriority.RowCount(); }
    TeEngInput* AddInput(TeEngEnergyType* lEnergyType, int32_t lNumberOfLoads, const std::vector<double>& lInitValue,
                         const TEngExternalLoadProviders& lProviders = {});
    TeEngOutput* AddOutput(TeEngEnergyType* lEnergyType, int32_t lNumberOfLoads,
                           const std::vector<double>& lInitValue, const TEngExternalLoadProviders& lProviders = {},
                           bool lTransmitToOthersAllowed = true);
    TeEngECUDependencyItem* AddECUDependency(TeEngEnergyConversionUnit* lDependencyECU,
                                             TValueRelationship lRelationShip, bool lUseConstValue,
                                             double lConstValue);
    void AddStartGroupLengths(const std::vector<int32_t>& lStartGroupLengths);
    // The first start group's length (the shortest run of a start), the group made when none.
    void SetStartGroupLength0(int32_t Length)
    {
        if (FStartGroupLengths.empty())
            FStartGroupLengths.push_back(Length);
        else
            FStartGroupLengths[0] = Length;
    }
    // Start-up and shut-down times in hours, handed to every output and input.
    void AddStartup(double lPeriod);
    void AddShutdown(double lPeriod);
    void SetMustRunAllPeriods(bool val);
    void SetMinDelta(double v);
    void SetMaxDelataOnPrio(int32_t ndx, double maxdelta);
    // Times in hours; a second, different length raises.
    void SetStartupPeriod(double hours);
    void SetShutdownPeriod(double hours);
    // In steps.
    double StartupPeriod() const noexcept { return FStartupPeriod; }
    double ShutdownPeriod() const noexcept { return FShutdownPeriod; }
    void ClearUserLocked();

    // --- per-step values -----------------------------------------------------------------
    double GetDelta(int32_t Ndx) const { return FValue.Get(Ndx); }
    void SetDelta(int32_t Ndx, double v) { FValue.Set(Ndx, v); }
    // SetDelta(k, v) for every step k.
    void SetAllDeltas(double v);
    double GetOrigDelta(int32_t Ndx) const { return FValue.Orig(Ndx); }
    double GetPrevDelta(int32_t Ndx) const { return FValue.Prev(Ndx); }
    double GetPriority(int32_t State, int32_t Ndx) const { return FPriority.Get(State, Ndx); }
    void SetPriority(int32_t State, int32_t Ndx, double Value);
    // SetPriority(state, Ndx, Value) for every priority state.
    void SetPriorityOfAllStates(int32_t Ndx, double Value)
    {
        for (int32_t state = 0; state < GetNumberOfPriorityStates(); ++state) SetPriority(state, Ndx, Value);
    }
    double GetOrigPriority(int32_t State, int32_t Ndx) const { return FPriority.Row(State).Orig(Ndx); }
    bool GetILocked(int32_t State, int32_t Ndx) const
    {
        EngCheckIndex(State, FILocked.size());
        EngCheckIndex(Ndx, FILocked[size_t(State)].size());
        return FILocked[size_t(State)][size_t(Ndx)] != 0;
    }
    void SetILocked(int32_t State, int32_t Ndx, bool Value);
    bool GetUserLocked(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FUserLocked.size());
        return FUserLocked[size_t(Ndx)] != 0;
    }
    void SetUserLocked(int32_t Ndx, bool Value);
    double GetMaxDelta(int32_t State, int32_t Ndx) const { return FMaxDeltaArr.Get(State, Ndx); }
    double GetMinDelta(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FMinDeltaArr.size());
        return FMinDeltaArr[size_t(Ndx)];
    }
    void SetMinDeltaAt(int32_t Ndx, double v)
    {
        EngCheckIndex(Ndx, FMinDeltaArr.size());
        FMinDeltaArr[size_t(Ndx)] = v;
    }
    double GetUsedPriority(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FUsedPriority.size());
        return FUsedPriority[size_t(Ndx)];
    }
    void SetUsedPriority(int32_t Ndx, double v)
    {
        EngCheckIndex(Ndx, FUsedPriority.size());
        FUsedPriority[size_t(Ndx)] = v;
    }
    bool GetMustRun(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FMustRun.size());
        return FMustRun[size_t(Ndx)] != 0;
    }
    void SetMustRun(int32_t Ndx, bool v)
    {
        EngCheckIndex(Ndx, FMustRun.size());
        FMustRun[size_t(Ndx)] = v;
    }
    bool GetAllowSingleIntervalStart(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FAllowSingleIntervalStartArr.size());
        return FAllowSingleIntervalStartArr[size_t(Ndx)] != 0;
    }
    void SetAllowSingleIntervalStart(int32_t Ndx, bool v)
    {
        EngCheckIndex(Ndx, FAllowSingleIntervalStartArr.size());
        FAllowSingleIntervalStartArr[size_t(Ndx)] = v;
    }

    // --- queries -------------------------------------------------------------------------
    // The reduction scaled to steps: the stored value times the steps per hour.
    double PriorityReduction() const;
    void SetPriorityReduction(double v) noexcept { FPriorityReduction = v; }
    double GetMinPriority(int32_t lPrioState) const;
    double GetMaxPriority(int32_t lPrioState) const;
    double GetStartupPriority(int32_t SGL, int32_t State, int32_t Ndx) const;
    bool GetIsDeltaLastIntervalInStartup(int32_t Ndx) const;
    bool MustRunInAnyPeriod() const;
    bool HasOutput(const TeEngEnergyType* lEnergyType) const;
    bool HasInput(const TeEngEnergyType* lEnergyType) const;
    bool AnyOfMyOutputsInputsOnOther(const TeEngECUEnergyTypeSpecificList& lOther) const;
    // Most units depend on no other: their answer is read here without a call.
    bool AreDependenciesOK(int32_t lNDX, double lNewDelta) const
    {
        return FDependencyList.Count() == 0 || DependenciesOKAt(lNDX, lNewDelta);
    }
    bool AreDependenciesOKInPeriod(int32_t StartNdx, int32_t EndNdx, double lNewDelta) const
    {
        return FDependencyList.Count() == 0 || DependenciesOKInSteps(StartNdx, EndNdx, lNewDelta);
    }
    // Lowers the operating point at Ndx so that the part's load drops by ReduceBy as far
    // as possible; gives what could not be taken off.
    double ReduceDelta(int32_t Ndx, TeEngECUEnergyTypeSpecific* lEnergyType, double ReduceBy, double lMinDelta);

    // --- set-up by the engine calculation ----------------------------------------------------
    void InitializeStartupPriorityLists();
    void InitializeLocked();
    void SetupCanMyOutputBeConsumedLater();
    void SetupPrioritizeEmptyStorage();
    void SetupReducedStorage(int32_t Ndx, double PeriodLen, const TDumpAllowedEngType& aAllowDump);
    // Whether SetupReducedStorage sets anything up: some output may store.
    bool SetsUpReducedStorage()
    {
        if (!FUseReducedStorage) return false;
        if (FStoringOutputs < 0) CountStoringOutputs();
        return FStoringOutputs > 0;
    }

    // --- undo ----------------------------------------------------------------------------
    // The priorities and highest operating points take part only with two or more
    // priority states.
    void BackupDeltas()
    {
        FValue.Backup();
        if (FMaxDeltaArr.RowCount() >= 2) {
            FMaxDeltaArr.Backup();
            FPriority.Backup();
        }
    }
    void RollbackDeltas()
    {
        FValue.Rollback();
        FMaxDeltaArr.Rollback();
        FPriority.Rollback();
    }
    void CommitDeltas()
    {
        FValue.Commit();
        if (FMaxDeltaArr.RowCount() >= 2) {
            FMaxDeltaArr.Commit();
            FPriority.Commit();
        }
    }

    // --- properties ----------------------------------------------------------------------
    TeEngECUEnergyTypeSpecificList& EnergyTypes() noexcept { return FEnergyTypes; }
    const TeEngECUEnergyTypeSpecificList& EnergyTypes() const noexcept { return FEnergyTypes; }
    TeEngECUDependencyItemList& DependencyList() noexcept { return FDependencyList; }
    TeEngNode* Node() const noexcept { return FNode; }
    void SetNode(TeEngNode* n) noexcept { FNode = n; }
    double PeriodLength() const noexcept { return FPeriodLength; }
    const std::vector<double>& DeltaArr() const noexcept { return FValue.Values(); }
    TeStepArray& DeltaSteps() noexcept { return FValue; }
    TeStepMatrix& PriorityMatrix() noexcept { return FPriority; }
    TeStepMatrix& MaxDeltaMatrix() noexcept { return FMaxDeltaArr; }
    const TPriorityDynArray& UsedPriorityArr() const noexcept { return FUsedPriority; }
    const std::vector<double>& MinDeltaArr() const noexcept { return FMinDeltaArr; }
    const TBooleanDynMatrix& ILockedArr() const noexcept { return FILocked; }
    const TBooleanDynArray& UserLockedArr() const noexcept { return FUserLocked; }
    const TBooleanDynArray& AllowSingleIntervalStartArr() const noexcept { return FAllowSingleIntervalStartArr; }
    const TBooleanDynArray& MustRun() const noexcept { return FMustRun; }
    const std::vector<int32_t>& StartGroupLengths() const noexcept { return FStartGroupLengths; }
    const std::vector<TPriorityDynMatrix>& StartupPriorities() const noexcept { return FStartupPriorities; }
    int32_t StartupPeriodInIntervals() const noexcept { return FStartupPeriodInIntervals; }
    int32_t ShutdownPeriodInIntervals() const noexcept { return FShutdownPeriodInIntervals; }

    const IEngMaxAllowedPriorityProvider& EngMaxAllowedPriorityProvider() const noexcept
    {
        return FEngMaxAllowedPriorityProvider;
    }
    void SetEngMaxAllowedPriorityProvider(IEngMaxAllowedPriorityProvider v) { FEngMaxAllowedPriorityProvider = std::move(v); }
    bool UseReverseChronological() const noexcept { return FUseReverseChronological; }
    void SetUseReverseChronological(bool v) noexcept { FUseReverseChronological = v; }
    bool AllowPartialLoad() const noexcept { return FAllowPartialLoad; }
    void SetAllowPartialLoad(bool v) noexcept { FAllowPartialLoad = v; }
    bool TransmitAllowedOnAllOutputs() const noexcept { return FTransmitAllowedOnAllOutputs; }
    void SetTransmitAllowedOnAllOutputs(bool v) noexcept { FTransmitAllowedOnAllOutputs = v; }
    bool ProductionToStoreAllowedOnAllOutputs() const noexcept { return FProductionToStoreAllowedOnAllOutputs; }
    void SetProductionToStoreAllowedOnAllOutputs(bool v) noexcept { FProductionToStoreAllowedOnAllOutputs = v; }
    // An output's permission to store was set: the count of storing outputs is taken anew.
    void StoringOutputsChanged() noexcept { FStoringOutputs = -1; }
    int32_t MinTimeBetweenStarts() const noexcept { return FMinTimeBetweenStarts; }
    void SetMinTimeBetweenStarts(int32_t v) noexcept { FMinTimeBetweenStarts = v; }
    bool PrioritizeEmptyStorage() const noexcept { return FPrioritizeEmptyStorage; }
    void SetPrioritizeEmptyStorage(bool v) noexcept { FPrioritizeEmptyStorage = v; }
    bool UseReducedStorage() const noexcept { return FUseReducedStorage; }
    void SetUseReducedStorage(bool v) noexcept { FUseReducedStorage = v; }
    // Whether the limits a trial of this unit puts on its outputs' storages and lines meet
    // one: -1 not known (outside a dispatch: the limits are applied), else 0 or 1, known for
    // the model of one dispatch.
    int8_t TrialLimitsReach() const noexcept { return FTrialLimitsReach; }
    void SetTrialLimitsReach(int8_t v) noexcept { FTrialLimitsReach = v; }
    bool CanMyOutputBeConsumedLater() const noexcept { return FCanMyOutputBeConsumedLater; }
    bool UsedForOutputConsumption() const noexcept { return FUsedForOutputConsumption; }
    void SetUsedForOutputConsumption(bool v);
    bool OperationInFixedPeriods() const noexcept { return FOperationInFixedPeriods; }
    void SetOperationInFixedPeriods(bool v) noexcept { FOperationInFixedPeriods = v; }
    bool AllowBlocksAcrossMidnight() const noexcept { return FAllowBlocksAcrossMidnight; }
    void SetAllowBlocksAcrossMidnight(bool v) noexcept { FAllowBlocksAcrossMidnight = v; }
    double GetStartCost(int32_t Ndx) const { return At(FStartCost, Ndx); }
    void SetStartCost(int32_t Ndx, double v) { AtRef(FStartCost, Ndx) = v; }
    double GetStopCost(int32_t Ndx) const { return At(FStopCost, Ndx); }
    void SetStopCost(int32_t Ndx, double v) { AtRef(FStopCost, Ndx) = v; }
    double GetOnCost(int32_t Ndx) const { return At(FOnCostArr, Ndx); }
    void SetOnCost(int32_t Ndx, double v) { AtRef(FOnCostArr, Ndx) = v; }
    double GetUnitChangeCost(int32_t Ndx) const { return At(FUnitChangeCost, Ndx); }
    void SetUnitChangeCost(int32_t Ndx, double v) { AtRef(FUnitChangeCost, Ndx) = v; }
    const std::vector<double>& StartCost() const noexcept { return FStartCost; }
    const std::vector<double>& StopCost() const noexcept { return FStopCost; }
    const std::vector<double>& OnCostArr() const noexcept { return FOnCostArr; }
    const std::vector<double>& UnitChangeCost() const noexcept { return FUnitChangeCost; }
    int32_t UnitChangeFrequency() const noexcept { return FUnitChangeFrequency; }
    void SetUnitChangeFrequency(int32_t v) noexcept { FUnitChangeFrequency = v; }
    const TBooleanDynArray& UnitChange() const noexcept { return FUnitChange; }
    void SetUnitChange(int32_t Ndx, bool v)
    {
        EngCheckIndex(Ndx, FUnitChange.size());
        FUnitChange[size_t(Ndx)] = v;
    }
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t v) noexcept { FColor = v; }
    int32_t OrderIndex() const noexcept { return FOrderIndex; }
    void SetOrderIndex(int32_t v) noexcept { FOrderIndex = v; }
    bool IsSpecialSingleInputOutputUnit() const noexcept { return FIsSpecialSingleInputOutputUnit; }
    void SetIsSpecialSingleInputOutputUnit(bool v) noexcept { FIsSpecialSingleInputOutputUnit = v; }
    bool RampTimesAdded() const noexcept { return FRampTimesAdded; }
    void SetRampTimesAdded(bool v) noexcept { FRampTimesAdded = v; }
    double OptimalCapacityDelta() const noexcept { return FOptimalCapacityDelta; }
    void SetOptimalCapacityDelta(double v) noexcept { FOptimalCapacityDelta = v; }
    double CapacityCostAtDeltaEquals1() const noexcept { return FCapacityCostAtDeltaEquals1; }
    void SetCapacityCostAtDeltaEquals1(double v) noexcept { FCapacityCostAtDeltaEquals1 = v; }
    bool IsMarket() const noexcept { return FIsMarket; }
    void SetIsMarket(bool v) noexcept { FIsMarket = v; }
    double PeakCost() const noexcept { return FPeakCost; }
    void SetPeakCost(double v) noexcept { FPeakCost = v; }
    double PeakValue() const noexcept { return FPeakValue; }
    void SetPeakValue(double v) noexcept { FPeakValue = v; }

    // The engine's change tracker (steps whose locks or highest operating points
    // changed outside the undo are reported to it too).
    void SetTracker(TeChangeTracker* t);

    // The first step at or after from, up to lastNdx, where the unit does not run (its
    // operating point is not above 0, or is the first shut-down step); lastNdx + 1 when
    // it runs through. Remembers the run it found until the operating points change.
    int32_t RunEnd(int32_t from, int32_t lastNdx);
    // The steps whose operating points changed since the last call (false: none).
    bool TakeChangedSteps(int32_t& lo, int32_t& hi) noexcept
    {
        if (FChangedHi < FChangedLo) return false;
        lo = FChangedLo;
        hi = FChangedHi;
        FChangedLo = INT32_MAX;
        FChangedHi = INT32_MIN;
        return true;
    }

private:
    double At(const std::vector<double>& a, int32_t Ndx) const
    {
        EngCheckIndex(Ndx, a.size());
        return a[size_t(Ndx)];
    }
    double& AtRef(std::vector<double>& a, int32_t Ndx)
    {
        EngCheckIndex(Ndx, a.size());
        return a[size_t(Ndx)];
    }
    void CheckPeriod(double hours, double current, bool startup) const;

    TeEngECUEnergyTypeSpecificList FEnergyTypes;
    bool DependenciesOKAt(int32_t lNDX, double lNewDelta) const;
    bool DependenciesOKInSteps(int32_t StartNdx, int32_t EndNdx, double lNewDelta) const;
    TeEngECUDependencyItemList FDependencyList;
    TeStepMatrix FPriority;
    TPriorityDynArray FUsedPriority;
    bool FAllowBlocksAcrossMidnight = true;
    TBooleanDynMatrix FILocked;
    TBooleanDynArray FUserLocked;
    double FPriorityReduction = 0.0;
    TBooleanDynArray FUnitChange;
    int32_t FUnitChangeFrequency = 0;
    std::vector<double> FUnitChangeCost;
    std::vector<double> FStartCost;
    std::vector<double> FStopCost;
    std::vector<double> FOnCostArr;
    TeEngNode* FNode;
    std::vector<int32_t> FStartGroupLengths;
    std::vector<TPriorityDynMatrix> FStartupPriorities;
    IEngMaxAllowedPriorityProvider FEngMaxAllowedPriorityProvider;
    bool FAllowPartialLoad = true;
    std::vector<double> FMinDeltaArr;
    TeStepMatrix FMaxDeltaArr;
    TBooleanDynArray FAllowSingleIntervalStartArr;
    bool FUseReverseChronological = false;
    bool FTransmitAllowedOnAllOutputs = true;
    bool FProductionToStoreAllowedOnAllOutputs = true;
    int32_t FMinTimeBetweenStarts = 0;
    bool FPrioritizeEmptyStorage = true;
    bool FUseReducedStorage = true;
    void CountStoringOutputs();
    // The outputs that may store (SetupReducedStorage sets up only theirs); -1 not counted.
    int32_t FStoringOutputs = -1;
    int8_t FTrialLimitsReach = -1;
    bool FCanMyOutputBeConsumedLater = false;
    bool FUsedForOutputConsumption = false;
    bool FOperationInFixedPeriods = false;
    double FStartupPeriod = 0.0;
    double FShutdownPeriod = 0.0;
    int32_t FStartupPeriodInIntervals = 0;
    int32_t FShutdownPeriodInIntervals = 0;
    uint32_t FColor = 0;
    int32_t FOrderIndex = 0;
    double FPeriodLength;
    bool FIsSpecialSingleInputOutputUnit = false;
    TBooleanDynArray FMustRun;
    bool FRampTimesAdded = false;
    double FOptimalCapacityDelta = 0.0;
    double FCapacityCostAtDeltaEquals1 = EngInfinite;
    bool FIsMarket = false;
    double FPeakCost = EngInfinite;
    double FPeakValue = 0.0;
    TeChangeTracker* FTracker = nullptr;
    // Observes the operating points: the steps where the unit does not run, one bit per
    // step, and the node's count of writes.
    void Changed(int32_t i, double value) override;
    void Reset(const std::vector<double>& data) override;
    std::vector<uint64_t> FOffSteps;
    int32_t FChangedLo = INT32_MAX;
    int32_t FChangedHi = INT32_MIN;
};

// Owned list of the units of one node.
class TeEngEnergyConversionUnitList {
public:
    TeEngEnergyConversionUnit* Add(std::unique_ptr<TeEngEnergyConversionUnit> u);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngEnergyConversionUnit* Items(int32_t i) const { return EngListItem(FItems, i); }
    TeEngEnergyConversionUnit* At(size_t i) const noexcept { return FItems[i].get(); }
    TeEngEnergyConversionUnit* GetECUFromUID(int32_t lUID) const noexcept;
    bool HasAnyMustRunUnitsWithInput(const TeEngEnergyType* lEnergyType) const;
    bool HasAnyMustRunUnitsWithOutput(const TeEngEnergyType* lEnergyType) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TeEngEnergyConversionUnit>> FItems;
};

}  // namespace kx
