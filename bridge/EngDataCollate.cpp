/*
 * Turns one period's solved step model into the year's result series and the figures of each
 * month. CollateMonthlyValues drives it: the period's passes append to the year's series once,
 * then the month loop integrates those series into monthly figures and ends with the economy.
 * ReadSolvedModel can evaluate the model beforehand into a TCollateModelReads; the driver uses
 * such reads only when they were taken for the same window, and the passes otherwise evaluate the
 * same figures themselves. Several members carry state between calls for one unit, so the order of
 * the passes matters. Step k covers the time from its own start, and steps count from 1.
 */
#include "bridge/EngDataCollate.h"

#include "bridge/EngDataCalcContext.h"
#include "bridge/MySemaphore.h"
#include "economy/EcoStepLookups.h"
#include "foundation/ShowStatus.h"
#include "platform/systools/LargeBlocks.h"
#include "sites/MarketsCalc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace kx {

namespace {

// The text is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const QString& CollateStatusText()
{
    static const QString t = QStringLiteral("Collating monthly values");
    return t;
}

// Going to the month's first day before adding a month gives the start of the next calendar month
// from any day: both 1 January and 15 January give 1 February. Month windows that begin inside a
// month therefore still end on its boundary.
TDateTime CollateNextMonth(TDateTime T) { return IncMonth(StartOfTheMonth(T), 1); }

// The period's formula objects as the economy's passes take them.
std::vector<TKXArtExpression*> RawObjects(const TFormulaObjects& Objects)
{
    // The pointers are borrowed, so Objects must outlive the returned vector. Entry i stays entry
    // i, null or not, which keeps the price and amount lists parallel.
    std::vector<TKXArtExpression*> v;
    v.reserve(Objects.size());
    for (const auto& o : Objects) v.push_back(o.get());
    return v;
}

// The separator goes only between entries: adding A and then B to an empty list gives "A;B". The
// list's being empty is what marks the first entry.
void CollateAppendEntry(std::string& List, const QString& Entry)
{
    if (!List.empty()) List += ';';
    List += Entry.toStdString();
}

// The line of the part of a unit that carries the named carrier (Output: its output).
TeEngBaseDataLoads* CollateLineNamed(TeEngEnergyConversionUnit* U, const QString& Name, bool Output)
{
    // A null unit gives a null line, so callers can pass on the result of a failed lookup without
    // a test of their own. Names are compared exactly.
    if (!U) return nullptr;
    const TeEngECUEnergyTypeSpecificList& parts = U->EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
        if (p->EnergyType()->Name() != Name) continue;
        // The first part with the name decides. If its line in the asked direction is missing, the
        // result is null and later parts of the same carrier are not tried; ReadFuelFlows compares
        // against this choice before it trusts its own peaks.
        return Output ? static_cast<TeEngBaseDataLoads*>(p->Output()) : static_cast<TeEngBaseDataLoads*>(p->Input());
    }
    return nullptr;
}

// Load of a line at the unit's delta in step k. A missing line or unit counts as 0, which lets the
// store passes add up optional inlets and outlets without checking each.
double CollateLoadAt(TeEngBaseDataLoads* L, TeEngEnergyConversionUnit* U, int32_t k)
{
    return L && U ? L->CachedLoad(k, U->GetDelta(k)) : 0.0;
}

}  // namespace

// Engine, context, targets and the operation flags are held by reference and must outlive this
// object; FOperation0 in particular is the caller's vector and is resized and written here. Flags,
// calendar and step grid are copied once, so a later change at the source is not seen.
TeEngDataCollate::TeEngDataCollate(TeEngCalculation& Eng, TeEngDataCalcContext& Ctx, TEngCollateTargets& Targets,
                                   std::vector<bool>& lOperation0)
    : FEng(Eng), FCtx(Ctx), FT(Targets), FOperation0(lOperation0)
{
    FFlags = FT.Flags();
    FCal = FT.Calendar();
    FSteps = TCollateSteps::Of(FEng);
    FGroups.Markets = FT.Markets();
    FGroups.UserDefinedSpotAsAuto = FFlags.UseMilpSolver;
}

// Calculations in threads and the trading application show no status. With the market module
// selected only the final run shows it.
bool TeEngDataCollate::ShowCollationStatus() const
{
    if (FFlags.TradingIsMainApp || FCtx.Threaded) return false;
    if (FFlags.MarketModuleSelected && FCtx.fCalcModeType != cmtFinal) return false;
    return true;
}

// Number is the index of the loop that reports, counted from 0. Index 3 in May 2024 reads
// "Collating monthly values 3 05/2024". The permission is checked first, so a threaded run never
// asks for the status object here.
void TeEngDataCollate::Status(int32_t Number, TDateTime T) const
{
    if (!ShowCollationStatus()) return;
    if (TStatusMsg* s = GetStatusMsg(); s && s->StatusDue())
        s->SetStatus(QStringLiteral("%1 %2 %3")
                         .arg(CollateStatusText())
                         .arg(Number)
                         .arg(FormatDateTime(QStringLiteral("mm/yyyy"), T)));
}

// Tells an observer, if one is set, which pass is about to run and over which window. During the
// period's passes the month index is still the one the caller left in the context, as the month
// loop sets it only later.
void TeEngDataCollate::Step(const char* Name, TDateTime From, TDateTime To)
{
    if (OnStep) OnStep(Name, From, To, FCtx.fMonthNdx);
}

// True for month indices 0, 12, 24 and so on. The period's passes ask this before the month loop
// sets fMonthNdx, so the caller must have put the period's first month there; otherwise a year's
// series is cleared too late or in the middle of the year.
bool TeEngDataCollate::YearStart() const { return FCtx.fMonthNdx % 12 == 0; }

// Appends a period's points to a year's series, emptying it first when Clear is set. A null target
// means the result does not keep this series, and the call does nothing.
void TeEngDataCollate::AddToYear(TTimeValue* Target, const TTimeValue& Work, bool Clear) const
{
    if (!Target) return;
    if (Clear) Target->Clear();
    // A year's series grows period by period: room for the whole year at its first
    // period (as many points a day as this one holds), so it is not copied as it grows.
    if (Target->Count() == 0) {
        if (const int32_t n = YearRoomFor(Work); n > 0) {
            // The prepared room is looked up by the address of Work. Only the very series that
            // ReadSolvedModel measured finds it; a copy of that series gets ordinary room from the
            // Reserve that follows.
            TakeYearRoom(Target, &Work, 0);
            Target->Reserve(n);
        }
    }
    Target->AddTimeValue(Work, nullptr);
}

// Estimates the points of a full year from the density of one period. 744 hourly points span 743
// hours, which is 24.03 a day and gives 8819 for 367 days. A short dense series is capped at 14
// times its own count: 24 hourly points ask for 336, not 9191.
int32_t TeEngDataCollate::YearRoomFor(const TTimeValue& Work)
{
    if (Work.Count() < 2) return 0;
    const auto& t = Work.Times();
    // Points that share one time have no density, and the division below would be by zero.
    // Returning 0 means no room is asked for.
    if (!(t.back() > t.front())) return 0;
    const double perDay = double(t.size()) / (t.back() - t.front());
    return int32_t(std::min(perDay * 367.0, double(t.size()) * 14.0));
}

void TeEngDataCollate::ReserveYearOfSteps(TTimeValue* Target) const
{
    // Filled step by step: a year's room at its first period, as AddToYear gives, so that
    // it neither grows by doubling (up to twice the year) nor is copied as it grows. A
    // series that keeps one value makes the room only once a value differs.
    if (!Target || Target->Count() != 0 || FSteps.StepMinutes <= 0) return;
    // Hourly steps give 24 * 367 = 8808 points and quarter hours 35232, unless 14 times the
    // period's own step count is less. The test before it keeps a step length of 0 out of the
    // division.
    Target->Reserve(int32_t(std::min(1440.0 / double(FSteps.StepMinutes) * 367.0, double(FSteps.N) * 14.0)));
}

// A result of 0 makes PrepareYearRoom skip the series, which then grows in the ordinary way.
int32_t TeEngDataCollate::YearRoomBeforeTurn(const TTimeValue& Work)
{
    // A series of one value in its first period (a unit that does not start) most likely
    // stays so: it keeps the value once and makes its room only if a later value differs.
    // Flags (0 and 1) keep a byte each: room for doubles would not be used.
    return Work.ValuesArray().OneValue() || Work.ValuesArray().Flags() ? 0 : YearRoomFor(Work);
}

// Stores a room under the address of a series or unit and a tag. The address is the key, so the
// reads must stay where they are between this call and the turn: moving or copying them would
// leave rooms that nobody finds. The tag tells apart several rooms for one address; 0 is the
// series itself, 1 and 2 are a unit's full-load series and its running total.
void TeEngDataCollate::PrepareYearRoom(const TCollateModelReads& R, const void* Key, int32_t Tag, int32_t N)
{
    if (N <= 0) return;
    TCollateModelReads::TYearRoom& room = R.Rooms[{Key, Tag}];
    // Every page is faulted in here, without a zero-fill the appends overwrite anyway. Values
    // only: a year's series on the step grid keeps no times (one off it makes its own room).
    ReserveFaultedIn(room.Values, size_t(N));
}

// Hands a prepared room to a target that is still empty. A target with points keeps its own
// storage, and without reads or a matching key nothing happens, so callers need no check before
// the call.
void TeEngDataCollate::TakeYearRoom(TTimeValue* Target, const void* Key, int32_t Tag) const
{
    if (!FReads || !Target || FReads->Rooms.empty() || Target->Count() != 0) return;
    const auto it = FReads->Rooms.find({Key, Tag});
    if (it == FReads->Rooms.end()) return;
    Target->TakeRoom(it->second.Times, it->second.Values);
    // Remembered so that CollateMonthlyValues can give back what stayed unused. The pointer has to
    // remain valid until the end of that call.
    FRoomsTaken.push_back(Target);
}

// Searches by exact name and returns the first match, or null when the engine does not have the
// carrier.
TeEngEnergyType* TeEngDataCollate::EnergyTypeNamed(const QString& Name) const
{
    TeEngEnergyTypeList& types = FEng.EnergyTypes();
    for (int32_t i = 0; i < types.Count(); ++i)
        if (types.Items(i)->Name() == Name) return types.Items(i);
    return nullptr;
}

// The carrier's balance at a site of the engine. A site index out of range, such as -1, and an
// unknown carrier both give null, which callers read as nothing to collate.
TeEngNodeEnergyTypeSpecific* TeEngDataCollate::BalanceOf(int32_t Site, const QString& Carrier) const
{
    if (Site < 0 || Site >= FEng.Nodes().Count()) return nullptr;
    TeEngEnergyType* et = EnergyTypeNamed(Carrier);
    return et ? FEng.Nodes().Items(Site)->EnergyTypes().GetItemByEnergyType(et) : nullptr;
}

// Position u belongs to unit u of the target. Units without an engine object keep a null entry,
// because closing the gaps would shift the indices that the peak tables are built on.
std::vector<TeEngEnergyConversionUnit*> TeEngDataCollate::EngineUnits()
{
    std::vector<TeEngEnergyConversionUnit*> units(static_cast<size_t>(std::max(FT.UnitCount(), 0)));
    for (int32_t u = 0; u < FT.UnitCount(); ++u) units[size_t(u)] = FT.EngineUnit(u, FEng);
    return units;
}

// --- the driver ----------------------------------------------------------------------------------

bool TeEngDataCollate::CollateMonthlyValues(TDateTime DtFrom, TDateTime DTTo)
{
    if (ShowCollationStatus())
        if (TStatusMsg* s = GetStatusMsg(); s && s->StatusDue()) s->SetStatus(CollateStatusText());
    // A period lasts a month under the monthly strategy and twelve months otherwise, but never
    // goes beyond DTTo. From 1 January with DTTo on 8 February, the monthly strategy ends it on 1
    // February. The month loop below runs to DTTo and not to this end.
    const TDateTime periodEnd = std::min(DTTo, IncMonth(DtFrom, FFlags.StrategyCalcMonthly ? 1 : 12));
    const int32_t markets = FT.MarketCount();
    // Reads taken before the period's turn, when they are of this window.
    FReads = FGivenReads && FGivenReads->Taken && FGivenReads->From == DtFrom && FGivenReads->To == DTTo ? FGivenReads
                                                                                                       : nullptr;
    // The reads are borrowed for this call only. The scope resets the pointer on every way out,
    // exceptions included, so that no later call reaches reads whose owner has dropped them. When
    // either bound of the window differed, the pointer is null from the start and the passes
    // evaluate the model on their own.
    struct TReadsScope {
        const TCollateModelReads*& R;
        ~TReadsScope() { R = nullptr; }
    } readsScope{FReads};
    // At least one element is kept even without markets, so index 0 exists in both arrays.
    FCtx.fSimulMarketSteps.assign(size_t(std::max(markets, 1)), 0);
    FCtx.fSimulMarketFirstDt.assign(size_t(std::max(markets, 1)), 0.0);

    // Once per period.
    if (FCtx.DummyUnitsAdded) {
        // Has to come before the fuel series: CollateFuelSeries subtracts the missing-energy
        // series that this pass writes.
        Step("InternalDummyUnits", DtFrom, periodEnd);
        CollateInternalDummyUnits(DtFrom, periodEnd);
    }
    Step("UnitSeries", DtFrom, periodEnd);
    CollateUnitSeries(DtFrom, periodEnd);
    Step("UnitCostSeries", DtFrom, periodEnd);
    CollateUnitCostSeries();
    Step("BlowOffSeries", DtFrom, periodEnd);
    CollateBlowOffSeries();
    if (!FT.InletOutletStores().empty()) {
        Step("InletOutletStoreSeries", DtFrom, periodEnd);
        CollateInletOutletStoreSeries(DtFrom);
    }
    Step("FuelStores", DtFrom, periodEnd);
    CollateFuelStores(DtFrom, periodEnd);
    Step("FuelSeries", DtFrom, periodEnd);
    CollateFuelSeries(DtFrom);
    Step("Transmissions", DtFrom, periodEnd);
    CollateTransmissions(FCtx.fYearNdx, DtFrom, periodEnd);
    if (FFlags.OptiCalculationInProgress) {
        Step("OptimizedSizes", DtFrom, periodEnd);
        CollateOptimizedSizes();
    }

    // Month by month.
    TDateTime monthStart = DtFrom;
    // From here on the year's series hold the period's points and are integrated month by month. A
    // period that begins within a month gets a first window that ends at the next month's start.
    while (monthStart < DTTo) {
        FCtx.fMonthNdx = FCal.MonthNdx(monthStart);
        TDateTime monthEnd;
        if (FFlags.TradingIsMainApp) {
            // Trading has a single window, the whole calculation, booked on month 0. The start is
            // set back to the calculation's start, so the loop must be left by the break at its
            // end or it would not advance.
            monthStart = FCal.CalcStart;
            monthEnd = FCal.CalcEnd;
            FCtx.fMonthNdx = 0;
        } else {
            monthEnd = std::min(DTTo, CollateNextMonth(monthStart));
            // Runs of the market module before the final one book each month on index 0.
            if (FFlags.MarketModuleSelected && FCtx.fCalcModeType != cmtFinal) FCtx.fMonthNdx = 0;
        }
        // The order of the month's passes counts. The fuel balance adds to what the unit pass has
        // booked, and reads export, import and losses back from the target, so it comes after
        // them; the economy comes last.
        Step("InletOutletStoreMonth", monthStart, monthEnd);
        CollateInletOutletStoreMonth(monthStart, monthEnd);
        Step("TransmissionMonth", monthStart, monthEnd);
        CollateTransmissionMonth(monthStart, monthEnd);
        Step("MonthlyPeaks", monthStart, monthEnd);
        CollateMonthlyPeaks(monthStart, monthEnd);
        CollateMarketPeaks(monthStart, monthEnd);
        Step("UnitMonth", monthStart, monthEnd);
        // The three calls for a unit belong together. The first sets FMarketNdx and FGroupCount,
        // the second sizes FEnergy and FOperTime by the group count and settles the operation
        // flag, and the third uses all of these. Splitting them into separate loops over the units
        // would mix one unit's market with another's figures.
        for (int32_t u = FT.UnitCount() - 1; u >= 0; --u) {
            CollateUnitCapacityMonth(u, monthStart, monthEnd);
            UpdateOperationAtMonthStart(u, monthStart);
            CollateUnitMonth(u, monthStart, monthEnd);
        }
        if (FFlags.AllowPrioritizingOfElecDemand) {
            Step("EEG", monthStart, monthEnd);
            CollateEEG(monthStart, monthEnd);
        }
        if (FFlags.UseMilpSolver) {
            Step("PrivateWireSolver", monthStart, monthEnd);
            CollatePrivateWireSolver(monthStart, monthEnd);
        }
        Step("MarketExchange", monthStart, monthEnd);
        CollateMarketExchange(monthStart, monthEnd);
        Step("DemandsAndFuelBalance", monthStart, monthEnd);
        CollateDemandsAndFuelBalance(monthStart, monthEnd);
        if (FFlags.MarketModuleSelected) {
            Step("TradeMonthlyValues", monthStart, monthEnd);
            CollateTradeMonthlyValues();
        }
        CollateEconomyMonth(monthStart, monthEnd);
        if (FFlags.TradingIsMainApp) break;
        monthStart = CollateNextMonth(monthStart);
    }
    if (FFlags.MarketModuleSelected) {
        Step("TradeEnergyUnitsTimeseries", DtFrom, DTTo);
        CollateTradeEnergyUnitsTimeseries();
    }
    // Runs only after the last pass, when no more points are appended in this call. The list is
    // then emptied, so the next call does not touch series it gave no room to.
    for (TTimeValue* ts : FRoomsTaken) ts->ReleaseIdleRoom();
    FRoomsTaken.clear();
    return true;
}

