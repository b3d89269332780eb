// The conversion units in the model: their load lines as on/off levels and segments,
// cost terms, ramps, capacity and peak, the self-use split, and their commitment
// (initial state, dependencies, must-run, starts and stops, run and off times,
// midnight, fixed periods, start-up and shut-down, unit changes).
#include "solvers/SolverCalc.h"
#include "solvers/SolverNames.h"

#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <cmath>

namespace kx {

using solvernames::Make;

namespace {

// The day of the month of a step time moved by a number of seconds.
int SolverDayOf(TDateTime t, int seconds)
{
    // Callers pass +1 or -1 to look just inside a span of steps. A span that ends exactly at
    // midnight, moved back one second, still counts to the day that is ending.
    return DayOf(t + double(seconds) * OneSecond);
}

}  // namespace

// Gives 0 for a unit without start groups. The callers compare with 1, so lengths 0 and 1 both
// mean that no minimum run applies.
int32_t TKxSolverCalc::FirstStartGroupLength(const TeEngEnergyConversionUnit* u) const
{
    return u->StartGroupLengths().empty() ? 0 : u->StartGroupLengths().front();
}

// Builds the text in a string of its own, so the name the variable getters are preparing in
// FNameBuf is left alone.
std::string TKxSolverCalc::StopName(const TeEngEnergyConversionUnit* u, int32_t t) const
{
    std::string s;
    Make(s, "Stop", EcuPrefix(u), t);
    return s;
}

std::string TKxSolverCalc::UnitChangeName(const TeEngEnergyConversionUnit* u, int32_t t) const
{
    std::string s;
    Make(s, "UnitChange", EcuPrefix(u), t);
    return s;
}

// --- variables -----------------------------------------------------------------------------------

TKxSolverVariable*& TKxSolverCalc::UnitVarSlot(std::vector<std::vector<TKxSolverVariable*>>& Levels, int32_t k,
                                                int32_t t)
{
    // The table grows on demand, and nullptr marks a variable not yet made. The first access to a
    // level makes room for the whole period: with FN = 96 and t = 5 it gets 97 steps. The returned
    // reference is good only until the next call, which may resize either vector.
    if (Levels.size() <= size_t(k)) Levels.resize(size_t(k) + 1);
    std::vector<TKxSolverVariable*>& steps = Levels[size_t(k)];
    if (steps.size() <= size_t(t)) steps.resize(std::max(size_t(t) + 1, size_t(std::max(FN, 1)) + 1), nullptr);
    return steps[size_t(t)];
}

// Level 0 says that the unit runs, level k that load segment k is open. The rows that tie a level
// to the one below are added once, when the variable is made, so asking for a high level also
// builds the chain down to level 0.
TKxSolverVariable& TKxSolverCalc::GetOnVariable(TeEngEnergyConversionUnit* u, int32_t k, int32_t t)
{
    // The slot is read and written without holding a reference across the recursion
    // below, which may grow the tables.
    if (TKxSolverVariable* cached = UnitVarSlot(FUnitVarSlots[u].On, k, t)) return *cached;
    Make(FNameBuf, "On", UnitPrefix(u), k, "_", t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(true, 1.0, isNew);
    // Filled before the rows below are built: units that depend on each other in a circle come
    // back to this variable and get it from the slot.
    UnitVarSlot(FUnitVarSlots[u].On, k, t) = &v;
    if (!isNew) return v;
    if (k == 1) {
        const std::string_view on0 = GetOnVariable(u, 0, t).FName;
        AddRow("- ", v.FName, " + ", on0, " >= 0");
    } else if (k >= 2) {
        // Segment k may open only when segment k - 1 is full: with D1 = 0.6 the row On2 <= D1
        // forces the binary On2 to 0. In step 0 the delta has no name and the row is left out.
        const std::string_view d = GetDeltaVariable(u, k - 1, t, u->GetMaxDelta(0, t)).FName;
        if (!d.empty()) AddRow("- ", v.FName, " + ", d, " >= 0");
    } else if (t > 0) {
        // Relationship 1 lets this unit run only while the other runs, and -1 forbids both at
        // once. Neither is applied to step 0, whose state is given and not chosen.
        TeEngECUDependencyItemList& deps = u->DependencyList();
        for (int32_t i = 0; i < deps.Count(); ++i) {
            TeEngECUDependencyItem* dep = deps.Items(i);
            TeEngEnergyConversionUnit* other = dep->DependencyECU();
            if (!other) continue;
            if (dep->RelationShip() == 1) {
                const double d = other->GetDelta(t);
                // The other unit cannot run in this step, so this one is set to 0 directly and no
                // On variable is made for the other.
                if (d == -1.0 || (other->GetUserLocked(t) && d < 0)) {
                    AddRow(v.FName, " = 0");
                } else {
                    const std::string_view on = GetOnVariable(other, 0, t).FName;
                    AddRow(v.FName, " - ", on, " <= 0");
                }
            } else if (dep->RelationShip() == -1) {
                const std::string_view on = GetOnVariable(other, 0, t).FName;
                AddRow(v.FName, " + ", on, " <= 1");
            }
        }
        const double c = u->GetOnCost(t);
        if (c != 0.0) AddObjective(v.FName, c);
    } else {
        // Step 0 is the state before the period. Its On variable is fixed from the given delta, so
        // that starts, stops and ramps of step 1 have something to compare with.
        AddRow(v.FName, (EngCompareValue(u->GetDelta(0), 0.0) > 0 ? " = 1" : " = 0"));
    }
    return v;
}

TKxSolverVariable& TKxSolverCalc::GetDeltaVariable(TeEngEnergyConversionUnit* u, int32_t k, int32_t t,
                                                   double maxDelta)
{
    if (t == 0) {
        // Step 0 has no delta variables. Callers get one shared, freshly reset object and must
        // test its name for empty before writing it into a row.
        FNoVariable = TKxSolverVariable();
        return FNoVariable;
    }
    if (TKxSolverVariable* cached = UnitVarSlot(FUnitVarSlots[u].Delta, k, t)) return *cached;
    Make(FNameBuf, "D", UnitPrefix(u), k, "_", t);
    // A variable that exists already keeps its upper bound; maxDelta counts only when the variable
    // is first made.
    if (TKxSolverVariable* found = FVariables.Find(FNameBuf)) {
        UnitVarSlot(FUnitVarSlots[u].Delta, k, t) = found;
        return *found;
    }
    double hi = maxDelta;
    int32_t lastSegment = -1;
    if (!u->IsSpecialSingleInputOutputUnit() && u->EnergyTypes().Count() > 0) {
        TeEngBaseDataLoads* line = u->EnergyTypes().Items(0)->GetLoads();
        const int32_t n = line ? int32_t(line->GetValue(t).size()) : 2;
        const double dmin = u->GetMinDelta(t);
        // With n load points there are n - 1 intervals. If the lowest operating point is above
        // zero, the first interval is covered by the On variable: n = 5 gives 4 segments for dmin
        // = 0 and 3 otherwise. AddUnitLine counts its segments the same way, and the two must stay
        // equal for the capacity row to meet the top segment.
        lastSegment = dmin == 0.0 ? n - 1 : n - 2;
        if (maxDelta > 0 && maxDelta != 1.0) {
            // The span of segment k as the flow models it: from the lowest operating
            // point on, one load interval per segment.
            const double g = 1.0 / double(n - 1);
            const double lo = dmin + double(k - 1) * g;
            // The bound is the share of the segment that lies below maxDelta. With n = 5, dmin =
            // 0.25 and maxDelta = 0.6, segment 1 (from 0.25) gets 1, segment 2 (from 0.5) gets 0.1
            // / 0.25 = 0.4 and segment 3 gets 0.
            hi = maxDelta > lo + g ? 1.0 : std::max(0.0, maxDelta - lo) / g;
        }
    }
    TKxSolverVariable& v = FVariables.Add(FNameBuf, false, 0.0, hi);
    UnitVarSlot(FUnitVarSlots[u].Delta, k, t) = &v;
    // Level 0 is used by units with a single input or output, where the variable is the flow
    // itself and has no On variable to open it.
    if (k > 0) {
        const std::string_view on = GetOnVariable(u, k, t).FName;
        AddRow("- ", v.FName, " + ", on, " >= 0");
    }
    if (u->CapacityCostAtDeltaEquals1() != KxSolverInfinite && k == lastSegment) {
        // The capacity variable has no step in its name, so these rows of all steps push up one
        // variable: it must reach the highest use of the top segment and is paid for once.
        const std::string_view cap = GetEcuCapVariable(u).FName;
        AddRow(cap, " - ", v.FName, " >= 0");
    }
    return v;
}

TKxSolverVariable& TKxSolverCalc::GetEcuCapVariable(TeEngEnergyConversionUnit* u)
{
    Make(FNameBuf, "EcuCap", UnitPrefix(u));
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, KxSolverInfinite, isNew);
    // The cost is added only when the variable is new; a second call for the same unit must not
    // charge it again.
    if (isNew) AddObjective(v.FName, u->CapacityCostAtDeltaEquals1());
    return v;
}

// One variable per unit and p. It has no upper bound, and its cost holds it down to the largest
// flow among the peak rows that name it.
TKxSolverVariable& TKxSolverCalc::GetEcuPeakVariable(TeEngEnergyConversionUnit* u, int32_t p)
{
    Make(FNameBuf, "ECUPeak", UnitPrefix(u), p);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, KxSolverInfinite, isNew);
    if (isNew) AddObjective(v.FName, u->PeakCost());
    return v;
}

