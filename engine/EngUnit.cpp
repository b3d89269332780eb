/*
 * Builds a unit's parts, keeps its values per step and prepares what a calculation reads from
 * them. AddInput and AddOutput create the parts and mark the energy types; the Setup and
 * Initialize methods then derive storage flags, locks and start priorities from that, so they
 * belong after the set-up. Operating points live in FValue, which reports its writes back through
 * Changed and Reset; these keep the bit set that RunEnd searches and the range of changed steps.
 * Values kept in plain arrays are outside the undo, and several of their setters tell the change
 * tracker themselves.
 */
#include "engine/EngUnit.h"

#include "engine/EngNode.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kx {

// --- parts -----------------------------------------------------------------------------------

TeEngECUEnergyTypeSpecific::TeEngECUEnergyTypeSpecific(TeEngEnergyType* lEnergyType, TeEngNode* lNode)
    : TeEngBase(lEnergyType->UID(), lEnergyType->Name()), FEnergyType(lEnergyType),
      FNodeEnergyType(lNode->EnergyTypes().GetItemByEnergyTypeDef(lEnergyType, lNode, lNode->NumberOfPeriods()))
{
    // A new part clears the reserve on the node's balance, which is not stored in the part itself.
    // The node must not be null, as the initializers above already read it.
    FNodeEnergyType->ReducedStorage = 0.0;
}

TeEngECUEnergyTypeSpecific::~TeEngECUEnergyTypeSpecific() = default;

TeEngOutput* TeEngECUEnergyTypeSpecific::DefineOutput(TeEngEnergyConversionUnit* lECU,
                                                      const std::vector<double>& lInitValue, int32_t NumberOfLoads,
                                                      int32_t NumberOfPeriods,
                                                      const TEngExternalLoadProviders& lProviders,
                                                      bool lTransmitToOthersAllowed)
{
    // The node's record of unit lines is invalidated before the old line is destroyed. A second
    // call therefore ends the life of the line an earlier call returned, and pointers to it must
    // not be kept.
    FNodeEnergyType->InvalidateUnitLines();
    // Destroys the old line before the new one is constructed, so the two never exist side by
    // side.
    FOutput.reset();
    FOutput = std::make_unique<TeEngOutput>(lECU, FEnergyType, UID(), Name(), lInitValue, NumberOfLoads,
                                            NumberOfPeriods, lProviders, lTransmitToOthersAllowed, true);
    return FOutput.get();
}

TeEngInput* TeEngECUEnergyTypeSpecific::DefineInput(TeEngEnergyConversionUnit* lECU,
                                                    const std::vector<double>& lInitValue, int32_t NumberOfLoads,
                                                    int32_t NumberOfPeriods,
                                                    const TEngExternalLoadProviders& lProviders)
{
    // Same order as in DefineOutput: invalidate, destroy, create.
    FNodeEnergyType->InvalidateUnitLines();
    FInput.reset();
    FInput = std::make_unique<TeEngInput>(lECU, FEnergyType, UID(), Name(), lInitValue, NumberOfLoads,
                                          NumberOfPeriods, lProviders);
    return FInput.get();
}

TeEngBaseDataLoads* TeEngECUEnergyTypeSpecific::GetLoads() const noexcept
{
    if (FOutput) return FOutput.get();
    return FInput.get();
}

// The reserve is the energy of one step at lMinDelta, taken from the input line if there is one,
// else from the output line. It is cleared first, so leaving early because energy can be dumped
// means no reserve.
void TeEngECUEnergyTypeSpecific::SetupReducedStorage(int32_t Ndx, double PeriodLen, double lMinDelta,
                                                     bool aAllowDump)
{
    TeEngNodeEnergyTypeSpecific* bal = FNodeEnergyType;
    bal->ReducedStorage = 0.0;
    if (aAllowDump && bal->AnyDumpsICanUse()) return;
    double r = 0.0;
    if (FInput)
        r = FInput->GetLoad(Ndx, lMinDelta) * PeriodLen;
    else if (FOutput)
        r = FOutput->GetLoad(Ndx, lMinDelta) * PeriodLen;
    bal->ReducedStorage = r;
    if (r > 0.0) {
        const double cap = bal->GetSTmax(Ndx);
        // Only a reserve above 0.1 and up to 15 % of the storage limit is kept. With a limit of
        // 100, a reserve of 10 stays, while 20 (above 15) and 0.05 both become 0.
        if (r > 0.15 * cap || r <= 0.1) bal->ReducedStorage = 0.0;
    }
}

