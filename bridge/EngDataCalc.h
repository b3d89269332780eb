// The engine data bridge of one calculation period (TeEngDataCalc): builds the period's
// model in the dispatch engine's structures from the alternative's calculation-side
// objects, solves it by priority or through the mixed-integer solver driver, collates
// the results back and disposes of the model, following the period chain of its
// context. The calculation run drives it in phases (BuildModel, Solve, Collate,
// Dispose) when it orders the periods itself, or calls DataToEngine, which runs the
// phases with the context's semaphores.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataCalcSources.h"
#include "bridge/EngDataCommit.h"
#include "bridge/EngDataModelData.h"
#include "bridge/EngDataUnitPriority.h"
#include "document/Setting.h"

#include <QtCore/QElapsedTimer>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

class TeEngEnergyConversionUnit;
class TeEngDump;
class TeEngTransmission;
class TeEngEnergyType;
class TEnergyPlant;
class TPowerCurve;
class TTimeValue;
class TPriorityPeriods;
struct TCollateModelReads;
class TKxDSolver;

// Step times of a period's model: step k >= 1 starts at the model start plus k - 1
// steps; entry 0 is the state carried in from before the period.
int32_t StepIndexOfTime(const TeEngCalculation& Calc, TDateTime T);
TDateTime TimeOfStep(const TeEngCalculation& Calc, int32_t Ndx);
// The number of steps of a period: round((end - start) x 24 / step hours) + 1, halves to even.
int32_t NumberOfSteps(TDateTime Start, TDateTime End, double StepHours);

// sum over j of A[j][k] x B[j][k], k < n; raises ERangeError when B or a series is short.
std::vector<double> SumOfProducts(const std::vector<std::vector<double>>& A, const std::vector<std::vector<double>>& B,
                                  int32_t n);
// A[i] / B[i] where B[i] > 0, else NaN; raises ERangeError when B is shorter than A.
std::vector<double> QuotientOrNaN(const std::vector<double>& A, const std::vector<double>& B);
// Sum[k] += A[k] x B[k] for k < n: one row of SumOfProducts.
inline void AddProducts(const double* A, const double* B, size_t n, double* Sum)
{
    for (size_t k = 0; k < n; ++k) Sum[k] += A[k] * B[k];
}
// A / B where B > 0, else NaN: one element of QuotientOrNaN.
inline double QuotientOrNaN(double A, double B)
{
    return B > 0 ? A / B : std::numeric_limits<double>::quiet_NaN();
}

class TeEngDataCalc {
public:
    explicit TeEngDataCalc(TeEngDataCalcContext* lContext);
    virtual ~TeEngDataCalc() = default;
    TeEngDataCalc(const TeEngDataCalc&) = delete;
    TeEngDataCalc& operator=(const TeEngDataCalc&) = delete;

    // Builds, solves and collates one period; the outcome is left in the context.
    // Exceptions propagate (the model is disposed where that applies).
    void DataToEngine(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth,
                      bool AVeryLastRun);

    // --- the phases (DataToEngine without the chain) -----------------------------------------
    // Steps before the solve: the model (unless the context keeps one), the status line.
    virtual void BuildModel(TDateTime AStartDt, TDateTime AEndDt, bool AFirstRun, bool ALastRun, int32_t AMonth);
    // The solve by the dispatch engine or the solver driver (with its one retry).
    virtual TCalculationStatus Solve();
    // The collation and the month-end state (only after csOK and without a stop).
    virtual void Collate(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun);
    // Frees the model unless the market module keeps it for the next call.
    void Dispose();

    // The market as the sink of the electricity the priority path keeps in the balance.
    void OpenMarketSink(TeEngCalculation& Model, int32_t ElecType);
    // Priority rows of the stores that charge from their site's own heat (or any carrier
    // other than electricity) under minimum net production cost on the priority path.
    void AddingSiteHeatStorePriorities();
    // The schedules of the stores that trade electricity on their market on the priority
    // path under minimum net production cost, and the market's supply at the nodes.
    void AddingMarketStoreSchedules();
    bool ExternalMarketNeeded();
    // The engine's progress callback in threaded periods.
    void EngineDataUpdated(int32_t Level);
    // A major notice's progress (its start-up list position).
    void ProgressNoticed(TeEngDataCalcContext& Ctx, const TeEngCalculation& C);

