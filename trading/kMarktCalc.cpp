/*
 * Walks a project period one time step at a time and simulates the electricity trade in each:
 * day-ahead planning, a check of the spot trade, the regulating trade, then the ordinary
 * calculation. RunSimulation reads the project into one view, and Walk then sets up the step
 * arithmetic and calls Trade1TimeStep for each step up to the closing one, which runs the final
 * calculation. The calculations pass through CalculateInMode, which stops starting new ones once
 * an abort or a failure is known, so the code above it need not test for either after each run.
 * The steps share the lock index, the storage deviations and the units' trade arrays, so they must
 * run in ascending order. When the trading module is the caller, a step is one single planning or
 * classic run and nothing advances.
 */
#include "trading/kMarktCalc.h"

#include "calcrun/CalcPeriodChain.h"
#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "formula/KXArtExpression.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PowerCurveData.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "foundation/QELFileLock.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktDataCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

int32_t RoundI(double V) { return int32_t(std::lround(V)); }

// Minute of the day of a date-time, rounded to the minute.
int32_t MinuteOfDay(TDateTime T)
{
    // The remainder after rounding brings the last half minute of a day back to minute 0: 23:59:40
    // is 1439.67 minutes, rounds to 1440 and gives 0.
    const double frac = T - std::floor(T);
    return RoundI(frac * 1440.0) % 1440;
}

// The storage kinds' site arrays and the fuels' arrays get one element per site or fuel,
// keeping what they hold.
void SizeTo(std::vector<double>& A, int32_t N) { A.resize(size_t(std::max(0, N)), 0.0); }

// Null without a current project, so callers can run with no document loaded as long as they test
// the result.
TEnergyPlantCalc* Plants() { return CurrentKVMain() ? GetEnergyPlantCalc() : nullptr; }

// The unit's heat in the first month of the last calculation: its monthly figure, else
// what its heat series of the first year holds in that month.
double FirstMonthHeat(TEnergyPlant& P)
{
    // A first monthly figure of zero is treated like a missing one and the series is asked
    // instead.
    if (P.MHeatProduction().Count() > 0 && P.MHeatProduction()[0] != 0) return P.MHeatProduction()[0];
    const TTimeValue* s = P.AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    if (!s || s->Times().empty()) return 0;
    const TDateTime first = s->Times().front();
    // The month is the calendar month of the first value, not thirty days from it: a series
    // starting on 15 January is summed up to 1 February.
    const TDateTime monthEnd = IncMonth(StartOfTheMonth(first), 1);
    double sum = 0;
    for (TDateTime t : s->Times()) {
        if (t >= monthEnd) break;
        // Magnitudes are added so that values of opposite sign cannot cancel out and make a
        // running unit look idle.
        sum += std::fabs(s->Value(t));
    }
    return sum;
}

}  // namespace

TkMarktcalc::TkMarktcalc()
    : FLogEventClipBoardData(std::make_unique<TReportClipBoardData>()),
      FLogClipBoardData(std::make_unique<TReportClipBoardData>()),
      FLogDetailedEventClipBoardData(std::make_unique<TReportClipBoardData>())
{
    FKMarktUpdateProdGraphics = true;
    FRegTradeCalcInProgress = false;
    for (TReportClipBoardData* d :
         {FLogEventClipBoardData.get(), FLogClipBoardData.get(), FLogDetailedEventClipBoardData.get()})
        d->delim = QLatin1Char(';');
}

TkMarktcalc::~TkMarktcalc() = default;

TkMarktcalc& GetKMarktCalc()
{
    // Created at the first call and shared by the whole program, so what one run leaves in it is
    // still there for the next.
    static TkMarktcalc state;
    return state;
}

// ---- the project -----------------------------------------------------------------------

void TkMarktcalc::ReadProject()
{
    // The view is filled apart and assigned whole at the end. Whatever the project lacks keeps the
    // view's default, and nothing of a previously read project survives.
    TTradeProjectView v;
    if (TProjectIDCalc* pc = CurrentKVMain() ? GetProjectIDCalc() : nullptr)
        if (TProjectID* pid = pc->GetData()) v.StepMinutes = pid->CalcPeriodLengthMinutes();
    if (TExtCondCalc* ext = CurrentKVMain() ? GetExtCondCalc() : nullptr) {
        v.CalcStart = ext->CalcStartTime();
        v.CalcEnd = ext->CalcEndTime();
    }
    if (IMarketsCalc* m = CurrentKVMain() ? GetMarketsCalc() : nullptr) {
        v.WholesaleCount = m->GetMarketCount(mmtWholesale);
        for (int32_t i = 0; i < v.WholesaleCount; ++i) {
            const TPriorityPeriods* p = m->GetData(mmtWholesale, i);
            if (!p) continue;
            // Two gate closures are kept: that of wholesale market 0, whatever its type, which
            // decides when bids are planned, and that of the first spot market, which decides how
            // far the plan is locked.
            if (i == 0) v.FirstWholesaleGateClosure = p->GateClosure();
            if (!v.HasSpotMarket && IsSpotMarket(p->MarketType())) {
                v.HasSpotMarket = true;
                v.SpotGateClosure = p->GateClosure();
            }
            if (IsFixedTariffMarket(p->MarketType())) v.FixedTariffMarketPresent = true;
        }
    }
    if (TStrategyDataCalc* sc = CurrentKVMain() ? GetStrategyDataCalc() : nullptr)
        if (TStrategyData* s = sc->GetData()) {
            v.StrategyMode = s->StrategyMode();
            v.SpotBiddingPriceMethod = s->SpotBiddingPriceMethod();
            v.OtherBiddingPriceMethod = s->OtherBiddingPriceMethod();
            v.OptiDaysAhead = s->OptiDaysAhead();
        }
    if (TEnergyPlantCalc* pc = Plants()) {
        for (int32_t i = 0; i < pc->ProductionUnitCount(); ++i) {
            TEnergyPlant* u = pc->GetProdUnit(i);
            if (!u) continue;
            if (!u->Heatproduction()) v.AllUnitsHeatProducing = false;
            if (u->ConnectedMarketByMainMarket(mmtRegPowerUp) || u->ConnectedMarketByMainMarket(mmtRegPowerDown))
                v.HasRegulatingUnit = true;
        }
    }
    Project = v;
}

