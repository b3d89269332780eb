// Nodes (sites) of the engine model, their energy balances per energy type, and the
// transmissions between nodes.
//
// A balance gathers what gives or takes energy of its type at its node in each step:
// demand, supply, storages, dump, transmissions to and from other nodes, and the sums
// of what the node's units deliver (Oap) and take (Iap). Its questions that look past
// the node walk the transmission graph of its type depth-first; a walk never enters a
// balance already in it, so cycles end.
#pragma once

#include "engine/EngBase.h"
#include "engine/EngStorage.h"
#include "engine/EngUnit.h"

#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kx {

class TeEngNode;
class TeEngTransmission;

// A list of transmissions; the engine's main list owns them, every other list refers.
class TeEngTransmissionList {
public:
    explicit TeEngTransmissionList(bool owns = false) : FOwns(owns) {}
    ~TeEngTransmissionList();
    TeEngTransmissionList(const TeEngTransmissionList&) = delete;
    TeEngTransmissionList& operator=(const TeEngTransmissionList&) = delete;

    TeEngTransmission* Add(TeEngEnergyType* lEnergyType, TeEngNode* lNodeFrom, TeEngNode* lNodeTo,
                           bool lUseConstValue, bool lInfinite, double lConstValue, double lLossInitValue,
                           int32_t NumberOfPeriods);
    int32_t Add(TeEngTransmission* TR);
    TeEngTransmission* Get(const TeEngEnergyType* lEnergyType, const TeEngNode* lNodeFrom,
                           const TeEngNode* lNodeTo) const;
    void SetLimitTrMax(const TeEngEnergyType* lEnergyType, bool aValue);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngTransmission* Items(int32_t i) const;
    TeEngTransmission* At(size_t i) const noexcept { return FItems[i]; }
    void Clear();

private:
    bool FOwns;
    std::vector<TeEngTransmission*> FItems;
};

// One energy type's balance at one node.
class TeEngNodeEnergyTypeSpecific : public TeEngBase {
public:
    TeEngNodeEnergyTypeSpecific(TeEngEnergyType* lEnergyType, TeEngNode* lNode, int32_t NumberOfPeriods,
                                double PeriodLen);
    ~TeEngNodeEnergyTypeSpecific() override;

    TeEngDemand* DefineDemand(bool lUseConstValue, bool lInfinite, double lConstValue, int32_t NumberOfPeriods);
    TeEngDump* DefineDump(bool lUseConstValue, bool lInfinite, double lConstValue, int32_t NumberOfPeriods);
    TeEngSupply* DefineSupply(bool lUseConstValue, bool lInfinite, double lConstValue, int32_t NumberOfPeriods);
    TeEngStorage* DefineStorage(bool lUseConstValue, bool lInfinite, double lConstValue, int32_t NumberOfPeriods);