    // --- lookups ----------------------------------------------------------------------------
    int32_t GetETypeNdx(const QString& AName) const;
    void GetEnergyTypeIndexesFromEUnit(const TeEngEnergyConversionUnit* AECUnit, int32_t& ElNdx, int32_t& HeatNdx,
                                       int32_t& ProcHeatNdx, int32_t& CoolNdx, int32_t& FuelINNdx,
                                       int32_t& FuelOutNdx) const;
    void GetETypeIndexesFromEUnit(const TeEngEnergyConversionUnit* AECUnit, const QString& AEnergyType,
                                  int32_t& AInNdx, int32_t& AOutNdx) const;
    TeEngEnergyConversionUnit* GetEunitFromCalcbyKaloID(uint32_t AEUD) const;
    TDateTime TimeOfStep(int32_t Ndx) const;
    int32_t StepIndexOfTime(TDateTime T) const;

    // --- model set-up: energy types, stores, dummy units, production units --------------------
    void AddingEnergyTypes();
    void AddingGeneralEnergyStores(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt, bool AFirstRun,
                                   bool ALastRun);
    void AddingSiteInletOutletStores(int32_t ASiteNdx, TDateTime AStartDt, bool AFirstRun, bool ALastRun);
    void AddDummyMissDemandUnits();
    // The mixed-integer path's shortfalls (and excesses) within the solvers' tolerances
    // of a stand-in's load that the balance check would refuse, booked on the node's
    // stand-in.
    void BookSolverShortfallsOnStandIns();
    // What the objective counts of the stand-ins' energy in the steps 1 .. LastStep: their
    // loads at the cost that keeps them last (as the model prices a unit's flows).
    double StandInObjectiveUpTo(int32_t LastStep);
    // The balance and store checks' tolerance, relative to the flows (EngBalanceCheck).
    static constexpr double BalanceCheckRelTol = 1e-5;
    void AddingProductionUnits(int32_t ASiteNdx, int32_t ANodeNdx, TDateTime AStartDt, bool AFirstRun);
    // The start-group lengths with more start blocks: L, 2L, 4L, ... ("Beta" setting
    // "MoreStartBlocksCount" entries); raises EIntOverflow past the 32-bit range.
    std::vector<int32_t> MoreStartBlocksLengths(int32_t L);

    // --- payment formula objects --------------------------------------------------------------
    using TExprArray = TEngBridgeSources::TExprArray;
    // Sets the context's payment objects up for a calculation type and the period's month
    // and gives the price and amount objects of the payments that take part; false when
    // none does.
    bool PaymentFunctionLists(int32_t EcoCalcType, TExprArray& P, TExprArray& A);
    void FreePaymentFunctionLists(TExprArray& P, TExprArray& A);
    // Every payment formula back to its neutral purpose fields (calculation type and
    // month stay as last selected).
    void ResetPaymentFunctions();
    bool SetCalcTypePaymentFunctions(int32_t EcoCalcType, int32_t MonthNdx);

