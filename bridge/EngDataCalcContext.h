// The per-period context of the engine data bridge: the engine model and solver driver
// of the period, the lookups that the model-building steps fill, the formula objects
// with which payments, environment items, storage losses, power curves and market
// factors are evaluated while the model is built, the references into the period chain
// and the period's outcome that the calculation run reads.
//
// The run creates one context per period (one shared context in the market module).
// Everything marked "model" lives from the model build to the model's disposal (see
// TeEngDataCalc); everything marked "expressions" from CreateExpressions to
// FreeExpressions. Prog, StopCalc and FCalcStatus are the fields another thread touches
// while the period runs: they are atomic.
#pragma once

#include "bridge/EngDataCalcWarnings.h"
#include "bridge/EngDataMarketChoice.h"
#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kx {

class TKVMain;
class TKXArtExpression;
class TKxDSolver;
class TPowerCurve;
class TMySemaphore;
class TEngBridgeSources;
class TEngCollateTargets;
class TeEngEnergyConversionUnit;
class TeEngEnergyType;
class TeEngStorage;

// The stand-in units the model gets for a carrier's demand not met and its production
// not possible are known by their names: the collation, the balance checks and the
// market exchange find them so.
inline QString MissingEnergyUnitName(const QString& Carrier) { return QStringLiteral("InternalMissDemand_") + Carrier; }
inline QString ProductionNotPossibleUnitName(const QString& Carrier)
{
    return QStringLiteral("InternalProdNotPossible_") + Carrier;
}
inline bool IsMissingEnergyUnit(const QString& UnitName)
{
    return UnitName.startsWith(QLatin1String("InternalMissDemand_"));
}
inline bool IsProductionNotPossibleUnit(const QString& UnitName)
{
    return UnitName.startsWith(QLatin1String("InternalProdNotPossible_"));
}

// The calculation mode the trading module sets before each call in the market module.
enum TCalcModeType : int32_t {
    cmtClassic,
    cmtSpotInit,
    cmtSpotFinal,
    cmtSpotBoilersOnly,
    cmtSpotBoilerSubst,
    cmtVerifySpotExec,
    cmtUpwardReg,
    cmtDownwardReg,
    cmtFinal
};

// Progress of one period, 0 to 100; it only ever rises.
class TCalcProgress {
public:
    void Raise(int64_t Value) noexcept;
    int64_t Get() const noexcept { return FValue.load(std::memory_order_acquire); }
    void Reset() noexcept { FValue.store(0, std::memory_order_release); }

private:
    std::atomic<int64_t> FValue{0};
};

struct TTransformerPriorities {
    double ImportPrio = 0;
    double ExportPrio = 0;
};

struct TStoreOandMRec {
    double OandMInlet = 0;
    double OandOutlet = 0;
};

struct TNPORec {
    int32_t ProdNdx = 0;
    double NPO = 0;
};

struct TNodeRec {
    int32_t Index = 0;
    int32_t SiteNdx = 0;
};

// Inlet/outlet store lookups, keyed by the unique ids of data items.
class TInletOutletMapping {
public:
    QHash<uint32_t, TeEngEnergyConversionUnit*> InletECUList;
    QHash<uint32_t, TeEngEnergyConversionUnit*> OutletECUList;
    QHash<uint32_t, TeEngEnergyConversionUnit*> InletDemandECUList;
    // The own energy type of each inlet/outlet store.
    QHash<uint32_t, TeEngEnergyType*> StoreEnergyTypeList;
    // The own energy types of the stores whose charge and discharge the priority path's
    // schedule fixed in every step of the model: nothing is missing there that a stand-in
    // unit would have to make.
    QSet<const TeEngEnergyType*> ScheduledStoreTypes;
    // The own energy types of the market stores with an outflow whose flows the schedule
    // fixed, and per step whether the schedule leaves part of the outflow (or the loss)
    // unserved there: only those steps are the stand-in's. In any other step the content
    // serves them, and a stand-in started there by a trial replaced what the fixed
    // outlet drew from the content, so the content stayed while the outlet sold it.
    QHash<const TeEngEnergyType*, std::vector<uint8_t>> ScheduledShortSteps;
};