// ---- step arithmetic -----------------------------------------------------------------

int32_t TkMarktcalc::CalcStepsPerDay() const { return RoundI(1440.0 / std::max(1, Project.StepMinutes)); }

int32_t TkMarktcalc::CalcStepsPerHour() const { return RoundI(60.0 / std::max(1, Project.StepMinutes)); }

// Counted from whole steps per hour: with 15-minute steps 4 * 24 = 96, with hourly steps 24.
int32_t TkMarktcalc::StepsInDay() const { return RoundI(60.0 / std::max(1, Project.StepMinutes)) * 24; }

int32_t TkMarktcalc::DtToStepInDay(TDateTime ADt) const
{
    // Rounded to the nearest step, so a small floating-point error in the time does not fall into
    // the step before: 06:30 with 15-minute steps is 26.
    return RoundI((ADt - std::floor(ADt)) / (double(std::max(1, Project.StepMinutes)) / 1440.0));
}

TDateTime TkMarktcalc::NdxtoDT(int32_t ATimeStepNdx) const
{
    // Computed from the period's start each time instead of adding step to step, so rounding
    // errors do not pile up over a long walk. Index 5 with 15-minute steps lies 1 hour 15 minutes
    // after the start.
    return Project.CalcStart + double(ATimeStepNdx) * double(Project.StepMinutes) * 60.0 / 86400.0;
}

int32_t TkMarktcalc::DtToAbsStepNdx(TDateTime ADt) const
{
    // The inverse of NdxtoDT, to the nearest step; times before the period's start give negative
    // indices.
    return RoundI((ADt - Project.CalcStart) * CalcStepsPerDay());
}

// ---- the walk ------------------------------------------------------------------------

void TkMarktcalc::InitializeTimes()
{
    ActualDt = Project.CalcStart;
    FActualStepNdxInDay = DtToStepInDay(ActualDt);
    // One before the first step, because AdvanceToNextTimeStep adds one before it derives the
    // time; its first call thus lands on index 0 and the period's start.
    FActualAbsStepNdx = -1;
    // The index just past the last traded step: one day of hourly steps gives 24, so 0 to 23 are
    // traded and 24 is the final calculation.
    AnaEndNdx = DtToAbsStepNdx(Project.CalcEnd);
    FLastLockNdx = 0;
}

void TkMarktcalc::InitializeEnergyUnitsTradeArray()
{
    // Nine days more than the period, so that steps planned beyond its end still have a record:
    // 365 days of hourly steps give 374 * 24 = 8976 elements.
    const int32_t n = RoundI((Project.CalcEnd - Project.CalcStart + 2 + 7) * CalcStepsPerDay());
    TEnergyPlantCalc* pc = Plants();
    if (!pc) return;
    for (int32_t i = 0; i < pc->ProductionUnitCount(); ++i)
        if (TEnergyPlant* u = pc->GetProdUnit(i))
            u->ClearTradeAr(n, Project.CalcStart, CalcStepsPerHour(), FTradeCaller == tccKaloriMARKT);
}

void TkMarktcalc::AdvanceToNextTimeStep()
{
    // The time, the step within the day and the size of the optimisation all follow from this
    // index, so it has to move first.
    FActualAbsStepNdx += 1;
    ActualDt = NdxtoDT(FActualAbsStepNdx);
    const int32_t sites = CurrentKVMain() && GetSitesDataCalc() ? GetSitesDataCalc()->SiteCount() : 1;
    TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr;
    for (size_t k = 0; k < 4; ++k) {
        // Sizing keeps the contents carried over from the previous step; only elements that are
        // new start at zero.
        if (st) {
            SizeTo(st->TradeContentPrimo[k], sites);
            SizeTo(st->TradeContentNextToPrimo[k], sites);
        }
        SizeTo(StorageDeviation[k], sites);
    }
    TFuelDataCalc* fu = CurrentKVMain() ? GetFuelDataCalc() : nullptr;
    const int32_t fuels = fu ? fu->FuelCount() : 0;
    if (fu) {
        SizeTo(fu->TradeFuelContentPrimo, fuels);
        SizeTo(fu->TradeFuelContentNextToPrimo, fuels);
    }
    SizeTo(FuelStorageDeviation, fuels);
    FActualStepNdxInDay = DtToStepInDay(ActualDt);
    // From the current step to the end of the last optimised day, plus one: two days of hourly
    // steps seen from 10:00 give 48 - 10 + 1 = 39.
    FSizeOfOptimizeMat = Project.OptiDaysAhead * StepsInDay() - FActualStepNdxInDay + 1;
    Log(QString::number(FActualAbsStepNdx));
    Log(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), ActualDt));
    Log(QString::number(FActualStepNdxInDay));
    Log(QString::number(FLastLockNdx));
    Log(QString::number(FSizeOfOptimizeMat));
}

bool TkMarktcalc::IsSpotTradedInThisTimeStep() const
{
    // Compared as minutes of the day, since the date parts differ and the fractions may differ in
    // their last digits. This makes it true once a day at most, and only if a step starts at the
    // very minute of the gate closure.
    return Project.WholesaleCount > 0 && MinuteOfDay(ActualDt) == MinuteOfDay(Project.FirstWholesaleGateClosure);
}

// Sets how many steps from the current one are already fixed by the spot trade: to the end of
// today before the gate closure, to the end of tomorrow from that minute on. With hourly steps and
// a gate closure at 12:00, 10:00 gives 24 - 10 = 14 and 12:00 gives 48 - 12 = 36.
void TkMarktcalc::SetLastLockedNdx()
{
    // Without a spot market nothing is traded ahead: nothing is locked.
    if (!Project.HasSpotMarket) {
        FLastLockNdx = 0;
        return;
    }
    const double now = ActualDt - std::floor(ActualDt);
    const double gate = Project.SpotGateClosure - std::floor(Project.SpotGateClosure);
    // Compared to the minute, as the gate closure is.
    if (RoundI(now * 1440.0) < RoundI(gate * 1440.0))
        FLastLockNdx = StepsInDay() - FActualStepNdxInDay;
    else
        FLastLockNdx = 2 * StepsInDay() - FActualStepNdxInDay;
}

