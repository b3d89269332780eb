#include "bridge/EngDataCalc.h"

#include "bridge/MySemaphore.h"
#include "bridge/TradeState.h"
#include "engine/EngBalanceCheck.h"
#include "engine/EngUnit.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Raises the period's progress to Value under the run-wide guard (when there is one).
void SetChainProgress(TeEngDataCalcContext& Ctx, int64_t Value)
{
    TMySemaphoreLock Lock(Ctx.GlbMutex, Ctx.ChainHolder());
    Ctx.Prog.Raise(Value);
}

double StopwatchSeconds(const QElapsedTimer& T)
{
    return T.isValid() ? double(T.nsecsElapsed()) / 1e9 : 0.0;
}

}  // namespace

TeEngDataCalc::TeEngDataCalc(TeEngDataCalcContext* lContext) : FContext(lContext)
{
    if (!FContext) throw Exception(QStringLiteral("The engine data bridge needs a period context."));
}

void TeEngDataCalc::DataToEngine(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth,
                                 bool /*AVeryLastRun*/)
{
    TeEngDataCalcContext& Ctx = *FContext;
    const uintptr_t Me = Ctx.ChainHolder();
    Ctx.ResetStatus();
    if (Ctx.PrePrevSema) Ctx.PrePrevSema->Acquire(Me);
    // The model is disposed (where that applies) however the call ends; the chain's
    // own semaphores of a failing period are the run's to release.
    struct TDisposeGuard {
        TeEngDataCalc* Self;
        ~TDisposeGuard()
        {
            try {
                Self->Dispose();
            } catch (...) {
            }
        }
    } Disposal{this};
    {
        TMySemaphoreLock PreLock(Ctx.GlbPreMutex, Me);
        BuildModel(AStartDt, AEndDt, AFirstRun, ALastRun, AMonth);
    }
    Solve();
    SetChainProgress(Ctx, 95);
    if (!FFlags.TransferInMonthCalc && Ctx.MyPreSema) Ctx.MyPreSema->ReleaseIfHeldBy(Me);
    if (Ctx.PostPrevSema) Ctx.PostPrevSema->Acquire(Me);
    Collate(AStartDt, AEndDt, FLastRun);
    if (FFlags.TransferInMonthCalc && Ctx.MyPreSema) Ctx.MyPreSema->ReleaseIfHeldBy(Me);
    Dispose();
    if (Ctx.MyPostSema) {
        Ctx.MyPostSema->ReleaseIfHeldBy(Me);
        SetChainProgress(Ctx, 100);
    }
}

