/*
 * Holds what one calculation works with: its data sources, its status and the formula objects for
 * prices, amounts, storage losses and markets. CreateExpressions builds the formula objects from
 * Sources; objects of a kind share one symbol table, kept for the whole run where
 * RunFormulaSymbols is given, and the payment formulas are computed once so that errors show
 * before the solve. Because some objects point to others, they are freed in a set order:
 * TakeExpressions moves them into a TSpentExpressions, whose destructor keeps that order.
 * FreeExpressions, the context's destructor and ReleaseWorkParts all go that way.
 */
#include "bridge/EngDataCalcContext.h"

#include "bridge/EngDataCalcAltSources.h"
#include "bridge/EngDataCalcSources.h"
#include "bridge/MySemaphore.h"
#include "document/KVBaseData.h"
#include "economy/PaymentCheck.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"
#include "units/PowerCurveData.h"

#include <cmath>
#include <functional>

namespace kx {

// Lifts the value to at least Value and never lowers it, whatever the threads do. From 40,
// Raise(55) stores 55 and Raise(30) changes nothing. If another thread stores 60 in between, the
// failed exchange reloads Current as 60 and the loop ends; a spurious failure just goes round
// again.
void TCalcProgress::Raise(int64_t Value) noexcept
{
    int64_t Current = FValue.load(std::memory_order_relaxed);
    while (Current < Value && !FValue.compare_exchange_weak(Current, Value, std::memory_order_acq_rel)) {
    }
}

TeEngDataCalcContext::TeEngDataCalcContext() = default;
// Freed explicitly, as the members' own destruction order would not heed the pointers between the
// formula objects.
TeEngDataCalcContext::~TeEngDataCalcContext()
{
    FreeExpressions();
}

// Clears only the outcome of an earlier solve; sources and formula objects stay as they are.
void TeEngDataCalcContext::ResetStatus()
{
    FCalcStatus.store(TCalculationStatus::csOK);
    FCalcErrMsg.clear();
    FMilpStoppedOnTimeLimit = false;
    FMilpResultGap = 0;
}

// Sources set from outside win. Otherwise the alternative's own are made at the first ask and kept
// until ReleaseWorkParts; with neither sources nor project it throws, so the reference is always
// to a real object.
TEngBridgeSources& TeEngDataCalcContext::Sources()
{
    if (FSources) return *FSources;
    if (!FOwnSources) {
        if (!FKVMain) throw Exception(QStringLiteral("The engine data bridge has no project to calculate."));
        FOwnSources = MakeAlternativeSources(*FKVMain);
    }
    return *FOwnSources;
}

namespace {

// The object in Symbols' slot (Slot picks it, making room as needed), set up by Add at
// its first ask, whose symbols the objects of its kind share. The objects stay where they
// are while the slots grow; the lock keeps builds side by side from setting up one twice.
const TKXArtExpression& SymbolsOf(TRunFormulaSymbols& Symbols,
                                  const std::function<std::unique_ptr<TKXArtExpression>&()>& Slot,
                                  const std::function<void(TKXArtExpression&)>& Add)
{
    const std::lock_guard Lock(Symbols.Mutex);
    std::unique_ptr<TKXArtExpression>& Proto = Slot();
    if (!Proto) {
        // Set up in a local first: if Add throws, the slot stays empty and the next ask starts
        // afresh instead of sharing a half-filled table.
        auto P = std::make_unique<TKXArtExpression>();
        Add(*P);
        Proto = std::move(P);
    }
    return *Proto;
}

// A new formula object starting from Proto's symbols (one table until it adds its own).
TFormulaObject NewLike(const TKXArtExpression& Proto)
{
    auto E = std::make_unique<TKXArtExpression>();
    E->ShareSymbolsOf(Proto);
    return E;
}

}  // namespace

// Defined where TKXArtExpression is a complete type, which deleting the objects in the slots
// requires.
TRunFormulaSymbols::TRunFormulaSymbols() = default;
TRunFormulaSymbols::~TRunFormulaSymbols() = default;

void TeEngDataCalcContext::CreateExpressions()
{
    // Asked before anything is freed, so a missing project throws while the old formula objects
    // are still there.
    TEngBridgeSources& Src = Sources();
    FreeExpressions();
    // The period's objects of a kind get the same symbols (their bodies read the running
    // object): they share the table of one object set up for the run, or for this period
    // where the run keeps none.
    TRunFormulaSymbols Own;
    // Own ends with this call while the objects made from it live on, so a shared table has to
    // outlast the object it was first set up in.
    TRunFormulaSymbols& Symbols = RunFormulaSymbols ? *RunFormulaSymbols : Own;
    const TKXArtExpression& ExtCond = SymbolsOf(
        Symbols, [&]() -> auto& { return Symbols.ExtCond; }, [&Src](TKXArtExpression& E) { Src.AddExternCondSymbols(E); });
    // With a run flag the tables are updated once per run, without one at every call. The flag is
    // set after the update, so a failed update is tried again.
    if (!RunCurveTablesUpdated || !*RunCurveTablesUpdated) {
        Src.UpdatePowerUnitsInAllPowercurves();
        if (RunCurveTablesUpdated) *RunCurveTablesUpdated = true;
    }
    fArtExpr = NewLike(ExtCond);
    fPCurveArtExpr = NewLike(ExtCond);
    fPCurveDataExpr = NewLike(ExtCond);
    // A plain pointer without ownership; it is the reason the data object may not go before this
    // link is cut.
    fPCurveArtExpr->SetDataExpr(fPCurveDataExpr.get());
    // These symbols go to this object alone; adding them ends its sharing, so the ExtCond table
    // stays unchanged for the others.
    Src.AddPowerCurveSymbols(*fPCurveArtExpr);

    const size_t StorageCount = Src.Storages().size();
    fLossFullArtExpr.resize(StorageCount);
    fLossEmptyArtExpr.resize(StorageCount);
    for (size_t i = 0; i < StorageCount; ++i) {
        const auto Slot = [&]() -> auto& {
            // Grows just as far as needed: with three storages the first build of a run extends it
            // to 1, 2 and 3, and later builds find the slots filled.
            if (Symbols.Loss.size() <= i) Symbols.Loss.resize(i + 1);
            return Symbols.Loss[i];
        };
        const TKXArtExpression& Loss = SymbolsOf(Symbols, Slot, [&](TKXArtExpression& E) {
            E.ShareSymbolsOf(ExtCond);
            Src.AddLossFormulaSymbols(int32_t(i), E);
        });
        // The full and empty formulas of a storage share one table. Slot here is the period's own
        // object and hides the lambda of the same name.
        for (TFormulaObject* Slot : {&fLossFullArtExpr[i], &fLossEmptyArtExpr[i]}) *Slot = NewLike(Loss);
    }

    const std::vector<TBridgeMarket> Markets = Src.WholesaleMarkets();
    for (TFormulaObjects* Arr : {&fExternalMarketImport, &fExternalMarketExport, &fExternalMarketCO2Import,
                                 &fExternalMarketCO2Export})
        Arr->resize(Markets.size());
    for (size_t m = 0; m < Markets.size(); ++m) {
        fExternalMarketImport[m] = NewLike(ExtCond);
        fExternalMarketExport[m] = NewLike(ExtCond);
        fExternalMarketCO2Import[m] = NewLike(ExtCond);
        fExternalMarketCO2Export[m] = NewLike(ExtCond);
        fExternalMarketCO2Import[m]->SetEvalStr(Markets[m].CO2ImportFactorEx);
        // The result is dropped; computing once makes a faulty factor formula throw here. The
        // import and export objects above get no text yet.
        fExternalMarketCO2Import[m]->ComputeStrN(Markets[m].CO2ImportFactorEx);
        fExternalMarketCO2Export[m]->SetEvalStr(Markets[m].CO2ExportFactorEx);
        fExternalMarketCO2Export[m]->ComputeStrN(Markets[m].CO2ExportFactorEx);
    }

    // The numbering first: the payment lists below are in its order.
    Src.RefreshPaymentNumbering();
    const std::vector<TBridgePayment> Pays = Src.Payments(true);
    const std::vector<TBridgePayment> Envs = Src.Payments(false);
    // The amounts' symbols, set up at the first payment (none without payments).
    const TKXArtExpression* Payment = nullptr;
    // Makes a price and an amount object per payment at the payment's own position. The amounts
    // point to fPCurveArtExpr, so that must exist before this runs and be freed after them.
    const auto MakePairs = [&](const std::vector<TBridgePayment>& Items, TFormulaObjects& Prices,
                               TFormulaObjects& Amounts) {
        Prices.resize(Items.size());
        Amounts.resize(Items.size());
        for (size_t p = 0; p < Items.size(); ++p) {
            Prices[p] = NewLike(ExtCond);
            Prices[p]->SetDataObj(Items[p].Item);
            if (!Payment)
                Payment = &SymbolsOf(
                    Symbols, [&]() -> auto& { return Symbols.Payment; },
                    [&Src](TKXArtExpression& E) { Src.AddPaymentSymbols(E); });
            Amounts[p] = NewLike(*Payment);
            Amounts[p]->SetYndx(fYearNdx);
            Amounts[p]->SetDataObj(nullptr);
            Amounts[p]->SetDataExpr(fPCurveArtExpr.get());
        }
    };
    MakePairs(Pays, fPayPriceArtExpr, fPayAmountArtExpr);
    MakePairs(Envs, fEnvPriceArtExpr, fEnvAmountArtExpr);
    fOperstateArtExpr = NewLike(ExtCond);
    fInletOutletStoreArtExpr = NewLike(ExtCond);
    fExtCondArtExpr = NewLike(ExtCond);

    for (size_t p = 0; p < Pays.size(); ++p) {
        TKXArtExpression& Price = *fPayPriceArtExpr[p];
        TKXArtExpression& Amount = *fPayAmountArtExpr[p];
        Price.SetecoCalcType(ectNPO);
        // The amount formula reaches the power-curve object through its data expression, so that
        // object is given the plain formula 1 before the amount is computed.
        fPCurveArtExpr->ComputeStrN(QStringLiteral("1"));
        // A price beyond its field's range is an infinity, which the formula would only
        // know as a word ("INF").
        if (!Pays[p].PriceAsTS && !std::isfinite(Pays[p].Amount)) {
            // An empty payment entry has no item, and the cast then gives null; the message goes
            // without a name.
            const auto* Item = dynamic_cast<const TKVBaseData*>(Pays[p].Item);
            throw Exception((Item ? Item->GetDataName() + QStringLiteral(": ") : QString()) +
                            QStringLiteral("the price %1 is out of range; enter a number up to 3.4E38 either way")
                                .arg(FloatToStr(Pays[p].Amount)));
        }
        // A fixed price is turned into text, so both kinds of price pass through the same
        // evaluation.
        Price.SetEvalStr(Pays[p].PriceAsTS ? Pays[p].PriceAsTSString : FloatToStr(Pays[p].Amount));
        try {
            Price.ComputeStrN(Price.EvalStr());
        } catch (const Exception& E) {
            // The compiler's reason alone names neither the payment nor its formula.
            if (!Pays[p].PriceAsTS) throw;
            const auto* Item = dynamic_cast<const TKVBaseData*>(Pays[p].Item);
            throw Exception((Item ? Item->GetDataName() + QStringLiteral(": ") : QString()) +
                            PriceSeriesFormulaError(Pays[p].PriceAsTSString, E.Message()));
        }
        Amount.SetEvalStr(Pays[p].PaymentSelectFormular);
        Amount.SetecoCalcType(ectNPO);
        // A first pass in ectNPO mode with a trial spot price of 100; its result is not kept.
        Amount.SetNPOSpotPrice(100);
        Amount.ComputeStrN(Amount.EvalStr());
        Amount.SetecoCalcType(ectNone);
        // Cleared between the passes, so nothing the first one left there carries over into the
        // second.
        Amount.SetNeedDoubleCalculation(false);
        Amount.SetNPOSpotPrice(0);
        // The second pass runs in ectNone mode with spot price 0, and its result is stored as the
        // constant part: if it gives 20, then 20 is kept. The mode goes back to ectNPO afterwards.
        Amount.SetConstantPartValue(Amount.ComputeStrN(Amount.EvalStr()));
        Amount.SetecoCalcType(ectNPO);
    }
    // Emissions need no constant part, so one pass in ectNone mode is enough. A fixed price is not
    // computed here, only a series formula.
    for (size_t e = 0; e < Envs.size(); ++e) {
        TKXArtExpression& Price = *fEnvPriceArtExpr[e];
        TKXArtExpression& Amount = *fEnvAmountArtExpr[e];
        Price.SetecoCalcType(ectNone);
        Amount.SetecoCalcType(ectNone);
        fPCurveArtExpr->ComputeStrN(QStringLiteral("1"));
        if (Envs[e].PriceAsTS) Price.ComputeStrN(Envs[e].PriceAsTSString);
        Amount.ComputeStrN(Envs[e].PaymentSelectFormular);
    }
    // Made last, so it is null if a formula above has thrown.
    fPowercurve = std::make_unique<TPowerCurve>();
}

TSpentExpressions::~TSpentExpressions()
{
    // Dependents before what they point to: the amount objects and the power-curve
    // object hold fPCurveArtExpr and its data object.
    fArtExpr.reset();
    for (TFormulaObjects& Arr : Arrays)
        for (auto It = Arr.rbegin(); It != Arr.rend(); ++It) It->reset();
    fOperstateArtExpr.reset();
    // The link is cut before the data object goes, so the power-curve object never points to freed
    // memory.
    if (fPCurveArtExpr) fPCurveArtExpr->SetDataExpr(nullptr);
    fPCurveDataExpr.reset();
    fPCurveArtExpr.reset();
    fPowercurve.reset();
    fExtCondArtExpr.reset();
    fInletOutletStoreArtExpr.reset();
}

// Hands the whole set over without destroying it, so the caller chooses when that work is done.
// The context's arrays keep their length but hold null entries, so their size does not tell
// whether formulas exist.
std::unique_ptr<TSpentExpressions> TeEngDataCalcContext::TakeExpressions()
{
    auto s = std::make_unique<TSpentExpressions>();
    s->fArtExpr = std::move(fArtExpr);
    size_t k = 0;
    // Ten arrays in a fixed order, which Arrays must have room for; TSpentExpressions frees them
    // in this same order.
    for (TFormulaObjects* Arr : {&fPayPriceArtExpr, &fPayAmountArtExpr, &fEnvPriceArtExpr, &fEnvAmountArtExpr,
                                 &fLossFullArtExpr, &fLossEmptyArtExpr, &fExternalMarketImport,
                                 &fExternalMarketExport, &fExternalMarketCO2Import, &fExternalMarketCO2Export}) {
        TFormulaObjects& to = s->Arrays[k++];
        to.resize(Arr->size());
        for (size_t i = 0; i < Arr->size(); ++i) to[i] = std::move((*Arr)[i]);
    }
    s->fOperstateArtExpr = std::move(fOperstateArtExpr);
    s->fPCurveDataExpr = std::move(fPCurveDataExpr);
    s->fPCurveArtExpr = std::move(fPCurveArtExpr);
    s->fPowercurve = std::move(fPowercurve);
    s->fExtCondArtExpr = std::move(fExtCondArtExpr);
    s->fInletOutletStoreArtExpr = std::move(fInletOutletStoreArtExpr);
    return s;
}

// The returned set is dropped at once, which runs the ordered destructor.
void TeEngDataCalcContext::FreeExpressions() { TakeExpressions(); }

void TeEngDataCalcContext::ReleaseWorkParts()
{
    // In the destructor's order: the formula objects, then the members from the last.
    FreeExpressions();
    fPriorityPathMarkets = {};
    // Goes before FOwnSources because the targets were made with Sources().
    FOwnCollateTargets.reset();
    FOwnModelData.reset();
    FOwnSources.reset();
    fMapEnergyTypeDic.reset();
    // Swapping with an empty temporary gives back the array's memory too, which clear() need not
    // do.
    TFormulaObjects().swap(fFuelStoreArtExpr);
    fStoreOandM = {};
    fTransformerPriorities = {};
    fUltimoMaxstorage.reset();
    fBestChillerECUList.reset();
    fExternalElectricityMapping.reset();
    fInletOutLetMapping.reset();
    fSpotBidMatrix = {};
    fPrioMatrix = {};
    fNPOMatrix = {};
    fDisplacementMatrix = {};
    FSolverCalc.reset();
    FCalc.reset();
    // Set last, so it is true only once everything above has been released.
    WorkPartsReleased = true;
}

}  // namespace kx