// Evaluates beforehand what the turn can reuse, leaving its figures in Reads. What it stores must
// come out exactly as the turn would calculate it, so a change to one of the turn's passes usually
// needs the same change here.
void TeEngDataCollate::ReadSolvedModel(TDateTime DtFrom, TDateTime DTTo, TCollateModelReads& Reads)
{
    // Drops an earlier read completely, its rooms included. Taken is false until the last line, so
    // a return in between leaves reads that CollateMonthlyValues ignores.
    Reads = TCollateModelReads{};
    Reads.From = DtFrom;
    Reads.To = DTTo;
    // The market module and the trading application collate other windows.
    if (FFlags.TradingIsMainApp || FFlags.MarketModuleSelected) return;
    const TDateTime periodEnd = std::min(DTTo, IncMonth(DtFrom, FFlags.StrategyCalcMonthly ? 1 : 12));
    Reads.Units.resize(size_t(std::max(FT.UnitCount(), 0)));
    // One memo of market groups serves the month integrals of all units, as they walk the same
    // steps.
    TCollateGroupMemo groups(FSteps);
    for (int32_t U = 0; U < FT.UnitCount(); ++U) {
        ReadUnitSeries(U, DtFrom, periodEnd, Reads.Units[size_t(U)]);
        // Must directly follow ReadUnitSeries for the same unit: it uses the flows just read, and
        // FFlowSteps, which the next unit's ReadUnitSeries overwrites.
        ReadUnitFigures(U, DtFrom, periodEnd, DTTo, Reads.Units[size_t(U)], &groups);
    }
    ReadUnitCosts(Reads.Costs);
    TFuelMonthPeaks peaks;
    peaks.From = DtFrom;
    peaks.To = DTTo;
    // Collects the months' peaks along with the flows, as both need each unit's load at each step.
    // It has to run before the loop below, in which ReadMonthlyPeaks copies those peaks if they
    // are complete.
    ReadFuelFlows(DtFrom, Reads.FuelCons, Reads.FuelConsTs, Reads.FuelProdTs, &peaks);
    for (TDateTime monthStart = DtFrom; monthStart < DTTo; monthStart = CollateNextMonth(monthStart))
        ReadMonthlyPeaks(monthStart, std::min(DTTo, CollateNextMonth(monthStart)), Reads.Peaks.emplace_back(), true,
                         &peaks);
    const int32_t markets = FT.MarketCount();
    // The steps of [DtFrom, DTTo) (k0 the first) and their times: the demand and the CO2
    // factors are taken for all of them at once.
    int32_t k0 = 1;
    std::vector<TDateTime> stepTimes;
    if (markets > 0) {
        // Finds the first step of the window and the times from it on. If steps 1 and 2 begin
        // before DtFrom, k0 becomes 3 and stepTimes[0] is the time of step 3; entry i always
        // belongs to step k0 + i. Times rise with k, so the first one at or after DTTo ends the
        // search.
        for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
            const TDateTime t = FSteps.TimeOfStep(k);
            if (t < DtFrom) {
                k0 = k + 1;
                continue;
            }
            if (!(t < DTTo)) break;
            stepTimes.push_back(t);
        }
    }
    std::vector<double> stepValues(stepTimes.size());
    if (markets > 0 && !FFlags.IslandPure && !FFlags.UseMilpSolver) {
        const std::vector<TeEngEnergyConversionUnit*> units = EngineUnits();
        const size_t nm = size_t(markets), steps = size_t(std::max(FSteps.N, 0)) + 1;
        // Marks the steps whose row is filled. A step outside the window keeps 0, which tells it
        // apart from a step whose flows really are zero.
        Reads.MarketFlowsDone.assign(steps, 0);
        // One row for each step, indexed by k itself: the markets' P values, their C values, then
        // the demand. With two markets a row has 5 values, so step 3 starts at 15, its C values at
        // 17 and its demand at 19.
        Reads.MarketFlows.assign(steps * (2 * nm + 1), 0.0);
        FT.ElectricityDemandsAt(stepTimes, stepValues);
        std::vector<double> P, C;
        double D = 0;
        for (size_t i = 0; i < stepTimes.size(); ++i) {
            const int32_t k = k0 + int32_t(i);
            // The demand stored in the row is the one ElectricityDemandsAt gave for all steps
            // together; the D filled by this call is not kept.
            PriorityPathMarketFlows(k, units, P, C, D, false);
            double* at = Reads.MarketFlows.data() + size_t(k) * (2 * nm + 1);
            std::copy(P.begin(), P.end(), at);
            std::copy(C.begin(), C.end(), at + nm);
            at[2 * nm] = stepValues[i];
            Reads.MarketFlowsDone[size_t(k)] = 1;
        }
    }
    if (markets > 0) {
        const size_t nm = size_t(markets), steps = size_t(std::max(FSteps.N, 0)) + 1;
        Reads.MarketStepsDone.assign(steps, 0);
        // Three values for each market and step: the two CO2 factors and the priority group. With
        // two markets a row has 6 values, so step 4 of market 1 occupies 27, 28 and 29.
        Reads.MarketSteps.assign(steps * 3 * nm, 0.0);
        for (int32_t m = 0; m < markets; ++m) {
            for (int32_t c = 0; c < 2; ++c) {
                FT.MarketCO2At(m, stepTimes, c == 0, stepValues);
                for (size_t i = 0; i < stepTimes.size(); ++i)
                    Reads.MarketSteps[(size_t(k0) + i) * 3 * nm + 3 * size_t(m) + size_t(c)] = stepValues[i];
            }
        }
        std::vector<int32_t> groups(stepTimes.size());
        for (int32_t m = 0; m < markets; ++m) {
            FT.MarketGroupsAt(m, stepTimes, groups);
            // The group number shares the table of doubles, which represent a 32-bit integer
            // exactly, so it can be cast back without loss.
            for (size_t i = 0; i < stepTimes.size(); ++i)
                Reads.MarketSteps[(size_t(k0) + i) * 3 * nm + 3 * size_t(m) + 2] = double(groups[i]);
        }
        // Set only when both factors and the group of the step are in place, so a marked step is
        // complete.
        for (size_t i = 0; i < stepTimes.size(); ++i) Reads.MarketStepsDone[size_t(k0) + i] = 1;
    }
    if (markets > 0 && !FFlags.IslandPure && !FFlags.UseMilpSolver && FT.NoBlowOffElecCons())
        ReadMarketMonths(DtFrom, DTTo, Reads);
    if (FT.Economy()) {
        // The payments' price series at the window's steps, month by month as the turn's
        // economy pass evaluates them.
        const TEcoStepLookupScope lookups;
        const std::vector<TKXArtExpression*> payP = RawObjects(FCtx.fPayPriceArtExpr),
                                             envP = RawObjects(FCtx.fEnvPriceArtExpr);
        for (TDateTime monthStart = DtFrom; monthStart < DTTo; monthStart = CollateNextMonth(monthStart)) {
            const TDateTime monthEnd = std::min(DTTo, CollateNextMonth(monthStart));
            // The same index the turn's month loop will have in fMonthNdx. The cases in which that
            // loop uses index 0 instead have already returned above.
            const int32_t m = FCal.MonthNdx(monthStart);
            for (const auto* prices : {&payP, &envP})
                TeEngEconomyCollation::ReadKnownPrices(*prices, m, FSteps.StepMinutes, monthStart, monthEnd,
                                                       Reads.Prices);
        }
    }
    // Only a year's first period starts its series with no points. In later periods the targets
    // hold points already, and TakeYearRoom would refuse the room.
    if (FCal.MonthNdx(DtFrom) % 12 == 0) {
        // The year's first period: room for the year's series it starts, as AddToYear
        // and the full-load series ask for it.
        for (const TCollateModelReads::TUnit& u : Reads.Units) {
            for (const TTimeValue* w : {&u.Op, &u.St, &u.Sp, &u.Lc})
                PrepareYearRoom(Reads, w, 0, YearRoomBeforeTurn(*w));
            for (const TCollateModelReads::TUnitFlow& f : u.Flows) {
                PrepareYearRoom(Reads, &f.Power, 0, YearRoomBeforeTurn(f.Power));
                PrepareYearRoom(Reads, &f.Cap, 0, YearRoomBeforeTurn(f.Cap));
            }
            if (u.FullLoadTaken) {
                // Two rooms for the unit, under its own address: tag 1 for the full-load series
                // and tag 2 for the running total. CollateUnitSeries asks for them with the same
                // address and tags.
                PrepareYearRoom(Reads, &u, 1, YearRoomFor(u.FullLoad));
                PrepareYearRoom(Reads, &u, 2, YearRoomFor(u.FullLoad));
            }
        }
        for (const TCollateModelReads::TUnitCost& c : Reads.Costs)
            PrepareYearRoom(Reads, &c.Work, 0, YearRoomBeforeTurn(c.Work));
        for (const std::vector<TTimeValue>* fuels : {&Reads.FuelConsTs, &Reads.FuelProdTs})
            for (const TTimeValue& w : *fuels) PrepareYearRoom(Reads, &w, 0, YearRoomBeforeTurn(w));
        if (!Reads.MarketMonths.empty())
            for (const TCollateModelReads::TMarketMonth::TGroup& g : Reads.MarketMonths.front().Groups)
                for (const TTimeValue* w : {&g.Export, &g.Import}) PrepareYearRoom(Reads, w, 0, YearRoomBeforeTurn(*w));
    }
    // Comes last, so that reads broken off by a return or an exception never count as taken.
    Reads.Taken = true;
}

// Evaluates the month's payments and, when a year or the calculation ends with this month, the
// pass over the whole year as well.
void TeEngDataCollate::CollateEconomyMonth(TDateTime From, TDateTime To)
{
    TEconomyDataCalc* eco = FT.Economy();
    const int32_t m = FCtx.fMonthNdx;
    // True in the last month of each year and in the last month of the calculation. With 30 months
    // that is at indices 11, 23 and 29.
    const bool post = (m + 1) % 12 == 0 || m + 1 == FCal.MonthsInCalculation();
    const TDateTime y0 = FCal.YearStart(FCtx.fYearNdx);
    // A calculation that ends within a year shortens that year's window.
    const TDateTime y1 = std::min(IncMonth(y0, 12), FCal.CalcEnd);
    // Both steps are reported before the test for an economy, so an observer sees the same
    // sequence of passes whether or not one exists.
    Step("Economy", From, To);
    if (post) Step("EconomyPost", y0, y1);
    if (!eco) return;
    // The month's payments read the carriers' factors at every step; they stay as they are.
    TEcoStepLookupScope lookups;
    const std::vector<TKXArtExpression*> payP = RawObjects(FCtx.fPayPriceArtExpr),
                                         payA = RawObjects(FCtx.fPayAmountArtExpr);
    const std::vector<TKXArtExpression*> envP = RawObjects(FCtx.fEnvPriceArtExpr),
                                         envA = RawObjects(FCtx.fEnvAmountArtExpr);
    // The payment trees are set up once, in the calculation's first month. Doing it again in a
    // later month would start over what the months before have built.
    if (m == 0) {
        eco->InitPaymentTree(metRevenues);
        eco->InitPaymentTree(metOperExp);
        eco->InitPaymentTree(metEnvironment);
        eco->InitPaymentTree(metEnvironmentMethod);
    }
    eco->SetCalcTypePaymentFunctions(ectEconomy, payP, payA, m);
    eco->SetCalcTypePaymentFunctions(ectEconomy, envP, envA, m);
    // A copy of the calendar, because the optimisation's settings are added for the economy and
    // must not change FCal for the other passes.
    TEcoCollateCalendar cal = FCal;
    cal.OptiInProgress = FFlags.OptiCalculationInProgress;
    cal.OptiYearNdx = FFlags.OptiYearNdx;
    TeEngEconomyCollation c(*eco, cal);
    // Without reads the pointer is null and the prices are evaluated here as they are needed.
    c.UseKnownPrices(FReads ? &FReads->Prices : nullptr);
    // The roots' series start afresh in the first month of the calculation and, while optimising,
    // in the first month of the year being optimised: year index 2 resets at month 24.
    if (m == 0 || (cal.OptiInProgress && float(m) == float(cal.OptiYearNdx * 12))) c.ResetPaymentRootSeries();
    const int32_t s = FSteps.StepMinutes;
    // The total payment is held back over the three trees and flushed once after them. A further
    // tree for the month belongs between this line and the flush.
    c.SetDeferTotalPayment(true);
    c.CollateEconomyStatic(payP, payA, eco->RevenuesRoot(), m, s, From, To, false);
    c.CollateEconomyStatic(payP, payA, eco->OperationRoot(), m, s, From, To, false);
    c.CollateEconomyStatic(envP, envA, eco->EnvironmentRoot(), m, s, From, To, false);
    c.FlushTotalPayment();
    if (post) {
        // The year's pass takes index 0 and the year's bounds in place of the month's. It stands
        // after the month's own pass, so the last month is already included.
        c.CollateEconomyStatic(payP, payA, eco->RevenuesRoot(), 0, s, y0, y1, true);
        c.CollateEconomyStatic(payP, payA, eco->OperationRoot(), 0, s, y0, y1, true);
        c.CollateEconomyStatic(envP, envA, eco->EnvironmentRoot(), 0, s, y0, y1, true);
    }
}