    // --- per-step accessors (0 / nothing where the object is not defined) ------------------
    double GetDE(int32_t Ndx) const;
    double GetSU(int32_t Ndx) const;
    double GetDUmax(int32_t Ndx) const;
    double GetDUap(int32_t Ndx) const;
    void SetDUap(int32_t Ndx, double v);
    double GetPrevDUap(int32_t Ndx) const;
    double GetOrigDUap(int32_t Ndx) const;
    double GetSTmax(int32_t Ndx) const;
    void SetSTmax(int32_t Ndx, double v);
    double GetSTmin(int32_t Ndx) const;
    void SetSTmin(int32_t Ndx, double v);
    double GetSTu(int32_t Ndx) const;
    void SetSTu(int32_t Ndx, double v);
    double GetSTp(int32_t Ndx) const;
    double GetPrevSTu(int32_t Ndx) const;
    double GetOrigSTu(int32_t Ndx) const;
    double GetIap(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FIap.size());
        return FIap[size_t(Ndx)];
    }
    void SetIap(int32_t Ndx, double v)
    {
        EngCheckIndex(Ndx, FIap.size());
        FIap[size_t(Ndx)] = v;
        FOapGen[size_t(Ndx)] = 0;
    }
    double GetOap(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FOap.size());
        return FOap[size_t(Ndx)];
    }
    void SetOap(int32_t Ndx, double v)
    {
        EngCheckIndex(Ndx, FOap.size());
        FOap[size_t(Ndx)] = v;
        FOapGen[size_t(Ndx)] = 0;
    }

    // --- transmissions -----------------------------------------------------------------
    double GetTRmaxTo(int32_t Ndx, const TeEngNode* lToNode) const;
    double GetTRapTo(int32_t Ndx, const TeEngNode* lToNode) const;
    void SetTRapTo(int32_t Ndx, const TeEngNode* lToNode, double Value);
    double GetPrevTRapTo(int32_t Ndx, const TeEngNode* lToNode) const;
    double GetOrigTRapTo(int32_t Ndx, const TeEngNode* lToNode) const;
    double GetSumTRapTo(int32_t Ndx) const;
    double GetSumTRapToPrev(int32_t Ndx) const;
    double GetSumTRapFrom(int32_t Ndx) const;
    double GetSumTRLossToOther(int32_t Ndx) const;
    double GetSumTRLossFromOther(int32_t Ndx) const;
    void ClearTRapToAll(int32_t Idx);
    // What the balance may still send to other nodes in step Ndx, net of what comes in.
    // A unit's output that may not leave the node is held back by the limits of its own
    // trials; where such an output may also fill the node's storage, the storage's heat
    // is no longer known to be free to leave, so only the outputs that may leave (units
    // and stand-ins) feed the lines. EngInfinite where no such output fills a storage.
    double SendingRoom(int32_t Ndx);

    // --- questions on the balance and the network ------------------------------------------
    bool HasDemandOrLoss() const;
    bool AnyDumpsICanUse();
    bool ECUConnectedToMe(const TeEngEnergyConversionUnit* ecu);
    bool AnyStoragesImDeliveringTo();
    bool AnyStoragesDeliveringToMe();
    bool AnyStoragesImDeliveringToWithCapacity(int32_t Ndx, double Cap);
    bool AnyStoragesImDeliveringToWithCapacityInPeriod(int32_t StartNdx, int32_t EndNdx, double Cap);
    bool AllStoragesThatDeliverToMeAreFull(int32_t Ndx, bool noAsFull);
    bool AllStoragesThatImDelivingToAreEmpty(int32_t Ndx, double aBottomLimit);
    // The content the step's balance leaves (not clamped; marks the supply as used up to
    // what the storage can take).
    double GetCalculatedSTu(int32_t Ndx);

    // --- properties ----------------------------------------------------------------------
    TeEngNode* Node() const noexcept { return FNode; }
    void SetNode(TeEngNode* n) noexcept { FNode = n; }
    TeEngTransmissionList& TransmissionsFromOther() noexcept { return FTransmissionsFromOther; }
    TeEngTransmissionList& TransmissionsToOther() noexcept { return FTransmissionsToOther; }
    const TeEngTransmissionList& TransmissionsFromOther() const noexcept { return FTransmissionsFromOther; }
    const TeEngTransmissionList& TransmissionsToOther() const noexcept { return FTransmissionsToOther; }
    TeEngDemand* Demand() const noexcept { return FDemand.get(); }
    TeEngSupply* Supply() const noexcept { return FSupply.get(); }
    TeEngStorage* Storage() const noexcept { return FStorage; }
    TeEngStorageList& Storages() noexcept { return FStorages; }
    // Several storages on one balance: the dispatch by priority moves one storage of their
    // joint content, limits and losses (JoinStorages), and SplitJointStorage hands each
    // its share afterwards, so that each one's loss is its part of the joint loss. Where
    // they lose alike the share is in proportion to its capacity; where they lose
    // unequally the content is split as loses least (each storage its lowest content,
    // the rest filling them in ascending order of their loss's growth per MWh, each up to
    // its highest), and the joint loss is that split's, a line in pieces per step.
    void JoinStorages();
    void SplitJointStorage();
    TeEngDump* Dump() const noexcept { return FDump.get(); }
    TeEngEnergyType* EnergyType() const noexcept { return FEnergyType; }
    bool DemandDefined() const noexcept { return FDemandDefined; }
    bool SupplyDefined() const noexcept { return FSupplyDefined; }
    bool DumpDefined() const noexcept { return FDumpDefined; }
    bool StorageDefined() const noexcept { return FStorageDefined; }
    void SetStorageDefined(bool v) noexcept { FStorageDefined = v; }
    double UltimoMaxDesired() const noexcept { return FStorage ? FStorage->UltimoMaxDesired() : 0.0; }
    double UltimoMinDesired() const noexcept { return FStorage ? FStorage->UltimoMinDesired() : 0.0; }
    const std::vector<double>& IapArr() const noexcept { return FIap; }
    const std::vector<double>& OapArr() const noexcept { return FOap; }
    double PeriodLen() const noexcept { return FPeriodLen; }
    int32_t NumberOfPeriods() const noexcept { return FNumberOfPeriods; }

    // Storage room kept free for a unit at its lowest load (0 when not in use).
    double ReducedStorage = 0.0;

    // The node's units with a line of this type, in unit order: filled by the node at
    // set-up so that summing the units' deliveries does not search their parts.
    struct TUnitLines {
        TeEngEnergyConversionUnit* Unit;
        TeEngOutput* Out;
        TeEngInput* In;
    };
    const std::vector<TUnitLines>& UnitLines() const noexcept { return FUnitLines; }
    bool UnitLinesValid() const noexcept { return FUnitLinesValid; }
    void SetUnitLines(std::vector<TUnitLines> lines);
    void InvalidateUnitLines() noexcept { FUnitLinesValid = false; }