// Creates the part on first request. The list owns it through a unique_ptr, so the returned
// pointer stays valid when the vector grows.
TeEngECUEnergyTypeSpecific* TeEngECUEnergyTypeSpecificList::GetItemByEnergyType(TeEngEnergyType* ET)
{
    if (TeEngECUEnergyTypeSpecific* p = GetItemByEnergyTypeNoAdd(ET)) return p;
    FItems.push_back(std::make_unique<TeEngECUEnergyTypeSpecific>(ET, fNode));
    return FItems.back().get();
}

// --- dependencies ----------------------------------------------------------------------------

TeEngECUDependencyItem::TeEngECUDependencyItem(TeEngEnergyConversionUnit* lOwnerECU,
                                               TeEngEnergyConversionUnit* lDependencyECU,
                                               TValueRelationship lRelationShip, bool lUseConstValue,
                                               double lConstValue, int32_t NumberOfPeriods)
    : TeEngBaseData(0, QString(), lUseConstValue, false, lConstValue, NumberOfPeriods), FOwnerECU(lOwnerECU),
      FDependencyECU(lDependencyECU), FRelationShip(lRelationShip)
{
}

// Compares the other unit's operating point with the fixed value of the step, or with the proposed
// one if the step holds the marker. With relationship 1 and a fixed 0.5, another unit at 0.8 gives
// 1 and is accepted; with the marker and a proposal of 0.8 the result is 0 and the step is
// refused.
bool TeEngECUDependencyItem::IsProductionOK(int32_t lNDX, double lNewDelta) const
{
    const double v = FValue.Get(lNDX);
    const double d = FDependencyECU->GetDelta(lNDX);
    const int cmp = v == EngDependencyCompareNewDelta ? EngCompareValue(d, lNewDelta, EngCompareEpsilon)
                                                      : EngCompareValue(d, v, EngCompareEpsilon);
    return cmp == FRelationShip;
}