// --- dummy units ---------------------------------------------------------------------------------

void TeEngDataCollate::CollateInternalDummyUnits(TDateTime Start, TDateTime PeriodEnd)
{
    (void)Start;
    FCtx.fMissDemand.clear();
    FCtx.fProdNotPossible.clear();
    FCtx.MissDemandItems.clear();
    FCtx.ProdNotPossibleItems.clear();
    QString M, P;
    const int32_t Y = FCtx.fYearNdx;
    for (int32_t n = 0; n < FEng.Nodes().Count(); ++n) {
        TeEngNode* node = FEng.Nodes().Items(n);
        for (int32_t i = 0; i < node->EnergyConversionUnits().Count(); ++i) {
            TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().Items(i);
            const bool missDemand = IsMissingEnergyUnit(u->Name());
            const bool prodNot = IsProductionNotPossibleUnit(u->Name());
            if ((!missDemand && !prodNot) || u->EnergyTypes().Count() == 0) continue;
            TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().Items(0);
            TeEngEnergyType* E = part->EnergyType();
            uint32_t fuel = 0;
            bool storeCarrier = false;  // fuel is then the store's unique id
            const int32_t fi = FT.FuelNdxOfName(E->Name());
            if (fi >= 0) fuel = FT.FuelUid(fi);
            // A carrier that the fuel table does not know may belong to a store. The map leads
            // from a store's id to its carrier, so it is searched by value, and the first hit
            // gives the id.
            if (fuel == 0 && FCtx.fInletOutLetMapping) {
                const auto& stores = FCtx.fInletOutLetMapping->StoreEnergyTypeList;
                for (auto it = stores.cbegin(); it != stores.cend(); ++it)
                    if (it.value() == E) {
                        fuel = it.key();
                        storeCarrier = true;
                        break;
                    }
            }
            TTimeValue W;
            // Gives W a point even if the loop below stops at its first step, so the maximum and
            // the later additions work on a series that is not empty.
            W.InsertTimeValue(FSteps.TimeOfStep(1), 0);
            TeEngBaseDataLoads* loads = part->GetLoads();
            double last = 0;
            bool first = true;
            TDateTime missFrom = 0, missTo = 0;  // the steps that miss it, named in the warning
            // A store's outflow that nothing served: what stands in for it, as far as the
            // outflow goes (the rest is the store's loss that its content could not bear).
            const TeEngNodeEnergyTypeSpecific* bal =
                storeCarrier ? node->EnergyTypes().GetItemByEnergyType(E) : nullptr;
            const TeEngDemand* outflow = bal ? bal->Demand() : nullptr;
            double outflowNotMet = 0;
            for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
                const TDateTime t = FSteps.TimeOfStep(k);
                if (!(t < PeriodEnd)) break;
                const double v = loads ? loads->CachedLoad(k, u->GetDelta(k)) : 0.0;
                if (outflow && missDemand)
                    outflowNotMet += std::min(std::max(v, 0.0), std::max(outflow->GetDE(k), 0.0)) * FSteps.StepHours();
                if (v > 0) {
                    // A time of 0 means no step has missed anything yet. The range runs from the
                    // start of the first step with a load to the end of the last one, cut at the
                    // period's end; steps without a load in between stay inside it.
                    if (missFrom == 0) missFrom = t;
                    missTo = std::min(PeriodEnd, FSteps.TimeOfStep(k + 1));
                }
                // A run of zeros keeps only its first point, which is enough because a point holds
                // until the next. The values 0, 0, 5, 5, 0, 0 leave points at steps 1, 3, 4 and 5.
                if (first || v != 0 || last != 0) {
                    W.InsertTimeValue(t, v);
                    last = v;
                    first = false;
                }
            }
            double mx = 0;
            for (double v : W.ValuesArray()) mx = std::max(mx, v);
            if (!(mx > 0)) continue;
            QString name;
            if (FCtx.fMapEnergyTypeDic) name = FCtx.fMapEnergyTypeDic->value(E->Name());
            // A store's own carrier is no carrier of the project: its missing heat (what
            // the store would lose and nothing brings in) is named after the store, or the
            // warning would have no name and be dropped.
            if (name.isEmpty() && storeCarrier)
                for (TCollateStore* S : FT.InletOutletStores())
                    if (S->UID == fuel) name = S->Name;
            // Entries are separated by line breaks. The site follows its entry after a semicolon,
            // and only if the project has more than one site.
            QString& text = prodNot ? P : M;
            text = text.isEmpty() ? name : text + QLatin1Char('\n') + name;
            const QString site = FT.SiteCount() > 1 ? FT.SiteName(n) : QString();
            if (FT.SiteCount() > 1) text += QLatin1Char(';') + site;
            if (prodNot)
                FCtx.ProdNotPossibleItems.append(site.isEmpty() ? name : name + QLatin1Char(';') + site);
            else
                FCtx.MissDemandItems.push_back({name, site, missFrom, missTo, outflowNotMet});
            // The series is first asked for without creating it, because a new one needs an
            // additional point at the year's start.
            if (TTimeValue* ts = FT.ImbalanceSeries(n, missDemand, fuel, Y, false)) {
                ts->AddTimeValue(W, nullptr);
            } else {
                const TDateTime ys = IncMonth(FCal.CalcStart, Y * 12);
                // If the period begins after the year does, a new series gets a 0 at the year's
                // start. The months before the period then read 0 from it.
                if (FSteps.TimeOfStep(1) > ys) W.InsertTimeValue(ys, 0);
                if (TTimeValue* created = FT.ImbalanceSeries(n, missDemand, fuel, Y, true))
                    created->AddTimeValue(W, nullptr);
            }
        }
    }
    FCtx.fMissDemand = M.toStdString();
    FCtx.fProdNotPossible = P.toStdString();
}

// --- unit series -----------------------------------------------------------------------------------

void TeEngDataCollate::CollateUnitSeries(TDateTime Start, TDateTime PeriodEnd)
{
    // Appends each unit's flags, priorities, flows and full-load fractions to the year's series,
    // from the reads if they were given and from the model otherwise. Along the way it settles
    // whether the month figures in the reads are still valid for the unit.
    const int32_t Y = FCtx.fYearNdx;
    const bool clearYear = YearStart();
    TTimeValue fl;
    TCollateModelReads::TUnit own;
    std::vector<TFullLoadSource> sources;
    // Reads for another number of units cannot be matched by index and are not used.
    const bool given = FReads && FReads->Units.size() == size_t(std::max(FT.UnitCount(), 0));
    // One mark for each unit, used by the month passes. 0 means integrate the year's series, 1
    // means the month figures of the reads hold, and 2 means they hold except for the starts and
    // stops. Units that are skipped below keep 0.
    FOwnSeries.assign(size_t(std::max(FT.UnitCount(), 0)), 0);
    // Whether the year's series will hold nothing from Work's first point on but Work's
    // points once Work is added (it holds only earlier points, or is cleared first).
    auto onlyWork = [](const TTimeValue* Target, const TTimeValue& Work, bool Clear) {
        return Target && Work.Count() > 0 &&
               (Clear || Target->Count() == 0 || Target->Times().back() < Work.Times().front());
    };
    for (int32_t U = 0; U < FT.UnitCount(); ++U) {
        Status(U, Start);
        if (FFlags.OperationModuleSelected) FT.ClearProdPlan(U);
        const TCollateModelReads::TUnit* r = given ? &FReads->Units[size_t(U)] : &own;
        if (!given) ReadUnitSeries(U, Start, PeriodEnd, own);
        // A unit without an engine object keeps its year's series as they are.
        if (!r->Engine) continue;
        // Two conditions are followed separately. flowsOwn says the year's flow series equal the
        // period's own, which decides whether the full-load fraction can be reused; seriesOwn says
        // the same of the flag series. The month figures need both.
        bool flowsOwn = given && r->FullLoadTaken;
        bool seriesOwn = true;
        auto addFlag = [&](TCollUnitSeries Kind, const TTimeValue& Work) {
            TTimeValue* target = FT.UnitSeries(U, Kind, Y, true);
            // Has to be tested before the points are added. Afterwards the target ends with Work's
            // last point and the comparison of times would fail.
            seriesOwn = seriesOwn && onlyWork(target, Work, clearYear);
            AddToYear(target, Work, clearYear);
        };
        // The period's first step starts or stops the unit against the state the result
        // books at the end of the period before, which the model may not have started
        // from (months calculated apart, no state handed on): the flags the model gave
        // are mended there, and the month's counts are taken from the year's series.
        TTimeValueRec firstSt, firstSp;
        // Asked before this period's operation flags are added, so the year's series still ends
        // with what the earlier periods booked.
        const bool booked = FirstStepAgainstBooked(U, *r, Start, Y, clearYear, firstSt, firstSp);
        // The mended flag goes into the year's series after the period's points, over the
        // period's first point where it lies at the flag's time (what adding a mended copy
        // gives); a copy is mended otherwise.
        auto addMended = [&](TCollUnitSeries Kind, const TTimeValue& Work, const TTimeValueRec& First) {
            if (!booked) {
                addFlag(Kind, Work);
            } else if (Work.Times().front() == First.Time) {
                // The unchanged series is added so that the room prepared for its address is
                // found, and the one differing point is then overwritten in the year's series.
                addFlag(Kind, Work);
                if (TTimeValue* target = FT.UnitSeries(U, Kind, Y, true)) target->InsertTimeValue(First.Time, First.Value);
            } else {
                // The flag lies at another time than the first point, so a copy has to take it in.
                // The copy has its own address and therefore uses no prepared room.
                TTimeValue mended = Work;
                mended.InsertTimeValue(First.Time, First.Value);
                addFlag(Kind, mended);
            }
        };
        addFlag(TCollUnitSeries::Operation, r->Op);
        addMended(TCollUnitSeries::Start, r->St, firstSt);
        addMended(TCollUnitSeries::Stop, r->Sp, firstSp);
        addFlag(TCollUnitSeries::LoadChange, r->Lc);
        if (r->Priority.Count() > 0)
            if (TTimeValue* target = FT.UnitSeries(U, TCollUnitSeries::Priority, Y, true)) {
                // A point holds until the next: what an earlier period wrote for the days
                // this one calculates again goes first.
                if (clearYear) target->Clear();
                else target->DeletePeriod(r->Priority.Times().front(), std::numeric_limits<double>::max(), nullptr);
                target->AddTimeValue(r->Priority, nullptr);
            }
        // With the market module the flows are written anew at each call and not gathered over the
        // year.
        const bool clearFlow = clearYear || FFlags.MarketModuleSelected;
        for (const TCollateModelReads::TUnitFlow& f : r->Flows) {
            TTimeValue* power =
                FT.UnitFlowSeries(U, f.Output ? TCollUnitFlow::PowerOut : TCollUnitFlow::PowerIn, f.Fuel, Y, true);
            flowsOwn = flowsOwn && onlyWork(power, f.Power, clearFlow);
            AddToYear(power, f.Power, clearFlow);
            TTimeValue* cap = FT.UnitFlowSeries(U, f.Output ? TCollUnitFlow::CapOut : TCollUnitFlow::CapIn, f.Fuel, Y, true);
            flowsOwn = flowsOwn && onlyWork(cap, f.Cap, clearFlow);
            AddToYear(cap, f.Cap, clearFlow);
        }
        TTimeValue* flTs = FT.UnitSeries(U, TCollUnitSeries::FullLoad, Y, true);
        TTimeValue* accTs = FT.UnitSeries(U, TCollUnitSeries::FullLoadAcc, Y, true);
        if (clearYear) {
            if (flTs) flTs->Clear();
            if (accTs) accTs->Clear();
        }
        // The calendar's year of the period's start: month 14 gives year 1. The full-load sources
        // are read from this year, and the taken fraction is used only if it is the year the
        // context writes to.
        const int32_t Ys = std::max(FCal.MonthNdx(Start), 0) / 12;
        FullLoadSources(U, Ys, sources);
        // The fraction taken before the turn reads the same carriers' series as this one
        // would: the same flags and fixed capacities, the year's series found and equal to
        // the period's own from its start on.
        flowsOwn = flowsOwn && Ys == Y && r->FullLoadCarriers.size() == sources.size();
        for (size_t i = 0; flowsOwn && i < sources.size(); ++i) {
            const TFullLoadSource& s = sources[i];
            const TCollateModelReads::TUnit::TFullLoadCarrier& c = r->FullLoadCarriers[i];
            // The fixed capacities are compared bit by bit. A value that is not a number then
            // equals itself, and +0 differs from -0, so the taken fraction is reused only for
            // exactly the same input.
            flowsOwn = s.In == c.In && s.Out == c.Out && s.HasFixed == c.HasFixed &&
                       std::memcmp(&s.Fixed, &c.Fixed, sizeof(double)) == 0 &&
                       (!s.In || (s.CapIn && s.PowerIn)) && (!s.Out || (s.PowerOut && (s.HasFixed || s.CapOut)));
        }
        // Points to the fraction taken earlier or to the one calculated now. The series itself is
        // not copied, and the code below treats both alike.
        const TTimeValue* flp = &fl;
        if (flowsOwn) {
            flp = &r->FullLoad;
        } else {
            fl.Clear();
            AddFullLoadFractions(sources, Start, PeriodEnd, fl);
        }
        // The period's fraction starts where the last period's ended (its end point is
        // replaced) or later.
        FOwnSeries[size_t(U)] = flowsOwn && seriesOwn && flTs && flp->Count() > 0 &&
                                (clearYear || flTs->Count() == 0 || flTs->Times().back() <= flp->Times().front());
        // The first start or stop was mended above, so the counts taken before the turn do not
        // include it. The value 2 sends CollateUnitMonth to the year's series for these two
        // figures only.
        if (FOwnSeries[size_t(U)] && booked) FOwnSeries[size_t(U)] = 2;
        if (flTs) {
            // The rooms must be handed over while the two series are still empty, so this precedes
            // the points added below.
            TakeYearRoom(flTs, r, 1);
            TakeYearRoom(accTs, r, 2);
            // The points before this period stay as they are, and so does their running total.
            const auto& times = flTs->Times();
            // Number of points that lie before the period's first one. If the year holds hourly
            // points from 1 January to 1 February 0:00, that is 745, and a period starting at that
            // last time gives 744: the last point is replaced and the running total continues from
            // there. It is counted before the new points go in.
            const int32_t before =
                int32_t((flp->Count() > 0 ? std::lower_bound(times.begin(), times.end(), flp->Times().front()) : times.end()) -
                        times.begin());
            // Points at equal times are replaced. The running total then goes on from the index
            // found above, with each fraction weighted by the hours of a step, 0.25 at four steps
            // an hour.
            flTs->AddTimeValue(*flp, nullptr);
            // The running total of the whole year: the points a period wrote for its
            // extra days were replaced by the next period's and must not count twice.
            if (accTs)
                flTs->ContinueAccumulated(*accTs, 1.0 / double(std::max(FFlags.TimestepsPerHour, 1)), before);
        }
    }
}

