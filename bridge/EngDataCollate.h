// The collation of a solved calculation period (TeEngDataCollate): once per period the
// step results of the engine model become the year series of units, dummy units,
// rejection units, stores, carriers and transmissions; then, month by month, the
// monthly arrays of stores, transmissions, units, demands and carriers are integrated
// from those series, followed by the economy of the month and, after the last month of
// a calculation year, the economy's post-calculation pass. StoreMonthEndState keeps the
// state at the end of a month for the next period.
//
// TeEngDataCalc::CollateMonthlyValues runs it on the period's model and context with the
// alternative's targets; tests run it on a small engine model with fixture targets.
#pragma once

#include "bridge/EngDataCollateEconomy.h"
#include "bridge/EngDataCollateSeries.h"
#include "bridge/EngDataCollateTargets.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kx {

class TeEngDataCalcContext;

// What the collation of a period reads of its own solved model and of project data that
// no collation writes: the units' flags, flows and production costs per step, the
// carriers' sums, the monthly peaks, the priority path's market flows. A parallel run
// takes them while the period waits for the earlier periods' collations; only the
// writes into the alternative's series, arrays and payments wait for its turn.
struct TCollateModelReads {
    TDateTime From = 0, To = 0;  // the window CollateMonthlyValues collates
    bool Taken = false;
    // CollateUnitSeries, per unit: the carriers the unit may use, in the collation's order.
    struct TUnitFlow {
        int32_t Fuel = 0;
        bool Output = false;
        TTimeValue Power, Cap;
    };
    struct TUnit {
        bool Engine = false;
        TTimeValue Op, St, Sp, Lc;
        // The priority the dispatch ranked the unit by, a point where it changes (the
        // priority path only).
        TTimeValue Priority;
        std::vector<TUnitFlow> Flows;
        // The full-load fraction at the period's steps, taken from the unit's own flows,
        // and what it took of each carrier (in carrier order); the turn uses it where the
        // year's series hold nothing from the period's start on but this period's points.
        struct TFullLoadCarrier {
            bool In = false, Out = false, HasFixed = false;
            double Fixed = 0;
        };
        bool FullLoadTaken = false;
        TTimeValue FullLoad;
        std::vector<TFullLoadCarrier> FullLoadCarriers;
        // CollateUnitMonth's integrals of each month window over the unit's own series
        // (for the market index and group count they were taken with).
        struct TMonth {
            TDateTime From = 0, To = 0;
            int32_t Market = -1, Groups = 1;
            struct TFlow {
                int32_t Fuel = 0;
                bool Output = false;
                std::vector<double> Energy, OperTime;
            };
            std::vector<TFlow> Flows;
            std::vector<double> FullLoadEnergy, OperEnergy, OperTime;
            double TurnOns = 0, Stops = 0, LoadChanges = 0;
        };
        std::vector<TMonth> Months;
    };
    std::vector<TUnit> Units;
    // CollateUnitCostSeries: each output's series, in the collation's order.
    struct TUnitCost {
        int32_t Unit = 0, Fuel = 0;
        TTimeValue Work;
    };
    std::vector<TUnitCost> Costs;
    // CollateFuelSeries, per carrier: the consumption of the lines and the demands at
    // steps 1 .. N - 1 (the missing production is taken off in turn), also as the
    // series without it, and the production series.
    std::vector<std::vector<double>> FuelCons;
    std::vector<TTimeValue> FuelConsTs, FuelProdTs;
    // CollateMonthlyPeaks, per month window, and the demands' peaks of the month
    // (carrier by carrier, each carrier's demands in turn).
    struct TPeaks {
        TDateTime From = 0, To = 0;
        std::vector<double> Fc, Fp, Uc, Up;
        std::vector<double> DemandPeaks;
    };
    std::vector<TPeaks> Peaks;
    // The priority path's market flows per step k: the markets' production, then their
    // consumption, then the electricity demand (2 * markets + 1 a step); the blow-off
    // units' consumption is read in turn.
    std::vector<char> MarketFlowsDone;
    std::vector<double> MarketFlows;
    // Per step k and market: the CO2 of import and of export and the priority group
    // (3 * markets a step).
    std::vector<char> MarketStepsDone;
    std::vector<double> MarketSteps;
    // CollateMarketPeaks' and CollateMarketExchange's figures per month window (month
    // index Month), taken on the priority path where the balances read nothing that
    // collations write (no blow-off units): per market and group, in their order.
    struct TMarketMonth {
        TDateTime From = 0, To = 0;
        int32_t Month = 0;
        std::vector<std::vector<double>> PeakSale, PeakPurchase;
        struct TGroup {
            int32_t Market = 0, Group = 0;
            double Sale = 0, Purchase = 0, CO2Import = 0, CO2Export = 0;
            TTimeValue Export, Import;
            TTimeValueRec ImportPeak, ExportPeak;
        };
        std::vector<TGroup> Groups;
    };
    std::vector<TMarketMonth> MarketMonths;
    // At a year's first period: room for the year's series the period starts, made and
    // first touched with the reads so that the turn's appends (this period's and the
    // year's later ones) land on pages already faulted in. By the series of these reads
    // that fills it and a tag (0 the year's series of that series, 1 and 2 a unit's
    // full-load fraction and its running total); the turn takes them.
    struct TYearRoom {
        std::vector<double> Times, Values;
    };
    mutable std::map<std::pair<const void*, int32_t>, TYearRoom> Rooms;
    // The monthly economy pass's price series values at the window's steps (the pass
    // notes a value again where it evaluates one).
    mutable std::vector<TEcoKnownPrices> Prices;
};