void TeEngDataCalc::BuildModel(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    FStopwatch.start();
    FFlags = Src.Flags();
    FLastRun = ALastRun;
    cStartDT = AStartDt;
    cEndDT = AEndDt;
    Ctx.fDebugForm = nullptr;
    Src.SetLastCalculatedInOpti(FFlags.OptiCalculationInProgress);
    IslandOperation = FFlags.IslandOperMode;
    CalcIncMinutes = FFlags.CalcPeriodLengthMinutes;
    if (CalcIncMinutes <= 0)
        throw Exception(QStringLiteral("The calculation step must be longer than 0 minutes (%1).").arg(CalcIncMinutes));

    // Each run of a trading walk solves a model of its own: the engine carries a solved
    // model's flows into a second solve (the boilers' heat of one run would still meet
    // the demand in the next).
    if (const TBridgeTradeState* walk = BridgeTradeState();
        Ctx.FCalc && walk && walk->Walking && FFlags.MarketModuleSelected)
        FreeKeptMarketModel(Ctx);
    FModelBuiltForThisRun = !Ctx.FCalc;
    if (!Ctx.FCalc) {
        MaxElecHypImport = 0;
        MaxElecHypExport = 0;
        Ctx.FCalc = std::make_unique<TeEngCalculation>();
        TKxDSolverProject Solver;
        Solver.Engine = TKxSolverEngine(FFlags.SolverEngine);
        Solver.ExternalHandle = FFlags.SolverExternalHandle;
        Solver.MilpCbcRatio = FFlags.MilpCbcRatio;
        Solver.MilpMaxSec = FFlags.MilpMaxSec;
        Ctx.FSolverCalc = std::make_unique<TKxDSolver>(Ctx.FCalc.get(), Solver);
        Ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
        Ctx.fExternalElectricityMapping = std::make_unique<TExternalElectricityMapping>();
        Ctx.fBestChillerECUList = std::make_unique<std::vector<TeEngEnergyConversionUnit*>>();
        Ctx.fUltimoMaxstorage = std::make_unique<QHash<const TeEngStorage*, double>>();
        Ctx.fMapEnergyTypeDic = std::make_unique<QHash<QString, QString>>();
        FLastSolverErr = solvErrOk;
        const std::vector<TBridgeFuel> Fuels = Src.Fuels();
        for (const TBridgeFuel& F : Fuels)
            if (!Ctx.fMapEnergyTypeDic->contains(F.DataName)) Ctx.fMapEnergyTypeDic->insert(F.DataName, F.DataName);
        ++Ctx.CreatedEnginesCount;
        Ctx.fYearNdx = AMonth / 12;
        Ctx.fMonthNdx = AMonth;
        // CreateExpressions updates the curve tables first (in a parallel run only the
        // run's first build does, and marks them done).
        Ctx.CreateExpressions();
        ResetPaymentFunctions();

        FSolveMarketsAsAuto = false;
        if (FFlags.UseMilpSolver && !Src.WholesaleMarkets().empty()) {
            FSolveMarketsAsAuto = true;
            FFlags.StrategyMode = bsmMinimizeNPC;
        }

        if (!Ctx.StopRequested()) {
            TeEngCalculation& C = *Ctx.FCalc;
            C.SetIslandOperation(FFlags.IslandOperMode != biomNone);
            Ctx.fExternalMarketAdded = ExternalMarketNeeded();
            C.SetCalcStartTime(AStartDt);
            const double PeriodHours = double(CalcIncMinutes) / 60.0;
            C.SetPeriodLength(PeriodHours);
            C.SetCalcStartTimestepOffset(
                int32_t(Round(double(HourOf(AStartDt) * 60 + MinuteOf(AStartDt)) / double(CalcIncMinutes))));
            C.SetNumberOfPeriods(NumberOfSteps(AStartDt, AEndDt, PeriodHours));
            AddingEnergyTypes();
            const std::vector<TBridgeSite> Sites = Src.Sites();
            for (int32_t s = 0; s < int32_t(Sites.size()); ++s) {
                const int32_t Node = C.AddNode(Sites[size_t(s)].DataName);
                C.Nodes().Items(Node)->SetOwnerObject(Sites[size_t(s)].Item);
                AddingGeneralEnergyStores(Node, s, AStartDt, AFirstRun, ALastRun);
                AddingDemands(Node, s, AStartDt);
                AddingBlowoff(Node, s, AStartDt);
                AddingProductionUnits(s, Node, AStartDt, AFirstRun);
            }
            SetCalcTypePaymentFunctions(ectNPO, Ctx.fMonthNdx);
            if (FFlags.UseMilpSolver) AddMilpOnlyCosts();
            Ctx.fStoreOandM.assign(Src.Storages().size(), {});
            for (int32_t s = 0; s < int32_t(Sites.size()); ++s) AddingSiteInletOutletStores(s, AStartDt, AFirstRun, ALastRun);
            ExchangeElectricityWithMarket();
            AddingPrioritiesAllUnits();
            AddingPriorityPathPriorities();
            if (!FFlags.UseMilpSolver) AddingRejectionPermissions();
            AddingECUDependencies();
            AddingMarketDependencies();
            AddingTransmissions();
            NoteUnitsTheTransmitChoiceIdles();
            // The solver's rejection rows follow the lines between the sites.
            if (FFlags.UseMilpSolver) AddingRejectionPermissions();
            // The stores of a site's own heat are priced by the units' priorities, with
            // the lines that join their sites to others; the schedules name the steps in
            // which a store's outflow or loss may need its stand-in.
            if (Ctx.fInletOutLetMapping) Ctx.fInletOutLetMapping->ScheduledShortSteps.clear();
            if (FFlags.StrategyMode != bsmUserDefined) AddingSiteHeatStorePriorities();
            AddingMarketStoreSchedules();
            // After the stores' schedules, which put their market into the balances.
            BlockSalesThatDoNotPay();
        }
    }
    // The engine calls back into this bridge: a model the market module kept from an
    // earlier call is handed to the bridge of this call, not to the one that built it.
    if (Ctx.FCalc)
        Ctx.FCalc->SetECUInsertedHandler(
            [this](TSortInfo* Item, bool fullCommit) { return EngineUnitInserted(Item, fullCommit); });
    if (NeedsAbsorpCoolerPriorities()) ModifyingAbsorpCoolerPriorities();
    // The engine's callbacks take what they read of the alternative now, not on the
    // solving thread (also for a model the market module kept).
    PrepareEngineCallbacks();
    if (FFlags.MarketModuleSelected) SpotTradeStepBeforeSolve(FLastRun);
    const bool ShowStatus =
        !FFlags.TradingIsMainApp && !Ctx.Threaded && !(FFlags.MarketModuleSelected && Ctx.fCalcModeType != cmtFinal);
    if (ShowStatus)
        Src.ShowCalcStatus(QStringLiteral("%1 %2").arg(QStringLiteral("Calculating"),
                                                       FormatDateTime(QStringLiteral("mm/yyyy"), AStartDt)));
    // Progress and the stop request reach the engine also in a run in turn.
    if (Ctx.FCalc)
        Ctx.FCalc->SetDataUpdatedCB([this](int32_t Level) {
            // Most notices are minor ones (a start's trial, every 16th round) with no debug
            // window: they only hand the stop request on, here without a further call.
            TeEngDataCalcContext& C = *FContext;
            if (Level != 0 && !C.fDebugForm && C.FCalc) {
                C.FCalc->SetStopCalculation(C.StopRequested());
                return;
            }
            EngineDataUpdated(Level);
        });
}

