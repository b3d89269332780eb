// Load lines: how much energy of one type a unit takes in (input) or gives off
// (output) per hour, for every step and operating point, with the prices that go with
// it; and the start-up and shut-down lines that ramp a unit up or down over a
// fractional number of steps.
//
// A row holds the load points of one step: point 0 is the load at full operation
// (operating point 1), the last point the load at the lowest operation (0), the points
// between at equal operating-point spacing. Rows are stored one after another in one
// flat array (FPoints, row k at FRowStart[k], FRowLen[k] points).
#pragma once

#include "engine/EngBase.h"

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kx {

class TeEngEnergyConversionUnit;

// The value of load point lLoadNdx of a unit's line in step Ndx (energy per hour),
// computed on demand by the bridge. An empty function is a slot without a provider.
using IEngExternalLoadProvider = std::function<double(int32_t lLoadNdx, TeEngEnergyConversionUnit* lECU,
                                                      TeEngEnergyType* lEnergyType, int32_t Ndx, bool aIsInput)>;
using TEngExternalLoadProviders = std::vector<IEngExternalLoadProvider>;

using TLoads = std::vector<std::vector<double>>;
using TLoadChangeTimes = std::vector<std::vector<double>>;

struct TeEngDeltaLoadRec {
    double Delta;
    double Load;
};

class TeEngStartupShutdownLoads;

// The value of a per-step array at step Ndx, or Absent where the array was never filled
// (Ndx checked against the steps 0 .. N all the same).
inline double EngStepValueOr(const std::vector<double>& A, int32_t Ndx, double Absent, int32_t N)
{
    if (A.empty()) {
        EngCheckIndex(Ndx, size_t(N) + 1);
        return Absent;
    }
    EngCheckIndex(Ndx, A.size());
    return A[size_t(Ndx)];
}

// The common load line.
class TeEngBaseDataLoads : public TeEngBase {
public:
    TeEngBaseDataLoads(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID, QString lName,
                       const std::vector<double>& lInitValue, int32_t NumberOfLoads, int32_t NumberOfPeriods,
                       int32_t LoadOffset, const TEngExternalLoadProviders& lProviders);
    ~TeEngBaseDataLoads() override;

    // The row of step Ndx after its provider points were refreshed (shared).
    std::span<double> GetValue(int32_t Ndx)
    {
        // Inline where nothing refreshes it: the stored row (the collation reads every step's).
        if (!FRowSource && !FHasProviders && Ndx >= 0 && size_t(Ndx) < FRowStart.size())
            return {FPoints.data() + FRowStart[size_t(Ndx)], size_t(FRowLen[size_t(Ndx)])};
        return RefreshedValue(Ndx);
    }
    // Replaces the row of step Ndx; a negative Ndx raises "Ndx: %d below 0".
    void SetValue(int32_t Ndx, std::span<const double> lValue);
    // SetValue(First + q, row q) for q = 0 .. Count - 1, where Rows holds Count rows of Len
    // points one after another; rows stored in place in one block are copied at once.
    void SetValues(int32_t First, int32_t Count, size_t Len, std::span<const double> Rows);
    // The stored points of steps First .. First + Count - 1 for the caller to write in
    // place, when they are Count rows of Len points in one block (as a new line keeps
    // them); empty otherwise. Counts as writing them (as SetValues does).
    std::span<double> RowsInPlace(int32_t First, int32_t Count, size_t Len);
    // The row as stored, without asking the providers.
    std::span<const double> StoredRow(int32_t Ndx) const;
    int32_t RowCount() const noexcept { return int32_t(FRowStart.size()); }

    // The load at operating point Delta in step Ndx.
    virtual double GetLoad(int32_t Ndx, double Delta);
    // GetLoad of a unit's own line, inline where the step's cache holds Delta (the same
    // answer, and the cache left as it is): the engine's balances and trials and the
    // collation read a step's load several times once it is found. Start-up and shut-down
    // lines (a row source) and refreshed providers take GetLoad's way.
    // A miss of such a line goes straight to the computation: its GetLoad is BaseGetLoad,
    // whose index and cache tests were just made.
    double CachedLoad(int32_t Ndx, double Delta)
    {
        if (!FRowSource && Ndx >= 0 && size_t(Ndx) < FDeltaLoadCache.size()) {
            if (const TeEngDeltaLoadRec* c = CacheHit(size_t(Ndx), Delta)) return c->Load;
            return MissedLoad(size_t(Ndx), Delta);
        }
        return GetLoad(Ndx, Delta);
    }
    // The load at a fractional time position (3.4 is 40 % into the fourth step's span).
    virtual double GetExactLoad(double Ndx, double Delta);
    virtual bool IsInput() const { return false; }
    // The operating point at which the line gives Load in step Ndx (-1: out of reach).
    double GetDelta(int32_t Ndx, double Load);

    // Inline: the collation reads them at every step of every line.
    double GetCost(int32_t Ndx) const { return EngStepValueOr(FCost, Ndx, FStaticCost, FNumberOfPeriods); }
    void SetCost(int32_t Ndx, double v);
    double GetMarketCost(int32_t Ndx) const { return EngStepValueOr(FMarketCost, Ndx, EngInfinite, FNumberOfPeriods); }
    void SetMarketCost(int32_t Ndx, double v);
    double GetSelfUseCost(int32_t Ndx) const
    {
        return EngStepValueOr(FSelfUseCost, Ndx, EngInfinite, FNumberOfPeriods);
    }
    void SetSelfUseCost(int32_t Ndx, double v);
    double GetMarketLoad(int32_t Ndx) const { return EngStepValueOr(FMarketLoad, Ndx, 0.0, FNumberOfPeriods); }
    void SetMarketLoad(int32_t Ndx, double v);
    double GetSelfUseLoad(int32_t Ndx) const { return EngStepValueOr(FSelfUseLoad, Ndx, 0.0, FNumberOfPeriods); }
    void SetSelfUseLoad(int32_t Ndx, double v);
    double GetMaxLoadChangeUp(int32_t Ndx) const;
    void SetMaxLoadChangeUp(int32_t Ndx, double v);
    double GetMaxLoadChangeDown(int32_t Ndx) const;
    void SetMaxLoadChangeDown(int32_t Ndx, double v);
    double GetRampTimeMinutesUp(int32_t Ndx, int32_t LineNdx) const;
    void SetRampTimeMinutesUp(int32_t Ndx, int32_t LineNdx, double v);
    double GetRampTimeMinutesDown(int32_t Ndx, int32_t LineNdx) const;
    void SetRampTimeMinutesDown(int32_t Ndx, int32_t LineNdx, double v);

    const std::vector<double>& GetCosts() const noexcept { return FCost; }
    const std::vector<double>& GetMarketCosts() const noexcept { return FMarketCost; }
    const std::vector<double>& GetSelfUseCosts() const noexcept { return FSelfUseCost; }
    const std::vector<double>& CostArr() const noexcept { return FCost; }
    const std::vector<double>& MarketCostArr() const noexcept { return FMarketCost; }
    const std::vector<double>& SelfUseCostArr() const noexcept { return FSelfUseCost; }
    const std::vector<double>& MaxLoadChangeUpArr() const noexcept { return FMaxLoadChangeUp; }
    const std::vector<double>& MaxLoadChangeDownArr() const noexcept { return FMaxLoadChangeDown; }

    // Empties the cache entry of step Ndx (only on a line with providers).
    void ClearDeltaCache(int32_t Ndx);
    // Start-up and shut-down lines, lPeriod in hours.
    void AddStartup(double lPeriod);
    void AddShutdown(double lPeriod);

    TeEngStartupShutdownLoads* StartupLoads() const noexcept { return FStartupLoads.get(); }
    TeEngStartupShutdownLoads* ShutdownLoads() const noexcept { return FShutdownLoads.get(); }
    // The flag of the line's energy type, shared by every line of that type.
    bool IgnoreWhenDistributingEnergy() const noexcept { return FEnergyType->IgnoreWhenDistributingEnergy(); }
    void SetIgnoreWhenDistributingEnergy(bool v) noexcept { FEnergyType->SetIgnoreWhenDistributingEnergy(v); }
    bool RecalcLoadProviders() const noexcept { return FRecalcLoadProviders; }
    void SetRecalcLoadProviders(bool v) noexcept { FRecalcLoadProviders = v; }
    TPersistent* LoadEvalObj() const noexcept { return FLoadEvalObj.get(); }
    void SetLoadEvalObj(std::unique_ptr<TPersistent> v);
    bool CanStartOthers() const noexcept { return FCanStartOthers; }
    void SetCanStartOthers(bool v) noexcept { FCanStartOthers = v; }
    bool CanBeStartedByOthers() const noexcept { return FCanBeStartedByOthers; }
    void SetCanBeStartedByOthers(bool v) noexcept { FCanBeStartedByOthers = v; }
    double StaticCost() const noexcept { return FStaticCost; }
    void SetStaticCost(double v) noexcept { FStaticCost = v; }
    bool StaticLoads() const noexcept { return FStaticLoads; }

    TeEngEnergyConversionUnit* ECU() const noexcept { return FECU; }
    TeEngEnergyType* EnergyType() const noexcept { return FEnergyType; }
    int32_t NumberOfPeriods() const noexcept { return FNumberOfPeriods; }
    int32_t NumberOfLoads() const noexcept { return FNumberOfLoads; }
    bool HasProviders() const noexcept { return FHasProviders; }
    const TEngExternalLoadProviders& Providers() const noexcept { return FProviders; }

protected:
    // GetValue through the row source or with the providers' points refreshed.
    std::span<double> RefreshedValue(int32_t Ndx);
    // The load at a fraction of a start-up or shut-down, row of step k.
    double LoadAtFraction(int32_t k, double f);
    // The plain line's load (cache included).
    double BaseGetLoad(int32_t Ndx, double Delta);
    // BaseGetLoad of step Ndx (in range) where its cache does not hold Delta.
    double MissedLoad(size_t Ndx, double Delta);
    double BaseGetExactLoad(double Ndx, double Delta);

    // Start-up and shut-down lines read the rows of the line they belong to.
    TeEngBaseDataLoads* FRowSource = nullptr;

private:
    // Step Ndx's cache entry where it holds Delta and no provider is to be asked again.
    const TeEngDeltaLoadRec* CacheHit(size_t Ndx, double Delta) const
    {
        const TeEngDeltaLoadRec& c = FDeltaLoadCache[Ndx];
        const bool recalc = FHasProviders && FRecalcLoadProviders;
        return !recalc && std::fabs(c.Delta - Delta) <= EngCompareEpsilon ? &c : nullptr;
    }
    std::span<double> Row(int32_t Ndx);
    void RefreshRow(int32_t Ndx, std::span<double> row);
    // Steps First .. First + Count - 1 are stored rows of Len points, one after another.
    bool RowsInOneBlock(int32_t First, int32_t Count, size_t Len) const noexcept;
    void AddRamp(double lPeriod, bool startup);

    std::vector<int32_t> FRowStart;
    std::vector<int32_t> FRowLen;
    // Row k at k * FNumberOfLoads with FNumberOfLoads points, as the constructor lays them
    // (until SetValue adds or moves a row).
    bool FRowsAsMade = true;
    std::vector<double> FPoints;
    TEngExternalLoadProviders FProviders;
    bool FHasProviders = false;
    TeEngEnergyConversionUnit* FECU;
    TeEngEnergyType* FEnergyType;
    std::unique_ptr<TeEngStartupShutdownLoads> FStartupLoads;
    std::unique_ptr<TeEngStartupShutdownLoads> FShutdownLoads;
    int32_t FNumberOfPeriods;
    int32_t FNumberOfLoads;
    bool FStaticLoads = false;
    bool FRecalcLoadProviders = false;
    bool FInCalcLoadProviders = false;
    std::vector<TeEngDeltaLoadRec> FDeltaLoadCache;
    std::unique_ptr<TPersistent> FLoadEvalObj;
    bool FCanStartOthers = true;
    bool FCanBeStartedByOthers = true;
    double FStaticCost = 0.0;
    std::vector<double> FCost, FMarketCost, FSelfUseCost, FMarketLoad, FSelfUseLoad, FMaxLoadChangeUp,
        FMaxLoadChangeDown;
    TLoadChangeTimes FRampTimeMinutesUp, FRampTimeMinutesDown;

    friend class TeEngStartupShutdownLoads;
};

// The load of a unit while it starts (codes 10000 + k) or stops (20000 + k), over
// FPeriod steps (fractional, e.g. 2.5).
class TeEngStartupShutdownLoads : public TeEngBaseDataLoads {
public:
    TeEngStartupShutdownLoads(double lPeriod, TeEngBaseDataLoads* lParentLoad, QString lName);

    double GetLoad(int32_t Ndx, double Delta) override;
    double GetExactLoad(double Ndx, double Delta) override;
    bool IsInput() const override { return FParent->IsInput(); }

    // The period in steps divided by the number of load points.
    double GetSinglePeriodLength() const { return FPeriod / double(NumberOfLoads()); }
    double Period() const noexcept { return FPeriod; }
    TeEngBaseDataLoads* Parent() const noexcept { return FParent; }

private:
    TeEngBaseDataLoads* FParent;
    double FPeriod;
    std::vector<double> FStaticLoadValues;
    bool FSettingUpStaicLoads = false;
};

// A unit's output line of one energy type.
class TeEngOutput : public TeEngBaseDataLoads {
public:
    TeEngOutput(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID, QString lName,
                const std::vector<double>& lInitValue, int32_t NumberOfLoads, int32_t NumberOfPeriods,
                const TEngExternalLoadProviders& lProviders, bool lTransmitToOthersAllowed,
                bool lProductionToStoreAllowed);
    bool IsInput() const override { return false; }

    bool TransmitToOthersAllowed() const noexcept { return FTransmitToOthersAllowed; }
    // Clearing it also clears the unit's TransmitAllowedOnAllOutputs.
    void SetTransmitToOthersAllowed(bool v);
    bool ProductionToStoreAllowed() const noexcept { return FProductionToStoreAllowed; }
    // Clearing it also clears the unit's ProductionToStoreAllowedOnAllOutputs.
    void SetProductionToStoreAllowed(bool v);
    // The output meets only what its node needs (its demand, its units' intake, its
    // losses): a stand-in for missing energy, which may not fill a store by way of a line
    // to another site and back either.
    bool ServesItsNodeOnly() const noexcept { return FServesItsNodeOnly; }
    void SetServesItsNodeOnly(bool v) noexcept { FServesItsNodeOnly = v; }
    bool ConnectedToInfiniteDemand() const noexcept { return FConnectedToInfiniteDemand; }
    const TBooleanDynArray& DumpAllowed() const noexcept { return FDumpAllowed; }
    bool GetDumpAllowed(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FDumpAllowed.size());
        return FDumpAllowed[size_t(Ndx)] != 0;
    }
    void SetDumpAllowed(int32_t Ndx, bool v)
    {
        EngCheckIndex(Ndx, FDumpAllowed.size());
        FDumpAllowed[size_t(Ndx)] = v;
    }
    // Reads whether the unit's node has an unlimited demand of the type.
    void Initialize();

private:
    bool FTransmitToOthersAllowed = true;
    bool FProductionToStoreAllowed = true;
    bool FServesItsNodeOnly = false;
    bool FConnectedToInfiniteDemand = false;
    TBooleanDynArray FDumpAllowed;
};

// A unit's input line of one energy type.
class TeEngInput : public TeEngBaseDataLoads {
public:
    TeEngInput(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID, QString lName,
               const std::vector<double>& lInitValue, int32_t NumberOfLoads, int32_t NumberOfPeriods,
               const TEngExternalLoadProviders& lProviders);
    bool IsInput() const override { return true; }

    bool ConnectedToInfiniteSupply() const noexcept { return FConnectedToInfiniteSupply; }
    bool CanBeUsedForOutputConsumption() const noexcept { return FCanBeUsedForOutputConsumption; }
    void SetCanBeUsedForOutputConsumption(bool v) noexcept { FCanBeUsedForOutputConsumption = v; }
    // Reads whether the unit's node has an unlimited supply of the type.
    void Initialize();

private:
    bool FConnectedToInfiniteSupply = false;
    bool FCanBeUsedForOutputConsumption = true;
};

}  // namespace kx