// Compares the state booked at the end of the previous period with the state the model started
// from. If they differ, it returns true with the start and stop flags that the first step should
// have against the booked state; St and Sp are untouched otherwise.
bool TeEngDataCollate::FirstStepAgainstBooked(int32_t U, const TCollateModelReads::TUnit& R, TDateTime Start,
                                              int32_t Y, bool ClearYear, TTimeValueRec& St, TTimeValueRec& Sp)
{
    // The run's first period, and a trading step (its state is the trade's), start from
    // the state the model was given.
    if (FFlags.MarketModuleSelected || !(Start > FCal.CalcStart) || R.Op.Count() == 0 || R.St.Count() == 0 ||
        R.Sp.Count() == 0)
        return false;
    // When the year's series is about to be cleared, the last booked state stands in the series of
    // the year before.
    const TTimeValue* booked = FT.UnitSeries(U, TCollUnitSeries::Operation, ClearYear ? Y - 1 : Y, false);
    if (!booked || booked->Count() == 0) return false;
    const auto& times = booked->Times();
    const auto at = std::lower_bound(times.begin(), times.end(), Start);
    // The search gives the first point at or after Start, so the point before it is the last state
    // strictly earlier than the period. A point exactly at Start is passed over, and without an
    // earlier point there is no state to compare with.
    if (at == times.begin()) return false;
    const bool before = booked->At(int32_t(at - times.begin()) - 1).Value > 0.5;
    TeEngEnergyConversionUnit* e = FT.EngineUnit(U, FEng);
    // The model's initial state is the delta of index 0, which counts as running above 0.0001. A
    // missing unit or an empty array counts as off.
    const bool given = e && !e->DeltaArr().empty() && e->DeltaArr()[0] > 0.0001;
    // With equal states the model's own flags are right and nothing is changed.
    if (before == given) return false;
    const TTimeValueRec first = R.Op.At(0);
    const bool on = first.Value > 0.5;
    St.Time = first.Time;
    // If the unit was booked as running, the model began with it off and the first step runs, the
    // model counted a start; both flags become 0 here. If it was booked as off, the model began
    // with it on and it runs on, the start flag becomes 1.
    St.Value = on && !before ? 1.0 : 0.0;
    Sp.Time = first.Time;
    Sp.Value = !on && before ? 1.0 : 0.0;
    return true;
}

// Evaluates the model's series of one unit into R, which may be reused from the unit before.
// Without an engine object only Engine and Flows are reset, so callers must test Engine before
// they read anything else.
void TeEngDataCollate::ReadUnitSeries(int32_t U, TDateTime Start, TDateTime PeriodEnd, TCollateModelReads::TUnit& R)
{
    R.Flows.clear();
    TeEngEnergyConversionUnit* ecu = FT.EngineUnit(U, FEng);
    R.Engine = ecu != nullptr;
    if (!ecu) return;
    // Room for both directions of every carrier: the series are not copied as Flows grows.
    R.Flows.reserve(2 * size_t(std::max(FT.FuelCount(), 0)));
    UnitOperationFlagSeries(*ecu, FSteps, Start, R.Op, R.St, R.Sp, R.Lc);
    R.Priority.Clear();
    // The mixed-integer solver ranks by costs, not by these rows.
    if (!FFlags.UseMilpSolver) UnitPrioritySeries(*ecu, FSteps, Start, R.Priority);
    for (int32_t i = 0; i < FT.FuelCount(); ++i)
        for (bool output : {false, true}) {
            if (!FT.CanUseCarrier(U, i, output)) continue;
            // The reference is good until the next entry is added, which is why the flow is filled
            // completely within this pass of the loop.
            TCollateModelReads::TUnitFlow& f = R.Flows.emplace_back();
            f.Fuel = i;
            f.Output = output;
            // Entry i holds the step offsets of the points of R.Flows[i]. The vector only grows,
            // so its buffers serve one unit after another and may hold more entries than the unit
            // has flows.
            if (FFlowSteps.size() < R.Flows.size()) FFlowSteps.resize(R.Flows.size());
            CollateUnitPowerAndCapacity(*ecu, FSteps, Start, PeriodEnd, FT.FuelName(i), f.Power, f.Cap, output,
                                        &FFlowSteps[R.Flows.size() - 1]);
        }
}

// Derives the full-load fraction and the month integrals from the unit's own series. A return on
// the way leaves FullLoadTaken false or Months empty, and the turn then calculates that part
// itself.
void TeEngDataCollate::ReadUnitFigures(int32_t U, TDateTime Start, TDateTime PeriodEnd, TDateTime DTTo,
                                       TCollateModelReads::TUnit& R, TCollateGroupMemo* Memo)
{
    R.FullLoadTaken = false;
    R.FullLoad.Clear();
    R.FullLoadCarriers.clear();
    R.Months.clear();
    if (!R.Engine) return;
    // Finds the flow of a carrier in one direction, or null if the unit has none.
    auto flowOf = [&R](int32_t i, bool output) -> const TCollateModelReads::TUnitFlow* {
        for (const TCollateModelReads::TUnitFlow& f : R.Flows)
            if (f.Fuel == i && f.Output == output) return &f;
        return nullptr;
    };
    // The steps of the flows' points (ReadUnitSeries' of this unit), where the full-load
    // grid is the series' step grid on whole minutes: grid time j is step offset j, and a
    // time after the last step reads the point held to the period's end.
    const bool bySteps = FCal.StepMinutes == FSteps.StepMinutes && FFlowSteps.size() >= R.Flows.size() &&
                         DateTimeToMilliseconds(Start) % 60000 == 0 && DateTimeToMilliseconds(PeriodEnd) % 60000 == 0;
    auto stepsOf = [&](const TCollateModelReads::TUnitFlow* f) -> const std::vector<uint32_t>* {
        // The position of the flow within R.Flows selects its step offsets, so the pointer must
        // point into that vector.
        return bySteps ? &FFlowSteps[size_t(f - R.Flows.data())] : nullptr;
    };
    // What FullLoadSources finds in the year's series, here the period's own.
    std::vector<TFullLoadSource> sources(size_t(std::max(FT.FuelCount(), 0)));
    R.FullLoadCarriers.resize(sources.size());
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        TFullLoadSource& s = sources[size_t(i)];
        // A carrier that the unit can both take in and give out counts as taken in.
        // FullLoadSources makes the same choice, and the turn compares the two results carrier by
        // carrier, so the rules have to stay alike.
        s.In = FT.CanUseCarrier(U, i, false);
        s.Out = !s.In && FT.CanUseCarrier(U, i, true);
        if (s.In) {
            const TCollateModelReads::TUnitFlow* f = flowOf(i, false);
            if (!f) return;
            s.CapIn = &f->Cap;
            s.PowerIn = &f->Power;
            s.InSteps = stepsOf(f);
        } else if (s.Out) {
            const TCollateModelReads::TUnitFlow* f = flowOf(i, true);
            if (!f) return;
            s.HasFixed = FT.FixedOutputCapacity(U, i, s.Fixed);
            if (!s.HasFixed) s.CapOut = &f->Cap;
            s.PowerOut = &f->Power;
            s.OutSteps = stepsOf(f);
        }
        // Keeps what the fraction was based on. CollateUnitSeries compares it with the sources it
        // finds and drops the fraction if anything differs.
        R.FullLoadCarriers[size_t(i)] = {s.In, s.Out, s.HasFixed, s.Fixed};
    }
    AddFullLoadFractions(sources, Start, PeriodEnd, R.FullLoad);
    R.FullLoadTaken = true;

    // The month integrals walk the series from the month's start: over the own series they
    // are those over the year's only where the own series begin by then. A value that is
    // not finite could count differently at the year's boundary point (0 hours).
    auto walkable = [Start](const TTimeValue& ts) {
        return ts.Count() > 0 && !(ts.Times().front() > Start) && ts.ValuesArray().AllFinite();
    };
    // One series that fails the test leaves the unit without any month figures, so a month is
    // never put together from both ways.
    if (!walkable(R.Op) || !walkable(R.St) || !walkable(R.Sp) || !walkable(R.Lc) || !walkable(R.FullLoad)) return;
    for (const TCollateModelReads::TUnitFlow& f : R.Flows)
        if (!walkable(f.Power)) return;
    const int32_t market = FGroups.HasMarkets() ? FT.UnitMarketIndex(U) : -1;
    // At least one group is kept, so a unit without a market has a single sum at index 0.
    const int32_t groups = market >= 0 ? std::max(FGroups.Markets->PriorityGroupCount(market), 1) : 1;
    TArOfDouble energy(size_t(groups), 0.0), operTime(size_t(groups), 0.0);
    // A copy, so that the memo applies to these integrals only and FGroups stays without one for
    // the month passes.
    TCollateMarketGroups marketGroups = FGroups;
    marketGroups.Memo = Memo;
    for (TDateTime monthStart = Start; monthStart < DTTo; monthStart = CollateNextMonth(monthStart)) {
        TCollateModelReads::TUnit::TMonth& m = R.Months.emplace_back();
        m.From = monthStart;
        m.To = std::min(DTTo, CollateNextMonth(monthStart));
        m.Market = market;
        m.Groups = groups;
        // In CollateUnitMonth's order.
        for (bool output : {false, true})
            for (int32_t k = 0; k < FT.FuelCount(); ++k) {
                const TCollateModelReads::TUnitFlow* f = flowOf(k, output);
                if (!f) continue;
                // The same two buffers serve each call, so their contents are copied into the
                // month's entry before the next call fills them again.
                CollateEnergyFromTS(m.From, m.To, &f->Power, energy, FT.FacPowerToEnergy(k), operTime, false, market,
                                    nullptr, marketGroups);
                m.Flows.push_back({k, output, energy, operTime});
            }
        CollateEnergyFromTS(m.From, m.To, &R.FullLoad, energy, 1.0, operTime, false, market, nullptr, marketGroups);
        m.FullLoadEnergy = energy;
        CollateEnergyFromTS(m.From, m.To, &R.Op, energy, 1.0, operTime, false, market, nullptr, marketGroups);
        m.OperEnergy = energy;
        m.OperTime = operTime;
        m.TurnOns = FlagCount(R.St, m.From, m.To);
        m.Stops = FlagCount(R.Sp, m.From, m.To);
        m.LoadChanges = FlagCount(R.Lc, m.From, m.To);
    }
}

// Returns the figures taken beforehand for exactly this month, or null to have the year's series
// integrated. The unit's series must be marked as its own, and market and group count must be
// those CollateUnitCapacityMonth has just set, as otherwise the sums would be split into other
// groups.
const TCollateModelReads::TUnit::TMonth* TeEngDataCollate::UnitMonthReads(int32_t U, TDateTime From, TDateTime To) const
{
    if (!FReads || U < 0 || size_t(U) >= FOwnSeries.size() || !FOwnSeries[size_t(U)] ||
        size_t(U) >= FReads->Units.size())
        return nullptr;
    for (const TCollateModelReads::TUnit::TMonth& m : FReads->Units[size_t(U)].Months)
        if (m.From == From && m.To == To) return m.Market == FMarketNdx && m.Groups == FGroupCount ? &m : nullptr;
    return nullptr;
}

// Gathers what the full-load fraction reads from the year's series for each carrier. The series
// are looked up without creating them; a missing one stays null and later reads as 0.
void TeEngDataCollate::FullLoadSources(int32_t U, int32_t Ys, std::vector<TFullLoadSource>& Sources) const
{
    Sources.assign(size_t(std::max(FT.FuelCount(), 0)), TFullLoadSource{});
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        TFullLoadSource& s = Sources[size_t(i)];
        s.In = FT.CanUseCarrier(U, i, false);
        s.Out = !s.In && FT.CanUseCarrier(U, i, true);
        if (s.In) {
            s.CapIn = FT.UnitFlowSeries(U, TCollUnitFlow::CapIn, i, Ys, false);
            s.PowerIn = FT.UnitFlowSeries(U, TCollUnitFlow::PowerIn, i, Ys, false);
        } else if (s.Out) {
            s.HasFixed = FT.FixedOutputCapacity(U, i, s.Fixed);
            if (!s.HasFixed) s.CapOut = FT.UnitFlowSeries(U, TCollUnitFlow::CapOut, i, Ys, false);
            s.PowerOut = FT.UnitFlowSeries(U, TCollUnitFlow::PowerOut, i, Ys, false);
        }
    }
}

