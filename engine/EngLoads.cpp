/*
 * Keeps a row of load points for each step and turns a step and a Delta into a load by
 * interpolating between them. The points of a row run from Delta 1 at index 0 to Delta 0 at the
 * end, and a line's own rows lie in FPoints, found through FRowStart and FRowLen. GetLoad looks in
 * a cache of one entry per step, then passes ramp codes to the start-up or shut-down line, and
 * otherwise reads the row, with provider values written over it first. A ramp line holds no points
 * and reads those of the line that owns it.
 */
#include "engine/EngLoads.h"

#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "platform/stream/Persistent.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Per-step values take no memory until the first store, which makes N + 1 entries of 0, for steps
// 0 to N.
void StoreIn(std::vector<double>& a, int32_t Ndx, double v, int32_t N)
{
    EngCheckIndex(Ndx, size_t(N) + 1);
    if (a.empty()) a.assign(size_t(N) + 1, 0.0);
    a[size_t(Ndx)] = v;
}

}  // namespace

TeEngBaseDataLoads::TeEngBaseDataLoads(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID,
                                       QString lName, const std::vector<double>& lInitValue, int32_t NumberOfLoads,
                                       int32_t NumberOfPeriods, int32_t LoadOffset,
                                       const TEngExternalLoadProviders& lProviders)
    : TeEngBase(lUID, std::move(lName)), FECU(lECU), FEnergyType(lEnergyType), FNumberOfPeriods(NumberOfPeriods)
{
    // Has to come before the row count is computed, where a negative number could turn into a huge
    // size_t.
    if (NumberOfPeriods < 0) throw ERangeError(QStringLiteral("Range check error: %1 steps").arg(NumberOfPeriods));
    // A line always has at least two points.
    if (NumberOfLoads <= 1) {
        NumberOfLoads = 2;
        LoadOffset = 0;
    }
    if (!lProviders.empty()) {
        // The provider list covers the skipped points too: with an offset of 2 and 3 loads it must
        // hold 5 entries, of which 2 to 4 are kept, renumbered from 0.
        if (int64_t(lProviders.size()) != int64_t(NumberOfLoads) + LoadOffset)
            throw Exception(QStringLiteral("Length of Load Providers not equal NumberOfLoads [%1;%2]")
                                .arg(lProviders.size())
                                .arg(NumberOfLoads));
        FProviders.assign(lProviders.begin() + LoadOffset, lProviders.begin() + LoadOffset + NumberOfLoads);
        for (const auto& p : FProviders)
            if (p) FHasProviders = true;
    }
    FNumberOfLoads = NumberOfLoads;
    const size_t rows = size_t(NumberOfPeriods) + 1;
    const size_t len = size_t(NumberOfLoads);
    // Made from their values at once: a line of a long period is thousands of rows, and
    // zeros written first would be written again.
    FRowStart.reserve(rows);
    for (size_t k = 0; k < rows; ++k) FRowStart.push_back(int32_t(k * len));
    FRowLen.assign(rows, NumberOfLoads);
    if (!lInitValue.empty()) {
        // The next check covers the last point read. A negative offset has to be caught here,
        // since offset -1 with 3 loads ends at index 1 and would pass.
        if (LoadOffset < 0) EngIndexError(LoadOffset, int64_t(lInitValue.size()));
        EngCheckIndex(int64_t(LoadOffset) + NumberOfLoads - 1, lInitValue.size());
        // Every row is the initial row.
        const double* first = lInitValue.data() + LoadOffset;
        FPoints.reserve(rows * len);
        for (size_t k = 0; k < rows; ++k) FPoints.insert(FPoints.end(), first, first + len);
    } else {
        FPoints.assign(rows * len, 0.0);
    }
    FDeltaLoadCache.assign(rows, TeEngDeltaLoadRec{-1.0, 0.0});
}

TeEngBaseDataLoads::~TeEngBaseDataLoads() = default;

void TeEngBaseDataLoads::SetLoadEvalObj(std::unique_ptr<TPersistent> v)
{
    FLoadEvalObj = std::move(v);
}