TeEngECUDependencyItem* TeEngECUDependencyItemList::Add(std::unique_ptr<TeEngECUDependencyItem> item)
{
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

// --- step matrices ---------------------------------------------------------------------------

void TeStepMatrix::SetRowCount(int32_t n, size_t len, double v)
{
    // Adding or removing rows between a backup and its end would leave rows with differing undo
    // depths.
    if (Depth() > 0) throw Exception(QStringLiteral("The priority states cannot change while a backup is open"));
    FRows.resize(size_t(std::max(n, 0)));
    // Rows that already have the right length keep their values; v reaches only rows that are
    // resized.
    for (auto& row : FRows)
        if (row.Size() != len) row.Resize(len, v);
}

// --- the unit --------------------------------------------------------------------------------

TeEngEnergyConversionUnit::TeEngEnergyConversionUnit(int32_t lUID, QString lName, TeEngNode* lNode,
                                                     int32_t lNumberOfPeriods, double lPeriodLength)
    : TeEngBaseData(lUID, std::move(lName), false, false, 0.0, lNumberOfPeriods), FEnergyTypes(lNode),
      FNode(lNode), FPeriodLength(lPeriodLength)
{
    const size_t n = size_t(lNumberOfPeriods) + 1;
    // Every step off: the bits of steps 0 .. n - 1 set, those past n clear.
    FOffSteps.assign((n + 63) / 64, ~uint64_t(0));
    // When n is a multiple of 64 the last word is full and must stay so; the formula would give 0
    // there.
    if (n % 64 != 0) FOffSteps.back() = (uint64_t(1) << (n % 64)) - 1;
    FValue.SetObserver(this);
    FPriority.SetRowCount(1, n, 0.0);
    FUsedPriority.assign(n, 0.0);
    FILocked.assign(1, TBooleanDynArray(n, 0));
    FUserLocked.assign(n, 0);
    FUnitChange.assign(n, 0);
    FUnitChangeCost.assign(n, 0.0);
    FStartCost.assign(n, 0.0);
    FStopCost.assign(n, 0.0);
    FOnCostArr.assign(n, 0.0);
    FMinDeltaArr.assign(n, 0.0);
    FMaxDeltaArr.SetRowCount(1, n, 1.0);
    FAllowSingleIntervalStartArr.assign(n, 0);
    FMustRun.assign(n, 0);
}

TeEngEnergyConversionUnit::~TeEngEnergyConversionUnit() = default;

// With a tracker or an open backup each write has to go through SetDelta, so that it is tracked
// and can be undone. Otherwise the faster single pass is taken.
void TeEngEnergyConversionUnit::SetAllDeltas(double v)
{
    const size_t n = FValue.Size();
    if (FTracker || FValue.Depth() > 0) {
        for (size_t k = 0; k < n; ++k) SetDelta(int32_t(k), v);
        return;
    }
    // A new unit's steps (no tracker, no open backup): the writes in one pass, each changed
    // step told to the unit as the array's observer would tell it (nothing it does reads
    // the array).
    FValue.SetObserver(nullptr);
    {
        TeStepArray::TRunWriter w(FValue, n);
        for (size_t k = 0; k < n; ++k) {
            // Equal values are skipped, so neither the changed range nor the node's count grows
            // without a real change.
            if (w.At(k) == v) continue;
            w.SetGivingPrevAs<false>(k, v);
            TeEngEnergyConversionUnit::Changed(int32_t(k), v);
        }
    }
    FValue.SetObserver(this);
}

// The pointer is also kept here because locks, lowest operating points and flags lie outside the
// step arrays and are reported by the unit's own setters.
void TeEngEnergyConversionUnit::SetTracker(TeChangeTracker* t)
{
    FTracker = t;
    FValue.SetTracker(t);
    for (auto& row : FPriority.Rows()) row.SetTracker(t);
    for (auto& row : FMaxDeltaArr.Rows()) row.SetTracker(t);
}

// Priorities of states that remain are kept, while the highest operating points of all states
// return to 1.0. Going from 2 to 3 states leaves priority rows 0 and 1 as they were and adds row 2
// with zeros.
void TeEngEnergyConversionUnit::SetNumberOfPriorityStates(int32_t num)
{
    const size_t n = size_t(FNumberOfPeriods) + 1;
    FMaxDeltaArr.SetRowCount(num, n, 0.0);
    FPriority.SetRowCount(num, n, 0.0);
    FILocked.resize(size_t(std::max(num, 0)));
    for (auto& row : FILocked) row.resize(n, 0);
    for (auto& row : FMaxDeltaArr.Rows()) row.Fill(1.0);
    if (FTracker) {
        // Rows just added do not know the tracker yet, so it is handed out again before everything
        // is marked as touched.
        SetTracker(FTracker);
        FTracker->TouchAll();
    }
}

TeEngInput* TeEngEnergyConversionUnit::AddInput(TeEngEnergyType* lEnergyType, int32_t lNumberOfLoads,
                                                const std::vector<double>& lInitValue,
                                                const TEngExternalLoadProviders& lProviders)
{
    TeEngECUEnergyTypeSpecific* part = FEnergyTypes.GetItemByEnergyType(lEnergyType);
    // The mark sits on the energy type, not on the unit: SetupCanMyOutputBeConsumedLater of other
    // units reads it, so inputs must be added before that runs.
    lEnergyType->SetIsInputOnAnyECUS(true);
    return part->DefineInput(this, lInitValue, lNumberOfLoads, FNumberOfPeriods, lProviders);
}

TeEngOutput* TeEngEnergyConversionUnit::AddOutput(TeEngEnergyType* lEnergyType, int32_t lNumberOfLoads,
                                                  const std::vector<double>& lInitValue,
                                                  const TEngExternalLoadProviders& lProviders,
                                                  bool lTransmitToOthersAllowed)
{
    TeEngECUEnergyTypeSpecific* part = FEnergyTypes.GetItemByEnergyType(lEnergyType);
    lEnergyType->SetIsOutputOnAnyECUS(true);
    return part->DefineOutput(this, lInitValue, lNumberOfLoads, FNumberOfPeriods, lProviders,
                              lTransmitToOthersAllowed);
}

TeEngECUDependencyItem* TeEngEnergyConversionUnit::AddECUDependency(TeEngEnergyConversionUnit* lDependencyECU,
                                                                    TValueRelationship lRelationShip,
                                                                    bool lUseConstValue, double lConstValue)
{
    // The item is owned by this unit's list but only points to lDependencyECU, which must outlive
    // its use.
    return FDependencyList.Add(std::make_unique<TeEngECUDependencyItem>(this, lDependencyECU, lRelationShip,
                                                                        lUseConstValue, lConstValue,
                                                                        FNumberOfPeriods));
}

// Lengths already present are skipped and the order of first appearance is kept. That order
// matters, because the position of a length is the SGL index of GetStartupPriority.
void TeEngEnergyConversionUnit::AddStartGroupLengths(const std::vector<int32_t>& lStartGroupLengths)
{
    for (int32_t l : lStartGroupLengths)
        if (std::find(FStartGroupLengths.begin(), FStartGroupLengths.end(), l) == FStartGroupLengths.end())
            FStartGroupLengths.push_back(l);
}

// Reaches only lines that exist at the time of the call; one defined afterwards does not get this
// period from here.
void TeEngEnergyConversionUnit::AddStartup(double lPeriod)
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = FEnergyTypes.At(size_t(i));
        if (part->Output()) part->Output()->AddStartup(lPeriod);
        if (part->Input()) part->Input()->AddStartup(lPeriod);
    }
}