    // --- steps of the bridge's other parts (each defined in its own file) ---------------------
    void AddingDemands(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt);
    void AddingBlowoff(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt);
    void AddOutPutValues(TeEngEnergyConversionUnit* AECU, TBridgeProductionUnit& AUnit, const QString& AEnergyType,
                         bool AddUnConditional, bool AFuelFlag);
    void AddInPutValues(TeEngEnergyConversionUnit* AECU, TBridgeProductionUnit& AUnit, const QString& AEnergyType,
                        bool AddUnConditional, bool AFuelFlag);
    void AddMilpOnlyCosts();
    void AddingECUDependencies();
    void AddingMarketDependencies();
    void AddingInletOutletStorage(int32_t ANodeNdx, int32_t AStoreNdx, int32_t AYearNdx, TDateTime AStartDt,
                                  int32_t AMonthNdx, bool AFirstRun, bool ALastRun);
    void AddingTransmissions();
    // The calculation log names, once a run, each unit whose electricity may not leave
    // its site while nothing at the site takes it (no demand, store, market, loss or unit
    // using it there) though a line or link leaves the site and another site takes
    // electricity: its "transmit to other sites" choice idles it, on both paths.
    void NoteUnitsTheTransmitChoiceIdles();
    // Per node, whether something there takes the carrier: a demand, store, market (sink
    // or supply), a line's loss arriving or a unit taking it.
    static std::vector<char> NodesTakingCarrier(TeEngCalculation& Model, const TeEngEnergyType* Type);
    void AddingPrioritiesAllUnits();
    void ModifyingAbsorpCoolerPriorities();
    // An automatically handled absorption cooler exists (the priorities need adjusting).
    bool NeedsAbsorpCoolerPriorities();
    bool EngineUnitInserted(TSortInfo* Item, bool fullCommit);
    void CollateMonthlyValues(TDateTime AFromDt, TDateTime AToDt);
    void StoreMonthEndState(TDateTime AStartDt, TDateTime ADt);
    // The spot-trade steps around the solve (market module only) and their routines.
    void SpotTradeStepBeforeSolve(bool& ALastRun);
    void SpotTradeStepAfterSolve();
    void ModifyPrioritiesAndDeltaBeforeSpotTrade();
    void CalcBoilerDisplacementOrder();
    void UpdateDisplacementMatrix();
    // The production-unit index of the first unit of that boiler rank; -1 when none.
    int32_t PlantIndexOfBoilerRank(int32_t Rank) const;
    void CalcSpotMarketBid();
    // Outside the range of ordinary priorities.
    static bool IsBidOutOfRange(double X);
    void UpdateDeltas();
    void UpdateSpotCompleted();
    void InsertRealizedProductions();
    // A production unit's row of the spot-trade matrices, in model order.
    struct TTradeRow {
        int32_t Row = 0;
        TeEngEnergyConversionUnit* E = nullptr;
        TEnergyPlant* U = nullptr;
        int32_t PlantIndex = -1;  // production-unit index
        bool Traded = false, Producer = false, Consumer = false;
    };
    std::vector<TTradeRow> TradeRows() const;
    // This call built the period's model (the market module may keep one between runs).
    bool FModelBuiltForThisRun = false;

    TeEngDataCalcContext* Context() const noexcept { return FContext; }
    TeEngCalculation* Calc() const noexcept { return FContext->FCalc.get(); }
    TEngBridgeSources& Sources() const { return FContext->Sources(); }

    // --- fields -------------------------------------------------------------------------------
    TeEngDataCalcContext* FContext;  // not owned
    TDateTime cStartDT = 0;
    TDateTime cEndDT = 0;
    int32_t CalcIncMinutes = 60;
    double MaxElecHypImport = 0;
    double MaxElecHypExport = 0;
    std::vector<bool> lOperation0;
    TBridgeIslandMode IslandOperation = biomNone;
    bool lFinalTradeCalc = false;
    std::vector<TNodeRec> Nodelist;
    int32_t PUecalcNdx = 0;

    // The switches of the call. In the mixed-integer path the user-defined spot and
    // fixed-tariff markets are solved as their automatic types and the strategy as
    // minimum net production cost: only here, the project's items keep their values.
    const TBridgeProjectFlags& Flags() const noexcept { return FFlags; }
    bool SolveMarketsAsAuto() const noexcept { return FSolveMarketsAsAuto; }

protected:
    // What one run of the mixed-integer solver gave.
    struct TMilpOutcome {
        TCalculationStatus Status = TCalculationStatus::csOK;
        int32_t Err = 0;  // TKxSolverErr
        QString ErrMsg;
        bool StoppedOnTimeLimit = false;
        double ResultGap = 0;
        double ResultObjective = 0;
        QString Version;
    };
    // One solve by the context's solver driver.
    virtual TMilpOutcome RunMilpSolver();

    TBridgeProjectFlags FFlags;  // read at the start of every call
    bool FSolveMarketsAsAuto = false;
    bool FLastRun = false;       // the call's last-run flag (the market module may set it)
    int32_t FLastSolverErr = 0;  // TKxSolverErr of the last solve
    // The engine's start-up list position its progress was last worked out for (the
    // engine reports several times a step; the position moves once in many reports).
    int32_t FProgressItems = -1, FProgressIndex = -1;
    int64_t FProgressPercent = 0;
    QElapsedTimer FStopwatch;

    // --- later additions of the bridge's other parts go below, one block each -----------

    // --- the energy balance of a solved period ---------------------------------------------
public:
    // csFailed with the context's error naming the step, site, carrier and amount where
    // a balance of the solved model does not close; csOK otherwise.
    TCalculationStatus CheckEnergyBalance();
    // csFailed with the context's error naming the store, site, step and amount where a
    // store's content does not follow its own flows (CheckEnergyBalance asks it first).
    TCalculationStatus CheckStoreContents();

