// The demand, supply, dump and storages of one node energy balance.
//
// Each carries the identity and name of its energy type and uses the base's value for
// its main per-step amount: the demand rate, the available supply rate, the highest
// dump rate, the given highest storage content. The used, dumped and stored amounts
// are dynamic quantities under backup, commit and rollback.
#pragma once

#include "engine/EngBase.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kx {

// The amount a balance must meet per step; unlimited: an unlimited sink.
class TeEngDemand : public TeEngBaseData {
public:
    TeEngDemand(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                int32_t NumberOfPeriods);
    double GetDE(int32_t Ndx) const { return FValue.Get(Ndx); }
    // Stores the rate; the demand is limited from then on.
    void SetDE(int32_t Ndx, double lValue);
    bool InfiniteInAllPeriods() const noexcept { return FInfinite; }

private:
    bool FInfinite;
};

// What a balance may draw per step, with the amount drawn.
class TeEngSupply : public TeEngBaseData {
public:
    TeEngSupply(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                int32_t NumberOfPeriods);
    double GetSU(int32_t Ndx) const { return FValue.Get(Ndx); }
    void SetSU(int32_t Ndx, double lValue);
    double GetUsed(int32_t Ndx) const { return FUsed.Get(Ndx); }
    void SetUsed(int32_t Ndx, double lValue) { FUsed.Set(Ndx, lValue); }
    double GetPrevUsed(int32_t Ndx) const { return FUsed.Prev(Ndx); }
    double GetOrigUsed(int32_t Ndx) const { return FUsed.Orig(Ndx); }
    // The static cost while no per-step cost was written.
    double GetCost(int32_t Ndx) const;
    void SetCost(int32_t Ndx, double Value);
    bool InfiniteInAllPeriods() const noexcept { return FInfinite; }
    const std::vector<double>& UsedArr() const noexcept { return FUsed.Values(); }
    const std::vector<double>& CostArr() const noexcept { return FCost; }
    double StaticCost() const noexcept { return FStaticCost; }
    void SetStaticCost(double v) noexcept { FStaticCost = v; }
    double PeakCost() const noexcept { return FPeakCost; }
    void SetPeakCost(double v) noexcept { FPeakCost = v; }
    double PeakValue() const noexcept { return FPeakValue; }
    void SetPeakValue(double v) noexcept { FPeakValue = v; }

    void BackupUsed() { FUsed.Backup(); }
    void RollbackUsed() { FUsed.Rollback(); }
    void CommitUsed() { FUsed.Commit(); }
    TeStepArray& UsedSteps() noexcept { return FUsed; }

private:
    bool FInfinite;
    TeStepArray FUsed;
    double FStaticCost = 0.0;
    std::vector<double> FCost;
    double FPeakCost = EngInfinite;
    double FPeakValue = 0.0;
};

// Where surplus may go, with the amount dumped.
class TeEngDump : public TeEngBaseData {
public:
    TeEngDump(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
              int32_t NumberOfPeriods);
    double GetDUmax(int32_t Ndx) const { return FValue.Get(Ndx); }
    void SetDUmax(int32_t Ndx, double v)
    {
        FValue.Set(Ndx, v);
        FInfinite = false;
    }
    // A dump without limit (a market's sink) has room in every step, whatever it took.
    bool InfiniteInAllPeriods() const noexcept { return FInfinite; }
    double GetDUap(int32_t Ndx) const { return FDUap.Get(Ndx); }
    double DUapAt(size_t k) const noexcept { return FDUap.At(k); }
    void SetDUap(int32_t Ndx, double v) { FDUap.Set(Ndx, v); }
    double GetPrevDUap(int32_t Ndx) const { return FDUap.Prev(Ndx); }
    double GetOrigDUap(int32_t Ndx) const { return FDUap.Orig(Ndx); }
    double GetCost(int32_t Ndx) const;
    void SetCost(int32_t Ndx, double Value);
    const std::vector<double>& DUapArr() const noexcept { return FDUap.Values(); }
    const std::vector<double>& CostArr() const noexcept { return FCost; }
    double StaticCost() const noexcept { return FStaticCost; }
    void SetStaticCost(double v) noexcept { FStaticCost = v; }