void TeEngEnergyConversionUnit::AddShutdown(double lPeriod)
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = FEnergyTypes.At(size_t(i));
        if (part->Output()) part->Output()->AddShutdown(lPeriod);
        if (part->Input()) part->Input()->AddShutdown(lPeriod);
    }
}

void TeEngEnergyConversionUnit::SetMustRunAllPeriods(bool val)
{
    std::fill(FMustRun.begin(), FMustRun.end(), uint8_t(val));
}

// The array has no undo and no tracker of its own, so all steps are reported as touched, even when
// v equals the old value.
void TeEngEnergyConversionUnit::SetMinDelta(double v)
{
    std::fill(FMinDeltaArr.begin(), FMinDeltaArr.end(), v);
    if (FTracker) FTracker->TouchAll();
}

// Applies to the step in every priority state; each row records the write by itself, so it can be
// undone.
void TeEngEnergyConversionUnit::SetMaxDelataOnPrio(int32_t ndx, double maxdelta)
{
    for (auto& row : FMaxDeltaArr.Rows()) row.Set(ndx, maxdelta);
}

// current is in steps and hours is not, hence the division. A current of 0 counts as not set yet
// and accepts any length.
void TeEngEnergyConversionUnit::CheckPeriod(double hours, double current, bool startup) const
{
    if (current > 0.0 && !EngSameValue(current, hours / FPeriodLength))
        throw Exception(startup ? QStringLiteral("Startup period has to be the same for all resources")
                                : QStringLiteral("Shutdown period has to be the same for all resources"));
}

void TeEngEnergyConversionUnit::SetStartupPeriod(double hours)
{
    CheckPeriod(hours, FStartupPeriod, true);
    FStartupPeriod = hours / FPeriodLength;
    // Whole steps are needed for the schedule: 0.6 hours at a period length of 0.25 are 2.4 steps
    // and occupy 3.
    FStartupPeriodInIntervals = EngCeil(FStartupPeriod);
}

void TeEngEnergyConversionUnit::SetShutdownPeriod(double hours)
{
    CheckPeriod(hours, FShutdownPeriod, false);
    FShutdownPeriod = hours / FPeriodLength;
    FShutdownPeriodInIntervals = EngCeil(FShutdownPeriod);
}

void TeEngEnergyConversionUnit::ClearUserLocked()
{
    FUserLocked.assign(size_t(FNumberOfPeriods) + 1, 0);
}

void TeEngEnergyConversionUnit::SetPriority(int32_t State, int32_t Ndx, double Value)
{
    TeStepArray& row = FPriority.Row(State);
    // An index past the end lengthens the row with zeros instead of raising.
    // InitializeStartupPriorityLists therefore checks the row length before it reads a row
    // directly.
    if (Ndx >= 0 && size_t(Ndx) >= row.Size()) row.Resize(size_t(Ndx) + 1, 0.0);
    row.Set(Ndx, Value);
}

void TeEngEnergyConversionUnit::SetILocked(int32_t State, int32_t Ndx, bool Value)
{
    EngCheckIndex(State, FILocked.size());
    TBooleanDynArray& row = FILocked[size_t(State)];
    // Indexes past the end grow the row; a negative one skips this and is left to the check below.
    if (Ndx >= 0 && size_t(Ndx) >= row.size()) row.resize(size_t(Ndx) + 1, 0);
    EngCheckIndex(Ndx, row.size());
    // Compared before the write, so that setting a lock to the value it already has touches
    // nothing.
    if (FTracker && bool(row[size_t(Ndx)]) != Value) FTracker->Touch(Ndx);
    row[size_t(Ndx)] = Value;
}