    // --- site nodes, load lines, solver costs, market units, dependencies ----------------
public:
    // The name of a demand type's built-in carrier (empty for any other value).
    static QString GetDemTypeAsTxt(TDemandType ADemType);
    void AddingSolverCostOnProductionUnits(TeEngEnergyConversionUnit& AEngConvUnit, int32_t APuNdx, bool AUsefixed,
                                           int32_t AFixedVal);
    // The mixed-integer path's market import and export units.
    void AddingMarketUnits();
    // The load of a market unit whose capacity is a formula, per step.
    double MarketCapacityProvider(int32_t lLoadNdx, TeEngEnergyConversionUnit* lECU, TeEngEnergyType* lEnergyType,
                                  int32_t Ndx, bool aIsInput);
    // The current year's spot-price series of wholesale market Ndx, and its tariff-period
    // series (none when there is none).
    TTimeValue* MarketSpotPriceSeries(int32_t Ndx) const;
    TTimeValue* MarketPeriodSeries(int32_t Ndx) const;
    // The powers of an engine unit at the operating point that gives ALoad of
    // electricity in step lStepNdx (or, residual, what it could still add up to full
    // load) into APC; APC stays as it is when that point is 0.
    void CalcPowerCurve(TeEngEnergyConversionUnit& lECUnit, double ALoad, int32_t lStepNdx, TPowerCurve& APC,
                        bool ACalcResidual);
    // The electricity of that market always takes part when energy is distributed.
    bool NeverIgnoreWhenDistributingEnergyFlag(uint32_t AElecMarketID) const;
    // Sets the payment functions up for the type and the context's month and lists the
    // pairs that take part; true when any payment of the type applies.
    bool SelectSolverCostFunctions(TEcoCalcType AEcoCalc, std::vector<TKXArtExpression*>& PriceList,
                                   std::vector<TKXArtExpression*>& AmountList);
    void ReleaseSolverCostFunctions(std::vector<TKXArtExpression*>& PriceList,
                                    std::vector<TKXArtExpression*>& AmountList);
    void AddingSolverCostOnRejection(TeEngDump& AEngDump, uint32_t ASiteUId, uint32_t aFuelID);
    void AddingSolverCostOnTransmission(TeEngTransmission& AEngTransmission, uint32_t aTransID, uint32_t aStartSiteID);
    TDateTime PeriodStartTime(int32_t k) const { return TimeOfStep(k); }
    TEngBridgeModelData& ModelData() const { return FContext->ModelData(); }

private:
    void AddUnitLoadLines(TeEngEnergyConversionUnit& Unit, TEnergyPlant& Plant, const QString& EnergyTypeStr,
                          bool IsInput);
    std::vector<TKXArtExpression*> PayPriceList() const;
    std::vector<TKXArtExpression*> PayAmountList() const;
    int32_t MarketCountOfCarrier(uint32_t FuelId) const;
    int32_t ProductionUnitIndexOf(uint32_t UID) const;
public:
    // --- storages with inlet and outlet, transmissions, engine callbacks, priorities -----
    // (EngDataStorages.cpp, EngDataTransmissions.cpp, EngDataCallbacks.cpp)
    void CalcStoreTariffPriorities(int32_t aSiteNdx, int32_t aStoreIndex);
    // The commit handler (EngineUnitInserted hands the engine's calls to it).
    bool ECUInserted(TSortInfo* Item);
    void RepriceInletOutletPair(TeEngEnergyConversionUnit* Inlet, TeEngEnergyConversionUnit* Outlet, int32_t k,
                                int32_t Row, double U);
    void UpdatePriorityInPeriod(TDateTime ATime, TeEngEnergyConversionUnit* AUnit, double ALoad,
                                bool ACoverOwnDemand);
    // The production units' priorities in every step of the priority path.
    void AddingPriorityPathPriorities();
    // The context's priority-path markets with the cost of each step's purchase and sale
    // on every market of a carrier that has more than one (the mixed-integer path's
    // market unit costs); none where every carrier has one market.
    void PriorityPathMarketCosts();
    // The cost of one unit of the carrier bought from (Buy) and sold to (Sell, a revenue
    // as a negative cost) the wholesale market MarketUid in every step 0 .. Steps - 1, as
    // the mixed-integer path's market units take it; false without such a market.
    bool MarketStepCosts(uint32_t MarketUid, int32_t Steps, std::vector<double>& Buy, std::vector<double>& Sell);
    // A user-defined maximum-allowed function as the unit's limit on the priority of the
    // units it consumes from (with "ReqPriority" the unit's own priority in the step).
    void SetMaxAllowedFunction(TeEngEnergyConversionUnit& ECU, const TEnergyPlant& Plant);
    // The spot-price series of the unit's electricity market (its prognosis where it
    // has one) in the period's year; none on a market of fixed tariffs or without one.
    const TTimeValue* UnitSpotPriceSeries(const TEnergyPlant& Plant) const;
    // A spot market's prognosis series in the period's year; with OrSpot its spot series
    // where it has no prognosis (the price a unit pays there), without it none (the market
    // units' price).
    const TTimeValue* SpotPrognosisSeries(const TPriorityPeriods& Market, bool OrSpot) const;
    // The unit's net production cost at the load point at T with the spot price of T.
    double UnitNPCAt(TEnergyPlant& Plant, TPowerCurve& Point, TDateTime T, const TTimeValue* Spot, double ResDemand,
                     bool CoverOwnDemand, std::vector<double>& Scratch);
    // The unit's net production cost at its full load in the model's step Step (engine
    // unit E) at T, without a spot price.
    double UnitNPCAtStep(TEnergyPlant& Plant, TeEngEnergyConversionUnit& E, int32_t Step, TDateTime T,
                         double ResDemand, std::vector<double>& Scratch);
    // The same with formulas a caller has pointed at the load point for several steps.
    double NPCWithFormulas(std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                           TEnergyPlant& Plant, TPowerCurve& Point, TDateTime T, const TTimeValue* Spot,
                           double ResDemand, bool CoverOwnDemand, std::vector<double>& Scratch) const;
    // The unit's net production cost at its full load in each step 1 .. the last (0 where
    // it is not available), as the priority path prices it without a second market: the
    // payments at the step's price of its market and its tariff element, without a
    // chiller's band (a fixed priority, or without payments the band, in every step).
    std::vector<double> UnitFullLoadNPCRow(TeEngEnergyConversionUnit& E, TEnergyPlant& Plant);
    // The priority of a unit its payments do not price step by step: its fixed priority
    // (high or low), or without any payment its band; none where the payments price it.
    std::optional<double> UnpricedPriority(const TEnergyPlant& Plant, bool AnyPayment) const;
    // What the commit handler and UpdatePriorityInPeriod read of the alternative, taken
    // while the model is built (they run on the solving thread).
    void PrepareEngineCallbacks();
    void CollateStoreTS(TDateTime DtFrom, TDateTime DTTo, const TTimeValue& TS, double& lStore) const;
    // Current-power queries (formula-function style: ids as numbers).
    double ConsPowerNow(uint32_t lUID, const QString& AEnergyType, bool aIsInput, bool aIsFuel) const;
    double HeatPowerNow(double lEA) const;
    double HeatConsPowerNow(double lEA) const;
    double ProcHeatPowerNow(double lEA) const;
    double CoolingPowerNow(double lEA) const;
    double ElecProdPowerNow(double lEA) const;
    double ElecConsPowerNow(double lEA) const;
    double FuelPowerNow(double lEA, double lFUid) const;
    double AInternalELConsPowerNow(const QString& AName);
    double AInternalELProdPowerNow(const QString& AName);

protected:
    TEngCommitSources FCommitSources;
    TEngUnitPrioritySources FPrioritySources;
    bool FCallbacksPrepared = false;