    void BackupDUAps() { FDUap.Backup(); }
    void RollbackDUAps() { FDUap.Rollback(); }
    void CommitDUAps() { FDUap.Commit(); }
    TeStepArray& DUapSteps() noexcept { return FDUap; }
    // The steps in which the dump takes no more than its node's outputs of the type that
    // may dump there give (their DumpAllowed), on the mixed-integer path: a unit whose
    // rejection strategy forbids it may not reject through another unit's permission.
    bool OnlyAllowedOutputs(int32_t Ndx) const noexcept
    {
        return Ndx >= 0 && size_t(Ndx) < FOnlyAllowedOutputs.size() && FOnlyAllowedOutputs[size_t(Ndx)] != 0;
    }
    void SetOnlyAllowedOutputs(int32_t Ndx, bool v)
    {
        if (Ndx < 0) return;
        if (FOnlyAllowedOutputs.size() <= size_t(Ndx)) FOnlyAllowedOutputs.resize(size_t(Ndx) + 1, 0);
        FOnlyAllowedOutputs[size_t(Ndx)] = v ? 1 : 0;
    }

private:
    bool FInfinite;
    TeStepArray FDUap;
    double FStaticCost = 0.0;
    std::vector<double> FCost;
    std::vector<uint8_t> FOnlyAllowedOutputs;
};

// A storage: contents per step (index 0 the content at the start of the period),
// limits and losses that grow linearly from the empty to the full storage.
class TeEngStorage : public TeEngBaseData {
public:
    TeEngStorage(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                 int32_t NumberOfPeriods);

    // The effective highest content: with LimitStMax the content may grow in a step by
    // no more than it grew in the plan held at the most recent open backup.
    double GetSTmax(int32_t Ndx) const
    {
        if (!FLimitStMax || Ndx == 0) return FValue.Get(Ndx);
        return LimitedSTmax(Ndx);
    }
    // The given highest content.
    double GetGivenSTmax(int32_t Ndx) const { return FValue.Get(Ndx); }
    void SetSTmax(int32_t Ndx, double lValue) { FValue.Set(Ndx, lValue); }
    double GetSTmin(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FSTmin.size());
        return FSTmin[size_t(Ndx)];
    }
    void SetSTmin(int32_t Ndx, double v)
    {
        EngCheckIndex(Ndx, FSTmin.size());
        FSTmin[size_t(Ndx)] = v;
    }
    double GetSTu(int32_t Ndx) const { return FSTu.Get(Ndx); }
    double STuAt(size_t k) const noexcept { return FSTu.At(k); }
    void SetSTu(int32_t Ndx, double v) { FSTu.Set(Ndx, v); }
    double GetPrevSTu(int32_t Ndx) const { return FSTu.Prev(Ndx); }
    double GetOrigSTu(int32_t Ndx) const { return FSTu.Orig(Ndx); }
    // The loss rate at a content (0 while losses are not defined): a straight line from the
    // empty storage's loss, or in a step with loss pieces the line of the piece the
    // content falls in.
    double GetLossAt(int32_t Ndx, double Content) const
    {
        EngCheckIndex(Ndx, FRatio.size());
        if (!FLossDefined) return 0.0;
        if (HasLossPiecesAt(Ndx)) [[unlikely]]
            return PiecewiseLossAt(Ndx, std::max(Content, 0.0));
        return FLossEmptyStorage[size_t(Ndx)] + FRatio[size_t(Ndx)] * std::max(Content, 0.0);
    }
    // One piece of a loss that is not a straight line in the content: from the content
    // From on (up to the next piece's From) the loss above the empty storage's is Loss
    // plus Ratio per MWh beyond From. A joint storage of stores that lose unequally has
    // them (the loss of the split of its content that loses least).
    struct TLossPiece {
        double From;
        double Loss;
        double Ratio;
    };
    // The pieces of every step at once: step k's are Pieces[Begin[k] .. Begin[k + 1]), the
    // first from 0 on, in ascending order of From; a step without pieces keeps its line.
    // Begin has a place for each step and one beyond (or none: no step has pieces).
    void SetLossPieces(std::vector<uint32_t> Begin, std::vector<TLossPiece> Pieces);
    bool HasLossPieces() const noexcept { return !FPieceBegin.empty(); }
    bool HasLossPiecesAt(int32_t Ndx) const noexcept
    {
        return !FPieceBegin.empty() && Ndx >= 0 && size_t(Ndx) + 1 < FPieceBegin.size() &&
               FPieceBegin[size_t(Ndx)] != FPieceBegin[size_t(Ndx) + 1];
    }
    // The mixed-integer model's loss of step Ndx: constant at empty storage and, per MWh of
    // the content at the step's end, the slope from empty to full (the dispatch by priority
    // takes the content at the step's start, GetLossAt).
    double EndContentLossRatio(int32_t Ndx) const
    {
        const double empty = GetLossEmptyStorage(Ndx), full = GetLossFullStorage(Ndx), top = GetSTmax(Ndx);
        return FLossDefined && full > 0 && empty >= 0 && top > 0 ? (full - empty) / top : 0.0;
    }
    double EndContentLossAt(int32_t Ndx, double EndContent) const
    {
        if (!FLossDefined) return 0.0;
        return std::max(GetLossEmptyStorage(Ndx), 0.0) + EndContentLossRatio(Ndx) * EndContent;
    }
    double GetRatio(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FRatio.size());
        return FRatio[size_t(Ndx)];
    }
    double GetLossEmptyStorage(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FLossEmptyStorage.size());
        return FLossEmptyStorage[size_t(Ndx)];
    }
    double GetLossFullStorage(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FLossFullStorage.size());
        return FLossFullStorage[size_t(Ndx)];
    }
    void SetLoss(double lLossEmptyStorageConst, double lLossFullStorageConst);
    void SetLossEmptyStorage(int32_t Ndx, double Value);
    void SetLossFullStorage(int32_t Ndx, double Value);

    const std::vector<double>& STminArr() const noexcept { return FSTmin; }
    const std::vector<double>& STuArr() const noexcept { return FSTu.Values(); }
    const std::vector<double>& LossEmptyStorageArr() const noexcept { return FLossEmptyStorage; }
    const std::vector<double>& LossFullStorageArr() const noexcept { return FLossFullStorage; }
    const std::vector<double>& RatioArr() const noexcept { return FRatio; }
    bool LossDefined() const noexcept { return FLossDefined; }
    // The first step at or after Ndx (at most the step count) whose loss grows with the
    // content (or has pieces) or is zero: up to it the loss is one constant term per step, which the
    // lone store's run takes off its chain without the content's product.
    int32_t ConstantLossEnd(int32_t Ndx) const
    {
        EngCheckIndex(Ndx, FRatio.size());
        if (!FConstantLossEndValid) [[unlikely]]
            RebuildConstantLossEnds();
        return FConstantLossEnd[size_t(Ndx)];
    }
    double UltimoMaxDesired() const noexcept { return FUltimoMaxDesired; }
    void SetUltimoMaxDesired(double v) noexcept { FUltimoMaxDesired = v; }
    double UltimoMinDesired() const noexcept { return FUltimoMinDesired; }
    void SetUltimoMinDesired(double v) noexcept { FUltimoMinDesired = v; }
    // The content the store's data wants at the period's end, as both bounds: the most
    // the dispatch by priority may leave in it and the least (the mixed-integer model's
    // end row asks at least that much), the least within the last step's room.
    void SetWantedEndContent(double v);
    bool LimitStMax() const noexcept { return FLimitStMax; }
    void SetLimitStMax(bool v) noexcept { FLimitStMax = v; }
    double CapacityCost() const noexcept { return FCapacityCost; }
    void SetCapacityCost(double v) noexcept { FCapacityCost = v; }
    double MaxCapacity() const noexcept { return FMaxCapacity; }
    void SetMaxCapacity(double v) noexcept { FMaxCapacity = v; }
    double OptimalCapacity() const noexcept { return FOptimalCapacity; }
    void SetOptimalCapacity(double v) noexcept { FOptimalCapacity = v; }

    void BackupSTus() { FSTu.Backup(); }
    void RollbackSTus() { FSTu.Rollback(); }
    void CommitSTus() { FSTu.Commit(); }
    TeStepArray& STuSteps() noexcept { return FSTu; }