// The span points into FPoints and is void once SetValue appends a row and the vector moves. Row
// does not follow FRowSource; StoredRow and RefreshedValue do.
std::span<double> TeEngBaseDataLoads::Row(int32_t Ndx)
{
    EngCheckIndex(Ndx, FRowStart.size());
    return std::span<double>(FPoints.data() + FRowStart[size_t(Ndx)], size_t(FRowLen[size_t(Ndx)]));
}

std::span<const double> TeEngBaseDataLoads::StoredRow(int32_t Ndx) const
{
    if (FRowSource) return FRowSource->StoredRow(Ndx);
    EngCheckIndex(Ndx, FRowStart.size());
    return std::span<const double>(FPoints.data() + FRowStart[size_t(Ndx)], size_t(FRowLen[size_t(Ndx)]));
}

void TeEngBaseDataLoads::RefreshRow(int32_t Ndx, std::span<double> row)
{
    // A provider that reads its own line again gets the stored points: no provider of
    // the line is called while one of them runs.
    if (!FHasProviders || FInCalcLoadProviders) return;
    FInCalcLoadProviders = true;
    // Clears the flag also when a provider throws; left set, it would stop refreshes for good.
    TFinally restore([this] { FInCalcLoadProviders = false; });
    for (size_t i = 0; i < FProviders.size(); ++i) {
        if (!FProviders[i]) continue;
        EngCheckIndex(int64_t(i), row.size());
        row[i] = FProviders[i](int32_t(i), FECU, FEnergyType, Ndx, IsInput());
    }
}

std::span<double> TeEngBaseDataLoads::RefreshedValue(int32_t Ndx)
{
    if (FRowSource) return FRowSource->GetValue(Ndx);
    std::span<double> row = Row(Ndx);
    RefreshRow(Ndx, row);
    return row;
}

// A row of the same length is overwritten; one of another length is appended and its old points
// stay behind. With 6 points stored, giving a row of 2 a third point sets its start to 6 and
// FPoints grows to 9. When the length changes, lValue must not point into FPoints, because the
// insert may move the vector.
void TeEngBaseDataLoads::SetValue(int32_t Ndx, std::span<const double> lValue)
{
    if (FRowSource) {
        FRowSource->SetValue(Ndx, lValue);
        return;
    }
    if (Ndx < 0) throw Exception(QStringLiteral("Ndx: %1 below 0").arg(Ndx));
    if (size_t(Ndx) >= FRowStart.size()) {
        FRowsAsMade = false;
        // New rows are empty.
        FRowStart.resize(size_t(Ndx) + 1, int32_t(FPoints.size()));
        FRowLen.resize(size_t(Ndx) + 1, 0);
    }
    const size_t k = size_t(Ndx);
    if (size_t(FRowLen[k]) != lValue.size()) {
        FRowsAsMade = false;
        FRowStart[k] = int32_t(FPoints.size());
        FRowLen[k] = int32_t(lValue.size());
        FPoints.insert(FPoints.end(), lValue.begin(), lValue.end());
    } else {
        std::copy(lValue.begin(), lValue.end(), FPoints.begin() + FRowStart[k]);
    }
    FStaticLoads = false;
}

bool TeEngBaseDataLoads::RowsInOneBlock(int32_t First, int32_t Count, size_t Len) const noexcept
{
    // The row source is tested first: a ramp still has its row table from construction but no
    // points behind it.
    if (FRowSource || Count <= 0 || First < 0 || size_t(First) + size_t(Count) > FRowStart.size()) return false;
    if (FRowsAsMade) return Len == size_t(FNumberOfLoads);
    const size_t k0 = size_t(First);
    const int64_t start = FRowStart[k0];
    for (size_t q = 0; q < size_t(Count); ++q)
        if (size_t(FRowLen[k0 + q]) != Len || int64_t(FRowStart[k0 + q]) != start + int64_t(q * Len)) return false;
    return true;
}