private:
    // Room left on a transmission in a step.
    static bool HasRoom(const TeEngTransmission* tr, int32_t Ndx);
    void CheckPeriods(int32_t NumberOfPeriods) const;
    class TRecursionGuard;

    TeEngEnergyType* FEnergyType;
    std::unique_ptr<TeEngDemand> FDemand;
    std::unique_ptr<TeEngDump> FDump;
    TeEngStorage* FStorage = nullptr;
    TeEngStorageList FStorages;
    std::unique_ptr<TeEngStorage> FJointStorage;  // while the dispatch by priority runs
    std::unique_ptr<TeEngSupply> FSupply;
    bool FDemandDefined = false;
    bool FDumpDefined = false;
    bool FStorageDefined = false;
    bool FSupplyDefined = false;
    std::vector<double> FOap;
    std::vector<double> FIap;
    TeEngNode* FNode;
    TeEngTransmissionList FTransmissionsFromOther;
    TeEngTransmissionList FTransmissionsToOther;
    bool FInRecursive = false;
    double FPeriodLen;
    int32_t FNumberOfPeriods;
    std::vector<TUnitLines> FUnitLines;
    bool FUnitLinesValid = false;
    bool FHoldsOutput = false;  // some unit line's output may fill a storage but not leave
    // Oap and Iap of a step are recomputed only when a unit's operating point at the
    // step was written (or rolled back) since: the node's write count and generation at
    // the last computation. Lines with providers are always asked again.
    std::vector<uint32_t> FOapWrites;
    std::vector<uint32_t> FOapGen;
    bool FOapReusable = false;

    friend class TeEngNode;
};

// The balances of one node, one per energy type.
class TeEngNodeEnergyTypeSpecificList {
public:
    explicit TeEngNodeEnergyTypeSpecificList(double PeriodLen) : FPeriodLen(PeriodLen) {}
    TeEngNodeEnergyTypeSpecific* GetItemByEnergyType(const TeEngEnergyType* ET) const noexcept
    {
        for (const auto& b : FItems)
            if (b->EnergyType() == ET) return b.get();
        return nullptr;
    }
    TeEngNodeEnergyTypeSpecific* GetItemByEnergyTypeDef(TeEngEnergyType* ET, TeEngNode* lNode,
                                                        int32_t NumberOfPeriods);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngNodeEnergyTypeSpecific* Items(int32_t i) const { return EngListItem(FItems, i); }
    TeEngNodeEnergyTypeSpecific* At(size_t i) const noexcept { return FItems[i].get(); }

private:
    double FPeriodLen;
    std::vector<std::unique_ptr<TeEngNodeEnergyTypeSpecific>> FItems;
};

