#include "bridge/EngDataCollateSeries.h"

#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace kx {

TCollateSteps TCollateSteps::Of(const TeEngCalculation& Eng)
{
    TCollateSteps s;
    s.Start = Eng.CalcStartTime();
    s.StepMinutes = std::max(1, int32_t(std::lround(Eng.PeriodLength() * 60.0)));
    s.N = Eng.NumberOfPeriods();
    return s;
}

bool TCollateMarketGroups::HasMarkets() const { return Markets && Markets->GetMarketCount(mmtWholesale) > 0; }

int32_t TCollateMarketGroups::GroupAt(int32_t Market, TDateTime t) const
{
    if (!Markets || Market < 0) return 0;
    if (Memo) return Memo->GroupAt(*Markets, Market, t);
    return Markets->PriorityGroupNdx(Market, t);
}

TCollateGroupMemo::TCollateGroupMemo(const TCollateSteps& Steps)
    : FStart(Steps.Start), FStepsPerDay(Steps.StepMinutes > 0 ? 1440.0 / double(Steps.StepMinutes) : 0.0),
      FSlotCount(size_t(std::max(Steps.N, 0)) + 1)
{
}

int32_t TCollateGroupMemo::Ask(const IMarketsCalc& Markets, int32_t Market, TDateTime t)
{
    const double x = (t - FStart) * FStepsPerDay + 0.5;
    if (Market < 0 || !(x >= 0.0 && x < double(FSlotCount))) return Markets.PriorityGroupNdx(Market, t);
    if (size_t(Market) >= FSlots.size()) FSlots.resize(size_t(Market) + 1);
    std::vector<TSlot>& bySteps = FSlots[size_t(Market)];
    if (bySteps.empty()) bySteps.resize(FSlotCount);
    TSlot& s = bySteps[size_t(x)];
    const uint64_t bits = std::bit_cast<uint64_t>(t);
    if (s.Used > 0 && s.Time[0] == bits) return s.Group[0];
    if (s.Used > 1 && s.Time[1] == bits) return s.Group[1];
    const int32_t g = Markets.PriorityGroupNdx(Market, t);
    if (s.Used < 2) {
        s.Time[s.Used] = bits;
        s.Group[s.Used] = g;
        ++s.Used;
    }
    return g;
}

bool TCollateMarketGroups::IsSpotMarketAuto(int32_t Market) const
{
    if (!Markets || Market < 0) return false;
    const TPriorityPeriods* p = Markets->GetData(mmtWholesale, Market);
    return p && (p->MarketType() == mtSpotMarketAuto ||
                 (UserDefinedSpotAsAuto && p->MarketType() == mtSpotMarketUserDef));
}

void CollateStoreTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, double& lStore)
{
    lStore = 0;
    if (!TS || TS->Count() == 0 || !(DtTo > DtFrom)) return;
    lStore = TS->SumValue(DtFrom, DtTo);
}

namespace {

// A group index the result arrays can hold; a group the caller did not size for goes
// to group 0 rather than past the end.
size_t CollateGroupSlot(int32_t g, size_t n) { return (g >= 0 && size_t(g) < n) ? size_t(g) : 0; }

// Walks the intervals of the step function TS that lie in [DtFrom, DtTo): Visit(start,
// value, hours). With Tail, the last point's value is held to DtTo.
template <class F>
void CollateWalkIntervals(const TTimeValue& TS, TDateTime DtFrom, TDateTime DtTo, bool Tail, F&& Visit)
{
    const auto& T = TS.Times();
    const auto& X = TS.ValuesArray();
    const size_t n = T.size();
    if (n == 0) return;
    // The points before DtFrom only hand on their value: the walk starts at the last of
    // them (a month of a year's series would otherwise step over every month before it).
    const size_t i = std::max<size_t>(T.LowerCount(DtFrom), 1);
    TDateTime t0 = T[i - 1];
    double x0 = X[i - 1];
    // The points read as the series keeps them, the grid's times stepped on.
    X.WithReader([&](auto valueAt) {
        T.Walk(i, n, [&](size_t k, TDateTime t1) {
            if (!(t0 < DtTo)) return false;
            double x1 = valueAt(k);
            if (t1 < DtFrom) {
                t0 = t1;
                x0 = x1;
                return true;
            }
            if (t0 < DtFrom) {
                t0 = DtFrom;
                x0 = TS.Value(DtFrom);
            }
            if (t1 > DtTo) {
                t1 = DtTo;
                x1 = TS.Value(DtTo);
            }
            Visit(t0, x0, (t1 - t0) * 24.0);
            t0 = t1;
            x0 = x1;
            return true;
        });
    });
    // The walk ends at the last point or once an interval has reached DtTo: a t0 before
    // DtTo is the last point's.
    if (Tail && t0 < DtTo) {
        if (t0 < DtFrom) {
            t0 = DtFrom;
            x0 = TS.Value(DtFrom);
        }
        Visit(t0, x0, (DtTo - t0) * 24.0);
    }
}

}  // namespace

void CollateEnergyFromTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, TArOfDouble& Energy,
                         double aPowerEnergyFac, TArOfDouble& OperationTime, bool Operation0, int32_t AElMarkedNdx,
                         const TTimeValue* CTS, const TCollateMarketGroups& Groups)
{
    (void)Operation0;
    (void)CTS;
    if (Energy.empty()) Energy.resize(1);
    if (OperationTime.size() < Energy.size()) OperationTime.resize(Energy.size());
    std::fill(Energy.begin(), Energy.end(), 0.0);
    std::fill(OperationTime.begin(), OperationTime.end(), 0.0);
    if (!TS || TS->Count() == 0) return;
    const bool byMarket = AElMarkedNdx >= 0 && Groups.HasMarkets();
    const bool spotAuto = byMarket && Groups.IsSpotMarketAuto(AElMarkedNdx);
    // One group takes every interval: its slot needs no look-up, and its sums (from the 0
    // they start at, in the intervals' order) are kept aside until the end.
    const bool byGroup = byMarket && Energy.size() > 1;
    if (byGroup && !spotAuto) {
        CollateWalkIntervals(*TS, DtFrom, DtTo, true, [&](TDateTime t0, double x0, double h) {
            const size_t g = CollateGroupSlot(Groups.GroupAt(AElMarkedNdx, t0), Energy.size());
            Energy[g] += x0 * h * aPowerEnergyFac;
            if (std::fabs(x0) > 1e-5) OperationTime[g] += h;
        });
        return;
    }
    double energy = 0, hours = 0;
    if (spotAuto) {
        CollateWalkIntervals(*TS, DtFrom, DtTo, true, [&](TDateTime, double x0, double h) {
            energy += x0 * h;
            if (std::fabs(x0) > 1e-5) hours += h;
        });
    } else {
        CollateWalkIntervals(*TS, DtFrom, DtTo, true, [&](TDateTime, double x0, double h) {
            energy += x0 * h * aPowerEnergyFac;
            if (std::fabs(x0) > 1e-5) hours += h;
        });
    }
    Energy[0] = energy;
    OperationTime[0] = hours;
}

void CollateBlowOffOrStorageLossTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, TArOfDouble& lBlowOff,
                                   TArOfDouble& lOperationTime, int32_t AElMarkedNdx,
                                   const TCollateMarketGroups& Groups)
{
    if (lBlowOff.empty()) lBlowOff.resize(1);
    lOperationTime.assign(lBlowOff.size(), 0.0);
    std::fill(lBlowOff.begin(), lBlowOff.end(), 0.0);
    if (!TS || TS->Count() == 0) return;
    CollateWalkIntervals(*TS, DtFrom, DtTo, false, [&](TDateTime t0, double x0, double h) {
        const size_t g =
            lBlowOff.size() < 2 ? 0 : CollateGroupSlot(Groups.GroupAt(AElMarkedNdx, t0), lBlowOff.size());
        lBlowOff[g] += x0 * h;
        if (x0 > 0) lOperationTime[g] += h;
    });
}

namespace {
// Whether any line of the unit carries energy at operating point Delta in step K.
bool ConvertsEnergy(TeEngEnergyConversionUnit& ECU, int32_t K, double Delta)
{
    const TeEngECUEnergyTypeSpecificList& parts = ECU.EnergyTypes();
    bool lines = false;
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
        for (TeEngBaseDataLoads* l : {static_cast<TeEngBaseDataLoads*>(part->Output()),
                                      static_cast<TeEngBaseDataLoads*>(part->Input())}) {
            if (!l) continue;
            lines = true;
            if (std::fabs(l->CachedLoad(K, Delta)) > 1e-9) return true;
        }
    }
    // A unit without lines has only its operating point to tell.
    return !lines;
}
}  // namespace