TEngDebugFormFactory& EngDebugFormFactory()
{
    static TEngDebugFormFactory Factory;
    return Factory;
}

TeEngDataCalc::TMilpOutcome TeEngDataCalc::RunMilpSolver()
{
    TKxDSolver& S = *FContext->FSolverCalc;
    TMilpOutcome R;
    R.Status = S.Calculate();
    R.Err = S.SolverErr();
    R.ErrMsg = S.ErrMsg();
    R.StoppedOnTimeLimit = S.StoppedOnTimeLimit();
    R.ResultGap = S.ResultGap();
    R.ResultObjective = S.ResultObjective();
    R.Version = S.SolverEngineVersion();
    return R;
}

TCalculationStatus TeEngDataCalc::Solve()
{
    TeEngDataCalcContext& Ctx = *FContext;
    TCalculationStatus Status = TCalculationStatus::csOK;
    // A period on the main thread gets the engine's debug window for its solve; it is
    // closed and freed when the solve ends, also by an error.
    std::unique_ptr<TeEngDebugForm> DebugForm;
    if (Ctx.FCalc && !Ctx.Threaded && EngDebugFormFactory()) {
        DebugForm = EngDebugFormFactory()(*Ctx.FCalc, FFlags.UseMilpSolver);
        if (DebugForm) DebugForm->SetProgressActive(!FFlags.MarketModuleSelected);
    }
    struct TDebugFormEnd {
        TeEngDataCalcContext& Ctx;
        std::unique_ptr<TeEngDebugForm>& Form;
        ~TDebugFormEnd()
        {
            Ctx.fDebugForm = nullptr;
            if (Form) Form->CloseWindow();
            Form.reset();
        }
    } debugFormEnd{Ctx, DebugForm};
    Ctx.fDebugForm = DebugForm.get();
    if (!Ctx.FCalc) {
        // Nothing was built (the market module's model is gone): nothing to solve.
        Status = Ctx.StopRequested() ? TCalculationStatus::csStopped : TCalculationStatus::csFailed;
        if (Status == TCalculationStatus::csFailed) Ctx.FCalcErrMsg = "The period has no engine model.";
    } else if (Ctx.StopRequested() && FLastSolverErr != solvErrProblemIsInfeasible) {
        Status = TCalculationStatus::csStopped;
    } else if (FFlags.UseMilpSolver) {
        Ctx.FMilpPreProcessTime = StopwatchSeconds(FStopwatch);
        FStopwatch.restart();
        TMilpOutcome R = RunMilpSolver();
        FLastSolverErr = R.Err;
        Ctx.fMissDemand.clear();
        Ctx.fProdNotPossible.clear();
        Ctx.fStoreContentNotMet.clear();
        if (R.Err == solvErrProblemIsInfeasible) {
            AddDummyMissDemandUnits();
            R = RunMilpSolver();
            FLastSolverErr = R.Err;
        }
        Ctx.FMilpStoppedOnTimeLimit = R.StoppedOnTimeLimit;
        Ctx.FMilpResultGap = R.ResultGap * 100.0;
        Ctx.FMilpResultObjective = -R.ResultObjective;
        // What the objective counts of the extra days, which the collation leaves to the
        // next period: the summary sets the rest beside the result.
        Ctx.FMilpObjectiveOfExtraDays = 0;
        // The steps are 1 .. N - 1 of N points: the period's own end at step N - 1.
        int32_t resultEnd = Ctx.FCalc->NumberOfPeriods() - 1;
        if (!FLastRun && !FFlags.MarketModuleSelected && FFlags.NumExtraDaysInMonthCalc > 0 && CalcIncMinutes > 0) {
            resultEnd = NumberOfSteps(cStartDT, IncDay(cEndDT, -FFlags.NumExtraDaysInMonthCalc),
                                      double(CalcIncMinutes) / 60.0) -
                        1;
            Ctx.FMilpObjectiveOfExtraDays = -Ctx.FSolverCalc->ObjectiveAfterStep(resultEnd);
        }
        Ctx.FMilpVersion = R.Version.toStdString();
        if (R.Status == TCalculationStatus::csFailed) Ctx.FCalcErrMsg = R.ErrMsg.toStdString();
        Status = R.Status;
        Ctx.FMilpObjectiveAsMoney = std::numeric_limits<double>::quiet_NaN();
        Ctx.FMilpObjectiveOfStandIns = 0;
        if (Status == TCalculationStatus::csOK) {
            // The stand-ins' penalty is no money: the summary compares the rest with the
            // payments the result books (as the solution's values give both, before the
            // shortfalls within the solver's tolerance are booked on the stand-ins).
            const double standIns = Ctx.DummyUnitsAdded ? StandInObjectiveUpTo(resultEnd) : 0.0;
            Ctx.FMilpObjectiveOfStandIns = -standIns;
            Ctx.FMilpObjectiveAsMoney = -(Ctx.FSolverCalc->ObjectiveUpToStep(resultEnd) - standIns);
        }
        if (Status == TCalculationStatus::csOK && Ctx.DummyUnitsAdded) BookSolverShortfallsOnStandIns();
        Ctx.FMilpCalcTime = StopwatchSeconds(FStopwatch);
    } else {
        // The dispatch by priority leaves a demand that nothing can cover simply short;
        // the dummy units (priority last, cost prohibitive) take what is left, so that it
        // is reported as missing production instead of vanishing from the balance.
        AddDummyMissDemandUnits();
        Status = Ctx.FCalc->Calculate();
        // A parallel run's solved model may wait a while for its turn to collate, which
        // reads the units' results, not the dispatch's items: their memory goes to the
        // next models now (fresh pages cost the kernel's zeroing).
        if (Ctx.Threaded) Ctx.FCalc->SortedList().ReleaseMemory();
    }
    if (Status == TCalculationStatus::csOK && Ctx.FCalc) Status = CheckEnergyBalance();
    Ctx.FCalcStatus.store(Status);
    if (Ctx.FCalc) Ctx.FCalc->SetDataUpdatedCB({});
    return Status;
}