// Appends the unit's load as a fraction of its capacity at each time of the period's grid: a power
// of 150 at a capacity of 200 gives 0.75. The carrier that decides can change from one time to the
// next.
void TeEngDataCollate::AddFullLoadFractions(const std::vector<TFullLoadSource>& Sources, TDateTime Start,
                                            TDateTime PeriodEnd, TTimeValue& Out) const
{
    // FCal.StepTime(Start, j) with Start's milliseconds taken once, and FullLoadFractionAt
    // at each of these rising times with the series' points followed, not searched.
    if (!FGridValid || FGridStart != Start || FGridEnd != PeriodEnd || FGridStepMinutes != FCal.StepMinutes) {
        // The grid and its times plus a second, the same for every unit of the period.
        FGridValid = true;
        // Start, end and step length are the key under which the grid is kept, and a change in any
        // of them rebuilds it.
        FGridStart = Start;
        FGridEnd = PeriodEnd;
        FGridStepMinutes = FCal.StepMinutes;
        FGridTimes.clear();
        // Each time is worked out from the start in whole milliseconds, so no rounding builds up
        // over the steps. The step length must be above 0, since the loop ends only when a time
        // passes PeriodEnd.
        const int64_t ms0 = DateTimeToMilliseconds(Start), stepMs = int64_t(FCal.StepMinutes) * 60000;
        for (int64_t j = 0;; ++j) {
            const TDateTime t = MillisecondsToDateTime(ms0 + j * stepMs);
            // A time equal to the period's end still belongs to the grid: 31 days in hourly steps
            // give 745 times.
            if (t > PeriodEnd) break;
            FGridTimes.push_back(t);
        }
    }
    // The carriers that take part, in their order (one the unit neither takes in nor gives
    // out leaves c and p as they are), with what each reads settled once.
    struct TPart {
        const TFullLoadSource* S = nullptr;
        const TTimeValue *Cap = nullptr, *Power = nullptr;  // nullptr: 0 (Cap: the fixed one)
        const std::vector<uint32_t>* Steps = nullptr;       // read by steps, else looked up
        TTimeValue::TValueWalk CapWalk, PowerWalk;
        size_t Point = 0;  // with the steps: the point in force
    };
    std::vector<TPart> parts;
    parts.reserve(Sources.size());
    for (const TFullLoadSource& s : Sources) {
        if (!s.In && !s.Out) continue;
        TPart& x = parts.emplace_back();
        x.S = &s;
        // Stays null for a fixed capacity as well as for a missing series. The loop below tells
        // them apart by HasFixed.
        x.Cap = s.In ? s.CapIn : s.HasFixed ? nullptr : s.CapOut;
        x.Power = s.In ? s.PowerIn : s.PowerOut;
        // Reading by steps takes values by index without a null test, so it is chosen only if the
        // series this carrier needs are present. Otherwise the values are looked up by time, where
        // a missing series gives 0.
        if (s.In ? s.InSteps && s.CapIn && s.PowerIn : s.OutSteps && s.PowerOut && (s.HasFixed || s.CapOut))
            x.Steps = s.In ? s.InSteps : s.OutSteps;
    }
    auto value = [](TTimeValue::TValueWalk& w, const TTimeValue* ts, TDateTime T) { return ts ? w.Value(*ts, T) : 0.0; };
    // The point of the series read step by step that holds at step offset j: the last
    // whose step is j or before (without one, the point held to the end).
    auto point = [](size_t& at, const std::vector<uint32_t>& steps, size_t j) {
        while (at + 1 < steps.size() && steps[at + 1] <= j) ++at;
        return at;
    };
    Out.Reserve(Out.Count() + int32_t(FGridTimes.size()));
    // The fractions at the grid's times, then their points at once.
    std::vector<double> fractions(FGridTimes.size());
    for (size_t j = 0; j < FGridTimes.size(); ++j) {
        const TDateTime t = FGridTimes[j];
        // FullLoadFractionAt's rule.
        double c = 0, p = 0;
        // The first carrier with both capacity and power above 0 decides. The values are not reset
        // between carriers: 100 and 0 followed by 50 and 20 gives 0.4, and if none qualifies the
        // last ones read remain.
        for (TPart& x : parts) {
            const TFullLoadSource& s = *x.S;
            if (x.Steps) {
                const size_t at = point(x.Point, *x.Steps, j);
                if (x.Cap)
                    c = x.Cap->ValuesArray()[at];
                else if (s.Fixed > 0)
                    c = s.Fixed;
                p = x.Power->ValuesArray()[at];
            } else {
                // Without a fixed capacity a missing series sets c to 0. A fixed capacity of 0 or
                // less leaves c as the carrier before set it.
                if (x.Cap || !s.HasFixed)
                    c = value(x.CapWalk, x.Cap, t);
                else if (s.Fixed > 0)
                    c = s.Fixed;
                p = value(x.PowerWalk, x.Power, t);
            }
            if (c > 0 && p > 0) break;
        }
        // A capacity of 0 gives the fraction 0 and avoids the division.
        fractions[j] = c != 0 ? p / c : 0.0;
    }
    Out.InsertTimeValues(FGridTimes.data(), fractions.data(), fractions.size());
}

// The rule for a single time, with the values searched in the series. AddFullLoadFractions applies
// the same rule along its grid, so a change to one has to be made in the other.
double TeEngDataCollate::FullLoadFractionAt(const std::vector<TFullLoadSource>& Sources, TDateTime T)
{
    double c = 0, p = 0;
    auto value = [T](const TTimeValue* ts) { return ts ? ts->Value(T) : 0.0; };
    bool found = false;
    for (size_t i = 0; i < Sources.size() && !found; ++i) {
        const TFullLoadSource& s = Sources[i];
        if (s.In) {
            c = value(s.CapIn);
            p = value(s.PowerIn);
            found = c > 0 && p > 0;
        } else if (s.Out) {
            if (s.HasFixed) {
                if (s.Fixed > 0) c = s.Fixed;
            } else {
                c = value(s.CapOut);
            }
            p = value(s.PowerOut);
            found = c > 0 && p > 0;
        }
    }
    return c != 0 ? p / c : 0.0;
}

void TeEngDataCollate::CollateBlowOffSeries()
{
    const std::vector<TCollateRejection> rs = FT.Rejections();
    if (rs.empty()) return;
    Status(0, FSteps.Start);
    const int32_t Y = FCtx.fYearNdx;
    TTimeValue blow, el;
    for (const TCollateRejection& r : rs) {
        // Leads from the carrier's id to its index. An unknown id gives -1 and with it a null
        // balance, which is passed on to the helper below.
        const int32_t fi = [&] {
            for (int32_t i = 0; i < FT.FuelCount(); ++i)
                if (FT.FuelUid(i) == r.FuelID) return i;
            return -1;
        }();
        TeEngNodeEnergyTypeSpecific* b = fi >= 0 ? BalanceOf(r.SiteNdx, FT.FuelName(fi)) : nullptr;
        BlowOffSeries(b, FSteps, blow, el, r.Relative, r.Value);
        // Each rejection yields two series: the rejected energy under electricity id 0, and the
        // electricity used for it under the id of its electrical input.
        for (const auto& [elec, work] : {std::pair<uint32_t, const TTimeValue*>{0u, &blow}, {r.ElecInputID, &el}}) {
            // Has to be asked before the next line creates the series. A series that is new in
            // this period is cleared like one at the year's start.
            const bool existed = FT.BlowOffSeries(r.FuelID, elec, Y, r.SiteNdx, false) != nullptr;
            AddToYear(FT.BlowOffSeries(r.FuelID, elec, Y, r.SiteNdx, true), *work, !existed || YearStart());
        }
    }
}

// --- storages ---------------------------------------------------------------------------------

TeEngDataCollate::TStoreEngine TeEngDataCollate::FindInletOutletUnits(const TCollateStore& S) const
{
    // Collects what the engine has for a store: its storage, the units that fill and empty it, and
    // their lines. Anything not found stays null, and without a balance at the site the rest is
    // not looked for.
    TStoreEngine e;
    e.Balance = BalanceOf(S.SiteNdx, S.EnergyTypeStr);
    if (!e.Balance) return e;
    if (e.Balance->Storages().Count() > 0) e.Storage = e.Balance->Storages().Items(0);
    if (const TInletOutletMapping* map = FCtx.fInletOutLetMapping.get()) {
        e.Inlet = map->InletECUList.value(S.UID, nullptr);
        e.Outlet = map->OutletECUList.value(S.UID, nullptr);
        e.InletDemand = map->InletDemandECUList.value(S.UID, nullptr);
    }
    // An inlet takes electricity in and gives the store's carrier out; the outlet does the
    // reverse. The last argument, which selects the output line, therefore changes between these
    // pairs.
    e.InletElec = CollateLineNamed(e.Inlet, S.ElecEnergyType, false);
    e.InletStore = CollateLineNamed(e.Inlet, S.EnergyTypeStr, true);
    e.DemandElec = CollateLineNamed(e.InletDemand, S.ElecEnergyType, false);
    e.DemandStore = CollateLineNamed(e.InletDemand, S.EnergyTypeStr, true);
    e.OutletElec = CollateLineNamed(e.Outlet, S.ElecEnergyType, true);
    e.OutletStore = CollateLineNamed(e.Outlet, S.EnergyTypeStr, false);
    // The stand-in for the store's missing energy (its outflow not served).
    if (S.SiteNdx >= 0 && S.SiteNdx < FEng.Nodes().Count()) {
        TeEngNode* node = FEng.Nodes().Items(S.SiteNdx);
        const QString name = MissingEnergyUnitName(S.EnergyTypeStr);
        for (int32_t i = 0; i < node->EnergyConversionUnits().Count() && !e.StandIn; ++i)
            if (node->EnergyConversionUnits().Items(i)->Name() == name)
                e.StandIn = node->EnergyConversionUnits().Items(i);
        e.StandInStore = CollateLineNamed(e.StandIn, S.EnergyTypeStr, true);
    }
    return e;
}

void TeEngDataCollate::CollateInletOutletStoreSeries(TDateTime Start)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t N = FSteps.N;
    for (TCollateStore* S : FT.InletOutletStores()) {
        const TStoreEngine e = FindInletOutletUnits(*S);
        // A store without a storage in the engine gets no points and leaves its series alone.
        if (!e.Storage) continue;
        TTimeValue* content = S->Series(TCollStoreSeries::Content, Y, true);
        TTimeValue* loss = S->Series(TCollStoreSeries::Loss, Y, true);
        // The series of offer and use are created only if the balance has a supply, and the
        // outflow's only if it has a demand. The tests further down rely on the null pointers.
        TTimeValue* offered = e.Balance->Supply() ? S->Series(TCollStoreSeries::OfferedInlet, Y, true) : nullptr;
        TTimeValue* used = e.Balance->Supply() ? S->Series(TCollStoreSeries::UsedInlet, Y, true) : nullptr;
        TTimeValue* outflow = e.Balance->Demand() ? S->Series(TCollStoreSeries::Outflow, Y, true) : nullptr;
        TTimeValue* in = S->Series(TCollStoreSeries::Input, Y, true);
        TTimeValue* out = S->Series(TCollStoreSeries::Output, Y, true);
        TTimeValue* iin = S->Series(TCollStoreSeries::InternalInput, Y, true);
        TTimeValue* iout = S->Series(TCollStoreSeries::InternalOutput, Y, true);
        for (TTimeValue* ts : {content, loss, offered, used, outflow, in, out, iin, iout}) ReserveYearOfSteps(ts);
        for (int32_t j = 0; j <= N - 1; ++j) {
            const TDateTime t = FSteps.At(Start, j);
            // The content belongs to the boundary between steps and the flows to the step itself.
            // Index j is the content at the start of step j + 1, and both are written at that same
            // time.
            const int32_t k = j + 1;
            content->InsertTimeValue(t, e.Storage->GetSTu(j) + S->UnusedCapacity(t));
            // A loss is the rate over a step, like the flows: step k from its start on.
            loss->InsertTimeValue(t, CollateStorageLossOfStep(*e.Storage, k, FFlags.UseMilpSolver));
            if (offered) offered->InsertTimeValue(t, e.Balance->Supply()->GetSU(k));
            if (used) used->InsertTimeValue(t, e.Balance->Supply()->GetUsed(k));
            // What the outflow took: its series less what stood in for it.
            if (outflow)
                outflow->InsertTimeValue(
                    t, std::max(e.Balance->Demand()->GetDE(k) - CollateLoadAt(e.StandInStore, e.StandIn, k), 0.0));
            // The store can be filled by two units, the ordinary inlet and the one that follows
            // the demand. Electricity and heat are each the sum of both.
            in->InsertTimeValue(t, CollateLoadAt(e.InletElec, e.Inlet, k) + CollateLoadAt(e.DemandElec, e.InletDemand, k));
            out->InsertTimeValue(t, CollateLoadAt(e.OutletElec, e.Outlet, k));
            iin->InsertTimeValue(t,
                                 CollateLoadAt(e.InletStore, e.Inlet, k) + CollateLoadAt(e.DemandStore, e.InletDemand, k));
            iout->InsertTimeValue(t, CollateLoadAt(e.OutletStore, e.Outlet, k));
        }
    }
}

// Finds the engine's storage of a fuel store by position: the second store of a carrier at a site
// belongs to the second storage of that balance. The target's store list must therefore keep the
// order in which the engine's storages were created. If there are fewer storages, the result is
// null.
TeEngStorage* TeEngDataCollate::FuelStoreEngineStorage(TCollateStore& S) const
{
    const int32_t fi = [&] {
        for (int32_t i = 0; i < FT.FuelCount(); ++i)
            if (FT.FuelUid(i) == S.FuelID) return i;
        return -1;
    }();
    TeEngNodeEnergyTypeSpecific* b = fi >= 0 ? BalanceOf(S.SiteNdx, FT.FuelName(fi)) : nullptr;
    if (!b) return nullptr;
    int32_t pos = 0;
    for (TCollateStore* o : FT.FuelStores()) {
        if (o == &S) break;
        if (o->FuelID == S.FuelID && o->SiteNdx == S.SiteNdx) ++pos;
    }
    return pos < b->Storages().Count() ? b->Storages().Items(pos) : nullptr;
}

// Records a store whose content at T differs from the one wanted for that time, both as text and
// as a structured entry with the two values.
void TeEngDataCollate::CheckEndContent(const TCollateStore& S, TDateTime T, double Content)
{
    // When the content is handed on from month to month, only the end of the calculation has to
    // meet the wanted content.
    if (FFlags.TransferInMonthCalc && T != FCal.CalcEnd) return;
    const double wanted = const_cast<TCollateStore&>(S).UltimoStorage(T);
    if (EngCompareValue(wanted, Content) == 0) return;
    CollateAppendEntry(FCtx.fStoreContentNotMet, S.Name + QLatin1Char('\n') + FT.SiteName(S.SiteNdx));
    FCtx.StoreContentNotMetItems.push_back({S.Name, FT.SiteName(S.SiteNdx), true, Content, wanted});
}

void TeEngDataCollate::CollateFuelStores(TDateTime Start, TDateTime PeriodEnd)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t N = FSteps.N;
    for (TCollateStore* S : FT.FuelStores()) {
        TeEngStorage* st = FuelStoreEngineStorage(*S);
        // Stays empty if the engine has no storage for the store. It is still passed to AddToYear,
        // so a year that begins is cleared even then.
        TTimeValue work;
        if (st) {
            for (int32_t i = 0; i <= N - 1; ++i) {
                const TDateTime t = FSteps.At(Start, i);
                work.InsertTimeValue(t, st->GetSTu(i) + S->UnusedCapacity(t));
            }
            for (int32_t f = 0; f < FT.FuelCount(); ++f)
                if (FT.FuelUid(f) == S->FuelID) FT.SetFuelOptiResultSize(f, st->OptimalCapacity());
        }
        AddToYear(S->Series(TCollStoreSeries::Content, Y, true), work, YearStart());
        if (S->IncludeLoss) {
            TTimeValue* loss = S->Series(TCollStoreSeries::Loss, Y, true);
            if (st) ReserveYearOfSteps(loss);
            if (st && loss)
                // The loss of step i + 1 from that step's start on, so that the month's
                // integral holds the month's steps, not the step before it.
                for (int32_t i = 0; i <= N - 1; ++i)
                    loss->InsertTimeValue(FSteps.At(Start, i), CollateStorageLossOfStep(*st, i + 1, FFlags.UseMilpSolver));
            double sum = 0;
            CollateStoreTS(Start, PeriodEnd, loss, sum);
            S->SetMonthly(TCollStoreSeries::Loss, FCtx.fMonthNdx, sum);
        }
        if (st) CollateNodeStoreFlows(*S, *st, Start, PeriodEnd);
        CheckEndContent(*S, PeriodEnd, work.Value(PeriodEnd));
    }
}