void TeEngBaseDataLoads::SetValues(int32_t First, int32_t Count, size_t Len, std::span<const double> Rows)
{
    if (Count <= 0) return;
    if (FRowSource) {
        FRowSource->SetValues(First, Count, Len, Rows);
        return;
    }
    // Checked for all rows at once, so a short input fails before the first row is written.
    if (Rows.size() < size_t(Count) * Len) EngIndexError(int64_t(size_t(Count) * Len) - 1, int64_t(Rows.size()));
    if (!RowsInOneBlock(First, Count, Len)) {
        for (int32_t q = 0; q < Count; ++q) SetValue(First + q, Rows.subspan(size_t(q) * Len, Len));
        return;
    }
    std::copy_n(Rows.begin(), size_t(Count) * Len, FPoints.begin() + FRowStart[size_t(First)]);
    FStaticLoads = false;
}

// Hands out the points for direct writing. An empty span tells the caller that the rows do not lie
// together and SetValues has to be used. The flag is cleared here because the later writes go
// unseen.
std::span<double> TeEngBaseDataLoads::RowsInPlace(int32_t First, int32_t Count, size_t Len)
{
    if (!RowsInOneBlock(First, Count, Len)) return {};
    FStaticLoads = false;
    return std::span<double>(FPoints.data() + FRowStart[size_t(First)], size_t(Count) * Len);
}

double TeEngBaseDataLoads::GetLoad(int32_t Ndx, double Delta)
{
    return BaseGetLoad(Ndx, Delta);
}

double TeEngBaseDataLoads::BaseGetLoad(int32_t Ndx, double Delta)
{
    EngCheckIndex(Ndx, FDeltaLoadCache.size());
    if (const TeEngDeltaLoadRec* hit = CacheHit(size_t(Ndx), Delta)) return hit->Load;
    return MissedLoad(size_t(Ndx), Delta);
}

double TeEngBaseDataLoads::MissedLoad(size_t Ndx, double Delta)
{
    const int32_t k = int32_t(Ndx);
    TeEngDeltaLoadRec& cache = FDeltaLoadCache[Ndx];
    // Codes go to the ramp line before the range tests below, which would take them for ordinary
    // Deltas, and their loads are not kept in this cache.
    if (FStartupLoads && IsStartupDelta(Delta)) return FStartupLoads->GetLoad(k, Delta);
    if (FShutdownLoads && IsShutdownDelta(Delta)) return FShutdownLoads->GetLoad(k, Delta);
    if (Delta < -EngCompareEpsilon) {
        cache = TeEngDeltaLoadRec{Delta, 0.0};
        return 0.0;
    }
    // A row without providers or a row source is the stored one (GetValue's own path).
    const std::span<double> r = FRowSource || FHasProviders ? GetValue(k) : Row(k);
    const size_t n = r.size();
    // Delta 0 reads the last point, which need not be 0, whereas a Delta below 0 gives 0 without a
    // read of the row.
    if (std::fabs(Delta) <= EngCompareEpsilon) {
        EngCheckIndex(int64_t(n) - 1, n);
        cache = TeEngDeltaLoadRec{Delta, r[n - 1]};
        return r[n - 1];
    }
    EngCheckIndex(0, n);
    double load;
    if (Delta >= 1.0 - EngCompareEpsilon || n == 1) {
        load = r[0];
    } else if (n == 2) {
        // The general form with a spacing of 1: dividing by it and subtracting the
        // offset 1 - 1 = 0 are exact, so this is the same value without the division.
        load = r[1] + (r[0] - r[1]) * Delta;
    } else {
        // The points are spaced s apart in Delta. Row 10, 6, 2 at Delta 0.75: s is 0.5, i is
        // trunc(0.25 / 0.5) = 0, and the load is 6 + 4 / 0.5 * (0.75 - 0.5) = 8.
        const double s = 1.0 / double(n - 1);
        size_t i = size_t(std::trunc((1.0 - Delta) / s));
        // For a Delta just above 0 rounding can make i the last point, and r[i + 1] would lie past
        // the row.
        if (i > n - 2) i = n - 2;
        load = r[i + 1] + (r[i] - r[i + 1]) / s * (Delta - (1.0 - double(i + 1) * s));
    }
    // An interpolated 0 from a line with providers is not kept, so the next read asks them again.
    if (!(FHasProviders && EngSameValue(load, 0.0))) cache = TeEngDeltaLoadRec{Delta, load};
    return load;
}