void UnitOperationFlagSeries(TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime t0,
                             TTimeValue& Operating, TTimeValue& Start, TTimeValue& Stop, TTimeValue& LoadChange)
{
    Operating.Clear();
    Start.Clear();
    Stop.Clear();
    LoadChange.Clear();
    const std::vector<double>& d = ECU.DeltaArr();
    const auto& change = ECU.UnitChange();
    const int32_t last = std::min<int32_t>(S.N - 1, int32_t(d.size()) - 1);
    for (TTimeValue* ts : {&Operating, &Start, &Stop, &LoadChange}) ts->Reserve(last);
    // The steps' times and the four flags, then each series' points at once.
    const size_t n = size_t(std::max(last, 0));
    // Every row is written before it is read: no fill.
    const auto rows = std::make_unique_for_overwrite<double[]>(5 * n);
    double* times = rows.get();
    double* flags[4] = {times + n, times + 2 * n, times + 3 * n, times + 4 * n};
    // A step operates when its operating point is above 0.0001 and the unit converts
    // energy in it; a start is a step that operates after one that does not, a stop the
    // other way round, so that the flags follow the booked output as the step export
    // shows it. (Counting a start only after a step at 0 or below lost the start of a
    // unit that came up through a step below the threshold: 162 of a boiler's 163.)
    // The step carried in (0) is the state before the period: its operating point alone
    // (the model has no flows there).
    bool prevRuns = !d.empty() && d[0] > 0.0001;
    for (int32_t k = 1; k <= last; ++k) {
        const size_t i = size_t(k - 1);
        times[i] = S.At(t0, k - 1);
        const double v = d[size_t(k)];
        const bool on = v > 0.0001 && ConvertsEnergy(ECU, k, v);
        flags[0][i] = on ? 1.0 : 0.0;
        flags[1][i] = on && !prevRuns ? 1.0 : 0.0;
        flags[2][i] = !on && prevRuns ? 1.0 : 0.0;
        flags[3][i] = size_t(k) < change.size() && change[size_t(k)] ? 1.0 : 0.0;
        prevRuns = on;
    }
    TTimeValue::InsertTimeValuesInto(
        {{&Operating, flags[0]}, {&Start, flags[1]}, {&Stop, flags[2]}, {&LoadChange, flags[3]}}, times, n);
}

void UnitPrioritySeries(const TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime t0, TTimeValue& Priority)
{
    Priority.Clear();
    if (ECU.GetNumberOfPriorityStates() < 1) return;
    double last = 0;
    // The changes' times and priorities, then the series' points at once.
    const size_t steps = size_t(std::max(S.N - 1, 0));
    const auto rows = std::make_unique_for_overwrite<double[]>(2 * steps);
    double *times = rows.get(), *values = times + steps;
    size_t n = 0;
    for (int32_t k = 1; k <= S.N - 1; ++k) {
        const double v = ECU.GetPriority(0, k);
        if (k > 1 && std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(last)) continue;
        times[n] = S.At(t0, k - 1);
        values[n] = v;
        ++n;
        last = v;
    }
    Priority.InsertTimeValues(times, values, n);
}

void CollateUnitPowerAndCapacity(TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime Start,
                                 TDateTime End, const QString& Carrier, TTimeValue& Power, TTimeValue& Capacity,
                                 bool IsOutput, std::vector<uint32_t>* ChangeSteps)
{
    Power.Clear();
    Capacity.Clear();
    TeEngBaseDataLoads* line = nullptr;
    const TeEngECUEnergyTypeSpecificList& parts = ECU.EnergyTypes();
    for (int32_t i = 0; i < parts.Count() && !line; ++i) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
        TeEngBaseDataLoads* l = IsOutput ? static_cast<TeEngBaseDataLoads*>(part->Output())
                                         : static_cast<TeEngBaseDataLoads*>(part->Input());
        if (l && l->Name() == Carrier) line = l;
    }
    double p = 0, c = 0;
    double lastP = 0, lastC = 0;
    Power.Reserve(S.N);
    Capacity.Reserve(S.N);
    // The changes' times, powers and capacities, then both series' points at once.
    const size_t steps = size_t(std::max(S.N - 1, 0));
    const auto rows = std::make_unique_for_overwrite<double[]>(3 * steps);
    double *times = rows.get(), *powers = times + steps, *caps = times + 2 * steps;
    size_t n = 0;
    if (ChangeSteps) ChangeSteps->resize(steps);
    uint32_t* changeSteps = ChangeSteps ? ChangeSteps->data() : nullptr;
    for (int32_t k = 1; k <= S.N - 1; ++k) {
        if (line) {
            p = line->CachedLoad(k, ECU.GetDelta(k));
            const std::span<double> row = line->GetValue(k);
            c = row.empty() ? 0.0 : std::max(0.0, row[0]);
        }
        const TDateTime t = S.At(Start, k - 1);
        if ((k == 1 || p != lastP || c != lastC) && t < End) {
            times[n] = t;
            powers[n] = p;
            caps[n] = c;
            ++n;
            lastP = p;
            lastC = c;
            if (changeSteps) changeSteps[n - 1] = uint32_t(k - 1);
        }
    }
    if (ChangeSteps) ChangeSteps->resize(n);
    TTimeValue::InsertTimeValuesInto({{&Power, powers}, {&Capacity, caps}}, times, n);
    const TDateTime endPoint = End - OneMillisecond;
    Power.InsertTimeValue(endPoint, lastP);
    Capacity.InsertTimeValue(endPoint, lastC);
}