// Carries one energy type from one node to another; the base's value is the maximum
// rate per step.
class TeEngTransmission : public TeEngBaseData {
public:
    TeEngTransmission(TeEngEnergyType* lEnergyType, TeEngNode* lNodeFrom, TeEngNode* lNodeTo, bool lUseConstValue,
                      bool lInfinite, double lConstValue, double lLossInitValue, int32_t NumberOfPeriods);

    // 0 while LimitTrMax is set.
    double GetTRmax(int32_t Ndx) const
    {
        const double v = FValue.Get(Ndx);
        return FLimitTrMax ? 0.0 : v;
    }
    void SetTRmax(int32_t Ndx, double v) { FValue.Set(Ndx, v); }
    double GetTRap(int32_t Ndx) const { return FTRap.Get(Ndx); }
    void SetTRap(int32_t Ndx, double v) { FTRap.Set(Ndx, v); }
    // The rate at the most recent open backup; 0 when none is open.
    double GetPrevTRap(int32_t Ndx) const;
    double GetOrigTRap(int32_t Ndx) const { return FTRap.Orig(Ndx); }
    double GetLoss(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FLoss.size());
        return FLoss[size_t(Ndx)];
    }
    void SetLoss(int32_t Ndx, double lValue);
    // 0 while no cost was written.
    double GetCost(int32_t Ndx) const;
    void SetCost(int32_t Ndx, double Value);

    TeEngNodeEnergyTypeSpecific* NodeFromSpec() const noexcept { return FNodeFromSpec; }
    void SetNodeFromSpec(TeEngNodeEnergyTypeSpecific* v) noexcept { FNodeFromSpec = v; }
    TeEngNodeEnergyTypeSpecific* NodeToSpec() const noexcept { return FNodeToSpec; }
    void SetNodeToSpec(TeEngNodeEnergyTypeSpecific* v) noexcept { FNodeToSpec = v; }
    TeEngNode* NodeFrom() const noexcept { return FNodeFrom; }
    TeEngNode* NodeTo() const noexcept { return FNodeTo; }
    TeEngEnergyType* EnergyType() const noexcept { return FEnergyType; }
    bool LimitTrMax() const noexcept { return FLimitTrMax; }
    void SetLimitTrMax(bool v) noexcept { FLimitTrMax = v; }
    int32_t TransmissionNdx() const noexcept { return FTransmissionNdx; }
    void SetTransmissionNdx(int32_t v) noexcept { FTransmissionNdx = v; }
    double CapacityCost() const noexcept { return FCapacityCost; }
    void SetCapacityCost(double v) noexcept { FCapacityCost = v; }
    double MaxCapacity() const noexcept { return FMaxCapacity; }
    void SetMaxCapacity(double v) noexcept { FMaxCapacity = v; }
    double OptimalCapacity() const noexcept { return FOptimalCapacity; }
    void SetOptimalCapacity(double v) noexcept { FOptimalCapacity = v; }
    bool LossDefined() const noexcept { return FLossDefined; }
    const std::vector<double>& TRapArr() const noexcept { return FTRap.Values(); }
    const std::vector<double>& LossArr() const noexcept { return FLoss; }
    const std::vector<double>& CostArr() const noexcept { return FCost; }

    void BackupTRaps() { FTRap.Backup(); }
    void RollbackTRaps() { FTRap.Rollback(); }
    void CommitTRaps() { FTRap.Commit(); }
    TeStepArray& TRapSteps() noexcept { return FTRap; }

private:
    TeEngEnergyType* FEnergyType;
    TeEngNode* FNodeFrom;
    TeEngNode* FNodeTo;
    TeEngNodeEnergyTypeSpecific* FNodeFromSpec;
    TeEngNodeEnergyTypeSpecific* FNodeToSpec;
    TeStepArray FTRap;
    std::vector<double> FLoss;
    bool FLossDefined;
    bool FLimitTrMax = false;
    int32_t FTransmissionNdx = 0;
    double FCapacityCost = EngInfinite;
    double FMaxCapacity = EngInfinite;
    double FOptimalCapacity = 0.0;
    std::vector<double> FCost;
};