bool TkMarktcalc::AnyPriceDependent() const
{
    const TKaloriMarktDataCalc* c = CurrentKVMain() ? GetKaloriMarktDataCalc() : nullptr;
    return c && c->AnyPriceDependent();
}

bool TkMarktcalc::SpotTradePlanned() const
{
    // The trading module decides by whether any price dependence is set up, the simulated walk by
    // the project's spot bidding method; both need the strategy that minimises the net production
    // cost.
    const bool module = FTradeCaller == tccKaloriMARKT;
    return Project.StrategyMode == smMinimizeNPC &&
           ((!module && (Project.SpotBiddingPriceMethod == btCalculated || Project.SpotBiddingPriceMethod == btFixed)) ||
            (module && AnyPriceDependent()));
}

bool TkMarktcalc::RunWindow(TDateTime& Start, TDateTime& End) const
{
    // Outside a walk Start and End stay untouched and the caller has to use its own period.
    if (!Walking) return false;
    if (Ctx().fCalcModeType == cmtFinal) {
        Start = Project.CalcStart;
        End = Project.CalcEnd;
        return true;
    }
    // The optimisation window: from the current step to the end of the last optimised
    // day and two steps more, the steps a bid is calculated for ending two steps before
    // the window does. The day-ahead trade bids for tomorrow, so the window reaches at
    // least to tomorrow's end; it does not go past the period (the result arrays end
    // there).
    const double step = double(std::max(1, Project.StepMinutes)) / 1440.0;
    Start = ActualDt;
    // The added second keeps a time that rounding left just short of midnight in the day it
    // belongs to. With hourly steps, 10:00 on 1 May and up to two days ahead, the window ends at
    // 02:00 on 3 May, or at the period's end if that is earlier.
    End = std::min(Project.CalcEnd,
                   std::floor(ActualDt + 1.0 / 86400.0) + std::max(2, Project.OptiDaysAhead) + 2 * step);
    // Near the period's end the limit above could leave nothing to calculate; the window keeps at
    // least one step.
    if (End < Start + step) End = Start + step;
    return true;
}

QString TkMarktcalc::fCalcModeTypeToString(TCalcModeType ACalcModeType) const
{
    switch (ACalcModeType) {
    case cmtUpwardReg:
        return QStringLiteral("Upward regulation");
    case cmtDownwardReg:
        return QStringLiteral("Downward regulation");
    case cmtFinal:
        return QStringLiteral("Final Calculation");
    default:
        break;
    }
    // These texts are shown to the user, who is told only about the day-ahead planning; the names
    // of the single modes are kept for test runs.
    if (!TestMode)
        return GetKMarktCalc().IsSpotTradedInThisTimeStep() ? QStringLiteral("Planning Day ahead biddings")
                                                             : QString();
    switch (ACalcModeType) {
    case cmtClassic:
        return QStringLiteral("Classic Kalorimax calculation");
    case cmtSpotInit:
        return QStringLiteral("Intialization before spot trade");
    case cmtSpotFinal:
        return QStringLiteral("Executing spot trade");
    case cmtSpotBoilersOnly:
        return QStringLiteral("Boiler production only");
    case cmtSpotBoilerSubst:
        return QStringLiteral("Boiler is substituted");
    case cmtVerifySpotExec:
        return QStringLiteral("Check if spot trade in actual hour can be carried out");
    default:
        return QString();
    }
}

TeEngDataCalcContext& TkMarktcalc::Ctx() const { return Context ? *Context : MarketCalcContext(); }

bool TkMarktcalc::UserAborted() const
{
    // Each calculation of the walk activates the status anew, which clears its abort:
    // the walk keeps what it once saw.
    if (FAbortSeen) return true;
    // A caller's own abort test replaces the status window altogether; the window is then not
    // asked even if it exists.
    if (Aborted) {
        FAbortSeen = Aborted();
    } else {
        const TStatusMsg* st = GetStatusMsg();
        FAbortSeen = st && st->Aborted;
    }
    return FAbortSeen;
}

void TkMarktcalc::CalculateInMode(TCalcModeType Mode)
{
    // Set before the early return, so the context carries the requested mode even when an abort or
    // an earlier failure keeps the run from starting.
    Ctx().fCalcModeType = Mode;
    if (UserAborted() || !FCalcFailure.isEmpty()) return;
    LogDetailed(QStringLiteral("Calculation Mode: ") + fCalcModeTypeToString(Mode));
    TProjectID* pid = CurrentKVMain() && GetProjectIDCalc() ? GetProjectIDCalc()->GetData() : nullptr;
    // Cleared before each run and set again only for the final mode, so the results of a planning
    // or trial run do not count as the project's finished calculation.
    if (pid) pid->SetCalcDone(false);
    if (Calculate) {
        Calculate(Mode);
    } else if (TKVMain* alt = CurrentKVMain()) {
        CalculateGuarded([alt] { return alt->Calculate(); });
    }
    // The status window is polled for keys after each run of a step, but not in the final
    // calculation, nor when the caller brings its own abort test.
    if (!Initializing)
        if (TStatusMsg* st = Aborted ? nullptr : GetStatusMsg()) st->KeyDownCheck();
    if (pid) pid->SetCalcDone(Mode == cmtFinal);
}

void TkMarktcalc::CalculationFailed(const QString& Why)
{
    // Only the first reason is kept, since later ones are often its consequences. The non-empty
    // text is itself the mark of failure, so an empty reason must be replaced.
    if (FCalcFailure.isEmpty()) FCalcFailure = Why.isEmpty() ? QStringLiteral("the calculation failed") : Why;
}

