// The building blocks of the collation of a solved period: reading the engine model's
// step results into series (operation flags, power and capacity of a carrier, blow-off,
// storage losses, netted transmissions, the units' flows of a carrier) and integrating
// series over a month window into energies and operating hours per priority group.
//
// Everything here works on the engine model and on series handed in, so the collation
// steps that write the calculation-side objects share one implementation of each rule
// and the rules can be checked on a small engine model.
#pragma once

#include "engine/EngCalculation.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kx {

class IMarketsCalc;

// The step grid of one period's engine model: step k >= 1 starts at Start + (k - 1)
// steps, step 0 (the state carried in) one step before Start.
struct TCollateSteps {
    TDateTime Start = 0;
    int32_t StepMinutes = 60;
    int32_t N = 0;  // the engine's NumberOfPeriods

    TDateTime TimeOfStep(int32_t k) const { return Start + double(k - 1) * double(StepMinutes) / 1440.0; }
    // From a time t0 on, the time of step offset j (t0 + j steps).
    TDateTime At(TDateTime t0, int32_t j) const { return t0 + double(j) * double(StepMinutes) / 1440.0; }
    double StepHours() const { return double(StepMinutes) / 60.0; }
    // The step that starts at T (rounded to the nearest step).
    int32_t StepIndexOf(TDateTime T) const
    {
        return int32_t(std::lround((T - Start) * 1440.0 / double(StepMinutes))) + 1;
    }
    static TCollateSteps Of(const TeEngCalculation& Eng);
};

// The priority groups found at the times asked, kept by the step each time falls on:
// the integrations of a unit's month walk the points of several series of the same
// step grid and ask for the same times again. A group is kept for its exact time only;
// any other time is asked of the markets. One thread's, for one period's reads.
class TCollateGroupMemo {
public:
    explicit TCollateGroupMemo(const TCollateSteps& Steps);
    int32_t GroupAt(const IMarketsCalc& Markets, int32_t Market, TDateTime t)
    {
        // The slot only narrows the search: an answer is kept and given for its exact time.
        const double x = (t - FStart) * FStepsPerDay + 0.5;
        if (Market >= 0 && size_t(Market) < FSlots.size() && x >= 0.0 && x < double(FSlotCount)) {
            const std::vector<TSlot>& bySteps = FSlots[size_t(Market)];
            if (!bySteps.empty()) {
                const TSlot& s = bySteps[size_t(x)];
                const uint64_t bits = std::bit_cast<uint64_t>(t);
                if (s.Used > 0 && s.Time[0] == bits) return s.Group[0];
                if (s.Used > 1 && s.Time[1] == bits) return s.Group[1];
            }
        }
        return Ask(Markets, Market, t);
    }

private:
    // Asks the markets and keeps the answer where the time's slot has room.
    int32_t Ask(const IMarketsCalc& Markets, int32_t Market, TDateTime t);
    struct TSlot {
        uint64_t Time[2] = {0, 0};
        int32_t Group[2] = {0, 0};
        uint8_t Used = 0;
    };
    TDateTime FStart;
    double FStepsPerDay;
    size_t FSlotCount;
    std::vector<std::vector<TSlot>> FSlots;  // by market, by step
};

// The priority groups of the electricity markets as the integrations split by them.
// Markets nullptr, or a negative market index, puts everything into group 0.
struct TCollateMarketGroups {
    const IMarketsCalc* Markets = nullptr;
    // The period was solved with user-defined spot markets as automatic ones (the
    // mixed-integer path).
    bool UserDefinedSpotAsAuto = false;
    // Answers kept for the times asked before (nullptr: every time asked of Markets).
    TCollateGroupMemo* Memo = nullptr;
    bool HasMarkets() const;
    int32_t GroupAt(int32_t Market, TDateTime t) const;
    bool IsSpotMarketAuto(int32_t Market) const;
};

// The integral of the step function TS over [DtFrom, DtTo) in value x hours; 0 for a
// missing or empty series.
void CollateStoreTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, double& lStore);