// Writes only the user's locks. They reach the locks per priority state when InitializeLocked
// copies them.
void TeEngEnergyConversionUnit::SetUserLocked(int32_t Ndx, bool Value)
{
    if (Ndx >= 0 && size_t(Ndx) >= FUserLocked.size()) FUserLocked.resize(size_t(Ndx) + 1, 0);
    EngCheckIndex(Ndx, FUserLocked.size());
    FUserLocked[size_t(Ndx)] = Value;
}

namespace {
bool NotRunning(double d) noexcept
{
    // Written as a negation so that a NaN also counts as not running.
    return !(d > 0.0) || EngSameValue(d, double(EngShutdownDeltaBase));
}
}  // namespace

// Called for each write to an operating point, including those a rollback puts back. Step 70 is
// bit 6 of word 1. The bit and the range must be updated together with the value, as RunEnd and
// TakeChangedSteps never look at the array.
void TeEngEnergyConversionUnit::Changed(int32_t i, double value)
{
    if (FNode) FNode->DeltaWritten(i);
    if (i < FChangedLo) FChangedLo = i;
    if (i > FChangedHi) FChangedHi = i;
    uint64_t& w = FOffSteps[size_t(i) >> 6];
    const uint64_t bit = uint64_t(1) << (i & 63);
    if (NotRunning(value))
        w |= bit;
    else
        w &= ~bit;
}

// Takes the whole array as changed and rebuilds all bits from the data. An empty array gives the
// range 0 to -1, which TakeChangedSteps reads as no change.
void TeEngEnergyConversionUnit::Reset(const std::vector<double>& data)
{
    if (FNode) FNode->DeltasRolledBack();
    FChangedLo = 0;
    FChangedHi = int32_t(data.size()) - 1;
    FOffSteps.assign((data.size() + 63) / 64, 0);
    for (size_t i = 0; i < data.size(); ++i)
        if (NotRunning(data[i])) FOffSteps[i >> 6] |= uint64_t(1) << (i & 63);
}

// Searches the bits a word at a time. With from 60, lastNdx 70 and step 66 the first one off, word
// 0 has nothing left after masking and bit 2 of word 1 gives 66. Were step 72 the first, the
// result would be cut to 71. from must not be negative.
int32_t TeEngEnergyConversionUnit::RunEnd(int32_t from, int32_t lastNdx)
{
    if (from > lastNdx) return from;
    EngCheckIndex(lastNdx, FValue.Size());
    size_t w = size_t(from) >> 6;
    // Clears the bits of steps before from, which share its word.
    uint64_t bits = FOffSteps[w] & (~uint64_t(0) << (from & 63));
    for (;;) {
        if (bits) {
            const int32_t j = int32_t(w * 64 + size_t(std::countr_zero(bits)));
            return std::min(j, lastNdx + 1);
        }
        // The next word starts after lastNdx or does not exist, so the unit runs through.
        if (++w >= FOffSteps.size() || int32_t(w * 64) > lastNdx) return lastNdx + 1;
        bits = FOffSteps[w];
    }
}

void TeEngEnergyConversionUnit::SetUsedForOutputConsumption(bool v)
{
    if (FTracker && v != FUsedForOutputConsumption) FTracker->TouchAll();
    FUsedForOutputConsumption = v;
}

double TeEngEnergyConversionUnit::PriorityReduction() const
{
    // Steps per hour, rounded to the nearest integer, halves to even.
    return FPriorityReduction * std::nearbyint(1.0 / FPeriodLength);
}

// lPrioState -1 takes all states together. Step 0 is left out, blocked priorities count like
// others, and without any state the start value 2147483647 comes back.
double TeEngEnergyConversionUnit::GetMinPriority(int32_t lPrioState) const
{
    double r = 2147483647.0;
    const int32_t s0 = lPrioState == -1 ? 0 : lPrioState;
    const int32_t s1 = lPrioState == -1 ? FPriority.RowCount() - 1 : lPrioState;
    for (int32_t s = s0; s <= s1; ++s) {
        const TeStepArray& row = FPriority.Row(s);
        for (int32_t k = 1; k <= FNumberOfPeriods; ++k) r = std::min(r, row.Get(k));
    }
    return r;
}