// The reverse of GetLoad for ordinary Deltas; it expects the points to fall from first to last. In
// the row 10, 6, 2 a Load of 8 gives 1 - 0.5 + 0.5 / 4 * 2 = 0.75. The result -1 means that Load
// is below the row.
double TeEngBaseDataLoads::GetDelta(int32_t Ndx, double Load)
{
    const std::span<double> r = GetValue(Ndx);
    const size_t n = r.size();
    EngCheckIndex(int64_t(n) - 1, n);
    if (Load >= r[0] - EngCompareEpsilon) return 1.0;
    if (Load < r[n - 1] - EngCompareEpsilon) return -1.0;
    if (std::fabs(Load - r[n - 1]) <= EngCompareEpsilon) return 0.0;
    if (n < 2) return 0.0;
    const double s = 1.0 / double(n - 1);
    // The test admits a segment only where the points fall, so the division by r[i] - r[i + 1] is
    // never by 0.
    for (size_t i = 0; i + 1 < n; ++i) {
        // r[i] > Load >= r[i + 1], within the tolerance.
        if (r[i] - Load > EngCompareEpsilon && Load - r[i + 1] >= -EngCompareEpsilon)
            return 1.0 - double(i + 1) * s + s / (r[i] - r[i + 1]) * (Load - r[i + 1]);
    }
    return 0.0;
}

// Ndx is a position in time: the ramp lines use its fraction, while the normal line has one load
// for the whole step, so 2.3 reads step 3.
double TeEngBaseDataLoads::BaseGetExactLoad(double Ndx, double Delta)
{
    if (IsStartupDelta(Delta) && FStartupLoads) return FStartupLoads->GetExactLoad(Ndx, Delta);
    if (IsShutdownDelta(Delta) && FShutdownLoads) return FShutdownLoads->GetExactLoad(Ndx, Delta);
    // Without a start-up or shut-down line a code reads the normal line (as GetLoad); a
    // position in the last step's span reads the last step, as the start-up line does.
    return GetLoad(std::min(EngCeil(Ndx), FNumberOfPeriods), Delta);
}

double TeEngBaseDataLoads::GetExactLoad(double Ndx, double Delta)
{
    return BaseGetExactLoad(Ndx, Delta);
}

// Gives the load at the fraction f of a ramp, whose top is the last but one point of the row. Row
// 10, 6, 2: f 0.5 gives 3, f 1 or more gives 6, f 0 the last point 2, and a negative f gives 0.
double TeEngBaseDataLoads::LoadAtFraction(int32_t k, double f)
{
    if (f < -EngCompareEpsilon) {
        EngCheckIndex(k, size_t(FNumberOfPeriods) + 1);
        return 0.0;
    }
    const std::span<double> r = GetValue(k);
    const size_t n = r.size();
    if (n < 2) EngIndexError(-1, int64_t(n));
    if (std::fabs(f) <= EngCompareEpsilon) return r[n - 1];
    if (f < 1.0) return r[n - 2] * f;
    return r[n - 2];
}

// Brings back the starting entry, so the next read of the step asks the providers again, also for
// a Delta just used. Without providers it returns before Ndx is checked.
void TeEngBaseDataLoads::ClearDeltaCache(int32_t Ndx)
{
    if (!FHasProviders) return;
    EngCheckIndex(Ndx, FDeltaLoadCache.size());
    FDeltaLoadCache[size_t(Ndx)] = TeEngDeltaLoadRec{-1.0, 0.0};
}

// --- prices and limits ---------------------------------------------------------------------