TCalculationStatus TeEngDataCalc::CheckEnergyBalance()
{
    // Whatever solved the period, energy that the units, stores, lines, demands and
    // dumps do not account for would vanish from every result: such a period is an
    // error, never a result. The tolerance covers the solvers' own (relative to the
    // largest flow of the node and carrier).
    if (CheckStoreContents() != TCalculationStatus::csOK) return TCalculationStatus::csFailed;
    if (const TCalculationStatus s = CheckCarriersBesideTheBalance(); s != TCalculationStatus::csOK) return s;
    const std::optional<TEngBalanceBreak> b = EngFindBalanceBreak(*FContext->FCalc, BalanceCheckRelTol, FFlags.UseMilpSolver);
    if (!b) return TCalculationStatus::csOK;
    FContext->FCalcErrMsg = QStringLiteral("The energy balance does not close at %1 for %2 in the step from %3: %4 MW %5")
                                .arg(b->Node, b->EnergyType,
                                     FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), TimeOfStep(b->Step)),
                                     QString::number(std::abs(b->Amount), 'f', 3),
                                     b->Amount > 0 ? QStringLiteral("more comes in than goes out")
                                                   : QStringLiteral("more goes out than comes in"))
                                .toStdString();
    return TCalculationStatus::csFailed;
}