bool TkMarktcalc::CalculateGuarded(const std::function<bool()>& Run)
{
    TKVMain* alt = CurrentKVMain();
    // The length of the error list beforehand separates this run's lines from those already there.
    const qsizetype errorsBefore = alt ? alt->ErrorList().size() : 0;
    TKVMainHooks& h = KVMainHooks();
    // A copy, not a reference: the hook is overwritten below, and both the replacement and the
    // restoring at the end need the original.
    const std::function<void(const QString&)> shown = h.ShowMessage;
    if (FTradeCaller == tccKaloriMARKT && shown)
        // A message that is also a new line of the error list is the run's result; in a
        // run the schedule started any other goes to the status row, since the automatic
        // operation must not wait for a click.
        h.ShowMessage = [alt, errorsBefore, shown, unattended = FUnattended](const QString& Text) {
            if (alt && alt->ErrorList().mid(errorsBefore).contains(Text)) return;
            if (!unattended) shown(Text);
            else if (TStatusMsg* st = GetStatusMsg()) st->SetStatus(Text);
        };
    // Puts the message hook back on each way out, an exception included; otherwise later messages
    // of the program would still go through this run's filter.
    struct TBack {
        TKVMainHooks& H;
        const std::function<void(const QString&)>& Shown;
        ~TBack() { H.ShowMessage = Shown; }
    } back{h, shown};
    // A run the user aborted counts as handled, not as failed, so no failure reason is recorded
    // for it.
    if (Run() || UserAborted()) return true;
    // The new error lines, each once, become the reason: A, A, B reads "A; B".
    QStringList why = alt ? alt->ErrorList().mid(errorsBefore) : QStringList();
    why.removeDuplicates();
    CalculationFailed(why.join(QStringLiteral("; ")));
    return false;
}

bool TkMarktcalc::UpdateProdGraphics() const
{
    return FKMarktUpdateProdGraphics && (Ctx().fCalcModeType == cmtFinal || FF7SteppingNow || kMArktProgramFlag);
}

double TkMarktcalc::Income() const { return OperationIncome ? OperationIncome() : CalcOperationIncome(-1); }

// Called between runs and on the abort path, where an exception from taking the model apart would
// hide the outcome of the step, so none gets out.
void TkMarktcalc::FreeEngine()
{
    try {
        FreeKeptMarketModel(Ctx());
    } catch (...) {
        // A model that does not come apart cleanly is gone all the same.
    }
}

// Plans the spot bids in a fixed order: the initial run, then, if spot trade is planned, a run
// with boilers only, one run per boiler to be substituted, and the run that executes the trade.
// The boiler runs only make sense after the boilers-only run, which shows which boilers have heat
// to replace.
void TkMarktcalc::PlanDayAhead()
{
    // Off during the initial run also for the trading module; it is switched on for the runs after
    // it.
    kMArktProgramFlag = false;
    CalculateInMode(cmtSpotInit);
    kMArktProgramFlag = FTradeCaller == tccKaloriMARKT;
    if (SpotTradePlanned()) {
        CalculateInMode(cmtSpotBoilersOnly);
        TeEngDataCalcContext& c = Ctx();
        for (int32_t i = 0; i < c.fBoilerCount; ++i) {
            double heat = 0;
            TAutoPrioType prio = aptCalc;
            bool found = false;
            if (BoilerOfRank) {
                found = BoilerOfRank(i, heat, prio);
            } else if (TEnergyPlantCalc* pc = Plants()) {
                // The unit is looked up by the boiler index it carries, not by its place in the
                // list; the first match is taken.
                for (int32_t u = 0; u < pc->ProductionUnitCount() && !found; ++u) {
                    TEnergyPlant* p = pc->GetProdUnit(u);
                    if (!p || p->NPOBoilerIndex != i) continue;
                    found = true;
                    // Read anew for each boiler, so this is the figure the most recent calculation
                    // left behind.
                    heat = FirstMonthHeat(*p);
                    prio = p->AutoPrioType();
                }
            }
            // A boiler without heat has nothing to substitute, and one of low priority is left
            // out; both save a whole calculation.
            if (!found || std::fabs(heat) <= 1e-12 || prio == aptLow) continue;
            c.fBoilerSubstNdx = i;
            c.fLastBoilerSubstFlag = true;
            CalculateInMode(cmtSpotBoilerSubst);
            // With a fixed spot price the simulated walk is content with the first boiler that
            // qualifies; the trading module goes through them all.
            if (!kMArktProgramFlag && Project.SpotBiddingPriceMethod == btFixed) break;
        }
        CalculateInMode(cmtSpotFinal);
    }
}

void TkMarktcalc::Trade1TimeStep(int32_t AStepNdx)
{
    // The module's run is not a walk: it neither advances the step nor touches the lock index, and
    // starts from empty storage contents. FRegCalc chooses the plain calculation for a regulating
    // run instead of new planning.
    if (FTradeCaller == tccKaloriMARKT) {
        FNextStep = false;
        if (TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr)
            for (auto& kind : st->TradeContentPrimo) std::fill(kind.begin(), kind.end(), 0.0);
        if (FRegCalc)
            CalculateInMode(cmtClassic);
        else
            PlanDayAhead();
        FreeEngine();
        return;
    }
    // Planning works on prognoses; from the check of the spot trade on, the step is calculated
    // with the prognosis switched off. The switch therefore has to be set anew in each step.
    UsePrognosis = true;
    FRegTradeCalcInProgress = false;
    FNextStep = false;
    // Walk has already advanced to step 0 before the loop; advancing here as well would skip the
    // first step.
    if (AStepNdx > 0) AdvanceToNextTimeStep();
    if (AStepNdx < AnaEndNdx) {
        Log(QString::number(AStepNdx));
        Log(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), ActualDt));
        // The first step plans whatever the hour, since there is no earlier plan to rely on.
        if (IsSpotTradedInThisTimeStep() || AStepNdx == 0) {
            // One step has passed since the lock was set. With hourly steps and a gate closure at
            // 12:00, 11:00 left 13; at 12:00 this makes it 12, the rest of today, so tomorrow is
            // still free while it is planned. Only afterwards does SetLastLockedNdx raise it to
            // 36. Locking first would fix tomorrow before its bids exist.
            if (FLastLockNdx > 0) --FLastLockNdx;
            PlanDayAhead();
            SetLastLockedNdx();
        } else {
            SetLastLockedNdx();
            CalculateInMode(cmtClassic);
        }
        UsePrognosis = false;
        CalculateInMode(cmtVerifySpotExec);
        // The deviations belong to one step: the regulating trade adds to them, so they must start
        // at zero.
        for (auto& kind : StorageDeviation) std::fill(kind.begin(), kind.end(), 0.0);
        std::fill(FuelStorageDeviation.begin(), FuelStorageDeviation.end(), 0.0);
        if (Project.HasRegulatingUnit) {
            FRegTradeCalcInProgress = true;
            FRegStepNdx = 1;
            RegulatingTrade();
            FRegTradeCalcInProgress = false;
            // The model the trials shared is not solved again.
            FreeEngine();
        }
        // Run once more so that the step ends with the regulation won, if any, taken into account.
        CalculateInMode(cmtClassic);
        FreeEngine();
        FNextStep = true;
    }
    if (AStepNdx == AnaEndNdx) {
        // The final calculation covers the whole period, so no steps are held by a day-ahead lock.
        FLastLockNdx = 0;
        if (TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr)
            for (auto& kind : st->TradeContentPrimo)
                if (!kind.empty()) kind[0] = 0;
        // The final calculation's results are the walk's: they start afresh.
        Initializing = true;
        CalculateInMode(cmtFinal);
        Initializing = false;
    }
    LogCommitLine();
}