// The mirror of GetMinPriority, with -2147483647 when there is no state.
double TeEngEnergyConversionUnit::GetMaxPriority(int32_t lPrioState) const
{
    double r = -2147483647.0;
    const int32_t s0 = lPrioState == -1 ? 0 : lPrioState;
    const int32_t s1 = lPrioState == -1 ? FPriority.RowCount() - 1 : lPrioState;
    for (int32_t s = s0; s <= s1; ++s) {
        const TeStepArray& row = FPriority.Row(s);
        for (int32_t k = 1; k <= FNumberOfPeriods; ++k) r = std::max(r, row.Get(k));
    }
    return r;
}

// Indexes out of range give the blocked priority instead of raising, so before
// InitializeStartupPriorityLists has run every start is blocked.
double TeEngEnergyConversionUnit::GetStartupPriority(int32_t SGL, int32_t State, int32_t Ndx) const
{
    if (SGL < 0 || State < 0 || Ndx < 0) return EngPriorityBlocked;
    if (size_t(SGL) >= FStartupPriorities.size()) return EngPriorityBlocked;
    const TPriorityDynMatrix& m = FStartupPriorities[size_t(SGL)];
    if (size_t(State) >= m.size() || size_t(Ndx) >= m[size_t(State)].size()) return EngPriorityBlocked;
    return m[size_t(State)][size_t(Ndx)];
}

bool TeEngEnergyConversionUnit::GetIsDeltaLastIntervalInStartup(int32_t Ndx) const
{
    // Start-up steps are numbered upwards from EngStartupDeltaBase; with 3 start-up intervals the
    // last one holds the base plus 2.
    return EngSameValue(FValue.Get(Ndx), double(EngStartupDeltaBase + FStartupPeriodInIntervals - 1));
}

bool TeEngEnergyConversionUnit::MustRunInAnyPeriod() const
{
    return std::any_of(FMustRun.begin(), FMustRun.end(), [](uint8_t b) { return b != 0; });
}

bool TeEngEnergyConversionUnit::HasOutput(const TeEngEnergyType* lEnergyType) const
{
    // Looks up without adding, so a mere query never creates a part.
    const TeEngECUEnergyTypeSpecific* p = FEnergyTypes.GetItemByEnergyTypeNoAdd(lEnergyType);
    return p && p->OutputDefined();
}

bool TeEngEnergyConversionUnit::HasInput(const TeEngEnergyType* lEnergyType) const
{
    const TeEngECUEnergyTypeSpecific* p = FEnergyTypes.GetItemByEnergyTypeNoAdd(lEnergyType);
    return p && p->InputDefined();
}

// Looks in one direction only: an output of this unit that takes part in distribution against an
// input of the same energy type in the other list.
bool TeEngEnergyConversionUnit::AnyOfMyOutputsInputsOnOther(const TeEngECUEnergyTypeSpecificList& lOther) const
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        const TeEngECUEnergyTypeSpecific* mine = FEnergyTypes.At(size_t(i));
        if (!mine->Output() || mine->Output()->IgnoreWhenDistributingEnergy()) continue;
        for (int32_t j = 0; j < lOther.Count(); ++j) {
            const TeEngECUEnergyTypeSpecific* theirs = lOther.At(size_t(j));
            if (theirs->Input() && theirs->EnergyType() == mine->EnergyType()) return true;
        }
    }
    return false;
}

// Every condition has to hold; the first refusal ends the search.
bool TeEngEnergyConversionUnit::DependenciesOKAt(int32_t lNDX, double lNewDelta) const
{
    for (int32_t i = 0; i < FDependencyList.Count(); ++i)
        if (!FDependencyList.Items(i)->IsProductionOK(lNDX, lNewDelta)) return false;
    return true;
}

bool TeEngEnergyConversionUnit::DependenciesOKInSteps(int32_t StartNdx, int32_t EndNdx, double lNewDelta) const
{
    for (int32_t k = StartNdx; k <= EndNdx; ++k)
        if (!DependenciesOKAt(k, lNewDelta)) return false;
    return true;
}