// Derives the input and output of a store that sits directly on the node from its content and
// loss, and books their series, month sums and cycles.
void TeEngDataCollate::CollateNodeStoreFlows(TCollateStore& S, const TeEngStorage& St, TDateTime Start,
                                             TDateTime PeriodEnd)
{
    // A store on the node has no inlet or outlet: what it takes in and gives back in a
    // step is its content's change and its loss, the same heat inside and outside. Where
    // the target reads the inside series from the outside ones, only those are filled.
    const int32_t Y = FCtx.fYearNdx;
    const double hours = FSteps.StepHours();
    const TCollStoreSeries kinds[] = {TCollStoreSeries::Input, TCollStoreSeries::Output,
                                      TCollStoreSeries::InternalInput, TCollStoreSeries::InternalOutput};
    const size_t filled = S.ReadInsideAsOutside() ? 2 : 4;
    TTimeValue* series[4];
    // The series are fetched before anything is written, so a missing one leaves the store without
    // partly filled results.
    for (size_t i = 0; i < filled; ++i)
        if (!(series[i] = S.Series(kinds[i], Y, true))) return;
    for (size_t i = 0; i < filled; ++i) ReserveYearOfSteps(series[i]);
    for (int32_t i = 0; i <= FSteps.N - 1; ++i) {
        const int32_t k = i + 1;
        // Rising from 100 to 104 in a quarter hour with a loss of 1 gives 16 + 1 = 17, an input.
        // Falling by the same amount gives -16 + 1 = -15, an output of 15.
        const double net = (St.GetSTu(k) - St.GetSTu(k - 1)) / hours + CollateStorageLossOfStep(St, k, FFlags.UseMilpSolver);
        const TDateTime t = FSteps.At(Start, i);
        // Even positions are the two inputs and odd ones the two outputs. The sign decides which
        // side gets the flow, and the other gets 0 for the step.
        for (size_t j = 0; j < filled; ++j)
            series[j]->InsertTimeValue(t, j % 2 == 0 ? std::max(net, 0.0) : std::max(-net, 0.0));
    }
    double sums[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < filled; ++j) CollateStoreTS(Start, PeriodEnd, series[j], sums[j]);
    // Sums that were not filled inside are taken from outside: input from position 0 and output
    // from position 1. This also sets sums[3], which the cycles below are based on.
    for (size_t j = filled; j < 4; ++j) sums[j] = sums[j - 2];
    for (size_t j = 0; j < 4; ++j) S.SetMonthly(kinds[j], FCtx.fMonthNdx, sums[j]);
    // The full-discharge equivalents, as an inlet/outlet store's: what it gave from its
    // content over its capacity (the node's store showed none).
    S.SetMCycles(FCtx.fMonthNdx, S.StartCapacity > 0 ? sums[3] / S.StartCapacity : 0.0);
}

// Integrates the store series that CollateInletOutletStoreSeries filled over the month, and checks
// the content at the month's end.
void TeEngDataCollate::CollateInletOutletStoreMonth(TDateTime From, TDateTime To)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t M = FCtx.fMonthNdx;
    // The series is looked up without creating it, and the sum starts at 0.
    auto integral = [&](TCollateStore& S, TCollStoreSeries k) {
        double sum = 0;
        CollateStoreTS(From, To, S.Series(k, Y, false), sum);
        return sum;
    };
    for (TCollateStore* S : FT.InletOutletStores()) {
        const double out = integral(*S, TCollStoreSeries::Output);
        S->SetMonthly(TCollStoreSeries::Input, M, integral(*S, TCollStoreSeries::Input));
        S->SetMonthly(TCollStoreSeries::Output, M, out);
        // The full-discharge equivalents: what the outlet drew from the content over the
        // capacity. A store without capacity or outlet efficiency makes no cycles.
        const double cycles = S->StartCapacity > 0 && S->OutletEfficiency > 0
                                  ? out / S->StartCapacity * 100.0 / S->OutletEfficiency
                                  : 0.0;
        // An output of 900 from a capacity of 1000 at an outlet efficiency of 90 percent drew 1000
        // from the content, which makes one cycle.
        S->SetMCycles(M, cycles);
        S->SetMonthly(TCollStoreSeries::InternalInput, M, integral(*S, TCollStoreSeries::InternalInput));
        S->SetMonthly(TCollStoreSeries::InternalOutput, M, integral(*S, TCollStoreSeries::InternalOutput));
        // These series exist only for stores with a supply or a demand. Without one the month's
        // figure is left alone, and not set to 0.
        for (TCollStoreSeries k : {TCollStoreSeries::OfferedInlet, TCollStoreSeries::UsedInlet, TCollStoreSeries::Outflow})
            if (S->Series(k, Y, false)) S->SetMonthly(k, M, integral(*S, k) * S->EnergyUnitScale);
        if (S->IncludeLoss) S->SetMonthly(TCollStoreSeries::Loss, M, integral(*S, TCollStoreSeries::Loss));
        const TTimeValue* content = S->Series(TCollStoreSeries::Content, Y, false);
        CheckEndContent(*S, To, content ? content->Value(To) : 0.0);
    }
}

// --- carriers and transmissions ------------------------------------------------------------------

void TeEngDataCollate::CollateFuelSeries(TDateTime Start)
{
    const int32_t Y = FCtx.fYearNdx;
    std::vector<std::vector<double>> ownCons;
    std::vector<TTimeValue> ownConsTs, ownProdTs;
    // Reads for another number of carriers are not used, since the tables are indexed by carrier.
    const bool given = FReads && FReads->FuelCons.size() == size_t(std::max(FT.FuelCount(), 0));
    if (!given) ReadFuelFlows(Start, ownCons, ownConsTs, ownProdTs);
    const std::vector<std::vector<double>>& consAt = given ? FReads->FuelCons : ownCons;
    const std::vector<TTimeValue>& consTs = given ? FReads->FuelConsTs : ownConsTs;
    const std::vector<TTimeValue>& prodTs = given ? FReads->FuelProdTs : ownProdTs;
    TTimeValue cons;
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        Status(i, Start);
        const uint32_t id = FT.FuelUid(i);
        const TTimeValue* missing = FT.ImbalanceSeries(0, true, id, Y, false);
        const TTimeValue* c = &consTs[size_t(i)];
        if (missing) {
            cons.Clear();
            // Step k has its value at index k - 1 and its time k - 1 steps after Start.
            const std::vector<double>& ci = consAt[size_t(i)];
            for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
                const TDateTime d = FSteps.At(Start, k - 1);
                cons.InsertTimeValue(d, ci[size_t(k - 1)] - missing->Value(d));
            }
            c = &cons;
        }
        AddToYear(FT.FuelSeries(i, Y, false, true), *c, YearStart());
        AddToYear(FT.FuelSeries(i, Y, true, true), prodTs[size_t(i)], YearStart());
    }
}

// Sums each carrier's consumption and production at each step. If Peaks is given, the same walk
// also collects the month's highest flows of carriers and units, which saves ReadMonthlyPeaks a
// second evaluation.
void TeEngDataCollate::ReadFuelFlows(TDateTime Start, std::vector<std::vector<double>>& Cons,
                                     std::vector<TTimeValue>& ConsTs, std::vector<TTimeValue>& ProdTs,
                                     TFuelMonthPeaks* Peaks)
{
    const std::vector<TeEngEnergyConversionUnit*> units = EngineUnits();
    const size_t fuels = size_t(std::max(FT.FuelCount(), 0)), steps = size_t(std::max(FSteps.N - 1, 0));
    const size_t nu = units.size();
    Cons.assign(fuels, {});
    ConsTs.assign(fuels, TTimeValue{});
    ProdTs.assign(fuels, TTimeValue{});
    std::vector<TDateTime> times(steps);
    for (int32_t k = 1; k <= FSteps.N - 1; ++k) times[size_t(k - 1)] = FSteps.At(Start, k - 1);
    // The steps 1 .. N - 1 in runs of one peaks' month window each (-1: none), as
    // ReadMonthlyPeaks walks them.
    struct TStepRun {
        // A run covers the steps from First up to but not including End. Steps 1 to 744 in window
        // 0 and 745 to 1416 in window 1 give {1, 745, 0} and {745, 1417, 1}.
        int32_t First = 1, End = 1, Window = -1;
    };
    std::vector<TStepRun> runs;
    std::vector<int32_t> window(steps, -1);
    if (Peaks) {
        Peaks->Whole = true;
        Peaks->Months.clear();
        for (TDateTime m = Peaks->From; m < Peaks->To; m = CollateNextMonth(m)) {
            TCollateModelReads::TPeaks& w = Peaks->Months.emplace_back();
            w.From = m;
            w.To = std::min(Peaks->To, CollateNextMonth(m));
            w.Fc.assign(fuels, 0.0);
            w.Fp.assign(fuels, 0.0);
            // Indexed by carrier * units + unit, the layout that ReadMonthlyPeaks and
            // CollateMonthlyPeaks use too.
            w.Uc.assign(fuels * nu, 0.0);
            w.Up.assign(fuels * nu, 0.0);
        }
        // The windows follow one another as the steps' times rise.
        const size_t windows = Peaks->Months.size();
        size_t w = 0;
        TDateTime from = windows ? Peaks->Months[0].From : 0, to = windows ? Peaks->Months[0].To : 0;
        for (int32_t k = 1; k <= FSteps.N - 1 && w < windows; ++k) {
            const TDateTime t = FSteps.TimeOfStep(k);
            // Advances to the window that contains the time. After the last window the search
            // ends, and the remaining steps keep -1, so they add to the series but to no peak.
            while (!(t < to) && ++w < windows) {
                from = Peaks->Months[w].From;
                to = Peaks->Months[w].To;
            }
            if (w < windows && !(t < from)) window[size_t(k - 1)] = int32_t(w);
        }
    }
    for (int32_t k = 1; k <= FSteps.N - 1; ++k)
        if (runs.empty() || runs.back().Window != window[size_t(k - 1)])
            runs.push_back({k, k + 1, window[size_t(k - 1)]});
        else
            runs.back().End = k + 1;
    // The steps' consumption and production of a carrier (zeroed once, not per carrier).
    std::vector<double> cons(steps), prod(steps);
    std::vector<std::vector<double>> demandAt;
    // Each line's unit and carrier (f * units + u) for the peaks.
    std::vector<size_t> inUF, outUF;
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        const uint32_t id = FT.FuelUid(i);
        const QString name = FT.FuelName(i);
        const int32_t demands = FT.DemandCount(id);
        // The units' lines of the carrier are found once, not at every step.
        const TCarrierLines inputs(units, name, false), outputs(units, name, true);
        if (Peaks && Peaks->Whole) {
            // The peaks read each unit's line of the first part of the carrier each way:
            // the same lines, one at most each way, or the peaks are read on their own.
            inUF.assign(inputs.Lines().size(), 0);
            outUF.assign(outputs.Lines().size(), 0);
            for (size_t u = 0; u < nu && Peaks->Whole; ++u) {
                TeEngEnergyConversionUnit* e = units[u];
                if (!e) continue;
                for (const auto& [lines, uf, output] :
                     {std::tuple{&inputs, &inUF, false}, std::tuple{&outputs, &outUF, true}}) {
                    // Counts the unit's lines among the carrier's and notes for each the place in
                    // the peak table, so the step loop needs no search.
                    int32_t found = 0;
                    TeEngBaseDataLoads* line = nullptr;
                    for (size_t q = 0; q < lines->Lines().size(); ++q)
                        if (lines->Lines()[q].first == e) {
                            ++found;
                            line = lines->Lines()[q].second;
                            (*uf)[q] = size_t(i) * nu + u;
                        }
                    // Two lines of one unit would each set the peak on their own, and a line other
                    // than the one ReadMonthlyPeaks takes would give another value. Either case
                    // discards the peaks for all carriers. A unit without a line passes, as both
                    // pointers are null.
                    if (found > 1 || line != CollateLineNamed(e, name, output)) Peaks->Whole = false;
                }
            }
        }
        ConsTs[size_t(i)].Reserve(int32_t(steps));
        ProdTs[size_t(i)].Reserve(int32_t(steps));
        // Each demand's values for all steps, added to the units' flow step by step in
        // the demands' order.
        demandAt.resize(size_t(std::max(demands, 0)));
        for (int32_t j = 0; j < demands; ++j) {
            demandAt[size_t(j)].resize(steps);
            FT.DemandsInBasePUAt(id, j, times, demandAt[size_t(j)]);
        }
        // Step by step the units' flows and the demands; in a peaks' month window each
        // line's load also goes to its unit's peak and the sums to the carrier's.
        const bool peaks = Peaks && Peaks->Whole;
        for (const TStepRun& run : runs) {
            TCollateModelReads::TPeaks* w = peaks && run.Window >= 0 ? &Peaks->Months[size_t(run.Window)] : nullptr;
            if (!w) {
                for (int32_t k = run.First; k < run.End; ++k) {
                    const size_t at = size_t(k - 1);
                    double c = inputs.Empty() ? 0.0 : inputs.FlowAt(k);
                    const double p = outputs.Empty() ? 0.0 : outputs.FlowAt(k);
                    for (int32_t j = 0; j < demands; ++j) c += demandAt[size_t(j)][at];
                    cons[at] = c;
                    prod[at] = p;
                }
                continue;
            }
            double* uc = w->Uc.data();
            double* up = w->Up.data();
            // The carrier's peaks are kept in local variables during the run and written back
            // after it.
            double fc = w->Fc[size_t(i)], fp = w->Fp[size_t(i)];
            for (int32_t k = run.First; k < run.End; ++k) {
                const size_t at = size_t(k - 1);
                // FlowAt's sums, each line's load also kept for its unit's peak.
                double c = 0, p = 0;
                for (size_t q = 0; q < inputs.Lines().size(); ++q) {
                    const auto& [u, l] = inputs.Lines()[q];
                    const double v = l->CachedLoad(k, u->GetDelta(k));
                    c += v;
                    uc[inUF[q]] = std::max(uc[inUF[q]], v);
                }
                for (size_t q = 0; q < outputs.Lines().size(); ++q) {
                    const auto& [u, l] = outputs.Lines()[q];
                    const double v = l->CachedLoad(k, u->GetDelta(k));
                    p += v;
                    up[outUF[q]] = std::max(up[outUF[q]], v);
                }
                // Taken before the demands are added: the peak is that of the units alone, as in
                // ReadMonthlyPeaks, while the series below includes the demands.
                fc = std::max(fc, c);
                fp = std::max(fp, p);
                for (int32_t j = 0; j < demands; ++j) c += demandAt[size_t(j)][at];
                cons[at] = c;
                prod[at] = p;
            }
            w->Fc[size_t(i)] = fc;
            w->Fp[size_t(i)] = fp;
        }
        Cons[size_t(i)].assign(cons.begin(), cons.end());
        ConsTs[size_t(i)].InsertTimeValues(times.data(), cons.data(), steps);
        ProdTs[size_t(i)].InsertTimeValues(times.data(), prod.data(), steps);
    }
}