TCalculationStatus TeEngDataCalc::CheckStoreContents()
{
    // A store's content moves only by its own flows: the stand-ins for missing energy
    // may serve its outflow and its loss (that is demand not met), never fill it.
    const auto standIn = [](const TeEngEnergyConversionUnit& U) {
        return IsMissingEnergyUnit(U.Name());
    };
    const std::optional<TEngStoreContentBreak> b =
        EngFindStoreContentBreak(*FContext->FCalc, BalanceCheckRelTol, FFlags.UseMilpSolver, standIn);
    if (!b) return TCalculationStatus::csOK;
    FContext->FCalcErrMsg =
        QStringLiteral("The content of %1 at %2 does not follow %6 flows in the step from %3: %4 MWh %5")
            .arg(b->Store, b->Node, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), TimeOfStep(b->Step)),
                 QString::number(std::abs(b->Amount), 'f', 3),
                 b->Amount > 0 ? QStringLiteral("more than they bring") : QStringLiteral("less than they leave"),
                 b->Stores > 1 ? QStringLiteral("their") : QStringLiteral("its"))
            .toStdString();
    return TCalculationStatus::csFailed;
}

void TeEngDataCalc::Collate(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun)
{
    TeEngDataCalcContext& Ctx = *FContext;
    if (Ctx.FCalcStatus.load() != TCalculationStatus::csOK || Ctx.StopRequested() || !Ctx.FCalc) return;
    FStopwatch.restart();
    bool LastRun = ALastRun;
    if (FFlags.MarketModuleSelected) {
        SpotTradeStepAfterSolve();
        LastRun = true;
    }
    const TDateTime MonthEnd = IncDay(AEndDt, -FFlags.NumExtraDaysInMonthCalc);
    CollateMonthlyValues(AStartDt, LastRun ? AEndDt : MonthEnd);
    // The reads taken before the period's turn are part of its collation.
    Ctx.FMilpPostProcessTime = StopwatchSeconds(FStopwatch) + FCollateReadsSeconds;
    FCollateReadsSeconds = 0;
    if (Ctx.FCalcStatus.load() == TCalculationStatus::csOK && !LastRun && !FMonthEndHandedOn)
        StoreMonthEndState(AStartDt, MonthEnd);
    FMonthEndHandedOn = false;
}

void TeEngDataCalc::Dispose()
{
    // Freed here: the solver driver first, then the model.
    std::unique_ptr<TeEngCalculation> Model;
    std::unique_ptr<TKxDSolver> Solver;
    Dispose(Model, Solver);
}