// With a load proportional to the operating point, 10 at 1.0, a unit at 0.8 carries 8. Taking off
// 3 aims at 5, sets 0.5 and returns 0. If lMinDelta is 0.6, it stops at load 6 and returns 1.
double TeEngEnergyConversionUnit::ReduceDelta(int32_t Ndx, TeEngECUEnergyTypeSpecific* lEnergyType, double ReduceBy,
                                              double lMinDelta)
{
    const double delta = FValue.Get(Ndx);
    // Values above 1 and units at 0 are left alone, so the whole amount is returned as not taken
    // off.
    if (EngCompareValue(delta, 1.0) > 0 || EngSameValue(delta, 0.0)) return ReduceBy;
    TeEngBaseDataLoads* line = lEnergyType->Input() ? static_cast<TeEngBaseDataLoads*>(lEnergyType->Input())
                                                    : static_cast<TeEngBaseDataLoads*>(lEnergyType->Output());
    if (!line) return ReduceBy;
    const double cur = line->CachedLoad(Ndx, delta);
    // Keeps the target between the loads at 0.0 and 1.0 before it is turned back into an operating
    // point.
    double target = std::min(std::max(0.0, cur - ReduceBy), line->CachedLoad(Ndx, 1.0));
    target = std::max(target, line->CachedLoad(Ndx, 0.0));
    const double newDelta = std::max(line->GetDelta(Ndx, target), lMinDelta);
    FValue.Set(Ndx, newDelta);
    return ReduceBy - (cur - line->CachedLoad(Ndx, newDelta));
}

// Derives two things from the priorities: the lowest one over all states for each step, and for
// each start length the average priority of a group beginning at a step. Needs to run again after
// priorities, lengths or the reduction change, as the results are copies.
void TeEngEnergyConversionUnit::InitializeStartupPriorityLists()
{
    const int32_t N = FNumberOfPeriods;
    const int32_t states = FPriority.RowCount();
    for (int32_t k = 0; k <= N; ++k) {
        double m = 0.0;
        for (int32_t s = 0; s < states; ++s) {
            const double p = FPriority.Get(s, k);
            m = s == 0 ? p : std::min(m, p);
        }
        if (states > 0) FUsedPriority[size_t(k)] = m;
    }
    FStartupPriorities.clear();
    // Without any length given, starts of a single step are assumed, so there is always a group 0.
    if (FStartGroupLengths.empty()) FStartGroupLengths.push_back(1);
    const double reduction = PriorityReduction();
    FStartupPriorities.resize(FStartGroupLengths.size());
    for (size_t g = 0; g < FStartGroupLengths.size(); ++g) {
        const int32_t L = FStartGroupLengths[g];
        TPriorityDynMatrix& m = FStartupPriorities[g];
        m.assign(size_t(states), TPriorityDynArray(size_t(N) + 1, 0.0));
        for (int32_t s = 0; s < states; ++s) {
            const TeStepArray& prio = FPriority.Row(s);
            if (L == 1 && prio.Size() == size_t(N) + 1) {
                // A group of one step, the loop below without its inner loop: c is 0 + p,
                // blocked with p (c + reduction) / 1 is c + reduction.
                const double* const row = prio.Values().data();
                double* const out = m[size_t(s)].data();
                for (int32_t k = 1; k <= N; ++k) {
                    const double c = 0.0 + row[size_t(k)];
                    out[size_t(k)] = EngSameValue(c, EngPriorityBlocked) ? EngPriorityBlocked : c + reduction;
                }
                continue;
            }
            // A group of 2 steps with priorities 30 and 50 and a reduction of 4 gets (80 + 4) / 2
            // = 42. One blocked step blocks the group, and so does running past the end: with N 24
            // and L 3 the last possible start is step 22. Entry 0 keeps its 0.0.
            for (int32_t k = 1; k <= N; ++k) {
                bool blocked = L < 1;
                double c = 0.0;
                for (int32_t j = k; j < k + L && !blocked; ++j) {
                    if (j > N) {
                        blocked = true;
                        break;
                    }
                    const double p = prio.Get(j);
                    if (EngSameValue(p, EngPriorityBlocked))
                        blocked = true;
                    else
                        c += p;
                }
                m[size_t(s)][size_t(k)] =
                    blocked || EngSameValue(c, EngPriorityBlocked) ? EngPriorityBlocked : (c + reduction) / double(L);
            }
        }
    }
}

// Starts every priority state from the user's locks, discarding whatever SetILocked set before.
// Needs the number of states to be final, since one row is made for each.
void TeEngEnergyConversionUnit::InitializeLocked()
{
    const size_t n = size_t(FNumberOfPeriods) + 1;
    FILocked.assign(size_t(FPriority.RowCount()), TBooleanDynArray(n, 0));
    // The second bound matters if the user's locks are shorter than the period; steps past n are
    // not copied.
    for (auto& row : FILocked)
        for (size_t k = 0; k < n && k < FUserLocked.size(); ++k) row[k] = FUserLocked[k];
    if (FTracker) FTracker->TouchAll();
}