// External electricity lookups, keyed by the unique ids of data items.
class TExternalElectricityMapping {
public:
    QHash<uint32_t, TeEngEnergyConversionUnit*> ImportECUList;
    QHash<uint32_t, TeEngEnergyConversionUnit*> ExportECUList;
    QHash<uint32_t, TeEngEnergyConversionUnit*> ImportTheExportedECUList;
    QHash<uint32_t, TeEngEnergyConversionUnit*> ExportTheImportedECUList;
};

// The engine's debug and progress window of an unthreaded period (made by the program
// through a hook; calculation code never opens it itself).
class TeEngDebugForm {
public:
    virtual ~TeEngDebugForm() = default;
    // Whether the window moves the status window's progress bar (not in the market module).
    virtual void SetProgressActive(bool Value) = 0;
    // A notice of the engine or the MILP driver (0: a major one, at which the window
    // refreshes and may wait for a step; above 0: minor ones, the abort is only checked).
    virtual void DataUpdated(int32_t Level) = 0;
    // The period's engine work is done: the window lets go of the engine.
    virtual void CloseWindow() = 0;
};
// Makes the debug window of an unthreaded period's engine; empty in headless runs, which
// then have none.
using TEngDebugFormFactory = std::function<std::unique_ptr<TeEngDebugForm>(TeEngCalculation& Calc, bool UseMilp)>;
TEngDebugFormFactory& EngDebugFormFactory();

using TFormulaObject = std::unique_ptr<TKXArtExpression>;
using TFormulaObjects = std::vector<TFormulaObject>;

// A period's formula objects taken out of its context (TakeExpressions), freed with this
// holder in FreeExpressions' order.
struct TSpentExpressions {
    TSpentExpressions() = default;
    TSpentExpressions(const TSpentExpressions&) = delete;
    TSpentExpressions& operator=(const TSpentExpressions&) = delete;
    ~TSpentExpressions();
    std::unique_ptr<TPowerCurve> fPowercurve;
    TFormulaObject fArtExpr, fOperstateArtExpr, fInletOutletStoreArtExpr, fPCurveArtExpr, fPCurveDataExpr,
        fExtCondArtExpr;
    // FreeExpressions' arrays in its order, each with the context's elements in place.
    std::array<TFormulaObjects, 10> Arrays;
};

// The objects the formula objects of a kind take their symbols from (ShareSymbolsOf):
// with the external conditions' symbols, a payment's amount, a store's loss formula.
// Each is set up at its first ask and then only shared, never evaluated.
struct TRunFormulaSymbols {
    TRunFormulaSymbols();
    ~TRunFormulaSymbols();
    TRunFormulaSymbols(const TRunFormulaSymbols&) = delete;
    TRunFormulaSymbols& operator=(const TRunFormulaSymbols&) = delete;
    std::unique_ptr<TKXArtExpression> ExtCond, Payment;
    std::vector<std::unique_ptr<TKXArtExpression>> Loss;  // by store
    std::mutex Mutex;  // finding or setting up one of them
};

class TeEngDataCalcContext {
public:
    TeEngDataCalcContext();
    ~TeEngDataCalcContext();
    TeEngDataCalcContext(const TeEngDataCalcContext&) = delete;
    TeEngDataCalcContext& operator=(const TeEngDataCalcContext&) = delete;

    // --- what the period works on (set by whoever creates the context) -------------------
    // The alternative the period calculates; the bridge never uses the current one.
    TKVMain* FKVMain = nullptr;
    // What the model set-up reads of the alternative's calculation-side objects (not
    // owned); when empty the bridge reads FKVMain through the default sources.
    TEngBridgeSources* FSources = nullptr;

    // --- model ---------------------------------------------------------------------------
    std::unique_ptr<TeEngCalculation> FCalc;
    std::unique_ptr<TKxDSolver> FSolverCalc;
    TeEngDebugForm* fDebugForm = nullptr;  // one call, unthreaded periods only (not owned)