private:
    void RecalcRatio(int32_t k);
    double LimitedSTmax(int32_t Ndx) const;
    void RebuildConstantLossEnds() const;
    double PiecewiseLossAt(int32_t Ndx, double Content) const;

    TeStepArray FSTu;
    std::vector<double> FSTmin;
    std::vector<double> FLossEmptyStorage;
    std::vector<double> FLossFullStorage;
    std::vector<double> FRatio;
    // Built from FRatio and FLossEmptyStorage when first asked after one of them changed
    // (each model is calculated by one thread).
    mutable std::vector<int32_t> FConstantLossEnd;
    mutable bool FConstantLossEndValid = false;
    std::vector<uint32_t> FPieceBegin;
    std::vector<TLossPiece> FPieces;
    bool FLossDefined = false;
    double FUltimoMaxDesired = 0.0;
    double FUltimoMinDesired = 0.0;
    bool FLimitStMax = false;
    double FCapacityCost = EngInfinite;
    double FMaxCapacity = EngInfinite;
    double FOptimalCapacity = 0.0;
};

// Owned list of the storages of one balance, in order of definition.
class TeEngStorageList {
public:
    TeEngStorage* Add(std::unique_ptr<TeEngStorage> s);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngStorage* Items(int32_t i) const { return EngListItem(FItems, i); }

private:
    std::vector<std::unique_ptr<TeEngStorage>> FItems;
};

}  // namespace kx