void BlowOffSeries(const TeEngNodeEnergyTypeSpecific* Balance, const TCollateSteps& S, TTimeValue& BlowOff,
                   TTimeValue& Electricity, bool Relative, double Value)
{
    BlowOff.Clear();
    Electricity.Clear();
    if (!Balance || !Balance->DumpDefined() || !Balance->Dump()) return;
    const TeEngDump& dump = *Balance->Dump();
    const int32_t last = std::min<int32_t>(S.N, int32_t(dump.DUapArr().size()) - 1);
    for (int32_t k = 1; k <= last; ++k) {
        const TDateTime t = S.TimeOfStep(k);
        const double d = dump.DUapAt(size_t(k));
        BlowOff.InsertTimeValue(t, d);
        Electricity.InsertTimeValue(t, d == 0 ? 0.0 : (Relative ? d * Value : Value));
    }
}

double CollateStorageLossOfStep(const TeEngStorage& St, int32_t j, bool EndContent)
{
    // The loss the period's model took: the dispatch by priority from the content at the
    // step's start, the mixed-integer model from the content at its end (taken from the
    // start, the booked loss followed the content a step late).
    if (EndContent) return St.EndContentLossAt(j, St.GetSTu(j));
    return St.GetLossAt(j, St.GetSTu(std::max(j - 1, 0)));
}

void NetTransmissionFlows(TeEngTransmission* AB, TeEngTransmission* BA, bool CanAToB, bool CanBToA, int32_t N)
{
    for (int32_t k = 1; k <= N - 1; ++k) {
        const double ab = AB ? AB->GetTRap(k) : 0.0;
        const double ba = BA ? BA->GetTRap(k) : 0.0;
        if (CanAToB && !CanBToA) {
            if (AB) AB->SetTRap(k, ab - ba);
        } else if (CanBToA && !CanAToB) {
            if (BA) BA->SetTRap(k, ba - ab);
        } else if (CanAToB && CanBToA) {
            // Only steps in which both directions carry something are netted.
            if (EngCompareValue(ab, 0.0) > 0 && EngCompareValue(ba, 0.0) > 0) {
                if (ab > ba) {
                    if (AB) AB->SetTRap(k, ab - ba);
                    if (BA) BA->SetTRap(k, 0.0);
                } else {
                    if (BA) BA->SetTRap(k, ba - ab);
                    if (AB) AB->SetTRap(k, 0.0);
                }
            }
        }
    }
}

double UnitsFlowOfCarrier(const std::vector<TeEngEnergyConversionUnit*>& Units, const QString& Carrier, int32_t k,
                          bool Output)
{
    double sum = 0;
    for (TeEngEnergyConversionUnit* u : Units) {
        if (!u) continue;
        const TeEngECUEnergyTypeSpecificList& parts = u->EnergyTypes();
        for (int32_t i = 0; i < parts.Count(); ++i) {
            TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
            TeEngBaseDataLoads* l = Output ? static_cast<TeEngBaseDataLoads*>(part->Output())
                                           : static_cast<TeEngBaseDataLoads*>(part->Input());
            if (l && l->Name() == Carrier) sum += l->CachedLoad(k, u->GetDelta(k));
        }
    }
    return sum;
}

TCarrierLines::TCarrierLines(const std::vector<TeEngEnergyConversionUnit*>& Units, const QString& Carrier, bool Output)
{
    for (TeEngEnergyConversionUnit* u : Units) {
        if (!u) continue;
        const TeEngECUEnergyTypeSpecificList& parts = u->EnergyTypes();
        for (int32_t i = 0; i < parts.Count(); ++i) {
            TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
            TeEngBaseDataLoads* l = Output ? static_cast<TeEngBaseDataLoads*>(part->Output())
                                           : static_cast<TeEngBaseDataLoads*>(part->Input());
            if (l && l->Name() == Carrier) FLines.emplace_back(u, l);
        }
    }
}

double TCarrierLines::FlowAt(int32_t k) const
{
    double sum = 0;
    for (const auto& [u, l] : FLines) sum += l->CachedLoad(k, u->GetDelta(k));
    return sum;
}

}  // namespace kx