void TeEngBaseDataLoads::SetCost(int32_t Ndx, double v)
{
    StoreIn(FCost, Ndx, v, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetMarketCost(int32_t Ndx, double v)
{
    // A line that gets nothing but zeros makes no vector and leaves its energy type unmarked.
    if (EngSameValue(v, 0.0)) {
        EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
        return;
    }
    // Must come before StoreIn, which fills the vector: being empty is how the first price is
    // recognised.
    if (FMarketCost.empty()) FEnergyType->SetIsSelfUseType(true);
    StoreIn(FMarketCost, Ndx, v, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetSelfUseCost(int32_t Ndx, double v)
{
    if (EngSameValue(v, 0.0)) {
        EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
        return;
    }
    if (FSelfUseCost.empty()) FEnergyType->SetIsSelfUseType(true);
    StoreIn(FSelfUseCost, Ndx, v, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetMarketLoad(int32_t Ndx, double v)
{
    StoreIn(FMarketLoad, Ndx, v, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetSelfUseLoad(int32_t Ndx, double v)
{
    StoreIn(FSelfUseLoad, Ndx, v, FNumberOfPeriods);
}
double TeEngBaseDataLoads::GetMaxLoadChangeUp(int32_t Ndx) const
{
    return EngStepValueOr(FMaxLoadChangeUp, Ndx, 0.0, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetMaxLoadChangeUp(int32_t Ndx, double v)
{
    StoreIn(FMaxLoadChangeUp, Ndx, v, FNumberOfPeriods);
}
double TeEngBaseDataLoads::GetMaxLoadChangeDown(int32_t Ndx) const
{
    return EngStepValueOr(FMaxLoadChangeDown, Ndx, 0.0, FNumberOfPeriods);
}
void TeEngBaseDataLoads::SetMaxLoadChangeDown(int32_t Ndx, double v)
{
    StoreIn(FMaxLoadChangeDown, Ndx, v, FNumberOfPeriods);
}

namespace {

double TableOr(const TLoadChangeTimes& t, int32_t Ndx, int32_t LineNdx, int32_t N)
{
    if (t.empty()) {
        EngCheckIndex(Ndx, size_t(N) + 1);
        return 0.0;
    }
    EngCheckIndex(Ndx, t.size());
    EngCheckIndex(LineNdx, t[size_t(Ndx)].size());
    return t[size_t(Ndx)][size_t(LineNdx)];
}

}  // namespace

double TeEngBaseDataLoads::GetRampTimeMinutesUp(int32_t Ndx, int32_t LineNdx) const
{
    return TableOr(FRampTimeMinutesUp, Ndx, LineNdx, FNumberOfPeriods);
}
double TeEngBaseDataLoads::GetRampTimeMinutesDown(int32_t Ndx, int32_t LineNdx) const
{
    return TableOr(FRampTimeMinutesDown, Ndx, LineNdx, FNumberOfPeriods);
}

// The first store makes the table with the row lengths of that moment, and a row that SetValue
// lengthens later gets no new entries here. Ramp times are to be set after the rows have their
// final lengths.
void TeEngBaseDataLoads::SetRampTimeMinutesUp(int32_t Ndx, int32_t LineNdx, double v)
{
    EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
    if (FRampTimeMinutesUp.empty()) {
        FRampTimeMinutesUp.resize(size_t(FNumberOfPeriods) + 1);
        // StoredRow and not GetValue, so that no provider runs for the sake of a length.
        for (int32_t k = 0; k <= FNumberOfPeriods; ++k)
            FRampTimeMinutesUp[size_t(k)].assign(StoredRow(k).size(), 0.0);
    }
    EngCheckIndex(LineNdx, FRampTimeMinutesUp[size_t(Ndx)].size());
    FRampTimeMinutesUp[size_t(Ndx)][size_t(LineNdx)] = v;
}

void TeEngBaseDataLoads::SetRampTimeMinutesDown(int32_t Ndx, int32_t LineNdx, double v)
{
    EngCheckIndex(Ndx, size_t(FNumberOfPeriods) + 1);
    if (FRampTimeMinutesDown.empty()) {
        FRampTimeMinutesDown.resize(size_t(FNumberOfPeriods) + 1);
        for (int32_t k = 0; k <= FNumberOfPeriods; ++k)
            FRampTimeMinutesDown[size_t(k)].assign(StoredRow(k).size(), 0.0);
    }
    EngCheckIndex(LineNdx, FRampTimeMinutesDown[size_t(Ndx)].size());
    FRampTimeMinutesDown[size_t(Ndx)][size_t(LineNdx)] = v;
}

// --- start-up and shut-down ----------------------------------------------------------------

void TeEngBaseDataLoads::AddRamp(double lPeriod, bool startup)
{
    // The unit checks that every line has the same length before anything changes.
    if (startup)
        FECU->SetStartupPeriod(lPeriod);
    else
        FECU->SetShutdownPeriod(lPeriod);
    // The ramp keeps a pointer to this line and reads its rows through it, so this line must
    // outlive the ramp and stay at its address. A second call replaces the earlier ramp.
    auto line = std::make_unique<TeEngStartupShutdownLoads>(
        lPeriod, this, Name() + (startup ? QStringLiteral("Startup") : QStringLiteral("Shutdown")));
    line->FStaticLoads = FStaticLoads;
    (startup ? FStartupLoads : FShutdownLoads) = std::move(line);
}

void TeEngBaseDataLoads::AddStartup(double lPeriod)
{
    AddRamp(lPeriod, true);
}

void TeEngBaseDataLoads::AddShutdown(double lPeriod)
{
    AddRamp(lPeriod, false);
}

// FPeriod counts steps: an lPeriod of 90 with a step length of 60 gives 1.5. The base is made as a
// two-point line without values or providers, and the body then puts the parent's count and
// providers in place.
TeEngStartupShutdownLoads::TeEngStartupShutdownLoads(double lPeriod, TeEngBaseDataLoads* lParentLoad, QString lName)
    : TeEngBaseDataLoads(lParentLoad->ECU(), lParentLoad->EnergyType(), 0, std::move(lName), {}, 2,
                         lParentLoad->NumberOfPeriods(), 0, {}),
      FParent(lParentLoad), FPeriod(lPeriod / lParentLoad->ECU()->PeriodLength())
{
    // The ramp reads the rows of its line, refreshed through the line's providers.
    FRowSource = lParentLoad;
    FNumberOfLoads = lParentLoad->NumberOfLoads();
    FProviders = lParentLoad->Providers();
    FHasProviders = lParentLoad->HasProviders();
    FPoints.clear();
    FPoints.shrink_to_fit();
}

// The code S + q or D + q names the q-th step boundary of the ramp, which becomes a fraction f.
// With a period of 2 steps start-up runs through f 0, 0.5 and 1, and shut-down through 1, 0.5 and
// 0.
double TeEngStartupShutdownLoads::GetExactLoad(double Ndx, double Delta)
{
    const double S = EngStartupDeltaBase;
    const double D = EngShutdownDeltaBase;
    const double P = FPeriod;
    const double C = std::ceil(P);
    const double F = P - std::trunc(P);
    const double fracNdx = Ndx - std::trunc(Ndx);
    // At a whole Ndx this holds whenever the period has a fractional part, and gives 0; for a
    // whole period F is 0 and the row's last point is read instead.
    if (EngSameValue(Delta, S) && fracNdx < F) return 0.0;
    if (EngSameValue(Delta, D + C - 1.0) && fracNdx > F) return 0.0;
    double f;
    if (IsStartupDelta(Delta)) {
        if (Delta == S)
            f = 0.0;
        else if (Delta == S + C)
            f = 1.0;
        else
            f = (Delta - S - F) / P;
    } else if (IsShutdownDelta(Delta)) {
        // The ends are set apart because the formula can miss them: with 1.5 steps, D + 2 would
        // give 1 - 2 / 1.5, below 0, and so a load of 0 in place of the last point.
        if (Delta == D)
            f = 1.0;
        else if (Delta == D + C)
            f = 0.0;
        else
            f = 1.0 - (Delta - D) / P;
    } else {
        return BaseGetExactLoad(Ndx, Delta);
    }
    return LoadAtFraction(std::min(EngCeil(Ndx), FParent->NumberOfPeriods()), f);
}

// The load of a ramp step is the mean of its two ends times the part of the step the ramp covers.
// With 1.5 steps and the points 6, 0, the first start-up step goes from 0 to 2 over half a step:
// (0 + 2) / 2 * 0.5 = 0.5. The second goes from 2 to 6 over a whole one and gives 4.
double TeEngStartupShutdownLoads::GetLoad(int32_t Ndx, double Delta)
{
    const double P = FPeriod;
    const double F = P - std::trunc(P);
    if (IsStartupDelta(Delta)) {
        const double a = Delta == double(EngStartupDeltaBase) ? double(Ndx) + 1.0 - F : double(Ndx);
        const double e0 = GetExactLoad(double(Ndx), Delta);
        const double e1 = GetExactLoad(double(Ndx), Delta + 1.0);
        const double b = std::floor(a + 1.0);
        return (e0 + e1) / 2.0 * std::min(b - a, 1.0);
    }
    if (IsShutdownDelta(Delta)) {
        const double a = double(Ndx);
        // The last shut-down step ends F into the step. For a period of 2, the code D + 2 lies
        // past the ramp and gets the length 0.
        const double b = Delta == double(EngShutdownDeltaBase) + std::floor(P) ? double(Ndx) + F
                                                                               : std::floor(double(Ndx) + 1.0);
        return (GetExactLoad(double(Ndx), Delta) + GetExactLoad(double(Ndx), Delta + 1.0)) / 2.0 *
               std::min(b - a, 1.0);
    }
    return BaseGetLoad(Ndx, Delta);
}

// --- inputs and outputs --------------------------------------------------------------------

TeEngOutput::TeEngOutput(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID, QString lName,
                         const std::vector<double>& lInitValue, int32_t NumberOfLoads, int32_t NumberOfPeriods,
                         const TEngExternalLoadProviders& lProviders, bool lTransmitToOthersAllowed,
                         bool lProductionToStoreAllowed)
    : TeEngBaseDataLoads(lECU, lEnergyType, lUID, std::move(lName), lInitValue, NumberOfLoads, NumberOfPeriods, 0,
                         lProviders),
      FDumpAllowed(size_t(NumberOfPeriods) + 1, 0)
{
    SetTransmitToOthersAllowed(lTransmitToOthersAllowed);
    SetProductionToStoreAllowed(lProductionToStoreAllowed);
}

// Works one way: false is passed on to the unit for all its outputs, while true changes this
// output alone.
void TeEngOutput::SetTransmitToOthersAllowed(bool v)
{
    FTransmitToOthersAllowed = v;
    if (!v && ECU()) ECU()->SetTransmitAllowedOnAllOutputs(false);
}

void TeEngOutput::SetProductionToStoreAllowed(bool v)
{
    FProductionToStoreAllowed = v;
    if (!ECU()) return;
    ECU()->StoringOutputsChanged();
    if (!v) ECU()->SetProductionToStoreAllowedOnAllOutputs(false);
}

// The answer is kept in a flag, so this has to run once the unit sits on its node and the
// connections are made. Unlike the setters, it requires a unit.
void TeEngOutput::Initialize()
{
    FConnectedToInfiniteDemand = ECU()->Node()->HasOrIsConnectedToInfiniteDemand(EnergyType());
}

TeEngInput::TeEngInput(TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType, int32_t lUID, QString lName,
                       const std::vector<double>& lInitValue, int32_t NumberOfLoads, int32_t NumberOfPeriods,
                       const TEngExternalLoadProviders& lProviders)
    : TeEngBaseDataLoads(lECU, lEnergyType, lUID, std::move(lName), lInitValue, NumberOfLoads, NumberOfPeriods, 0,
                         lProviders)
{
}

// Needs the unit and its node in place, as for an output, but asks about supply.
void TeEngInput::Initialize()
{
    FConnectedToInfiniteSupply = ECU()->Node()->HasOrIsConnectedToInfiniteSupply(EnergyType());
}

}  // namespace kx