// Books the flows and losses of each connection in both directions. The mutex is held until the
// method returns.
void TeEngDataCollate::CollateTransmissions(int32_t AYNdx, TDateTime AStartDt, TDateTime AEndDt)
{
    TMySemaphoreLock lock(FCtx.GlbMutex, FCtx.ChainHolder());
    const int32_t N = FSteps.N;
    // A connection is one engine object for each direction. It is identified by its owner and by
    // the indices of the sites it leads from and to; null means that direction does not exist.
    auto find = [&](void* item, uint32_t from, uint32_t to) -> TeEngTransmission* {
        const int32_t a = FT.UIDToSiteNdx(from), b = FT.UIDToSiteNdx(to);
        TeEngTransmissionList& list = FEng.Transmissions();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TeEngTransmission* tr = list.Items(i);
            if (tr->OwnerObject() == item && tr->NodeFrom() && tr->NodeTo() && tr->NodeFrom()->NodeIndex() == a &&
                tr->NodeTo()->NodeIndex() == b)
                return tr;
        }
        return nullptr;
    };
    TTimeValue flow, loss;
    for (int32_t i = 0; i < FT.TransmissionCount(); ++i) {
        const TCollateTransmission T = FT.Transmission(i);
        if (!T.CanAToB && !T.CanBToA) continue;
        TeEngTransmission* ab = find(T.Item, T.SiteA, T.SiteB);
        TeEngTransmission* ba = find(T.Item, T.SiteB, T.SiteA);
        // Opposite flows in the same step are netted before anything is read, so the series and
        // sizes below see the result.
        NetTransmissionFlows(ab, ba, T.CanAToB, T.CanBToA, N);
        // One size serves both directions, so the larger counts: 500 and 300 with a factor of 1000
        // give 0.5. A factor of 0 is left out, as it would divide by zero.
        if (T.OptiUsed && T.CapacityUnitToSettingsUnit != 0)
            FT.SetTransmissionOptiResultSize(
                i, std::max(ab ? ab->OptimalCapacity() : 0.0, ba ? ba->OptimalCapacity() : 0.0) /
                       T.CapacityUnitToSettingsUnit);
        for (const auto& [allowed, tr, kFlow, kLoss] :
             {std::tuple{T.CanAToB, ab, TCollTransSeries::TransmittedAB, TCollTransSeries::LossAB},
              std::tuple{T.CanBToA, ba, TCollTransSeries::TransmittedBA, TCollTransSeries::LossBA}}) {
            if (!allowed || !tr) continue;
            flow.Clear();
            loss.Clear();
            for (int32_t k = 1; k <= N - 1; ++k) {
                const TDateTime t = FSteps.At(AStartDt, k - 1);
                flow.InsertTimeValue(t, tr->GetTRap(k));
                loss.InsertTimeValue(t, tr->GetLoss(k));
            }
            AddToYear(FT.TransmissionSeries(i, kFlow, AYNdx, true), flow, YearStart());
            AddToYear(FT.TransmissionSeries(i, kLoss, AYNdx, true), loss, YearStart());
        }
        if (FFlags.IncludeTransmissionConstraints && T.Hydraulic) FT.GenerateHydraulics(i, AStartDt, AEndDt, AYNdx, YearStart());
    }
}

// Integrates the connections' series over the month. A series that does not exist leaves its
// monthly figure alone.
void TeEngDataCollate::CollateTransmissionMonth(TDateTime From, TDateTime To)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t M = FCtx.fMonthNdx;
    for (int32_t i = 0; i < FT.TransmissionCount(); ++i) {
        for (TCollTransSeries k : {TCollTransSeries::TransmittedAB, TCollTransSeries::TransmittedBA,
                                   TCollTransSeries::LossAB, TCollTransSeries::LossBA, TCollTransSeries::WorkOfPumps})
            if (const TTimeValue* ts = FT.TransmissionSeries(i, k, Y, false))
                FT.SetTransmissionMonthly(i, k, M, ts->SumValue(From, To));
        FT.SetTransmissionMaxima(i, M, From, To);
    }
}

void TeEngDataCollate::CollateOptimizedSizes()
{
    for (TCollateStore* S : FT.FuelStores()) {
        TeEngNodeEnergyTypeSpecific* b = BalanceOf(S->SiteNdx, S->EnergyTypeStr);
        // The engine's capacity is brought back to the store's own unit, so a scale of 0 cannot be
        // used and leaves the size as it was.
        if (b && b->Storage() && S->EnergyUnitScale != 0)
            S->SetOptiResultSize(b->Storage()->OptimalCapacity() / S->EnergyUnitScale);
    }
    for (int32_t U = 0; U < FT.UnitCount(); ++U)
        if (TeEngEnergyConversionUnit* e = FT.EngineUnit(U, FEng)) FT.SetUnitOptiResultDelta(U, e->OptimalCapacityDelta());
    // A market without a unit of its direction keeps its size.
    if (const TExternalElectricityMapping* map = FCtx.fExternalElectricityMapping.get())
        for (int32_t m = 0; m < FT.MarketCount(); ++m) {
            // The market's setting decides which direction is optimised, and so from which map the
            // unit is taken.
            const bool exp = FT.MarketOptiExport(m);
            if (TeEngEnergyConversionUnit* u = (exp ? map->ExportECUList : map->ImportECUList).value(uint32_t(m), nullptr))
                FT.SetMarketOptiResultDelta(m, u->OptimalCapacityDelta());
        }
}

// --- peaks, units, demands --------------------------------------------------------------------

const TCollateModelReads::TPeaks* TeEngDataCollate::MonthReads(TDateTime From, TDateTime To) const
{
    // Only a window with exactly the same bounds counts. Null tells the caller to evaluate the
    // figures itself.
    if (FReads)
        for (const TCollateModelReads::TPeaks& p : FReads->Peaks)
            if (p.From == From && p.To == To) return &p;
    return nullptr;
}

// Finds the month's highest consumption and production of each carrier and unit, either copied
// from the peaks of ReadFuelFlows or evaluated step by step.
void TeEngDataCollate::ReadMonthlyPeaks(TDateTime From, TDateTime To, TCollateModelReads::TPeaks& R, bool WithDemands,
                                        const TFuelMonthPeaks* Peaks)
{
    R.DemandPeaks.clear();
    for (int32_t i = 0; i < FT.FuelCount() && WithDemands; ++i) {
        // The demands' peaks form one flat list, by carrier and then by demand.
        // CollateDemandsAndFuelBalance counts through it in this order, so both loops have to
        // match.
        const uint32_t id = FT.FuelUid(i);
        for (int32_t j = 0; j < FT.DemandCount(id); ++j) R.DemandPeaks.push_back(FT.MaxDemandInBasePU(id, j, From, To));
    }
    R.From = From;
    R.To = To;
    if (Peaks && Peaks->Whole)
        for (const TCollateModelReads::TPeaks& w : Peaks->Months)
            if (w.From == From && w.To == To) {
                R.Fc = w.Fc;
                R.Fp = w.Fp;
                R.Uc = w.Uc;
                R.Up = w.Up;
                return;
            }
    const int32_t fuels = FT.FuelCount();
    const int32_t unitCount = FT.UnitCount();
    const std::vector<TeEngEnergyConversionUnit*> units = EngineUnits();
    const size_t nf = size_t(std::max(fuels, 0)), nuf = nf * size_t(std::max(unitCount, 0));
    R.Fc.assign(nf, 0.0);
    R.Fp.assign(nf, 0.0);
    R.Uc.assign(nuf, 0.0);
    R.Up.assign(nuf, 0.0);
    std::vector<double>& fc = R.Fc;
    std::vector<double>& fp = R.Fp;
    std::vector<double>& uc = R.Uc;
    std::vector<double>& up = R.Up;
    std::vector<double> sc(nf), sp(nf);
    std::vector<size_t> touched;  // the carriers with a line, rising
    std::vector<QString> names(nf);
    for (int32_t i = 0; i < fuels; ++i) names[size_t(i)] = FT.FuelName(i);
    // Each unit's lines of each carrier, found once rather than at every step, and only
    // the pairs with a line: a missing line's flow is +0, which leaves the sums (never -0,
    // they start at +0) and the peaks (at least +0) as they are.
    struct TPeakLines {
        TeEngEnergyConversionUnit* Unit = nullptr;
        size_t First = 0, End = 0;  // into pairs
    };
    struct TPeakPair {
        size_t Fuel = 0, UF = 0;
        TeEngBaseDataLoads *In = nullptr, *Out = nullptr;
    };
    std::vector<TPeakLines> lines;
    std::vector<TPeakPair> pairs;
    for (int32_t u = 0; u < unitCount; ++u)
        if (TeEngEnergyConversionUnit* e = units[size_t(u)]) {
            TPeakLines& l = lines.emplace_back();
            l.Unit = e;
            l.First = pairs.size();
            for (int32_t f = 0; f < fuels; ++f) {
                TeEngBaseDataLoads* in = CollateLineNamed(e, names[size_t(f)], false);
                TeEngBaseDataLoads* out = CollateLineNamed(e, names[size_t(f)], true);
                if (in || out) pairs.push_back({size_t(f), size_t(f * unitCount + u), in, out});
            }
            l.End = pairs.size();
        }
    // A carrier without a line sums +0 at every step: its peaks stay +0.
    for (const TPeakPair& q : pairs) touched.push_back(q.Fuel);
    // Several units can have a line of the same carrier, so the list is sorted and freed of
    // duplicates. Each carrier's sums are then reset and compared once for each step.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
        const TDateTime t = FSteps.TimeOfStep(k);
        if (t < From) continue;
        if (!(t < To)) break;
        for (const size_t f : touched) sc[f] = sp[f] = 0.0;
        for (const TPeakLines& l : lines) {
            // The delta applies to the whole unit, so it is fetched once and used for each of its
            // lines.
            const double delta = l.Unit->GetDelta(k);
            for (size_t i = l.First; i < l.End; ++i) {
                const TPeakPair& q = pairs[i];
                const double c = q.In ? q.In->CachedLoad(k, delta) : 0.0;
                const double p = q.Out ? q.Out->CachedLoad(k, delta) : 0.0;
                sc[q.Fuel] += c;
                sp[q.Fuel] += p;
                uc[q.UF] = std::max(uc[q.UF], c);
                up[q.UF] = std::max(up[q.UF], p);
            }
        }
        // A carrier's peak is the highest sum in one step. Two units that reach 10 in different
        // steps and are otherwise idle give a carrier peak of 10, not 20.
        for (const size_t f : touched) {
            fc[f] = std::max(fc[f], sc[f]);
            fp[f] = std::max(fp[f], sp[f]);
        }
    }
}

// Books the month's peaks from the reads of this window, or evaluates them now.
void TeEngDataCollate::CollateMonthlyPeaks(TDateTime From, TDateTime To)
{
    const int32_t fuels = FT.FuelCount();
    const int32_t unitCount = FT.UnitCount();
    const int32_t M = FCtx.fMonthNdx;
    TCollateModelReads::TPeaks own;
    const TCollateModelReads::TPeaks* r = MonthReads(From, To);
    if (!r) {
        // The demands' peaks are left out here; without reads CollateDemandsAndFuelBalance asks
        // the target for them.
        ReadMonthlyPeaks(From, To, own, false);
        r = &own;
    }
    const std::vector<double>& fc = r->Fc;
    const std::vector<double>& fp = r->Fp;
    const std::vector<double>& uc = r->Uc;
    const std::vector<double>& up = r->Up;
    for (int32_t f = 0; f < fuels; ++f) {
        FT.SetMFuelPeak(M, f, false, fc[size_t(f)]);
        FT.SetMFuelPeak(M, f, true, fp[size_t(f)]);
        for (int32_t u = 0; u < unitCount; ++u) {
            FT.SetUnitMonthly(TCollUnitMonthly::FuelConsumptionPeak, M, u, f, uc[size_t(f * unitCount + u)]);
            FT.SetUnitMonthly(TCollUnitMonthly::FuelProductionPeak, M, u, f, up[size_t(f * unitCount + u)]);
        }
    }
}

void TeEngDataCollate::CollateUnitCapacityMonth(int32_t U, TDateTime From, TDateTime To)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t M = FCtx.fMonthNdx;
    // Set here for the unit's two following calls. A market index of -1 means no market, and the
    // sums then have one group.
    FMarketNdx = FGroups.HasMarkets() ? FT.UnitMarketIndex(U) : -1;
    FGroupCount = FMarketNdx >= 0 ? std::max(FGroups.Markets->PriorityGroupCount(FMarketNdx), 1) : 1;
    Status(U, From);
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        // A carrier without a capacity series keeps its monthly figure untouched.
        if (TTimeValue* ts = FT.UnitFlowSeries(U, TCollUnitFlow::CapIn, i, Y, false))
            FT.SetUnitMonthly(TCollUnitMonthly::FuelConsumptionCap, M, U, i, ts->MaxValuePer(From, To));
        if (TTimeValue* ts = FT.UnitFlowSeries(U, TCollUnitFlow::CapOut, i, Y, false))
            FT.SetUnitMonthly(TCollUnitMonthly::FuelProdCap, M, U, i, ts->MaxValuePer(From, To));
    }
}

// Settles whether the unit was running when the month began and resets the buffers for its
// integrals. The first month of a year takes the state from the target.
void TeEngDataCollate::UpdateOperationAtMonthStart(int32_t U, TDateTime From)
{
    FEnergy.assign(size_t(FGroupCount), 0.0);
    FOperTime.assign(size_t(FGroupCount), 0.0);
    // The vector belongs to the caller and may still be too short. Growing it keeps the flags
    // already set and starts new ones as not running.
    if (FOperation0.size() < size_t(FT.UnitCount())) FOperation0.resize(size_t(FT.UnitCount()), false);
    if (FCtx.fMonthNdx % 12 == 0) {
        FOperation0[size_t(U)] = FT.OperFromStart(U);
        return;
    }
    const int32_t Y = FCtx.fYearNdx;
    for (bool output : {false, true})
        for (int32_t i = 0; i < FT.FuelCount(); ++i) {
            if (!FT.CanUseCarrier(U, i, output)) continue;
            const TTimeValue* ts =
                FT.UnitFlowSeries(U, output ? TCollUnitFlow::PowerOut : TCollUnitFlow::PowerIn, i, Y, false);
            // One flow above 0 at the month's start is enough, whatever the carrier or direction.
            // Without any, the flag stays as it was.
            if (ts && ts->Value(From) > 0) {
                FOperation0[size_t(U)] = true;
                return;
            }
        }
}