// ---- the regulating trade's default view: the kept engine model of the running step ----

namespace {

// Lets the regulating trade work on the project's units through the engine model kept from the
// latest run. A unit's index is its place in FUnits, where missing plants are skipped, so it can
// differ from the plant's own index. The units are borrowed and must outlive the object, which
// lasts for one regulating trade.
class TEngineRegUnits : public TTradeRegUnits {
public:
    TEngineRegUnits(TkMarktcalc& S) : FS(S)
    {
        if (TEnergyPlantCalc* pc = Plants())
            for (int32_t i = 0; i < pc->ProductionUnitCount(); ++i)
                if (TEnergyPlant* p = pc->GetProdUnit(i)) FUnits.push_back(p);
        FEval.resize(FUnits.size());
    }
    int32_t Count() const override { return int32_t(FUnits.size()); }
    uint32_t UniqueID(int32_t U) const override { return FUnits[size_t(U)]->UniqueID(); }
    bool Produces(int32_t U) const override { return FUnits[size_t(U)]->Elproduction(); }
    bool Consumes(int32_t U) const override { return FUnits[size_t(U)]->ElConsumption(); }
    bool HasMarket(int32_t U, TMainMarketType Kind) const override
    {
        return FUnits[size_t(U)]->ConnectedMarketByMainMarket(Kind) != nullptr;
    }
    double Value(int32_t U, int32_t P) const override
    {
        // Answers -1 without a model, without an engine unit or beyond the end of the array;
        // NewDeltaOf takes that as a unit that cannot be regulated.
        TeEngEnergyConversionUnit* E = Engine(U);
        return E && P < int32_t(E->DeltaArr().size()) ? E->GetDelta(P) : -1;
    }
    // Each run builds its model afresh: what is fixed (locked) in the regulating step
    // goes with the walk into the next run's model.
    void SetValue(int32_t U, int32_t P, double V) override
    {
        if (TeEngEnergyConversionUnit* E = Engine(U); E && P < int32_t(E->DeltaArr().size())) E->SetDelta(P, V);
        // Only a preset that exists is changed; a unit that is not locked gets none here.
        for (auto& p : FS.RegulatingPresets)
            if (p.first == UniqueID(U)) p.second = V;
    }
    bool Locked(int32_t U, int32_t P) const override
    {
        TeEngEnergyConversionUnit* E = Engine(U);
        return E && P < int32_t(E->UserLockedArr().size()) && E->GetUserLocked(P);
    }
    void SetLocked(int32_t U, int32_t P, bool V) override
    {
        if (TeEngEnergyConversionUnit* E = Engine(U)) E->SetUserLocked(P, V);
        auto& presets = FS.RegulatingPresets;
        const uint32_t id = UniqueID(U);
        // The old entry goes first, so a unit has at most one preset however often it is locked.
        // Unlocking stops here and leaves the unit's value as it is.
        presets.erase(std::remove_if(presets.begin(), presets.end(), [id](const auto& p) { return p.first == id; }),
                      presets.end());
        if (V) presets.emplace_back(id, Value(U, P));
    }
    double Priority(int32_t U, int32_t P) const override
    {
        // A unit without priority states answers 0, which fails the priority test in NewDeltaOf,
        // so it can only be regulated from standstill.
        TeEngEnergyConversionUnit* E = Engine(U);
        return E && E->GetNumberOfPriorityStates() > 0 && P < int32_t(E->DeltaArr().size()) ? E->GetPriority(0, P)
                                                                                              : 0;
    }
    double ElectricityAmount(int32_t U, int32_t P) const override
    {
        TeEngEnergyConversionUnit* E = Engine(U);
        if (!E || P >= int32_t(E->DeltaArr().size())) return 0;
        const double f = E->GetDelta(P);
        // Zero and the negative marker values mean that the unit does not run in this step.
        if (f <= 0) return 0;
        // A unit that both produces and consumes counts as a producer here: its output is read,
        // not its input.
        const bool input = !Produces(U);
        const QString elec = UnitDemandTypeText(dtElectricity);
        const auto& parts = E->EnergyTypes();
        for (int32_t i = 0; i < parts.Count(); ++i) {
            TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
            if (!p->EnergyType() || p->EnergyType()->Name() != elec) continue;
            if (input && p->Input()) return p->Input()->GetLoad(P, f);
            if (!input && p->Output()) return p->Output()->GetLoad(P, f);
        }
        return 0;
    }
    double FixedBiddingPrice(int32_t U, TMainMarketType Kind, TDateTime T) const override
    {
        const TConnectedMarket* m = FUnits[size_t(U)]->ConnectedMarketByMainMarket(Kind);
        TeEngDataCalcContext& c = FS.Ctx();
        if (!m || m->BiddingPriceAsFormula().trimmed().isEmpty() || !c.fExtCondArtExpr) return 0;
        return c.fExtCondArtExpr->ComputeStrN(T, m->BiddingPriceAsFormula());
    }
    TTradeRecord* Record(int32_t U, int32_t Step) override
    {
        TTradeAr& tr = FUnits[size_t(U)]->TradeAr();
        // Null outside the trade array; callers go on without a record then.
        return Step >= 0 && size_t(Step) < tr.size() ? &tr[size_t(Step)] : nullptr;
    }
    TRegPowerTempValuesRecord& EvalRec(int32_t U) override { return FEval[size_t(U)]; }
    int32_t MarketCount(TMainMarketType Kind) const override
    {
        IMarketsCalc* m = CurrentKVMain() ? GetMarketsCalc() : nullptr;
        return m ? m->GetMarketCount(Kind) : 0;
    }
    bool RegulationSignal(TMainMarketType Kind, TDateTime T, double& V) const override
    {
        return SeriesValue(Kind, true, T, V);
    }
    double RegulatingPrice(TMainMarketType Kind, TDateTime T) const override
    {
        double v = 0;
        return SeriesValue(Kind, false, T, v) ? v : 0;
    }
    bool StorageCheck() const override
    {
        TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr;
        if (!st || st->TradeContentNextToPrimo[0].empty() || FUnits.empty()) return false;
        double heat = 0;
        if (const TOperState* s0 = FUnits[0]->State0(); s0 && s0->PowerCurve().Count() > 0)
            heat = s0->PowerCurve().Items(0).ColumnValue(pvHeatProd);
        return st->TradeContentNextToPrimo[0][0] + heat / 1000.0 > 0;
    }

private:
    // Searched for at each call, because each run builds its model afresh and a kept pointer would
    // refer to the previous one.
    TeEngEnergyConversionUnit* Engine(int32_t U) const
    {
        TeEngCalculation* model = FS.Ctx().FCalc.get();
        if (!model) return nullptr;
        for (int32_t n = 0; n < model->Nodes().Count(); ++n) {
            TeEngEnergyConversionUnitList& list = model->Nodes().Items(n)->EnergyConversionUnits();
            for (int32_t k = 0; k < list.Count(); ++k)
                if (list.Items(k)->OwnerObject() == FUnits[size_t(U)]) return list.Items(k);
        }
        return nullptr;
    }
    bool SeriesValue(TMainMarketType Kind, bool Regulation, TDateTime T, double& V) const
    {
        IMarketsCalc* m = CurrentKVMain() ? GetMarketsCalc() : nullptr;
        // Only the first market of the kind is asked. Signal and price come from different series
        // of that market, and an identifier of 0 means that no series is chosen.
        const TPriorityPeriods* market = m ? m->GetData(Kind, 0) : nullptr;
        TExtCondCalc* ext = CurrentKVMain() ? GetExtCondCalc() : nullptr;
        if (!market || !ext) return false;
        const uint32_t id = Regulation ? market->RegulationID() : market->ExternID();
        const TExtCondWeather* w = id ? ext->GetWeatherUID(id) : nullptr;
        const TTimeValue* s = w ? w->GetACalcWeatherData(0) : nullptr;
        if (!s) return false;
        V = s->Value(T);
        return true;
    }
    TkMarktcalc& FS;
    std::vector<TEnergyPlant*> FUnits;
    std::vector<TRegPowerTempValuesRecord> FEval;
};

}  // namespace