// One site of the model: its units and its balances.
class TeEngNode : public TeEngBase {
public:
    TeEngNode(int32_t lUID, QString lName, TeEngTransmissionList* lTransmissions, int32_t lNumberOfPeriods,
              int32_t lNodeIndex, double lPeriodLength);
    ~TeEngNode() override;

    TeEngEnergyConversionUnit* AddEnergyConversionUnit(int32_t lUID, const QString& lName);
    TeEngDemand* AddDemand(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite, double lConstValue);
    TeEngDump* AddDump(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite, double lConstValue);
    TeEngStorage* AddStorage(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite, double lConstValue);
    TeEngSupply* AddSupply(TeEngEnergyType* lEnergyType, bool lUseConstValue, bool lInfinite, double lConstValue);
    void InitializeStartupPriorityLists();
    bool HasOrIsConnectedToInfiniteDemand(const TeEngEnergyType* lEnergyType) const;
    bool HasOrIsConnectedToInfiniteSupply(const TeEngEnergyType* lEnergyType) const;
    bool HasECU(const TeEngEnergyConversionUnit* lECU) const;
    void TransmissionToListForEnergyType(int32_t lUID, const QString& lName, TeEngTransmissionList& TR) const;
    void TransmissionFromListForEnergyType(int32_t lUID, const QString& lName, TeEngTransmissionList& TR) const;
    void InitializeTransmissionLists();
    void BackupDynamicParameters();
    void RollbackDynamicParameters();
    void CommitDynamicParameters();
    void SetOapAndIapBasedOnECUs(int32_t Ndx, TeEngNodeEnergyTypeSpecific* lEnergyType)
    {
        // The sums of the step are still valid when no unit's operating point there was
        // written or rolled back since they were taken (checked inline: the distribution
        // asks this of every balance in every step).
        if (lEnergyType && lEnergyType->FUnitLinesValid && lEnergyType->FOapReusable &&
            size_t(Ndx) < FDeltaWrites.size() && !lEnergyType->EnergyType()->IgnoreWhenDistributingEnergy() &&
            lEnergyType->FOapGen[size_t(Ndx)] == FDeltaGen &&
            lEnergyType->FOapWrites[size_t(Ndx)] == FDeltaWrites[size_t(Ndx)])
            return;
        RecalcOapAndIap(Ndx, lEnergyType);
    }
    // The validity check of SetOapAndIapBasedOnECUs for a loop over the steps of one
    // balance, its look-ups taken once (good while no operating point changes).
    class TOapIapSums {
    public:
        TOapIapSums(TeEngNode* node, TeEngNodeEnergyTypeSpecific* b)
            : FNode(node), FBalance(b), FGen(node->FDeltaGen), FNodeWrites(node->FDeltaWrites.data()),
              FGens(b->FOapGen.data()), FWrites(b->FOapWrites.data()), FSize(node->FDeltaWrites.size()),
              FReusable(b->FUnitLinesValid && b->FOapReusable && !b->EnergyType()->IgnoreWhenDistributingEnergy())
        {
        }
        // The sums of the step are still valid.
        bool Valid(int32_t Ndx) const noexcept
        {
            const size_t k = size_t(Ndx);
            return FReusable && k < FSize && FGens[k] == FGen && FWrites[k] == FNodeWrites[k];
        }
        // Steps from this bound on are never valid (none are when the sums cannot be
        // reused).
        size_t Bound() const noexcept { return FReusable ? FSize : 0; }
        // Valid(Ndx) for an Ndx below Bound().
        bool ValidBelowBound(int32_t Ndx) const noexcept
        {
            const size_t k = size_t(Ndx);
            return FGens[k] == FGen && FWrites[k] == FNodeWrites[k];
        }
        // ValidBelowBound for each of the 8 steps from Ndx (all below Bound()), four at a
        // time where the vector unit is there, so that a run can take them in blocks.
        bool AllValidBelowBound8(int32_t Ndx) const noexcept
        {
            const size_t k = size_t(Ndx);
#if defined(__SSE2__)
            const __m128i gen = _mm_set1_epi32(int32_t(FGen));
            __m128i same = _mm_set1_epi32(-1);
            for (size_t j = 0; j < 8; j += 4) {
                const auto* g = reinterpret_cast<const __m128i*>(FGens + k + j);
                const auto* w = reinterpret_cast<const __m128i*>(FWrites + k + j);
                const auto* n = reinterpret_cast<const __m128i*>(FNodeWrites + k + j);
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(g), gen));
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(w), _mm_loadu_si128(n)));
            }
            return _mm_movemask_epi8(same) == 0xFFFF;