// Only ever switches the flag on. It relies on the marks made by AddInput, so the inputs of all
// units have to be in place.
void TeEngEnergyConversionUnit::SetupCanMyOutputBeConsumedLater()
{
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        const TeEngECUEnergyTypeSpecific* p = FEnergyTypes.At(size_t(i));
        if (p->Output() && p->EnergyType()->IsInputOnAnyECUS()) FCanMyOutputBeConsumedLater = true;
    }
}

void TeEngEnergyConversionUnit::SetupPrioritizeEmptyStorage()
{
    if (!FPrioritizeEmptyStorage) return;
    // The wish has to be earned anew: it survives only if some input has a limited supply, or some
    // output may store and has a limited demand.
    FPrioritizeEmptyStorage = false;
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = FEnergyTypes.At(size_t(i));
        if (TeEngInput* in = p->Input()) {
            if (in->IgnoreWhenDistributingEnergy()) continue;
            if (!in->ConnectedToInfiniteSupply()) FPrioritizeEmptyStorage = true;
        }
        TeEngOutput* out = p->Output();
        if (!out) continue;
        // The permission is withdrawn before it is read below, and also for outputs that
        // distribution ignores.
        if (!p->NodeEnergyType()->AnyStoragesImDeliveringTo()) out->SetProductionToStoreAllowed(false);
        if (out->IgnoreWhenDistributingEnergy() || out->ConnectedToInfiniteDemand()) continue;
        if (out->ProductionToStoreAllowed()) FPrioritizeEmptyStorage = true;
    }
}

void TeEngEnergyConversionUnit::SetupReducedStorage(int32_t Ndx, double PeriodLen,
                                                    const TDumpAllowedEngType& aAllowDump)
{
    // Every distribution sets it up: a unit without an output that may store (no storage
    // where it delivers) has nothing to set.
    if (!SetsUpReducedStorage()) return;
    const double minDelta = GetMinDelta(Ndx);
    const bool anyDump = aAllowDump.AllowDumpAny();
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = FEnergyTypes.At(size_t(i));
        // Only parts whose output may store are handled, although the reserve itself comes from
        // the input line when the part has one.
        if (p->Output() && p->Output()->ProductionToStoreAllowed())
            p->SetupReducedStorage(Ndx, PeriodLen, minDelta, anyDump);
    }
}

// Replaces the -1 that means not counted, so SetsUpReducedStorage counts again only after
// StoringOutputsChanged.
void TeEngEnergyConversionUnit::CountStoringOutputs()
{
    FStoringOutputs = 0;
    for (int32_t i = 0; i < FEnergyTypes.Count(); ++i) {
        const TeEngOutput* out = FEnergyTypes.At(size_t(i))->Output();
        if (out && out->ProductionToStoreAllowed()) ++FStoringOutputs;
    }
}

// --- unit list -------------------------------------------------------------------------------

TeEngEnergyConversionUnit* TeEngEnergyConversionUnitList::Add(std::unique_ptr<TeEngEnergyConversionUnit> u)
{
    FItems.push_back(std::move(u));
    return FItems.back().get();
}

// Gives the first match in order of adding, or null if no unit has the number.
TeEngEnergyConversionUnit* TeEngEnergyConversionUnitList::GetECUFromUID(int32_t lUID) const noexcept
{
    for (const auto& u : FItems)
        if (u->UID() == lUID) return u.get();
    return nullptr;
}

// Both conditions must be met by the same unit; a must-run flag in a single step is enough.
bool TeEngEnergyConversionUnitList::HasAnyMustRunUnitsWithInput(const TeEngEnergyType* lEnergyType) const
{
    for (const auto& u : FItems)
        if (u->HasInput(lEnergyType) && u->MustRunInAnyPeriod()) return true;
    return false;
}

bool TeEngEnergyConversionUnitList::HasAnyMustRunUnitsWithOutput(const TeEngEnergyType* lEnergyType) const
{
    for (const auto& u : FItems)
        if (u->HasOutput(lEnergyType) && u->MustRunInAnyPeriod()) return true;
    return false;
}

}  // namespace kx