void TeEngDataCalc::Dispose(std::unique_ptr<TeEngCalculation>& Model, std::unique_ptr<TKxDSolver>& Solver,
                            std::unique_ptr<TSpentExpressions>* Expressions, std::shared_ptr<TCollateModelReads>* Reads)
{
    TeEngDataCalcContext& Ctx = *FContext;
    FCollateReads.reset();
    if (Reads && !*Reads)
        *Reads = std::move(FSpentCollateReads);
    else
        FSpentCollateReads.reset();
    if (!Ctx.FCalc) return;
    // A trading walk keeps the model for what it reads of the solve before its next run
    // (which builds afresh); a calculation outside a walk frees it.
    const TBridgeTradeState* walk = BridgeTradeState();
    if (FFlags.MarketModuleSelected && Ctx.fCalcModeType != cmtFinal && walk && walk->Walking) return;
    --Ctx.CreatedEnginesCount;
    Ctx.fInletOutLetMapping.reset();
    Ctx.fExternalElectricityMapping.reset();
    Ctx.fBestChillerECUList.reset();
    Ctx.fUltimoMaxstorage.reset();
    Ctx.fMapEnergyTypeDic.reset();
    if (Expressions && !*Expressions)
        *Expressions = Ctx.TakeExpressions();
    else
        Ctx.FreeExpressions();
    Solver = std::move(Ctx.FSolverCalc);
    Model = std::move(Ctx.FCalc);
}

bool TeEngDataCalc::ExternalMarketNeeded()
{
    TEngBridgeSources& Src = Sources();
    if (FFlags.TradingIsMainApp) return false;
    if (FFlags.StrategyMode == bsmUserDefined && FFlags.IslandOperMode != biomNeededExchange) return false;
    if (FFlags.IslandOperMode == biomPure || Src.WholesaleMarkets().empty()) return false;
    if (FFlags.UseMilpSolver) return true;
    for (const TBridgeStorage* S : Src.Storages())
        if (S->UsesInletOutlet) return true;
    if (FFlags.PrivateWireOperationEnabled) {
        int32_t ElNdx = -1;
        const std::vector<TBridgeFuel> Fuels = Src.Fuels();
        for (int32_t j = 0; j < int32_t(Fuels.size()); ++j)
            if (Fuels[size_t(j)].UID == BridgeBuiltInFuelIds[bdtElectricity]) ElNdx = j;
        bool Produces = false, Consumes = false;
        if (ElNdx >= 0)
            for (const TBridgeProductionUnit* U : Src.ProductionUnits()) {
                Produces = Produces || U->ProducesFuel(ElNdx);
                Consumes = Consumes || U->ConsumesFuel(ElNdx);
            }
        if (Produces && Consumes) return true;
    }
    return FFlags.IslandOperMode == biomNeededExchange;
}

void TeEngDataCalc::EngineDataUpdated(int32_t Level)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation* C = Ctx.FCalc.get();
    if (!C) return;
    C->SetStopCalculation(Ctx.StopRequested());
    // Most notices are minor ones (each start's trial), which move no progress.
    if (Level == 0) ProgressNoticed(Ctx, *C);
    // The debug window of a period on the main thread: its progress, its abort, its steps.
    if (Ctx.fDebugForm) Ctx.fDebugForm->DataUpdated(Level);
}

void TeEngDataCalc::ProgressNoticed(TeEngDataCalcContext& Ctx, const TeEngCalculation& C)
{
    const int32_t Items = C.GetNumberOfItemsOnStartupList();
    if (Items < 1) return;
    const int32_t Index = C.IndexOfLastStart();
    if (Items != FProgressItems || Index != FProgressIndex) {
        FProgressItems = Items;
        FProgressIndex = Index;
        FProgressPercent = Round(100.0 / double(Items) * double(Index));
    }
    // The progress never falls: only a higher figure is handed on.
    if (FProgressPercent > Ctx.Prog.Get()) SetChainProgress(Ctx, FProgressPercent);
}

}  // namespace kx