// ---- the regulating trade ----------------------------------------------------------------

bool TkMarktcalc::RegulationActive(TMainMarketType Kind) const
{
    // The active units are set only while RegulatingTrade runs; at other times no regulation is
    // active.
    if (!FActiveRegUnits) return false;
    double v = 0;
    if (!FActiveRegUnits->RegulationSignal(Kind, ActualDt, v)) return false;
    // The signal must be exactly 1 for upward and -1 for downward regulation; any other value, or
    // no series at all, means none.
    return Kind == mmtRegPowerUp ? v == 1 : v == -1;
}

// Finds the operation a unit would be moved to for regulation, or the marker value if it cannot
// help. Upward regulation starts producers and stops consumers, downward the reverse: a producer
// at 0 goes to 1 for upward and gives the marker for downward.
double TkMarktcalc::NewDeltaOf(TTradeRegUnits& R, int32_t U, TMainMarketType Kind) const
{
    constexpr double NoRegulation = 2147483647.0;
    const int32_t P = FRegStepNdx;
    double d = R.Value(U, P);
    if (d == -2) d = 0;
    // A unit at standstill can be moved at once; a running one only if the magnitude of its
    // priority exceeds 1000000. A producer at 1 with priority 500 therefore stays out of downward
    // regulation.
    const bool can = d == 0 || (d != -1 && std::fabs(R.Priority(U, P)) > 1000000.0);
    if (!can) return NoRegulation;
    double r = NoRegulation;
    const bool up = Kind == mmtRegPowerUp;
    if (R.Produces(U)) {
        if (up && d != 1) r = 1;
        if (!up && d == 1) r = 0;
    }
    // Tested second, so for a unit that both produces and consumes this answer wins: at 0.5,
    // upward regulation first gives 1 as a producer and then 0 as a consumer.
    if (R.Consumes(U)) {
        if (up && d != 0) r = 0;
        if (!up && d != 1) r = 1;
    }
    return r;
}