    int32_t fNdxForPAPFunctions = 0;
    uint32_t fUidForPAPFunctions = 0;
    double fMaxPrioForPAPFunctions = 0;
    std::vector<std::vector<int32_t>> fDisplacementMatrix;
    std::vector<std::vector<double>> fNPOMatrix;
    std::vector<std::vector<double>> fPrioMatrix;
    std::vector<std::vector<double>> fSpotBidMatrix;
    std::unique_ptr<TInletOutletMapping> fInletOutLetMapping;
    std::unique_ptr<TExternalElectricityMapping> fExternalElectricityMapping;
    bool fExternalMarketAdded = false;
    std::unique_ptr<std::vector<TeEngEnergyConversionUnit*>> fBestChillerECUList;
    // The priority path under the least net production cost with payments: the units
    // making cooling are ranked by their cost of cooling, the absorption chillers by
    // their heat's chain, not against the electrical chillers in the chiller bands.
    bool fCoolingRankedByCost = false;
    int32_t fBoilerCount = 0;
    int32_t fBoilerSubstNdx = 0;
    bool fLastBoilerSubstFlag = false;
    // Desired ultimo content of each engine storage.
    std::unique_ptr<QHash<const TeEngStorage*, double>> fUltimoMaxstorage;
    TDateTime fDTLast = 0;
    int32_t CreatedEnginesCount = 0;
    TCalcModeType fCalcModeType = cmtClassic;

    // --- the period chain (not owned; all empty when periods run in turn) ---------------
    TMySemaphore* MyPreSema = nullptr;
    TMySemaphore* PrePrevSema = nullptr;
    TMySemaphore* MyPostSema = nullptr;
    TMySemaphore* PostPrevSema = nullptr;
    TMySemaphore* GlbMutex = nullptr;
    TMySemaphore* GlbPreMutex = nullptr;
    // Run-wide, set in a parallel run: the units' curve tables are up to date for the
    // run. The run's first build updates them and sets it; it runs alone, before any
    // other build or collation; later builds leave them, as other periods' builds and
    // collations read them meanwhile and nothing changes them during the run.
    bool* RunCurveTablesUpdated = nullptr;
    // Run-wide, set by the run (not the market module's shared context): the formula
    // objects whose symbols every period's objects of a kind share, set up by the run's
    // first build (which runs alone); nothing the run does changes those symbols.
    TRunFormulaSymbols* RunFormulaSymbols = nullptr;
    // Run-wide, set in a parallel run: every collation holds it, and a build while it adds
    // the transmissions of a project with more than one site (the temperature zones, the
    // ground temperatures and the hydraulic calculation are shared, and the optimiser's
    // capacity briefly changes an item's diameter).
    std::mutex* SharedObjectsMutex = nullptr;
    // Run-wide, set in a parallel run: held while a build evaluates a unit's curve
    // formulas (the formula objects are the unit's, not the period's).
    std::mutex* CurveFormulasMutex = nullptr;
    // The holder token of this period in the chain: what it acquires, it acquires under
    // this token, and after a failure only what this token holds is released.
    uintptr_t ChainHolder() const noexcept { return reinterpret_cast<uintptr_t>(this); }

    bool DummyUnitsAdded = false;
    bool Threaded = false;
    std::atomic<bool> StopCalc{false};
    TCalcProgress Prog;

    // --- expressions ---------------------------------------------------------------------
    std::unique_ptr<TPowerCurve> fPowercurve;
    TFormulaObject fArtExpr;
    TFormulaObject fOperstateArtExpr;
    TFormulaObject fInletOutletStoreArtExpr;
    std::vector<std::vector<TTransformerPriorities>> fTransformerPriorities;
    // Per storage, per step (sized at model build).
    std::vector<std::vector<TStoreOandMRec>> fStoreOandM;
    TFormulaObjects fPayPriceArtExpr;
    TFormulaObjects fPayAmountArtExpr;
    TFormulaObjects fEnvPriceArtExpr;
    TFormulaObjects fEnvAmountArtExpr;
    TFormulaObjects fFuelStoreArtExpr;  // not made by CreateExpressions
    TFormulaObjects fExternalMarketImport;
    TFormulaObjects fExternalMarketExport;
    TFormulaObjects fExternalMarketCO2Import;
    TFormulaObjects fExternalMarketCO2Export;
    TFormulaObject fPCurveArtExpr;
    TFormulaObject fPCurveDataExpr;  // the second formula object fPCurveArtExpr uses
    TFormulaObject fExtCondArtExpr;
    TFormulaObjects fLossFullArtExpr;
    TFormulaObjects fLossEmptyArtExpr;