#else
            for (size_t j = 0; j < 8; ++j)
                if (!(FGens[k + j] == FGen && FWrites[k + j] == FNodeWrites[k + j])) return false;
            return true;
#endif
        }

    private:
        TeEngNode* FNode;
        TeEngNodeEnergyTypeSpecific* FBalance;
        uint32_t FGen;
        const uint32_t* FNodeWrites;
        const uint32_t* FGens;
        const uint32_t* FWrites;
        size_t FSize;
        bool FReusable;
    };
    // Gives every balance its units' lines (the model is complete).
    void PrepareUnitLines();
    void InvalidateUnitLines();

    int32_t NumberOfPeriods() const noexcept { return FNumberOfPeriods; }
    TeEngEnergyConversionUnitList& EnergyConversionUnits() noexcept { return FEnergyConversionUnits; }
    const TeEngEnergyConversionUnitList& EnergyConversionUnits() const noexcept { return FEnergyConversionUnits; }
    int32_t NodeIndex() const noexcept { return FNodeIndex; }
    TeEngNodeEnergyTypeSpecificList& EnergyTypes() noexcept { return FEnergyTypes; }
    const TeEngNodeEnergyTypeSpecificList& EnergyTypes() const noexcept { return FEnergyTypes; }
    TeEngTransmissionList* Transmissions() const noexcept { return FTransmissions; }
    void SetTransmissions(TeEngTransmissionList* v) noexcept { FTransmissions = v; }
    int32_t SortIndex() const noexcept { return FSortIndex; }
    void SetSortIndex(int32_t v) noexcept { FSortIndex = v; }
    int32_t ECUStarting() const noexcept { return FECUStarting; }
    void SetECUStarting(int32_t v) noexcept { FECUStarting = v; }
    double PeriodLength() const noexcept { return FPeriodLength; }
    // A unit's operating point at step i changed.
    void DeltaWritten(int32_t i) noexcept { ++FDeltaWrites[size_t(i)]; }
    // Any of a unit's operating points may have changed.
    void DeltasRolledBack() noexcept { ++FDeltaGen; }

private:
    TeEngEnergyConversionUnitList FEnergyConversionUnits;
    TeEngTransmissionList* FTransmissions;
    TeEngNodeEnergyTypeSpecificList FEnergyTypes;
    int32_t FNumberOfPeriods;
    int32_t FNodeIndex;
    double FPeriodLength;
    int32_t FECUStarting = 0;
    int32_t FSortIndex = 0;
    // Writes of the units' operating points per step (see TeEngNodeEnergyTypeSpecific).
    void RecalcOapAndIap(int32_t Ndx, TeEngNodeEnergyTypeSpecific* lEnergyType);

    std::vector<uint32_t> FDeltaWrites;
    uint32_t FDeltaGen = 1;
};

// Owned list of nodes.
class TeEngNodeList {
public:
    TeEngNode* AddNode(int32_t lUID, const QString& lName, TeEngTransmissionList* lTransmissions,
                       int32_t lNumberOfPeriods, double lPeriodLength);
    TeEngNode* GetNodeFromUID(int32_t lUID) const noexcept;
    void SetLimitStMax(const TeEngEnergyType* lEnergyType, bool aValue);
    void SetLimitTrMax(const TeEngEnergyType* lEnergyType, bool aValue);
    bool HasAnyMustRunUnitsWithInput(const TeEngEnergyType* lEnergyType) const;
    bool HasAnyMustRunUnitsWithOutput(const TeEngEnergyType* lEnergyType) const;
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngNode* Items(int32_t i) const { return EngListItem(FItems, i); }
    TeEngNode* At(size_t i) const noexcept { return FItems[i].get(); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TeEngNode>> FItems;
    int32_t fNextIndex = 0;
};

}  // namespace kx