// Offers the units' regulation in the current step. Each round tries the undecided units one by
// one, then settles only the one with the best price, and the next round starts from that outcome.
// Three units that can all be regulated thus take 3 + 2 + 1 = 6 trial runs on top of the base run.
void TkMarktcalc::RegulatingTrade()
{
    std::unique_ptr<TEngineRegUnits> own;
    if (!RegUnits) own = std::make_unique<TEngineRegUnits>(*this);
    TTradeRegUnits* R = RegUnits ? RegUnits : own.get();
    FActiveRegUnits = R;
    // Clears the borrowed pointer on each way out, before the adapter it may point to is
    // destroyed.
    struct TClear {
        TTradeRegUnits*& P;
        ~TClear() { P = nullptr; }
    } clear{FActiveRegUnits};
    const int32_t P = FRegStepNdx;
    RegulatingPresets.clear();
    TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr;
    TFuelDataCalc* fu = CurrentKVMain() ? GetFuelDataCalc() : nullptr;
    std::array<std::vector<double>, 4> saved, working;
    std::vector<double> savedFuel, workingFuel;
    if (st) saved = st->TradeContentNextToPrimo;
    if (fu) savedFuel = fu->TradeFuelContentPrimo;

    // The run without regulation gives the income the trials are measured against, and the model
    // whose values are read below.
    CalculateInMode(cmtClassic);
    const double baseIncome = Income();
    for (int32_t u = 0; u < R->Count(); ++u) {
        TRegPowerTempValuesRecord& e = R->EvalRec(u);
        // Units locked at standstill, and units that neither produce nor consume, are settled from
        // the start and are not tried.
        e.IsFullyExamined = (R->Value(u, P) == 0 && R->Locked(u, P)) || (!R->Produces(u) && !R->Consumes(u));
        e.OrginalDelta = R->Value(u, P);
    }
    working = saved;
    workingFuel = savedFuel;
    bool won = false;
    for (TMainMarketType kind : {mmtRegPowerUp, mmtRegPowerDown}) {
        if (won) break;
        double currentIncome = baseIncome;
        if (!RegulationActive(kind)) continue;
        working = saved;
        workingFuel = savedFuel;
        // Set anew for each direction; units without a market of this kind count as done,
        // otherwise the loop below would wait for them.
        for (int32_t u = 0; u < R->Count(); ++u) R->EvalRec(u).IsPartialExamined = !R->HasMarket(u, kind);
        const bool up = kind == mmtRegPowerUp;
        Ctx().fCalcModeType = up ? cmtUpwardReg : cmtDownwardReg;
        if (R->MarketCount(kind) < 1) continue;
        auto open = [R] {
            for (int32_t u = 0; u < R->Count(); ++u)
                if (!R->EvalRec(u).IsPartialExamined) return true;
            return false;
        };
        // Ends for certain: a round either settles the unit at the head of its list for good, or
        // finds no unit to try and has then marked them all as done.
        while (open()) {
            std::vector<int32_t> list;
            bool any = false;
            for (int32_t u = 0; u < R->Count(); ++u) any = any || R->HasMarket(u, kind);
            if (any)
                for (int32_t u = 0; u < R->Count(); ++u) {
                    TRegPowerTempValuesRecord& e = R->EvalRec(u);
                    FRegulatingID = int32_t(R->UniqueID(u));
                    if (e.IsFullyExamined || !R->HasMarket(u, kind)) {
                        e.IsPartialExamined = true;
                        continue;
                    }
                    for (size_t k = 0; k < 4; ++k) e.StorageContActStepUltimoAr[k].resize(saved[k].size(), 0.0);
                    e.FuelStorageContActStepUltimoAr.resize(savedFuel.size(), 0.0);
                    e.NewDelta = NewDeltaOf(*R, u, kind);
                    if (e.NewDelta == 2147483647.0) {
                        e.IsPartialExamined = true;
                        continue;
                    }
                    // Value first, then lock: locking copies the current value into the preset
                    // that carries it into the trial's new model.
                    R->SetValue(u, P, e.NewDelta);
                    R->SetLocked(u, P, true);
                    // The break-even price of the trial.
                    CalculateInMode(Ctx().fCalcModeType);
                    const double after = Income();
                    const double change = after - currentIncome;
                    // The price is the income lost per unit of electricity. If income falls from
                    // 1000 to 900 with an amount of 5, upward regulation is priced at 100 / 5 =
                    // 20; downward the sign is turned, giving -20.
                    const double E = R->ElectricityAmount(u, P);
                    // Without electricity in the step the trial is worth no bid.
                    double price = E != 0 ? -change / E : (up ? 2147483647.0 : -2147483647.0);
                    if (!up && E != 0) price = -price;
                    // With a price from a formula the trial is still needed, because its income
                    // becomes the new reference if the bid wins.
                    e.BiddingPrice = Project.OtherBiddingPriceMethod != btCalculated
                                         ? R->FixedBiddingPrice(u, kind, ActualDt)
                                         : price;
                    e.OperIncome = after;
                    // Back to the original operation and unlocked, so the next unit is tried from
                    // the same starting point.
                    R->SetValue(u, P, e.OrginalDelta);
                    R->SetLocked(u, P, false);
                    list.push_back(u);
                }
            // Equal prices keep the units' list order, so that a run repeats exactly.
            std::stable_sort(list.begin(), list.end(), [R, up](int32_t a, int32_t b) {
                const double pa = R->EvalRec(a).BiddingPrice, pb = R->EvalRec(b).BiddingPrice;
                const double tol = std::max(1e-12, 1e-12 * std::min(std::fabs(pa), std::fabs(pb)));
                // The tolerance grows with the prices: around 100 it is 1e-10, so differences that
                // are only rounding noise do not decide the order.
                if (std::fabs(pa - pb) <= tol) return false;
                // The cheapest offer leads for upward regulation, the highest for downward.
                return up ? pa < pb : pa > pb;
            });
            if (list.empty()) continue;
            const int32_t u = list.front();
            TRegPowerTempValuesRecord& e = R->EvalRec(u);
            e.IsFullyExamined = true;
            e.IsPartialExamined = true;
            TTradeRecord* rec = R->Record(u, FActualAbsStepNdx);
            if (R->StorageCheck()) {
                R->SetValue(u, P, e.OrginalDelta);
                // The record keeps no state below -1: an original value of -2 is entered as -1.
                if (rec) rec->OperationState = std::max(-1.0, e.OrginalDelta);
            } else {
                R->SetValue(u, P, e.NewDelta);
                // Entered before the comparison, so the record shows the bid whether or not it
                // wins.
                if (rec) rec->RegPowerBidPrice = e.BiddingPrice;
                const double c = R->RegulatingPrice(kind, ActualDt);
                const double p = rec ? rec->RegPowerBidPrice : e.BiddingPrice;
                // A price equal to the bid does not win. Upward, a bid of 20 wins at a regulating
                // price of 25; downward, a bid of -20 wins at -25.
                const bool bidWon = RegulationActive(kind) && FTradeCaller != tccKaloriMARKT && (up ? p < c : c < p);
                if (bidWon) {
                    // The won operation stays fixed in the regulating step.
                    R->SetLocked(u, P, true);
                    if (rec) {
                        (up ? rec->UpwardRegWonandCompleted : rec->DownwardRegWonandCompleted) = true;
                        rec->OperationState = e.NewDelta;
                    }
                    // The units still to be tried are measured against the income with this
                    // regulation in place, not against the base run.
                    currentIncome = e.OperIncome;
                    // Keeps the downward direction from being tried after an upward win; the
                    // remaining units of the same direction still get their rounds.
                    won = true;
                    working = e.StorageContActStepUltimoAr;
                    workingFuel = e.FuelStorageContActStepUltimoAr;
                } else {
                    R->SetValue(u, P, e.OrginalDelta);
                    if (rec) rec->OperationState = std::max(-1.0, e.OrginalDelta);
                    R->SetLocked(u, P, false);
                }
            }
        }
    }
    // The locks and presets served this trade only; left in place, they would hold the units in
    // the calculations that follow. The values stay.
    for (int32_t u = 0; u < R->Count(); ++u) R->SetLocked(u, P, false);
    RegulatingPresets.clear();
    // What the regulation changed in the storages; without a win the working contents equal the
    // saved ones and nothing is added.
    for (size_t k = 0; k < 4; ++k)
        for (size_t s = 0; s < StorageDeviation[k].size() && s < saved[k].size(); ++s)
            StorageDeviation[k][s] += (s < working[k].size() ? working[k][s] : 0) - saved[k][s];
    for (size_t f = 0; f < savedFuel.size(); ++f) {
        const double w = f < workingFuel.size() ? workingFuel[f] : 0;
        if (f < FuelStorageDeviation.size()) FuelStorageDeviation[f] += w - savedFuel[f];
        if (fu && f < fu->TradeFuelContentNextToPrimo.size())
            fu->TradeFuelContentNextToPrimo[f] = won ? w : savedFuel[f];
    }
    FRegulatingID = -1;
}