    // --- the collation's reads of the solved model -------------------------------------
public:
    // Takes what Collate(AStartDt, AEndDt, ALastRun) reads of the solved model alone
    // (TCollateModelReads), writing nothing of the alternative: a parallel run does it
    // before the period's turn to collate. Collate uses the reads and sets them aside for
    // Dispose (no later collation takes them).
    void PrepareCollation(TDateTime AStartDt, TDateTime AEndDt, bool ALastRun);
    // Dispose, handing the engine model and the solver driver over instead of freeing
    // them: a parallel run frees them after the period's turn to collate (a model's
    // pages and the flushes of their mappings on every core are no part of the order).
    // With Expressions the period's formula objects are handed over too (freed before the
    // model and the solver driver, as FreeExpressions frees them first; their teardown,
    // their symbol tables and closures, is no part of the order either). With Reads the
    // collation's reads are handed over as well: some ten megabytes of a 25-year run's
    // period, allocated on another thread, whose frees took a fifth of an eight-core run's
    // turns.
    void Dispose(std::unique_ptr<TeEngCalculation>& Model, std::unique_ptr<TKxDSolver>& Solver,
                 std::unique_ptr<TSpentExpressions>* Expressions = nullptr,
                 std::shared_ptr<TCollateModelReads>* Reads = nullptr);

private:
    std::shared_ptr<TCollateModelReads> FCollateReads;
    std::shared_ptr<TCollateModelReads> FSpentCollateReads;  // collated; freed by Dispose
    double FCollateReadsSeconds = 0;
    bool FMonthEndHandedOn = false;  // PrepareCollation stored the month's end state