class TeEngDataCollate {
public:
    TeEngDataCollate(TeEngCalculation& Eng, TeEngDataCalcContext& Ctx, TEngCollateTargets& Targets,
                     std::vector<bool>& lOperation0);

    // Collates [DtFrom, DTTo); always true.
    bool CollateMonthlyValues(TDateTime DtFrom, TDateTime DTTo);
    // The state at ATime, the end of the month of the period from Start, for the next
    // period: read from the solved model alone, so it may be taken before the period's
    // turn to collate.
    void StoreMonthEndState(TDateTime Start, TDateTime ATime);

    // Takes what CollateMonthlyValues(DtFrom, DTTo) reads of the solved model alone; writes
    // nothing of the alternative or the context.
    void ReadSolvedModel(TDateTime DtFrom, TDateTime DTTo, TCollateModelReads& Reads);
    // Reads taken before on the same model; CollateMonthlyValues of their window uses
    // them, any other call reads the model itself.
    void UseModelReads(const TCollateModelReads* Reads) { FGivenReads = Reads; }

    // Whether the collation may show status texts.
    bool ShowCollationStatus() const;
    // Called with the name, window and month index of every step the driver runs.
    std::function<void(const char* Step, TDateTime From, TDateTime To, int32_t Month)> OnStep;

    // --- once per period ----------------------------------------------------------------------
    void CollateInternalDummyUnits(TDateTime Start, TDateTime PeriodEnd);
    void CollateUnitSeries(TDateTime Start, TDateTime PeriodEnd);
    void CollateBlowOffSeries();
    void CollateUnitCostSeries();
    // The cost per unit of a carrier's external market unit at step m (0 without one).
    double ExternalMarketCost(int32_t FuelNdx, bool IsExport, int32_t m) const;
    // The line whose cost ExternalMarketCost reads (nullptr: 0 at every step).
    const TeEngBaseDataLoads* ExternalMarketCostLine(int32_t FuelNdx, bool IsExport) const;
    void CollateInletOutletStoreSeries(TDateTime Start);
    void CollateFuelStores(TDateTime Start, TDateTime PeriodEnd);
    void CollateNodeStoreFlows(TCollateStore& S, const TeEngStorage& St, TDateTime Start, TDateTime PeriodEnd);
    void CollateFuelSeries(TDateTime Start);
    void CollateTransmissions(int32_t AYNdx, TDateTime AStartDt, TDateTime AEndDt);
    void CollateOptimizedSizes();
    // What a unit's full-load fraction reads, per carrier in carrier order: looked up once
    // per unit and period, not at every step.
    struct TFullLoadSource {
        bool In = false, Out = false, HasFixed = false;
        double Fixed = 0;
        const TTimeValue *CapIn = nullptr, *PowerIn = nullptr, *CapOut = nullptr, *PowerOut = nullptr;
        // Where the series were read step by step from the period's start on a grid of whole
        // minutes (CollateUnitPowerAndCapacity): the step of each point of the input's and
        // of the output's series but their last. Grid time j then reads the last point of
        // a step up to j, no time is looked up.
        const std::vector<uint32_t>*InSteps = nullptr, *OutSteps = nullptr;
    };
    void FullLoadSources(int32_t U, int32_t Ys, std::vector<TFullLoadSource>& Sources) const;
    static double FullLoadFractionAt(const std::vector<TFullLoadSource>& Sources, TDateTime T);
    // The fraction at every step from Start up to PeriodEnd, added to Out.
    void AddFullLoadFractions(const std::vector<TFullLoadSource>& Sources, TDateTime Start, TDateTime PeriodEnd,
                              TTimeValue& Out) const;