TKxSolverVariable& TKxSolverCalc::GetEcuMarketVariable(TeEngEnergyConversionUnit* u, TeEngBaseDataLoads* line,
                                                       int32_t t)
{
    Make(FNameBuf, "EcuMarket_", UnitPrefix(u), TypePrefix(line->EnergyType()), t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, KxSolverInfinite, isNew);
    const double c = line->GetMarketCost(t);
    // An infinite market cost stands for no price and gives no objective term. Otherwise the cost
    // is multiplied by the step length, so the variable is a rate and not an amount.
    if (isNew && c != KxSolverInfinite && c != 0.0) AddObjective(v.FName, c * FCalcEngine->PeriodLength());
    return v;
}

TKxSolverVariable& TKxSolverCalc::GetEcuSelfUseVariable(TeEngEnergyConversionUnit* u, TeEngBaseDataLoads* line,
                                                        int32_t t)
{
    Make(FNameBuf, "EcuSelfUse_", UnitPrefix(u), TypePrefix(line->EnergyType()), t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, KxSolverInfinite, isNew);
    const double c = line->GetSelfUseCost(t);
    if (isNew && c != KxSolverInfinite && c != 0.0) AddObjective(v.FName, c * FCalcEngine->PeriodLength());
    return v;
}

// Makes the variable with its cost and minimum run. What ties it to the On variables is the
// balance row at the end of AddCommitmentRows; without that row a start is not forced when the
// unit goes on.
TKxSolverVariable& TKxSolverCalc::GetStartVariable(TeEngEnergyConversionUnit* u, int32_t t)
{
    Make(FNameBuf, "Start", UnitPrefix(u), t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(true, 1.0, isNew);
    if (!isNew) return v;
    const int32_t b = FirstStartGroupLength(u);
    if (!u->OperationInFixedPeriods() && b > 1 && !u->GetAllowSingleIntervalStart(t)) {
        // A start keeps the unit on for b steps; near the end there are fewer On terms,
        // which forbids the start.
        std::string row = std::to_string(b) + " ";
        row += v.FName;
        // With b = 4 and FN = 24, a start in step 10 needs On10 to On13. In step 22 only On22 and
        // On23 are left, so 4 Start <= 2 and the binary start must be 0.
        const int32_t d = std::min(t + b - 1, FN - 1);
        for (int32_t j = t; j <= d; ++j) {
            row += " - ";
            row += GetOnVariable(u, 0, j).FName;
        }
        row += " <= 0";
        AddRowText({}, row);
        // The run must begin and end on the same day. With hourly steps and b = 4, a run from
        // 20:00 ends at 24:00 and is allowed, while one from 22:00 ends at 02:00 and its start is
        // fixed to 0.
        if (!u->AllowBlocksAcrossMidnight() && SolverDayOf(StepTime(t), 1) != SolverDayOf(StepTime(t + b), -1))
            AddRow(v.FName, " = 0");
    }
    const double c = u->GetStartCost(t);
    if (c != 0.0) AddObjective(v.FName, c);
    return v;
}

// With withRows false only the variable and its cost are made. The rows can follow in a later
// call, and FConstraintAdded makes sure they are added once.
TKxSolverVariable& TKxSolverCalc::GetStopVariable(TeEngEnergyConversionUnit* u, int32_t t, bool withRows)
{
    Make(FNameBuf, "Stop", UnitPrefix(u), t);
    TKxSolverVariable* v = FVariables.Find(FNameBuf);
    if (v && v->FConstraintAdded) return *v;
    if (!v) {
        v = &FVariables.Add(FNameBuf, true, 0.0, 1.0);
        const double c = u->GetStopCost(t);
        if (c != 0.0) AddObjective(v->FName, c);
    }
    if (!withRows) return *v;
    v->FConstraintAdded = true;
    if (!u->GetAllowSingleIntervalStart(t)) {
        // After a stop the unit stays off until step t + b - 1.
        const int32_t b = u->MinTimeBetweenStarts();
        // The last step named is t + b - 1, which must lie below FN. With b = 4 the row is Stop5 +
        // Stop6 + Stop7 + On8 <= 1: a stop in step 5 keeps step 8 off, and the rows that begin in
        // steps 3 and 4 do the same for steps 6 and 7.
        if (b > 1 && FN >= t + b) {
            std::string row(v->FName);
            for (int32_t j = t + 1; j <= t + b - 2; ++j) {
                row += " + ";
                // Asked for without rows; with them, each stop would pull in the rows of the next
                // one, recursing through the period.
                row += GetStopVariable(u, j, false).FName;
            }
            row += " + ";
            row += GetOnVariable(u, 0, t + b - 1).FName;
            row += " <= 1";
            AddRowText({}, row);
        }
        const int32_t g = FirstStartGroupLength(u);
        if (g > 1 && !u->AllowBlocksAcrossMidnight() &&
            SolverDayOf(StepTime(t), -1) != SolverDayOf(StepTime(t - g), 1))
            AddRow(v->FName, " = 0");
    }
    return *v;
}

// Tells whether a change variable makes sense here: the step and the one before it must both lie
// after step 0, the unit must be free to run, and a change must either cost something or be
// limited in number.
bool TKxSolverCalc::CanChangeUnit(TeEngEnergyConversionUnit* u, int32_t t) const
{
    if (t < 2 || u->GetAllowSingleIntervalStart(t) || u->GetUserLocked(t) || u->GetDelta(t) == -1.0 ||
        u->GetMaxDelta(0, t) == 0.0)
        return false;
    return u->GetUnitChangeCost(t) != 0.0 || u->UnitChangeFrequency() >= 1;
}

// Returns nullptr where a change is neither priced nor limited, so callers must test the result.
// The two rows below together make the variable at least the absolute difference of On between t -
// 1 and t.
TKxSolverVariable* TKxSolverCalc::GetUnitChangeVariable(TeEngEnergyConversionUnit* u, int32_t t)
{
    Make(FNameBuf, "UnitChange", UnitPrefix(u), t);
    if (TKxSolverVariable* found = FVariables.Find(FNameBuf)) return found;
    if (!CanChangeUnit(u, t)) return nullptr;
    TKxSolverVariable& v = FVariables.Add(FNameBuf, true, 0.0, 1.0);
    const std::string_view on = GetOnVariable(u, 0, t).FName;
    const std::string_view onPrev = GetOnVariable(u, 0, t - 1).FName;
    AddRow(on, " - ", onPrev, " - ", v.FName, " <= 0");
    AddRow(onPrev, " - ", on, " - ", v.FName, " <= 0");
    const int32_t a = u->UnitChangeFrequency();
    if (a > 0) {
        // At most one change within a steps.
        const int32_t last = std::min(t + a - 1, FN - 1);
        // The window row is written only if a change is possible in all its steps. It uses the
        // names alone: fetching the later variables here would recurse from step to step.
        bool all = true;
        for (int32_t j = t; j <= last && all; ++j) all = CanChangeUnit(u, j);
        if (all) {
            std::string row;
            for (int32_t j = t; j <= last; ++j) {
                row += " +1 ";
                Make(FNameBuf, "UnitChange", UnitPrefix(u), j);
                row += FNameBuf;
            }
            row += " <= 1";
            AddRowText({}, row);
        }
        if (FirstStartGroupLength(u) > 1 && !u->AllowBlocksAcrossMidnight() &&
            SolverDayOf(StepTime(t - a), 1) != SolverDayOf(StepTime(t), -1))
            AddRow(v.FName, " = 0");
    }
    const double c = u->GetUnitChangeCost(t);
    if (c != 0.0) AddObjective(v.FName, c);
    return &v;
}

// --- commitment ------------------------------------------------------------------------------

void TKxSolverCalc::AddCommitmentRows(TeEngEnergyConversionUnit* u, int32_t t)
{
    // The rows depend on the unit and the step only: a unit met in several energy types
    // gets them once.
    std::vector<uint8_t>& done = FCommitted[u];
    // The extra place is needed because steps are counted from 0 and FN itself may be asked for.
    if (done.empty()) done.assign(size_t(FN) + 1, 0);
    if (done[size_t(t)]) return;
    done[size_t(t)] = 1;
    const std::string_view on = GetOnVariable(u, 0, t).FName;
    if (u->GetMustRun(t) && t > 0) AddRow(on, " >= 1");
    const int32_t g = FirstStartGroupLength(u);
    const int32_t su = u->StartupPeriodInIntervals();
    const int32_t sd = u->ShutdownPeriodInIntervals();
    if (u->OperationInFixedPeriods()) {
        // Starts and stops only where a period of g steps begins.
        const int32_t b = std::max(g, 1);
        // The second remainder keeps o from going negative: offset -1 with b = 4 gives -1, then 3.
        // f is the first step on a group boundary, here (4 - 3) % 4 = 1, and it is 0, not b, when
        // o is 0.
        const int32_t o = ((FCalcEngine->CalcStartTimestepOffset() % b) + b) % b;
        const int32_t f = (b - o) % b;
        if (f > 0 && t < f) {
            AddRow(GetStartVariable(u, t).FName, " = 0");
            AddRow(GetStopVariable(u, t, true).FName, " = 0");
        } else {
            const std::string_view start = GetStartVariable(u, t + 1).FName;
            const std::string_view stop = GetStopVariable(u, t + 1, true).FName;
            // With b = 4 and offset 6, step 2 is a boundary since 8 % 4 = 0, so step 3 may hold a
            // start or a stop. After step 3 the sum is 9, and both are fixed to 0 in step 4.
            const bool boundary = (t + FCalcEngine->CalcStartTimestepOffset()) % b == 0;
            AddRow(start, " + ", stop, (boundary ? " <= 1" : " = 0"));
        }
    } else if (su > 0 || sd > 0) {
        const std::string_view start = GetStartVariable(u, t).FName;
        const std::string_view stop = GetStopVariable(u, t, true).FName;
        AddRow(start, " + ", stop, " <= 1");
        // A unit that is off before the period cannot finish a start-up in its first steps.
        if (su >= t && EngCompareValue(u->GetDelta(0), 0.0) <= 0) AddRow(start, " = 0");
        const int32_t b = EngCeil(u->StartupPeriod() + u->ShutdownPeriod());
        // Any stop in the b steps before t keeps the unit off in t, and at most one of them can be
        // a stop. With b = 3 and t = 8: Stop5 + Stop6 + Stop7 + On8 <= 1.
        if (b > 0 && t >= b) {
            std::string row;
            for (int32_t j = t - b; j < t; ++j) {
                row += GetStopVariable(u, j, false).FName;
                row += " + ";
            }
            row += on;
            row += " <= 1";
            AddRowText({}, row);
        }
    }
    if (t < FN - 1) {
        // Starts and stops need counting only if they cost something or are bound by times. For
        // other units the row is left out, which saves two binary variables a step.
        const bool plain = u->GetStartCost(t) == 0.0 && u->GetStopCost(t) == 0.0 && su < 1 && sd < 1 && g <= 1 &&
                           u->MinTimeBetweenStarts() < 2;
        if (!plain) {
            const std::string_view next = GetOnVariable(u, 0, t + 1).FName;
            const std::string_view start = GetStartVariable(u, t + 1).FName;
            const std::string_view stop = GetStopVariable(u, t + 1, true).FName;
            // Reads On(t+1) - On(t) = Start(t+1) - Stop(t+1). Going from off to on gives 1, which
            // only Start = 1 and Stop = 0 can meet.
            AddRow("- ", on, " + ", next, " - ", start, " + ", stop, " = 0");
        }
    }
}

// --- flows -----------------------------------------------------------------------------------

void TKxSolverCalc::AddNodeUnits(TeEngNode* node, TeEngEnergyType* et, int32_t p, int32_t t, TNodeRows& rows)
{
    TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
    for (int32_t i = 0; i < units.Count(); ++i) {
        TeEngEnergyConversionUnit* u = units.Items(i);
        // Set before the test below, so units that are skipped in this step get their used
        // priority too.
        u->SetUsedPriority(t, u->GetPriority(0, t));
        if (u->GetUserLocked(t) || u->GetDelta(t) == -1.0 || u->GetMaxDelta(0, t) == 0.0) continue;
        TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(et);
        if (!part) continue;
        // A part may give and take the same energy type: both lines are flows.
        if (part->Output()) AddUnitLine(u, part, part->Output(), et, p, t, rows);
        if (part->Input()) AddUnitLine(u, part, part->Input(), et, p, t, rows);
    }
}

// Writes the flow of one line as text, adding the costs and unit rows on the way, and at the end
// appends that text to the node's rows. Outputs count as positive and inputs as negative
// throughout.
void TKxSolverCalc::AddUnitLine(TeEngEnergyConversionUnit* u, TeEngECUEnergyTypeSpecific* part,
                                TeEngBaseDataLoads* line, TeEngEnergyType* et, int32_t p, int32_t t,
                                TNodeRows& rows)
{
    const std::span<double> values = line->GetValue(t);
    const int32_t n = int32_t(values.size());
    const bool isInput = line->IsInput();
    const bool single = u->IsSpecialSingleInputOutputUnit();
    const bool ignored = line->IgnoreWhenDistributingEnergy();
    const double L = FCalcEngine->PeriodLength();

    // A must-run unit at fixed load is a constant of the balance.
    if (u->GetMustRun(t) && n == 2 && !u->AllowPartialLoad() && !FForceUseMustRunAsOn && !IsSelfUseStep(et, t)) {
        // A type left out of the balances has no row to carry the constant.
        if (!ignored) {
            // Two load points and no partial load leave one possible load while the unit runs. An
            // output of 50 therefore lowers the right-hand side by 50, and no variable is made for
            // it.
            const double load = line->GetLoad(t, 1.0);
            if (isInput && t > 0)
                rows.Rhs += load;
            else
                rows.Rhs -= load;
            if (!isInput && static_cast<const TeEngOutput*>(line)->GetDumpAllowed(t)) rows.DumpableConst += load;
        }
        return;
    }
    if (!FCostFromEnergyType.isEmpty() && et->Name() == FCostFromEnergyType) {
        // Must come before the cost is read below, so that the line is priced by the unit's
        // priority.
        line->SetCost(t, u->GetPriority(0, t));
        if (t == 0 && u->PriorityReduction() != 0.0 && !isInput)
            u->SetStartCost(0, u->PriorityReduction() * line->GetLoad(t, 1.0));
    }
    // Cost of one unit of load held for one step: a cost of 30 and a step of 0.25 hours give 7.5.
    const double c = line->GetCost(t) * L;
    const double dmin = u->GetMinDelta(t);
    const double lmin = line->GetLoad(t, dmin);
    const bool marketTerms = u->IsMarket() && et->IsSelfUseType();

    // The flow with its signs as the balance takes it, and negated (for the peak row).
    // Scratch texts of the object: their room is kept from unit to unit.
    std::string& flow = FFlow;
    // References to members, so nothing called while the line is built may write to these texts;
    // the variable getters use row strings of their own.
    std::string& negFlow = FNegFlow;
    std::string& term = FTerm;
    flow.clear();
    negFlow.clear();
    auto addTerm = [&flow, &negFlow](bool minus, std::string_view text) {
        flow += minus ? " - " : " + ";
        flow += text;
        negFlow += minus ? " + " : " - ";
        negFlow += text;
    };
    auto setMarketTerm = [&](std::string_view text) {
        if (!marketTerms) return;
        (isInput ? FMarketInputTerm : FMarketOutputTerm) = text;
    };
    if (!single) {
        const std::string_view on = GetOnVariable(u, 0, t).FName;
        AddCommitmentRows(u, t);
        std::string& rampUp = FRampUp;
        std::string& rampDown = FRampDown;
        std::string& change1 = FChange1;
        std::string& change2 = FChange2;
        rampUp.clear();
        rampDown.clear();
        change1.clear();
        change2.clear();
        // The flow is lmin times On plus the load width of each segment times its delta. Loads 0,
        // 40, 70, 100 with dmin at 40 give 40 On + 30 D1 + 30 D2, so D1 = 1 and D2 = 0.5 mean a
        // load of 85.
        if (lmin > 0) {
            term.clear();
            AppendLpNumber(term, lmin);
            term += ' ';
            term += on;
            addTerm(isInput, term);
            if (c * lmin != 0.0 && t > 0) AddObjective(on, c * lmin);
            const bool ramps = line->GetMaxLoadChangeUp(t) != 0.0 || line->GetMaxLoadChangeDown(t) != 0.0;
            // Step 0 has an On variable but no deltas, so for a unit that was running then the
            // rows of step 1 could not see its full earlier load.
            if (ramps && t > 0 && !(t == 1 && u->GetDelta(0) > 0)) {
                const std::string_view onPrev = GetOnVariable(u, 0, t - 1).FName;
                if (line->GetMaxLoadChangeUp(t) != 0.0) {
                    rampUp += " + ";
                    rampUp += term;
                    rampUp += " - ";
                    AppendLpNumber(rampUp, lmin);
                    rampUp += ' ';
                    rampUp += onPrev;
                }
                if (line->GetMaxLoadChangeDown(t) != 0.0) {
                    rampDown += " + ";
                    AppendLpNumber(rampDown, lmin);
                    rampDown += ' ';
                    rampDown += onPrev;
                    rampDown += " - ";
                    rampDown += term;
                }
            }
        }
        const bool segments =
            u->AllowPartialLoad() || u->GetAllowSingleIntervalStart(t) || u->GetMaxDelta(0, t) != 1.0;
        if (segments && n >= 2) {
            const int32_t s = dmin == 0.0 ? n - 1 : n - 2;
            const double g = 1.0 / double(n - 1);
            double delta = dmin;
            double lprev = lmin;
            for (int32_t k = 1; k <= s; ++k) {
                delta += g;
                const std::string_view d = GetDeltaVariable(u, k, t, u->GetMaxDelta(0, t)).FName;
                const double lk = line->GetLoad(t, delta);
                const double dl = std::fabs(lk - lprev);
                if (d.empty()) {
                    // Even without a variable the load must move on, or the next segment would be
                    // measured from the wrong point.
                    lprev = lk;
                    continue;
                }
                term.clear();
                AppendLpNumber(term, dl);
                term += ' ';
                term += d;
                // Widths are kept positive, so a falling load curve turns the sign: an output
                // going from 40 to 35 adds - 5 D, an input doing so adds + 5 D.
                addTerm(isInput != (lk < lprev), term);
                std::string_view dprev;
                if (t > 0) {
                    if (c * dl != 0.0) AddObjective(d, c * dl);
                    dprev = GetDeltaVariable(u, k, t - 1, u->GetMaxDelta(0, t - 1)).FName;
                    if (!dprev.empty()) {
                        if (line->GetMaxLoadChangeUp(t) != 0.0) {
                            if (!rampUp.empty()) rampUp += " + ";
                            rampUp += term;
                            rampUp += " - ";
                            AppendLpNumber(rampUp, dl);
                            rampUp += ' ';
                            rampUp += dprev;
                        }
                        if (line->GetMaxLoadChangeDown(t) != 0.0) {
                            if (!rampDown.empty()) rampDown += " + ";
                            AppendLpNumber(rampDown, dl);
                            rampDown += ' ';
                            rampDown += dprev;
                            rampDown += " - ";
                            rampDown += term;
                        }
                        const double up = line->GetRampTimeMinutesUp(t, k);
                        const double down = line->GetRampTimeMinutesDown(t, k);
                        if (up != 0.0) {
                            const std::string r = FormatLpNumber(up);
                            // The ramp time is what the whole segment takes. With 30 minutes and
                            // steps of 15, 30 D(t) - 30 D(t-1) <= 15 lets the segment fill by half
                            // in a step.
                            AddRow(r, " ", d, " - ", r, " ", dprev, " <= ", FormatLpNumber(L * 60.0));
                        }
                        if (down != 0.0) {
                            const std::string r = FormatLpNumber(down);
                            AddRow(r, " ", dprev, " - ", r, " ", d, " <= ", FormatLpNumber(L * 60.0));
                        }
                    }
                }
                setMarketTerm(term);
                if (CanChangeUnit(u, t) && !dprev.empty()) {
                    // The two texts sum the falls and the rises of all segments, so a change of
                    // load in either direction can be caught by one of them.
                    change1 += " - ";
                    change1 += d;
                    change1 += " + ";
                    change1 += dprev;
                    change2 += " + ";
                    change2 += d;
                    change2 += " - ";
                    change2 += dprev;
                }
                lprev = lk;
            }
            if (!u->GetAllowSingleIntervalStart(t)) {
                if (!rampUp.empty()) AddRow(rampUp, " <= ", FormatLpNumber(line->GetMaxLoadChangeUp(t)));
                if (!rampDown.empty())
                    AddRow(rampDown, " <= ", FormatLpNumber(line->GetMaxLoadChangeDown(t)));
            }
            if (CanChangeUnit(u, t) && !change1.empty()) {
                if (const TKxSolverVariable* uc = GetUnitChangeVariable(u, t)) {
                    // Each delta moves by at most 1, so s segments move by at most s. With the
                    // change variable at 1 the rows do not bind; at 0 the sum of the deltas has to
                    // stay as it was.
                    std::string tail = " -" + std::to_string(s) + " ";
                    tail += uc->FName;
                    tail += " <= 0";
                    AddRow(change1, tail);
                    AddRow(change2, tail);
                }
            }
        }
        // Start-up and shut-down loads.
        if (!u->GetAllowSingleIntervalStart(t)) {
            const int32_t su = u->StartupPeriodInIntervals();
            for (int32_t i = 0; i < su && t + i + 1 < FN; ++i) {
                // A start in step t + i + 1 already gives load now. For su = 3, a start in the
                // next step takes start-up index 2, the last one, and a start three steps ahead
                // takes index 0.
                const double load = line->GetLoad(t, double(EngStartupDeltaBase + su - i - 1));
                const std::string_view start = GetStartVariable(u, t + i + 1).FName;
                term.clear();
                AppendLpNumber(term, load);
                term += ' ';
                term += start;
                addTerm(isInput, term);
                if (c * load != 0.0 && t > 0) AddObjective(start, c * load);
            }
            const int32_t sd = u->ShutdownPeriodInIntervals();
            for (int32_t i = 0; i < sd && t - i > 0; ++i) {
                // Here the index counts from the stop: with sd = 2, a stop in step 9 gives index 0
                // in step 9 and index 1 in step 10. Stops in step 0 are left out.
                const double load = line->GetLoad(t, double(EngShutdownDeltaBase + i));
                const std::string_view stop = GetStopVariable(u, t - i, true).FName;
                term.clear();
                AppendLpNumber(term, load);
                term += ' ';
                term += stop;
                addTerm(isInput, term);
                if (c * load != 0.0 && t > 0) AddObjective(stop, c * load);
            }
        }
        // The peak follows the flow of the unit's first line: Peak >= flow(t).
        if (u->PeakCost() != KxSolverInfinite && u->PeakCost() != 0.0 && t > 0 && !flow.empty() &&
            u->EnergyTypes().Items(0) == part && line == part->GetLoads()) {
            // Both texts carry the load with a minus here, so the row reads Peak - load >= 0 for
            // inputs and outputs alike. The test for the first line keeps a unit with several
            // energy types from raising its peak more than once.
            const std::string_view peak = GetEcuPeakVariable(u, p).FName;
            AddRow(peak, (isInput ? flow : negFlow), " >= 0");
        }
    } else {
        const bool segments =
            u->AllowPartialLoad() || u->GetAllowSingleIntervalStart(t) || u->GetMaxDelta(0, t) != 1.0;
        if (segments && n >= 1) {
            if (u->PeakCost() != KxSolverInfinite && u->PeakCost() != 0.0 && t > 0) {
                const std::string_view d0 = GetDeltaVariable(u, 0, t, values[0]).FName;
                const std::string_view peak = GetEcuPeakVariable(u, p).FName;
                AddRow(peak, " - ", d0, " >= 0");
            }
            if (values[0] != 0.0) {
                // For these units the delta of level 0 is the load itself, bounded by the first
                // value of the line, which is why its factor is 1.
                const std::string_view d0 = GetDeltaVariable(u, 0, t, values[0]).FName;
                if (!d0.empty()) {
                    FTerm.assign("1.0 ");
                    FTerm += d0;
                    addTerm(isInput, FTerm);
                    if (c != 0.0 && t > 0) AddObjective(d0, c);
                    setMarketTerm(d0);
                }
            }
        }
    }

    // Only the node's rows are skipped. The variables, costs and commitment rows made above stay
    // in force.
    if (ignored) return;
    if (IsSelfUseStep(et, t) && !u->IsMarket() && !flow.empty()) {
        const std::string_view m = GetEcuMarketVariable(u, line, t).FName;
        const std::string_view s = GetEcuSelfUseVariable(u, line, t).FName;
        if (isInput) {
            // The flow text begins with its own sign, minus for an input, so the row says market +
            // own use = load. The output row below is the same with all signs turned.
            AddRow("+ ", m, " + ", s, flow, " = 0");
            FSelfUseImportVars.push_back(m);
        } else {
            AddRow("- ", m, " - ", s, flow, " = 0");
            FSelfUseExportVars.push_back(m);
        }
    }
    rows.Balance += flow;
    if (isInput) {
        // What the node's own units take (a market unit buying included) is the node's
        // own use: output that may not leave the node may serve it, as it may the demand.
        rows.Production += flow;
        rows.StoreLimit += flow;
        rows.Kept += flow;
    } else {
        const auto* out = static_cast<const TeEngOutput*>(line);
        // Added negated, so the dumpable output stands with a minus against the dump variable.
        if (!rows.Dump.empty() && out->GetDumpAllowed(t)) rows.Dumpable += negFlow;
        if (!out->TransmitToOthersAllowed()) {
            rows.Production += flow;
            // Set by outputs only: the input terms above enter the same text but do not by
            // themselves call for the row.
            rows.NotTransmitted = true;
        }
        if (!out->ProductionToStoreAllowed()) {
            rows.StoreLimit += flow;
            rows.NotStored = true;
            // Looked at only for output that may not be stored, so Kept takes in a part of what
            // StoreLimit holds.
            if (out->ServesItsNodeOnly()) {
                rows.Kept += flow;
                rows.HeldAtNode = true;
            }
        }
    }
}

}  // namespace kx