    // --- the units' load lines: what a unit's carriers share ---------------------------
    // While AddingProductionUnits runs (Active), the step times TimeOfStep(0 .. m) of the
    // model and the last unit's operational steps (PlantOperationalInPeriod from a step's
    // start to the next one's, steps 1 .. m - 1) serve every carrier of the unit; they
    // are dropped when it returns, so nothing lasts into another build.
    struct TUnitLineSteps {
        bool Active = false;
        std::vector<TDateTime> Times;
        int32_t UnitNdx = -1;
        std::vector<char> Operational;
        bool HasOperational = false;
    };
    TUnitLineSteps FLineSteps;
    void UnitLineSteps(int32_t UnitNdx, int32_t m, std::vector<TDateTime>*& Times, std::vector<char>*& Operational,
                       TUnitLineSteps& Own);

    // --- a site's electricity on a market: exchanged freely or at the market's site ----
public:
    // The engine's electricity carrier where, on the priority path, a market takes and
    // gives any amount of it (no store draws its market into the balance, no island
    // operation, a wholesale market of electricity); nullptr where the electricity stays
    // in the nodes' balances.
    TeEngEnergyType* ElectricityExchangedWithMarket() const;
    // The engine's energy type of the project's electricity (nullptr without one).
    TeEngEnergyType* ElectricityEnergyType() const;
    // On the priority path with two or more sites, where a market's electricity may reach
    // a unit only over lines: the carrier is restricted to its lines (the carrier's lines
    // are in use only then), or some unit's power may not leave a site where not every
    // market of electricity is (its "transmit to other sites" unticked). The electricity
    // then stays in the nodes' balances and each market buys and sells at its own site's
    // node (the first site's without a site of its own), as on the solver path.
    bool MarketsAtTheirSites() const;
    // Where the markets of electricity stand under MarketsAtTheirSites, each node once: a
    // market's site (the first site for a market without one), as the solver path places
    // its market units. The market's supply and sink go there alone; the checks read the
    // market's presence from them.
    std::vector<int32_t> MarketNodes() const;
    // Puts that carrier outside the nodes' balances, also where no unit has a line of it
    // (a site's electricity demand alone): the collation books the site's demand against
    // the units' flows as the market's exchange, once.
    void ExchangeElectricityWithMarket();
    // The carriers beside the nodes' balances of a solved period: csFailed with the
    // context's error where heat, process heat or cooling is left out of the balance (what
    // a unit takes of it would come from no unit), or where a site's demand is booked as
    // demand not met in a step in which its market could still supply it (freely on the
    // priority path, also where it stands in the balance, an import unit with room left
    // on the solver path) or a unit of the site running below what it may give could
    // still make it.
    TCalculationStatus CheckCarriersBesideTheBalance();
    // The rejection of each unit's heat, process heat and cooling at a site with a
    // rejection unit of it, by the unit's rejection strategy of the carrier (after the
    // units' priorities); on the solver path the site's rejection is closed where every
    // unit making the carrier there says "Never".
    void AddingRejectionPermissions();
    // Under the least net production cost on the priority path: a unit that only sells to
    // the market (every output outside the balance or in the market's, nothing taken from
    // the balance: a wind farm, a photovoltaic unit; under MarketsAtTheirSites also its
    // electricity at a site the market reaches over a line or link, or where nothing takes
    // it) is blocked in the steps where its sale does not pay (its net production cost
    // above 0), unless it must run.
    void BlockSalesThatDoNotPay();
    // On the solver path: whether a purchase resold in the same step earns by the market
    // units' costs in some step of the period.
    bool MarketResaleEarns(const TeEngEnergyConversionUnit& Import, const TeEngEnergyConversionUnit& Export);
};

}  // namespace kx