    // --- per month -----------------------------------------------------------------------------
    void CollateInletOutletStoreMonth(TDateTime From, TDateTime To);
    void CollateTransmissionMonth(TDateTime From, TDateTime To);
    void CollateMonthlyPeaks(TDateTime From, TDateTime To);
    void CollateUnitCapacityMonth(int32_t U, TDateTime From, TDateTime To);
    void UpdateOperationAtMonthStart(int32_t U, TDateTime From);
    void CollateUnitMonth(int32_t U, TDateTime From, TDateTime To);
    void CollateDemandsAndFuelBalance(TDateTime From, TDateTime To);
    void CollateEconomyMonth(TDateTime From, TDateTime To);

    // --- electricity markets ------------------------------------------------------------------
    // The month [From, To) of the markets in one walk over its steps: with Peaks the
    // largest sale and purchase of each market and group (R.PeakSale[m][g],
    // R.PeakPurchase[m][g]), with Exchange each group's sale, purchase, their CO2 and the
    // month's step series (R.Groups, market by market; their peaks apart).
    void CollateMarketMonth(TDateTime From, TDateTime To, bool Peaks, bool Exchange,
                            TCollateModelReads::TMarketMonth& R);
    // The group's import and export peaks of month Month from its series.
    void MarketGroupPeaks(int32_t Month, TCollateModelReads::TMarketMonth::TGroup& G);
    void CollateMarketPeaks(TDateTime From, TDateTime To);
    // The market and self-use parts of the units' flows of self-use energy types, read
    // from the solved mixed-integer model.
    void CollatePrivateWireSolver(TDateTime From, TDateTime To);
    // The time of the last traded step: that of the last planned record that is no
    // user-defined bid, in unit and record order (the calculation start without one).
    TDateTime LastTradedDtFromPlannedElecProd() const;
    void CollateTradeMonthlyValues();
    void CollateTradeEnergyUnitsTimeseries();
    // The units' electricity on automatic spot markets allocated to the demand bearing the
    // reduced and the full levy and to export, with the running full-load hours.
    void CollateEEG(TDateTime From, TDateTime To);
    void CollateMarketExchange(TDateTime From, TDateTime To);

private:
    // The Start and Stop flags of the period's first step (the time of R.Op's first point)
    // against the operation the year's series books before Start (the period before's
    // end) where that is not the state the model started from; false (St and Sp
    // untouched) where nothing differs.
    bool FirstStepAgainstBooked(int32_t U, const TCollateModelReads::TUnit& R, TDateTime Start, int32_t Y,
                                bool ClearYear, TTimeValueRec& St, TTimeValueRec& Sp);
    void ReadUnitSeries(int32_t U, TDateTime Start, TDateTime PeriodEnd, TCollateModelReads::TUnit& R);
    // ReadUnitSeries' steps of the points of the last unit read, one list a flow in the
    // order of its Flows; ReadUnitFigures reads them.
    std::vector<std::vector<uint32_t>> FFlowSteps;
    // The full-load fraction and the month integrals of the unit from its own series.
    // Memo: the period's priority groups asked so far (nullptr: none kept).
    void ReadUnitFigures(int32_t U, TDateTime Start, TDateTime PeriodEnd, TDateTime DTTo,
                         TCollateModelReads::TUnit& R, TCollateGroupMemo* Memo);
    // The month integrals read before the turn for unit U and [From, To), if the unit's
    // year series are its own series from the period's start on (FOwnSeries).
    const TCollateModelReads::TUnit::TMonth* UnitMonthReads(int32_t U, TDateTime From, TDateTime To) const;
    // Per unit, set while its series are collated: whether its year series hold nothing
    // from the period's start on but the period's own points (so integrals over them are
    // those over the reads' series).
    // 1, or 2 where the period's first start or stop flag was set against the state booked
    // before (FirstStepAgainstBooked): the year's start and stop series then differ from
    // the unit's own at that step, and their counts are taken in turn; the rest hold.
    std::vector<char> FOwnSeries;
    void ReadUnitCosts(std::vector<TCollateModelReads::TUnitCost>& R);
    // The month windows' peaks of [From, To) that ReadFuelFlows takes with the flows for
    // ReadMonthlyPeaks (R.Fc, R.Fp, R.Uc, R.Up of each window, in order). Whole only where
    // each unit has at most one line of a carrier each way, and it is the one
    // ReadMonthlyPeaks reads.
    struct TFuelMonthPeaks {
        TDateTime From = 0, To = 0;
        bool Whole = false;
        std::vector<TCollateModelReads::TPeaks> Months;
    };
    void ReadFuelFlows(TDateTime Start, std::vector<std::vector<double>>& Cons, std::vector<TTimeValue>& ConsTs,
                       std::vector<TTimeValue>& ProdTs, TFuelMonthPeaks* Peaks = nullptr);
    void ReadMonthlyPeaks(TDateTime From, TDateTime To, TCollateModelReads::TPeaks& R, bool WithDemands,
                          const TFuelMonthPeaks* Peaks = nullptr);
    // The reads of the month window [From, To), if any.
    const TCollateModelReads::TPeaks* MonthReads(TDateTime From, TDateTime To) const;
    // The priority path's production and consumption of every market's carrier at step k
    // (stores, then units, each on the market of the carrier it trades with) and
    // (WithDemand) the electricity demand.
    void PriorityPathMarketFlows(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units, std::vector<double>& P,
                                 std::vector<double>& C, double& D, bool WithDemand = true);
    // The market's priority group at step k (time t) and, WithCO2 or from the reads, its
    // CO2 of import and export.
    // (nm: the number of markets.)
    void MarketStepAt(size_t nm, int32_t m, int32_t k, TDateTime t, double& CO2Import, double& CO2Export,
                      int32_t& Group, bool WithCO2) const;
    // The markets' month figures read before the turn for [From, To), if any.
    const TCollateModelReads::TMarketMonth* MarketMonthReads(TDateTime From, TDateTime To) const;
    void ReadMarketMonths(TDateTime DtFrom, TDateTime DTTo, TCollateModelReads& Reads);
    bool FBalanceWithoutBlowOff = false;  // while ReadMarketMonths runs
    const TCollateModelReads* FGivenReads = nullptr;
    const TCollateModelReads* FReads = nullptr;  // while CollateMonthlyValues runs on given reads
    // The series that took a year's room in this period: the room is given back at the
    // period's end by those whose values are all one so far (a unit that never started).
    mutable std::vector<TTimeValue*> FRoomsTaken;