// ---- the simulated walk --------------------------------------------------------------------

bool TkMarktcalc::RunSimulation()
{
    // Walk takes its period and step length from the view, so it has to be read first.
    ReadProject();
    return Walk();
}

bool TkMarktcalc::Walk()
{
    // Set before the trade arrays are cleared, since clearing them depends on who calls.
    FTradeCaller = tccSimulation;
    ClearSeenAbort();
    InitializeTimes();
    InitializeEnergyUnitsTradeArray();
    InitializeTestClipBoardData();
    FLastLockNdx = 0;
    Walking = true;
    // Ends the walk on each way out, early returns and exceptions included, so that RunWindow
    // stops answering and the context is back in the classic mode.
    struct TEnd {
        TkMarktcalc& S;
        ~TEnd()
        {
            S.Walking = false;
            S.Ctx().fCalcModeType = cmtClassic;
        }
    } end{*this};
    // Has to come before the contents are zeroed, because it gives the storage arrays their size.
    AdvanceToNextTimeStep();
    FF7Continue = false;
    if (TStorageDataCalc* st = CurrentKVMain() ? GetStorageDataCalc() : nullptr)
        for (size_t k = 0; k < 4; ++k) {
            std::fill(st->TradeContentPrimo[k].begin(), st->TradeContentPrimo[k].end(), 0.0);
            std::fill(st->TradeContentNextToPrimo[k].begin(), st->TradeContentNextToPrimo[k].end(), 0.0);
        }
    // The end index is included: that last pass trades nothing and runs the final calculation.
    for (int32_t i = 0; i <= AnaEndNdx; ++i) {
        // Checked once per step; within a step CalculateInMode already keeps further runs from
        // starting.
        if (UserAborted() || !FCalcFailure.isEmpty()) {
            FreeEngine();
            return false;
        }
        Trade1TimeStep(i);
    }
    SaveTestLogs();
    return true;
}

// ---- logs ----------------------------------------------------------------------------------

void TkMarktcalc::Log(const QString& AlogStr)
{
    // The walk's short entries go to both event logs, so the detailed one can be read without the
    // other.
    if (!TestMode) return;
    FLogEventClipBoardData->AddCell(AlogStr);
    FLogDetailedEventClipBoardData->AddCell(AlogStr);
}

void TkMarktcalc::LogCommitLine()
{
    if (!TestMode) return;
    FLogEventClipBoardData->CommitLine();
    FLogDetailedEventClipBoardData->CommitLine();
}

void TkMarktcalc::LogDetailed(const QString& Text)
{
    if (!TestMode) return;
    // Closes a line already begun, so the text stands on an indented line of its own below the
    // step's figures.
    FLogDetailedEventClipBoardData->CommitLine();
    FLogDetailedEventClipBoardData->AddEmptyCells(LogIndent);
    FLogDetailedEventClipBoardData->AddCell(Text);
    FLogDetailedEventClipBoardData->CommitLine();
}

void TkMarktcalc::SaveTestLogs() const
{
    if (!TestMode) return;
    const QString log = GetTestLogFileName();
    // Without a test log name or its folder nothing is written and nothing is reported; the three
    // logs go beside the test log.
    if (log.isEmpty()) return;
    const QDir dir = QFileInfo(log).absoluteDir();
    if (!dir.exists()) return;
    FLogEventClipBoardData->CopytoTextFile(dir.filePath(QStringLiteral("kMarktTradeEvents.txt")));
    FLogClipBoardData->CopytoTextFile(dir.filePath(QStringLiteral("kMarktTradeStepLog.txt")));
    FLogDetailedEventClipBoardData->CopytoTextFile(dir.filePath(QStringLiteral("kMarktTradeHourLog.txt")));
}

}  // namespace kx