// Energy and operating hours of TS within [DtFrom, DtTo), per priority group of market
// AElMarkedNdx. An interval counts as operating when its value differs from 0 by more
// than 1e-5; an automatic spot market gathers everything in group 0 without the factor.
// The value of the last point holds up to DtTo like any other interval (its energy and
// hours go to the group of its start). Operation0 and CTS do not enter the result.
void CollateEnergyFromTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, TArOfDouble& Energy,
                         double aPowerEnergyFac, TArOfDouble& OperationTime, bool Operation0, int32_t AElMarkedNdx,
                         const TTimeValue* CTS, const TCollateMarketGroups& Groups);

// The same for blow-off and storage-loss series: only positive values count as
// operating, a single-entry result takes everything in group 0, and nothing is
// credited after the last point.
void CollateBlowOffOrStorageLossTS(TDateTime DtFrom, TDateTime DtTo, const TTimeValue* TS, TArOfDouble& lBlowOff,
                                   TArOfDouble& lOperationTime, int32_t AElMarkedNdx,
                                   const TCollateMarketGroups& Groups);

// Operation, start, stop and load-change flags of every step but the last, from t0 on.
// A unit operates in a step where its operating point is on and it takes in or gives
// out some energy there: an operating point the solver leaves on over a line that
// carries nothing (a heat pump whose air is too cold) is no operating hour.
void UnitOperationFlagSeries(TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime t0,
                             TTimeValue& Operating, TTimeValue& Start, TTimeValue& Stop, TTimeValue& LoadChange);

// The unit's priority (its first state's row) at every step but the last, from t0 on,
// one point where it changes: a priority that stays for weeks costs one point.
void UnitPrioritySeries(const TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime t0, TTimeValue& Priority);

// The power and the full-load capacity of the unit's line of one carrier (output or
// input), stored at their changes in [start, end) and held to 1 ms before end.
// ChangeSteps (if given) gets the step of each of the two series' points but the last, as
// its offset from start (0 for start itself).
void CollateUnitPowerAndCapacity(TeEngEnergyConversionUnit& ECU, const TCollateSteps& S, TDateTime Start,
                                 TDateTime End, const QString& Carrier, TTimeValue& Power, TTimeValue& Capacity,
                                 bool IsOutput, std::vector<uint32_t>* ChangeSteps = nullptr);

// The dump of one balance at every step (last step included) and the electricity the
// rejection uses: relative to the dump (Value is a fraction) or a fixed power while
// something is dumped.
void BlowOffSeries(const TeEngNodeEnergyTypeSpecific* Balance, const TCollateSteps& S, TTimeValue& BlowOff,
                   TTimeValue& Electricity, bool Relative, double Value);

// The storage loss of step j: 0 without losses, else the storage's loss at the content
// the step starts with (of step j - 1, never below 0), or with EndContent (the
// mixed-integer path) the model's loss of the content at the step's end.
double CollateStorageLossOfStep(const TeEngStorage& St, int32_t j, bool EndContent);

// Nets the two directions of one transmission in place over steps 1 .. N - 1: a
// direction that alone is allowed keeps the difference; with both allowed the larger
// keeps the difference and the other becomes 0. A missing direction counts 0 and is
// not written.
void NetTransmissionFlows(TeEngTransmission* AB, TeEngTransmission* BA, bool CanAToB, bool CanBToA, int32_t N);

// The flow of a carrier at step k summed over the lines of the units named like it
// (Output: output lines, else input lines) at each unit's operating point.
double UnitsFlowOfCarrier(const std::vector<TeEngEnergyConversionUnit*>& Units, const QString& Carrier, int32_t k,
                          bool Output);

// The same sum over lines found once: the lines of the carrier in the units' order,
// summed in that order at each step (the same additions as UnitsFlowOfCarrier).
class TCarrierLines {
public:
    TCarrierLines(const std::vector<TeEngEnergyConversionUnit*>& Units, const QString& Carrier, bool Output);
    double FlowAt(int32_t k) const;
    bool Empty() const { return FLines.empty(); }  // FlowAt is 0 at every step
    // The lines with their units, in the order FlowAt sums them.
    const std::vector<std::pair<TeEngEnergyConversionUnit*, TeEngBaseDataLoads*>>& Lines() const { return FLines; }

private:
    std::vector<std::pair<TeEngEnergyConversionUnit*, TeEngBaseDataLoads*>> FLines;
};

}  // namespace kx