    struct TStoreEngine {
        TeEngNodeEnergyTypeSpecific* Balance = nullptr;
        TeEngStorage* Storage = nullptr;
        TeEngBaseDataLoads* InletElec = nullptr;
        TeEngBaseDataLoads* InletStore = nullptr;
        TeEngBaseDataLoads* OutletElec = nullptr;
        TeEngBaseDataLoads* OutletStore = nullptr;
        TeEngBaseDataLoads* DemandElec = nullptr;
        TeEngBaseDataLoads* DemandStore = nullptr;
        TeEngEnergyConversionUnit* Inlet = nullptr;
        TeEngEnergyConversionUnit* Outlet = nullptr;
        TeEngEnergyConversionUnit* InletDemand = nullptr;
        TeEngEnergyConversionUnit* StandIn = nullptr;  // the store's missing energy
        TeEngBaseDataLoads* StandInStore = nullptr;
    };
    TStoreEngine FindInletOutletUnits(const TCollateStore& S) const;
    TeEngStorage* FuelStoreEngineStorage(TCollateStore& S) const;
    TeEngEnergyType* EnergyTypeNamed(const QString& Name) const;
    TeEngNodeEnergyTypeSpecific* BalanceOf(int32_t Site, const QString& Carrier) const;
    void CheckEndContent(const TCollateStore& S, TDateTime T, double Content);
    void Step(const char* Name, TDateTime From, TDateTime To);
    void Status(int32_t Number, TDateTime T) const;
    // Adds Work to a year series after clearing it at the start of a year.
    void AddToYear(TTimeValue* Target, const TTimeValue& Work, bool Clear) const;
    // Gives a year's series still without points, filled step by step, room for the year.
    void ReserveYearOfSteps(TTimeValue* Target) const;
    // The room AddToYear gives a year's series that Work starts (0: none).
    static int32_t YearRoomFor(const TTimeValue& Work);
    // The room made before the turn for the year's series Work starts: none where Work
    // holds one value.
    static int32_t YearRoomBeforeTurn(const TTimeValue& Work);
    // Makes and touches the room of N points for the series Key and Tag stand for.
    static void PrepareYearRoom(const TCollateModelReads& R, const void* Key, int32_t Tag, int32_t N);
    // Gives Target (without points) the room prepared for Key and Tag, if any.
    void TakeYearRoom(TTimeValue* Target, const void* Key, int32_t Tag) const;
    std::vector<TeEngEnergyConversionUnit*> EngineUnits();
    double CO2OfFuelSeries(const TTimeValue* P, int32_t k, TDateTime From, TDateTime To) const;
    // How many steps from From to To raise a flag series (starts, stops, load changes).
    double FlagCount(const TTimeValue& Flags, TDateTime From, TDateTime To) const;
    void RaiseOperTime(int32_t U);
    bool YearStart() const;
    // The flow of the market's external unit at step k (export: its input, import: its
    // output), at operating point 1 times its operating point; 0 without such a unit.
    double ExternalMarketFlow(int32_t m, int32_t k, bool Export) const;
    // The priority path's exchange of every market at step k: the stores' and the units'
    // electricity of the market's carrier against the electricity demand and the
    // blow-off units' consumption: the markets' sales, then their purchases (valid until
    // the next call).
    const double* PriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units);
    // The same into Out (2 x markets).
    void ComputePriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units, double* Out);
    // The same for nm markets and their MarketShares, taken once for a walk over steps.
    void ComputePriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units, size_t nm,
                                          const std::vector<char>& share, double* Out);
    // Per market: 1 when it is the first market of its carrier (it takes the blow-off
    // units' use), 2 when it also takes the electricity demand.
    const std::vector<char>& MarketShares();
    std::vector<char> FMarketShares;
    // The balances found so far in this collation, by step: the market peaks and the
    // market exchange ask for the same steps, and nothing the balance reads (the solved
    // model, the demands, the blow-off series) changes in between.
    // Per step k: a flag, and the markets' sales then purchases at k * 2 * markets.
    std::vector<char> FBalanceDone;
    std::vector<double> FBalances;
    std::vector<TeEngEnergyConversionUnit*> FBalanceUnits;
    size_t FBalanceMarkets = 0;     // of FBalances
    std::vector<double> FBalanceRow;  // a balance outside the table
    // The balance's scratch: the market flows where they were not read before the turn.
    std::vector<double> FBalanceP, FBalanceC;
    // PriorityPathMarketFlows' terms in its order (the stores' inlets and outlets, then
    // each unit's output and input of every traded carrier), found at the first step.
    struct TFlowTerm {
        size_t Market = 0;
        bool Output = false;
        TeEngEnergyConversionUnit* Unit = nullptr;
        std::vector<TeEngBaseDataLoads*> Lines;
        // More than one market the unit reaches (Market first): each step's flow goes to
        // the step's best one.
        std::vector<int32_t> Reach;
    };
    std::vector<TFlowTerm> FFlowTerms;
    // The lines whose constant loss a market's carrier in the balance gives at their
    // receiving site: the market of that site buys it.
    struct TLossTerm {
        size_t Market = 0;
        const TeEngTransmission* Line = nullptr;
    };
    std::vector<TLossTerm> FLossTerms;
    std::vector<TeEngEnergyConversionUnit*> FFlowTermsUnits;
    size_t FFlowTermsMarkets = 0;
    bool FFlowTermsFound = false;

    TeEngCalculation& FEng;
    TeEngDataCalcContext& FCtx;
    TEngCollateTargets& FT;
    std::vector<bool>& FOperation0;
    TEngCollateFlags FFlags;
    TEcoCollateCalendar FCal;
    TCollateSteps FSteps;
    TCollateMarketGroups FGroups;
    int32_t FGroupCount = 1;     // of the current unit's market
    int32_t FMarketNdx = -1;     // of the current unit
    TArOfDouble FEnergy{0.0}, FOperTime{0.0};
    // AddFullLoadFractions' grid (FCal.StepTime from FGridStart up to FGridEnd).
    mutable bool FGridValid = false;
    mutable TDateTime FGridStart = 0, FGridEnd = 0;
    mutable int32_t FGridStepMinutes = 0;
    mutable std::vector<double> FGridTimes;
};

}  // namespace kx