// Three starts in quarter-hour steps give an integral of 0.75 hours, and times 4 that is 3.
// Rounding removes what the floating-point sum leaves over.
double TeEngDataCollate::FlagCount(const TTimeValue& Flags, TDateTime From, TDateTime To) const
{
    // A flag is 1 for the step it is raised in: its integral is the count times the step's
    // hours, and a count is a whole number at every step length.
    return std::round(Flags.SumValue(From, To) * double(std::max(FFlags.TimestepsPerHour, 1)));
}

// Integrates the CO2 of a fuel flow over the month. Power and factor are those at the start of
// each step. A missing or empty series gives 0.
double TeEngDataCollate::CO2OfFuelSeries(const TTimeValue* P, int32_t k, TDateTime From, TDateTime To) const
{
    if (!P || P->Count() == 0) return 0;
    TEcoCollateCalendar grid = FCal;
    // Four steps an hour make 15 minutes. The division is in whole numbers, so there may be at
    // most 60 steps an hour for the step to be a minute or more and the loop to advance.
    grid.StepMinutes = 60 / std::max(FFlags.TimestepsPerHour, 1);
    double sum = 0;
    TDateTime t = From;
    TTimeValue::TValueWalk walk;
    double v = walk.Value(*P, t);
    // grid.StepTime(From, j) with From's milliseconds taken once: the same integers.
    const int64_t ms0 = DateTimeToMilliseconds(From), stepMs = int64_t(grid.StepMinutes) * 60000;
    for (int64_t j = 1;; ++j) {
        const TDateTime b = MillisecondsToDateTime(ms0 + j * stepMs);
        if (b > To) break;
        // Times are in days, so the difference times 24 gives hours: 0.25 for a quarter hour. The
        // value still belongs to t here; the next one is read after the sum.
        sum += FT.CO2FromFuel(v, k, t) * (b - t) * 24.0;
        t = b;
        v = walk.Value(*P, b);
    }
    return sum;
}

// Keeps for each group the longest operating time among the unit's carriers: 300 and then 420
// hours leave 420. Times of 0.5 or less are not booked.
void TeEngDataCollate::RaiseOperTime(int32_t U)
{
    const int32_t M = FCtx.fMonthNdx;
    for (int32_t g = 0; g < FGroupCount && size_t(g) < FOperTime.size(); ++g)
        if (FOperTime[size_t(g)] > FT.GetUnitMonthly(TCollUnitMonthly::OperTime, M, U, g) && FOperTime[size_t(g)] > 0.5)
            FT.SetUnitMonthly(TCollUnitMonthly::OperTime, M, U, g, FOperTime[size_t(g)]);
}

// Books the unit's energy, CO2, full-load hours, operating time and counts for the month. It
// relies on the market, the group count and the operation flag set by the two calls before it.
void TeEngDataCollate::CollateUnitMonth(int32_t U, TDateTime From, TDateTime To)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t M = FCtx.fMonthNdx;
    const bool op0 = size_t(U) < FOperation0.size() && FOperation0[size_t(U)];
    double co2Prod = 0, co2Consum = 0;
    const TTimeValue* capSeries = nullptr;
    // The integrals taken before the turn over the unit's own series, where they are those
    // over the year's series; the rest is integrated here.
    const TCollateModelReads::TUnit::TMonth* reads = UnitMonthReads(U, From, To);
    auto flowReads = [reads](int32_t k, bool output) -> const TCollateModelReads::TUnit::TMonth::TFlow* {
        if (reads)
            for (const TCollateModelReads::TUnit::TMonth::TFlow& f : reads->Flows)
                if (f.Fuel == k && f.Output == output) return &f;
        return nullptr;
    };
    for (bool output : {false, true})
        for (int32_t k = 0; k < FT.FuelCount(); ++k) {
            const TTimeValue* P =
                FT.UnitFlowSeries(U, output ? TCollUnitFlow::PowerOut : TCollUnitFlow::PowerIn, k, Y, false);
            capSeries = FT.UnitFlowSeries(U, output ? TCollUnitFlow::CapOut : TCollUnitFlow::CapIn, k, Y, false);
            if (!P) continue;
            if (const TCollateModelReads::TUnit::TMonth::TFlow* f = flowReads(k, output)) {
                FEnergy = f->Energy;
                FOperTime = f->OperTime;
            } else {
                CollateEnergyFromTS(From, To, P, FEnergy, FT.FacPowerToEnergy(k), FOperTime, op0, FMarketNdx, capSeries,
                                    FGroups);
            }
            // The energy is split by priority group, and the carrier's figure is the sum over the
            // groups.
            const double sum = std::accumulate(FEnergy.begin(), FEnergy.end(), 0.0);
            // Adds the unit's share to the carrier's total, so each unit may be booked only once
            // for a month.
            FT.SetMFuel(M, k, output, FT.GetMFuel(M, k, output) + sum);
            FT.SetUnitMonthly(output ? TCollUnitMonthly::FuelProduction : TCollUnitMonthly::FuelConsumption, M, U, k,
                              sum);
            // The input of a carrier with a fuel market counts as CO2 produced, and its output as
            // CO2 consumed.
            if (FT.HasFuelMarket(k)) (output ? co2Consum : co2Prod) += CO2OfFuelSeries(P, k, From, To);
            RaiseOperTime(U);
        }
    FT.SetUnitMonthly(TCollUnitMonthly::CO2Prod, M, U, 0, co2Prod);
    FT.SetUnitMonthly(TCollUnitMonthly::CO2Consum, M, U, 0, co2Consum);
    if (reads) {
        // Only the energy is taken over here. The operating time is set with the operation flags a
        // few lines below.
        FEnergy = reads->FullLoadEnergy;
    } else {
        CollateEnergyFromTS(From, To, FT.UnitSeries(U, TCollUnitSeries::FullLoad, Y, false), FEnergy, 1.0, FOperTime,
                            op0, FMarketNdx, capSeries, FGroups);
    }
    FT.SetUnitMonthly(TCollUnitMonthly::FullLoadHours, M, U, 0, std::accumulate(FEnergy.begin(), FEnergy.end(), 0.0));
    if (reads) {
        FEnergy = reads->OperEnergy;
        FOperTime = reads->OperTime;
    } else {
        CollateEnergyFromTS(From, To, FT.UnitSeries(U, TCollUnitSeries::Operation, Y, false), FEnergy, 1.0, FOperTime,
                            op0, FMarketNdx, capSeries, FGroups);
    }
    for (int32_t g = 0; g < FGroupCount && size_t(g) < FOperTime.size(); ++g)
        FT.SetUnitMonthly(TCollUnitMonthly::OperTime, M, U, g, FOperTime[size_t(g)]);
    // The starts and stops booked against the state before the period are counted over the
    // year's series.
    const bool startsRead = reads && FOwnSeries[size_t(U)] == 1;
    auto sum = [&](TCollUnitSeries k, bool UseRead, double Read) {
        if (UseRead) return Read;
        const TTimeValue* ts = FT.UnitSeries(U, k, Y, false);
        return ts ? FlagCount(*ts, From, To) : 0.0;
    };
    FT.SetUnitMonthly(TCollUnitMonthly::TurnOns, M, U, 0,
                      sum(TCollUnitSeries::Start, startsRead, reads ? reads->TurnOns : 0));
    FT.SetUnitMonthly(TCollUnitMonthly::Stops, M, U, 0, sum(TCollUnitSeries::Stop, startsRead, reads ? reads->Stops : 0));
    // The mending never touches load changes, so their count is taken from the reads whenever
    // there are any.
    FT.SetUnitMonthly(TCollUnitMonthly::LoadChanges, M, U, 0,
                      sum(TCollUnitSeries::LoadChange, reads != nullptr, reads ? reads->LoadChanges : 0));
}

void TeEngDataCollate::CollateDemandsAndFuelBalance(TDateTime From, TDateTime To)
{
    // Books the month's demands and completes each carrier's balance with what is not a unit's
    // flow: demands, trade, losses and rejected energy.
    const int32_t M = FCtx.fMonthNdx;
    constexpr uint32_t kElectricity = 103;
    const TCollateModelReads::TPeaks* r = MonthReads(From, To);
    // Position in the flat list of demand peaks. It must move on for each demand, also when the
    // value is asked from the target, or the following demands would get the wrong peaks.
    size_t peak = 0;
    const std::vector<TCollateRejection> rejections = FT.Rejections();
    for (int32_t i = 0; i < FT.FuelCount(); ++i) {
        const uint32_t id = FT.FuelUid(i);
        for (int32_t j = 0; j < FT.DemandCount(id); ++j) {
            for (int32_t s = 0; s < FT.SiteCount(); ++s) {
                if (!FT.DemandSiteOK(j, s, id)) continue;
                if (id == kElectricity) {
                    const int32_t mk = FT.DemandMarketIndex(id, j);
                    // Electricity is booked separately for each priority group of the demand's
                    // market, with at least one group. Other carriers have a single figure on
                    // group 0.
                    const int32_t g = FGroups.Markets ? std::max(FGroups.Markets->PriorityGroupCount(mk), 1) : 1;
                    for (int32_t p = 0; p < g; ++p)
                        FT.SetMDemand(M, id, j, p, s, FT.DemandPrioInBaseEU(id, j, p, s, From, To));
                } else {
                    FT.SetMDemand(M, id, j, 0, s, FT.DemandPrioInBaseEU(id, j, -1, s, From, To));
                }
            }
            FT.SetMDemandPeak(M, id, j,
                              r && peak < r->DemandPeaks.size() ? r->DemandPeaks[peak]
                                                                : FT.MaxDemandInBasePU(id, j, From, To));
            ++peak;
        }
        // What the sites' rejection units took of the carrier in the month is consumed too:
        // without it a rejected heat was produced and went nowhere in the Resources row.
        // Only their dumps count: a market's sink at a node (a store trading on it, a market
        // at its own site) holds the engine's "without limit" in every step, and what it
        // takes is the market's export.
        double rejected = 0;
        std::vector<const TeEngNodeEnergyTypeSpecific*> dumps;
        for (const TCollateRejection& r : rejections) {
            const TeEngNodeEnergyTypeSpecific* b = r.FuelID == id ? BalanceOf(r.SiteNdx, FT.FuelName(i)) : nullptr;
            // Several rejection units can share one balance, whose dump already holds their total.
            // Keeping each balance once avoids counting it again.
            if (b && b->Dump() && std::find(dumps.begin(), dumps.end(), b) == dumps.end()) dumps.push_back(b);
        }
        for (const TeEngNodeEnergyTypeSpecific* b : dumps)
            for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
                const TDateTime t = FSteps.TimeOfStep(k);
                if (t < From) continue;
                if (!(t < To)) break;
                // Power times the step's length in hours: 400 over a quarter hour adds 100.
                rejected += b->GetDUap(k) * double(FSteps.StepMinutes) / 60.0;
            }
        // Adds to the units' consumption that CollateUnitMonth has booked, so it must run after
        // that pass and once for each month.
        FT.SetMFuel(M, i, false,
                    FT.GetMFuel(M, i, false) + FT.GetMDemandTotal(M, id) + FT.GetMExport(M, id) +
                        FT.GetMStorageLoss(M, id) + FT.GetMConversionLoss(M, id) + FT.GetMTransmissionLoss(M, id) +
                        rejected);
        // Imported energy counts on the production side, as it is available to the balance in the
        // same way.
        FT.SetMFuel(M, i, true, FT.GetMFuel(M, i, true) + FT.GetMImport(M, id));
    }
}

// --- trading ---------------------------------------------------------------------------------------

TDateTime TeEngDataCollate::LastTradedDtFromPlannedElecProd() const
{
    // Without a planned trade the calculation's start is returned. Bids set by the user do not
    // count, and a planned production of -1 or less means there is no plan. The last match in the
    // order of the units and their trade lists is taken.
    TDateTime result = FCal.CalcStart;
    for (int32_t U = 0; U < FT.UnitCount(); ++U)
        for (const TCollateTrade& r : FT.UnitTrades(U))
            if (r.PlannedElecProd > -1 && !r.UserDefinedBid) result = r.Time;
    return result;
}

void TeEngDataCollate::CollateTradeMonthlyValues() { FCtx.fLastTradedDt = LastTradedDtFromPlannedElecProd(); }

void TeEngDataCollate::CollateTradeEnergyUnitsTimeseries()
{
    for (int32_t U = 0; U < FT.UnitCount(); ++U) {
        TTimeValue* ts = FT.UnitSpotBiddingPriceSeries(U, true);
        if (!ts) continue;
        // The trades give the whole series, so what an earlier run left is removed first.
        ts->Clear();
        for (const TCollateTrade& r : FT.UnitTrades(U)) ts->InsertTimeValue(r.Time, r.SpotBidPrice);
    }
}

// --- month-end state ------------------------------------------------------------------------------

void TeEngDataCollate::StoreMonthEndState(TDateTime Start, TDateTime ATime)
{
    // Saves the state at ATime, from which the next month can start: the stores' contents and the
    // units' deltas. A time before the first step has no state to save.
    const int32_t k = FSteps.StepIndexOf(ATime);
    const int32_t M = FCtx.fMonthNdx;
    if (k < 1) return;
    for (TCollateStore* S : FT.InletOutletStores()) {
        const TStoreEngine e = FindInletOutletUnits(*S);
        // The content of index k - 1 is the one at the start of step k. If ATime is the start of
        // step 745, that is index 744. The size test leaves out a storage whose array does not
        // reach that far.
        if (e.Storage && k - 1 < int32_t(e.Storage->STuArr().size())) S->SetLastContent(M, e.Storage->GetSTu(k - 1));
    }
    for (TCollateStore* S : FT.FuelStores()) {
        const TeEngStorage* st = FuelStoreEngineStorage(*S);
        if (!st) continue;
        // The value the content series gets at ATime, made as CollateFuelStores makes
        // the month's points (the series itself is filled only in the period's turn).
        TTimeValue content;
        for (int32_t i = 0; i <= FSteps.N - 1; ++i) {
            const TDateTime t = FSteps.At(Start, i);
            content.InsertTimeValue(t, st->GetSTu(i) + S->UnusedCapacity(t));
        }
        S->SetLastContent(M, content.Value(ATime));
    }
    // The delta saved is that of step k - 1, the last step before ATime; for k = 1 it is the
    // initial state at index 0.
    for (int32_t U = 0; U < FT.UnitCount(); ++U)
        if (TeEngEnergyConversionUnit* e = FT.EngineUnit(U, FEng))
            if (k - 1 < int32_t(e->DeltaArr().size())) FT.SetLastDelta(U, M, e->GetDelta(k - 1));
}

}  // namespace kx