    int32_t fYearNdx = 0;
    int32_t fMonthNdx = 0;

    // --- outcome (written by the period; read by the run once the period has ended) -----
    std::atomic<TCalculationStatus> FCalcStatus{TCalculationStatus::csOK};
    std::string FCalcErrMsg;
    std::string fMissDemand;
    std::string fProdNotPossible;
    bool FMilpStoppedOnTimeLimit = false;
    double FMilpResultGap = 0;
    double FMilpCalcTime = 0;
    double FMilpPreProcessTime = 0;
    double FMilpPostProcessTime = 0;
    double FMilpResultObjective = 0;
    double FMilpObjectiveOfExtraDays = 0;  // of FMilpResultObjective
    // Over the result's days, as the solution's values give them: the objective's money
    // (the costs of the operation strategy's payments) and, apart, the stand-ins'
    // penalty on energy not met (NaN: no solution read).
    double FMilpObjectiveAsMoney = std::numeric_limits<double>::quiet_NaN();
    double FMilpObjectiveOfStandIns = 0;
    std::string FMilpVersion;
    std::string fStoreContentNotMet;
    std::vector<int> fSimulMarketSteps;
    std::vector<TDateTime> fSimulMarketFirstDt;
    // The same warnings as records, which the run prefers: a name may hold ";" or a
    // line break, which the packed texts above cannot carry. The packed texts are read
    // only when the matching list is empty.
    std::vector<TMissDemandItem> MissDemandItems;
    QStringList ProdNotPossibleItems;
    std::vector<TStorageContentItem> StoreContentNotMetItems;
    // Energy-type name map: every fuel's data name maps to itself.
    std::unique_ptr<QHash<QString, QString>> fMapEnergyTypeDic;

    // The state a new solve starts from.
    void ResetStatus();
    bool StopRequested() const { return StopCalc.load(std::memory_order_acquire); }

    // Creates the formula objects for the current counts of storages, wholesale markets,
    // payment and environment items, and evaluates the fixed parts of the payments.
    void CreateExpressions();
    void FreeExpressions();
    // The objects FreeExpressions frees, moved out (the arrays keep their sizes, with
    // empty entries, as FreeExpressions leaves them): the caller frees them later.
    std::unique_ptr<TSpentExpressions> TakeExpressions();
    // The sources the model set-up reads (FSources, else the alternative's own).
    TEngBridgeSources& Sources();
    // After the period's collation: frees what only its build, solve and collation use
    // (the model, the formula objects, the matrices, the own sources, model data and
    // collation targets). The status, the progress and the outcome stay.
    void ReleaseWorkParts();
    bool WorkPartsReleased = false;  // and nothing made them again

    // Owns the default sources once Sources() made them.
    std::unique_ptr<TEngBridgeSources> FOwnSources;

    // --- later additions of the bridge's other parts go below, one block each -----------

    // --- site nodes, load lines, solver costs, market units, dependencies ----------------
    // What those builders read of the alternative (not owned); when empty they read
    // FKVMain's calculation-side objects (FOwnModelData, made on first use; shared so
    // that this header needs no complete type).
    class TEngBridgeModelData* FModelData = nullptr;
    std::shared_ptr<TEngBridgeModelData> FOwnModelData;
    TEngBridgeModelData& ModelData();

    // --- collation: where the results are written (FCollateTargets, else the alternative's
    // own calculation-side objects, made on first use) ---------------------------------
    TEngCollateTargets* FCollateTargets = nullptr;
    std::unique_ptr<TEngCollateTargets> FOwnCollateTargets;
    // nullptr when there is neither: a context without an alternative has nothing to
    // write back.
    TEngCollateTargets* CollateTargets();
    // The time of the last traded step, for the trading module.
    TDateTime fLastTradedDt = 0;

    // --- the priority path's wholesale markets (by index) with their step costs, made at
    // the model build where a carrier has more than one market; read by the units' net
    // production costs and by the collation of the period's market flows --------------
    std::vector<TPriorityPathMarket> fPriorityPathMarkets;
};

}  // namespace kx
