/*
 * Keeps the per-step figures of one energy balance, from which the caller reads limits, costs and
 * losses. Amounts and costs are indexed by step from 0 to the number of periods, so the arrays
 * hold one element more than that number. The demand, supply and dump code is mostly bookkeeping
 * around two shared cost helpers. The storage code derives more: loss slopes, a cap on the
 * content's growth and a lazily built table of constant-loss stretches, which the loss setters
 * mark as stale.
 */
#include "engine/EngStorage.h"

#include <algorithm>

namespace kx {

namespace {

// "Above 0 in the tolerant sense".
bool AboveZero(double v) noexcept
{
    return v > 1e-12;
}

double CostOf(const std::vector<double>& cost, double staticCost, int32_t Ndx, int32_t N)
{
    // An empty array means that no per-step cost was stored. The index is still checked, against
    // the size the array would have.
    if (cost.empty()) {
        EngCheckIndex(Ndx, size_t(N) + 1);
        return staticCost;
    }
    EngCheckIndex(Ndx, cost.size());
    return cost[size_t(Ndx)];
}

// The first store creates the whole array with zeros, and from then on CostOf no longer reads the
// static cost. With a static cost of 5 and N = 3, storing 7 at step 2 leaves the costs 0, 0, 7, 0.
void StoreCost(std::vector<double>& cost, int32_t Ndx, double Value, int32_t N)
{
    EngCheckIndex(Ndx, size_t(N) + 1);
    if (cost.empty()) cost.assign(size_t(N) + 1, 0.0);
    cost[size_t(Ndx)] = Value;
}

}  // namespace

// --- demand --------------------------------------------------------------------------------

TeEngDemand::TeEngDemand(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                         int32_t NumberOfPeriods)
    : TeEngBaseData(lUID, std::move(lName), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods),
      FInfinite(lInfinite)
{
}

void TeEngDemand::SetDE(int32_t Ndx, double lValue)
{
    FValue.Set(Ndx, lValue);
    // One flag covers all steps, so a write to a single step already ends the unlimited state.
    FInfinite = false;
}

// --- supply --------------------------------------------------------------------------------

TeEngSupply::TeEngSupply(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                         int32_t NumberOfPeriods)
    : TeEngBaseData(lUID, std::move(lName), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods),
      FInfinite(lInfinite), FUsed(size_t(NumberOfPeriods) + 1, 0.0)
{
}

void TeEngSupply::SetSU(int32_t Ndx, double lValue)
{
    FValue.Set(Ndx, lValue);
    FInfinite = false;
}

double TeEngSupply::GetCost(int32_t Ndx) const
{
    return CostOf(FCost, FStaticCost, Ndx, FNumberOfPeriods);
}

void TeEngSupply::SetCost(int32_t Ndx, double Value)
{
    StoreCost(FCost, Ndx, Value, FNumberOfPeriods);
}

// --- dump ----------------------------------------------------------------------------------

TeEngDump::TeEngDump(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                     int32_t NumberOfPeriods)
    : TeEngBaseData(lUID, std::move(lName), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods),
      FInfinite(lInfinite), FDUap(size_t(NumberOfPeriods) + 1, 0.0)
{
}

double TeEngDump::GetCost(int32_t Ndx) const
{
    return CostOf(FCost, FStaticCost, Ndx, FNumberOfPeriods);
}

void TeEngDump::SetCost(int32_t Ndx, double Value)
{
    StoreCost(FCost, Ndx, Value, FNumberOfPeriods);
}

// --- storage -------------------------------------------------------------------------------

TeEngStorage::TeEngStorage(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                           int32_t NumberOfPeriods)
    : TeEngBaseData(lUID, std::move(lName), lUseConstValue, lInfinite, lConstValue, NumberOfPeriods),
      FSTu(size_t(NumberOfPeriods) + 1, 0.0), FSTmin(size_t(NumberOfPeriods) + 1, 0.0),
      FLossEmptyStorage(size_t(NumberOfPeriods) + 1, 0.0), FLossFullStorage(size_t(NumberOfPeriods) + 1, 0.0),
      FRatio(size_t(NumberOfPeriods) + 1, 0.0)
{
    // Two zeros leave FLossDefined false, so GetLossAt returns 0 and no slope is calculated yet.
    SetLoss(0.0, 0.0);
}

// Step 0 has no step before it: its highest content is the given one (GetSTmax).
double TeEngStorage::LimitedSTmax(int32_t Ndx) const
{
    const double given = FValue.Get(Ndx);
    // A planned fall counts as no rise. If the backed-up plan went from 10 to 14 and the step
    // before now holds 12, the cap is 12 + 4 = 16, or the given content if that is lower.
    const double rise = std::max(FSTu.Prev(Ndx) - FSTu.Prev(Ndx - 1), 0.0);
    return std::min(FSTu.Get(Ndx - 1) + rise, given);
}

void TeEngStorage::RecalcRatio(int32_t k)
{
    FConstantLossEndValid = false;
    const double cap = GetSTmax(k);
    // Loss per unit of content: 2 at empty and 10 at full with a cap of 400 give 0.02. A cap of
    // zero gives a flat slope instead of a division by zero.
    FRatio[size_t(k)] = cap > 0.0 ? (FLossFullStorage[size_t(k)] - FLossEmptyStorage[size_t(k)]) / cap : 0.0;
}

void TeEngStorage::RebuildConstantLossEnds() const
{
    // A constant term: the ratio is zero (either sign) and the loss at empty is not.
    const size_t n = FRatio.size();
    FConstantLossEnd.resize(n);
    int32_t end = int32_t(n);
    // Runs backwards so that each step can take over the end found for the step after it. With
    // four steps of which only step 2 is not constant, the table becomes 2, 2, 2, 4.
    for (size_t k = n; k-- > 0;) {
        const bool constant = FRatio[k] == 0.0 && FLossEmptyStorage[k] != 0.0 && !HasLossPiecesAt(int32_t(k));
        if (!constant) end = int32_t(k);
        FConstantLossEnd[k] = end;
    }
    FConstantLossEndValid = true;
}

void TeEngStorage::SetLossPieces(std::vector<uint32_t> Begin, std::vector<TLossPiece> Pieces)
{
    FConstantLossEndValid = false;
    if (Begin.empty()) {
        FPieceBegin.clear();
        FPieces.clear();
        return;
    }
    // Ascending offsets that end at the piece count keep each step's range inside Pieces, which
    // PiecewiseLossAt relies on when it reads without checks.
    if (Begin.size() != FRatio.size() + 1 || Begin.back() != Pieces.size() ||
        !std::is_sorted(Begin.begin(), Begin.end()))
        EngIndexError(int64_t(Begin.size()) - 1, int64_t(FRatio.size()));
    FPieceBegin = std::move(Begin);
    FPieces = std::move(Pieces);
}

// The step must have at least one piece, or last would point before its range. A content equal to
// a piece's From belongs to that piece. With 2 at empty and a piece From 100, Loss 1, Ratio 0.03,
// a content of 150 loses 2 + 1 + 0.03 * 50 = 4.5.
double TeEngStorage::PiecewiseLossAt(int32_t Ndx, double Content) const
{
    const TLossPiece* p = FPieces.data() + FPieceBegin[size_t(Ndx)];
    const TLossPiece* const last = FPieces.data() + FPieceBegin[size_t(Ndx) + 1] - 1;
    while (p < last && p[1].From <= Content) ++p;
    return FLossEmptyStorage[size_t(Ndx)] + (p->Loss + p->Ratio * (Content - p->From));
}

void TeEngStorage::SetLoss(double lLossEmptyStorageConst, double lLossFullStorageConst)
{
    FConstantLossEndValid = false;
    // Once set, the flag stays set: a later call with zeros keeps losses defined and recalculates
    // the slopes to 0.
    if (!FLossDefined) FLossDefined = AboveZero(lLossFullStorageConst);
    for (int32_t k = 0; k <= FNumberOfPeriods; ++k) {
        FLossEmptyStorage[size_t(k)] = lLossEmptyStorageConst;
        FLossFullStorage[size_t(k)] = lLossFullStorageConst;
        if (FLossDefined) RecalcRatio(k);
    }
}

void TeEngStorage::SetLossEmptyStorage(int32_t Ndx, double Value)
{
    EngCheckIndex(Ndx, FLossEmptyStorage.size());
    FLossEmptyStorage[size_t(Ndx)] = Value;
    // Needed here as well, since RecalcRatio is skipped while losses are undefined.
    FConstantLossEndValid = false;
    if (FLossDefined)
        RecalcRatio(Ndx);
    else
        FLossDefined = AboveZero(Value);
}

void TeEngStorage::SetLossFullStorage(int32_t Ndx, double Value)
{
    EngCheckIndex(Ndx, FLossFullStorage.size());
    FLossFullStorage[size_t(Ndx)] = Value;
    FConstantLossEndValid = false;
    if (FLossDefined)
        RecalcRatio(Ndx);
    else
        FLossDefined = AboveZero(Value);
}

TeEngStorage* TeEngStorageList::Add(std::unique_ptr<TeEngStorage> s)
{
    FItems.push_back(std::move(s));
    // The list keeps ownership. The returned pointer survives later additions, because growing the
    // vector moves the owning pointers and not the storages.
    return FItems.back().get();
}

void TeEngStorage::SetWantedEndContent(double v)
{
    FUltimoMaxDesired = v;
    const size_t steps = FValue.Values().size();
    const double room = steps > 0 ? FValue.Get(int32_t(steps - 1)) : 0.0;
    // The inner max keeps the upper bound from falling below 0, as clamp requires ordered bounds.
    // Wanting 120 with room for 100 gives a most of 120 and a least of 100. The room is read now,
    // so a later SetSTmax does not adjust the least.
    FUltimoMinDesired = std::clamp(v, 0.0, std::max(room, 0.0));
}

}  // namespace kx
