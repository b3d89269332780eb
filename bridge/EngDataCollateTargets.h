// What the collation of a solved period writes back into an alternative (and the few
// things it reads there): the year series and monthly arrays of the carriers, sites,
// production units, rejection units, storages, transmissions and demands. The
// collation works only through this interface; TEngCollateAlternativeTargets answers it
// from the alternative's calculation-side objects, tests answer it from small fixtures.
//
// Conventions: Y is a calculation year, M a calculation month; a series getter with
// Create makes a missing series (empty) and otherwise returns nullptr for one that does
// not exist; a carrier is named by its fuel index (the fuels object's order) or, where
// the engine names it, by its name.
#pragma once

#include "bridge/EngDataCollateEconomy.h"
#include "formula/KVCTimeValue.h"

#include <QtCore/QString>

#include <cstdint>
#include <span>
#include <vector>

namespace kx {

class IMarketsCalc;
class TeEngCalculation;
class TeEngEnergyConversionUnit;

struct TEngCollateFlags {
    bool UseMilpSolver = false;
    bool TransferInMonthCalc = false;
    bool MarketModuleSelected = false;
    bool TradingIsMainApp = false;
    bool OptiCalculationInProgress = false;
    bool OperationModuleSelected = false;
    bool AllowPrioritizingOfElecDemand = false;
    bool StrategyCalcMonthly = false;
    bool IncludeTransmissionConstraints = false;
    int32_t OptiYearNdx = 0;
    int32_t TimestepsPerHour = 1;
    bool IslandPure = false;  // the strategy's pure island operation
};

// The year series of a production unit.
// Priority: the dispatch's priority of the unit, a point where it changes.
enum class TCollUnitSeries : uint8_t { Operation, Start, Stop, LoadChange, FullLoad, FullLoadAcc, Priority };
// The per-carrier year series of a production unit.
enum class TCollUnitFlow : uint8_t { PowerIn, CapIn, PowerOut, CapOut };
// The monthly values of a production unit; Sub is the fuel index (capacities, energies)
// or the priority group (operating time), else 0.
enum class TCollUnitMonthly : uint8_t {
    FuelConsumptionCap,
    FuelProdCap,
    FuelConsumption,
    FuelProduction,
    CO2Prod,
    CO2Consum,
    FullLoadHours,
    OperTime,
    TurnOns,
    Stops,
    LoadChanges,
    FuelConsumptionPeak,
    FuelProductionPeak
};

// The private-wire series and monthly values of a production unit.
// The levy series of a unit and its monthly values (Net, Full: the covered demand bearing
// the reduced and the full levy; Export2018: the export; FullLoad, FullLoadSpot: the
// running full-load hours, in all steps and in the steps with a positive spot price).
enum class TCollPrivateWire : uint8_t {
    Export,
    CoveringOwnDemand,
    Import,
    UsedOwnProduction,
    Net,
    Full,
    Export2018,
    FullLoadSpot,
    FullLoad
};

// One trade record of a unit (the trading module's plan).
struct TCollateTrade {
    TDateTime Time = 0;
    double PlannedElecProd = -1;
    bool UserDefinedBid = false;
    double SpotBidPrice = 0;
};

// One rejection (blow-off) unit.
struct TCollateRejection {
    uint32_t FuelID = 0;
    uint32_t ElecInputID = 0;
    bool Relative = false;
    double Value = 0;  // a fraction of the blow-off, or a fixed electricity power
    int32_t SiteNdx = 0;
};

// The monthly series of a store with inlet and outlet units.
enum class TCollStoreSeries : uint8_t {
    Content,
    Loss,
    Input,
    Output,
    InternalInput,
    InternalOutput,
    OfferedInlet,
    UsedInlet,
    Outflow
};

// A store with inlet and outlet units, or a fuel store, as the collation sees it.
class TCollateStore {
public:
    virtual ~TCollateStore() = default;
    uint32_t UID = 0;
    QString Name;
    int32_t SiteNdx = 0;
    QString EnergyTypeStr;     // the store's own carrier
    QString ElecEnergyType;    // the carrier of its charging and discharging side
    uint32_t FuelID = 0;       // fuel stores: the stored fuel
    bool IncludeLoss = false;
    bool IsFuelStorage = false;  // a general storage (no cycle count)
    double StartCapacity = 0;
    uint32_t ElectricityMarketID = 0;
    double OutletEfficiency = 100;  // percent
    double EnergyUnitScale = 1;     // of the store's capacity unit for its carrier
    virtual double UnusedCapacity(TDateTime T) = 0;
    virtual double UltimoStorage(TDateTime T) = 0;
    // Year series; Create makes them when missing.
    virtual TTimeValue* Series(TCollStoreSeries Kind, int32_t Y, bool Create) = 0;
    // A store on the node: its inside input and output are its outside ones. True where
    // its inside series then read the outside ones (Series gives those), so they are not
    // kept twice; false where each must be filled.
    virtual bool ReadInsideAsOutside() = 0;
    // Monthly arrays by kind (Cycles: Kind = Content).
    virtual void SetMonthly(TCollStoreSeries Kind, int32_t M, double V) = 0;
    virtual void SetMCycles(int32_t M, double V) = 0;
    virtual void SetLastContent(int32_t M, double V) = 0;
    // Fuel stores under optimisation receive the size the solver chose.
    virtual void SetOptiResultSize(double V) = 0;
};

// One transmission data item.
struct TCollateTransmission {
    void* Item = nullptr;  // the engine transmission's owner object
    uint32_t SiteA = 0, SiteB = 0;
    bool CanAToB = false, CanBToA = false;
    bool Hydraulic = false;
    bool OptiUsed = false;
    double CapacityUnitToSettingsUnit = 1;
};
enum class TCollTransSeries : uint8_t { TransmittedAB, TransmittedBA, LossAB, LossBA, WorkOfPumps };

class TEngCollateTargets {
public:
    virtual ~TEngCollateTargets() = default;

    virtual TEngCollateFlags Flags() const = 0;
    virtual TEcoCollateCalendar Calendar() const = 0;
    // The wholesale markets (nullptr: the project has none).
    virtual const IMarketsCalc* Markets() const = 0;
    // The alternative's economy object (nullptr: no economy is collated).
    virtual TEconomyDataCalc* Economy() = 0;

    // --- carriers ---------------------------------------------------------------------------
    virtual int32_t FuelCount() const = 0;
    virtual uint32_t FuelUid(int32_t i) const = 0;
    // The name of the carrier's engine energy type.
    virtual QString FuelName(int32_t i) const = 0;
    virtual int32_t FuelNdxOfName(const QString& Name) const = 0;
    virtual double FacPowerToEnergy(int32_t i) const = 0;
    virtual TTimeValue* FuelSeries(int32_t i, int32_t Y, bool Production, bool Create) = 0;
    virtual double GetMFuel(int32_t M, int32_t i, bool Production) const = 0;
    virtual void SetMFuel(int32_t M, int32_t i, bool Production, double V) = 0;
    virtual void SetMFuelPeak(int32_t M, int32_t i, bool Production, double V) = 0;
    // A carrier under optimisation receives the size of its store the solver chose.
    virtual void SetFuelOptiResultSize(int32_t i, double OptimalCapacity) = 0;

    // --- sites ---------------------------------------------------------------------------------
    virtual int32_t SiteCount() const = 0;
    virtual QString SiteName(int32_t s) const = 0;
    virtual int32_t UIDToSiteNdx(uint32_t SiteID) const = 0;
    // The series of demand the solver could not meet (MissingProduction) or production it
    // could not place, by carrier and year.
    virtual TTimeValue* ImbalanceSeries(int32_t s, bool MissingProduction, uint32_t Fuel, int32_t Y, bool Create) = 0;

    // --- production units ----------------------------------------------------------------
    virtual int32_t UnitCount() const = 0;
    // The unit's conversion unit in the period's model (nullptr when it has none).
    virtual TeEngEnergyConversionUnit* EngineUnit(int32_t U, TeEngCalculation& Eng) = 0;
    virtual bool CanUseCarrier(int32_t U, int32_t FuelNdx, bool Output) const = 0;
    virtual TTimeValue* UnitSeries(int32_t U, TCollUnitSeries Kind, int32_t Y, bool Create) = 0;
    // Create also appends the years' series to a carrier's list of the unit.
    virtual TTimeValue* UnitFlowSeries(int32_t U, TCollUnitFlow Kind, int32_t FuelNdx, int32_t Y, bool Create) = 0;
    // Index of the unit's electricity market among the wholesale markets (-1: none).
    virtual int32_t UnitMarketIndex(int32_t U) const = 0;
    virtual bool OperFromStart(int32_t U) const = 0;
    // Wind farms and solar units: the capacity of the output of the carrier from the
    // first power curve (true, Cap may be 0); other units answer false.
    virtual bool FixedOutputCapacity(int32_t U, int32_t FuelNdx, double& Cap) const = 0;
    virtual void SetUnitOptiResultDelta(int32_t U, double V) = 0;
    virtual void ClearProdPlan(int32_t U) = 0;
    virtual double GetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub) const = 0;
    virtual void SetUnitMonthly(TCollUnitMonthly Kind, int32_t M, int32_t U, int32_t Sub, double V) = 0;
    virtual void SetLastDelta(int32_t U, int32_t M, double V) = 0;
    // The unit takes fixed priorities (high or low) instead of computed costs.
    virtual bool UnitHasFixedPriority(int32_t U) const = 0;
    // The unit's production-cost series of a carrier it produces; Create also appends the
    // years' series to the carrier's list.
    virtual TTimeValue* UnitCostSeries(int32_t U, int32_t FuelNdx, int32_t Y, bool Create) = 0;
    // Index of the carrier's first market among the wholesale markets (-1: none).
    virtual int32_t FuelMarketIndex(int32_t FuelNdx) const = 0;
    virtual std::vector<TCollateTrade> UnitTrades(int32_t U) const = 0;
    // The spot bidding prices of the unit's main connected market (nullptr: none).
    virtual TTimeValue* UnitSpotBiddingPriceSeries(int32_t U, bool Create) = 0;
    // The allocation order of the unit's levy (ascending).
    virtual int32_t UnitEEGPriority(int32_t U) const = 0;
    // The spot price of the unit's market at T (year Y), at least 0; 2147483647 when the
    // unit has no market or its market no price series.
    virtual double UnitSpotPrice(int32_t U, TDateTime T, int32_t Y) const = 0;
    virtual TTimeValue* PrivateWireSeries(int32_t U, TCollPrivateWire Kind, int32_t Y, bool Create) = 0;
    virtual void SetPrivateWireMonthly(int32_t U, TCollPrivateWire Kind, int32_t M, double V) = 0;
    // The CO2 of a power of the fuel at T when the fuel has a fuel market (else 0).
    virtual bool HasFuelMarket(int32_t FuelNdx) const = 0;
    virtual double CO2FromFuel(double Power, int32_t FuelNdx, TDateTime T) const = 0;

    // --- rejection units ------------------------------------------------------------------
    virtual std::vector<TCollateRejection> Rejections() const = 0;
    // Elec 0: the blow-off series, else the electricity it uses.
    virtual TTimeValue* BlowOffSeries(uint32_t Fuel, uint32_t Elec, int32_t Y, int32_t S, bool Create) = 0;

    // --- storages --------------------------------------------------------------------------
    virtual std::vector<TCollateStore*> InletOutletStores() = 0;
    virtual std::vector<TCollateStore*> FuelStores() = 0;

    // --- demands ---------------------------------------------------------------------------
    virtual int32_t DemandCount(uint32_t Fuel) const = 0;
    virtual bool DemandSiteOK(int32_t j, int32_t s, uint32_t Fuel) const = 0;
    virtual int32_t DemandMarketIndex(uint32_t Fuel, int32_t j) const = 0;
    virtual double DemandPrioInBaseEU(uint32_t Fuel, int32_t j, int32_t Prio, int32_t s, TDateTime From,
                                      TDateTime To) const = 0;
    virtual double MaxDemandInBasePU(uint32_t Fuel, int32_t j, TDateTime From, TDateTime To) const = 0;
    virtual double DemandInBasePU(uint32_t Fuel, int32_t j, TDateTime T) const = 0;
    // DemandInBasePU at each of T into Out (as long as T), for reads of a whole period.
    virtual void DemandsInBasePUAt(uint32_t Fuel, int32_t j, std::span<const TDateTime> T, std::span<double> Out) const
    {
        for (size_t i = 0; i < Out.size(); ++i) Out[i] = DemandInBasePU(Fuel, j, T[i]);
    }
    virtual void SetMDemand(int32_t M, uint32_t Fuel, int32_t j, int32_t Prio, int32_t s, double V) = 0;
    virtual void SetMDemandPeak(int32_t M, uint32_t Fuel, int32_t j, double V) = 0;
    virtual double GetMDemandTotal(int32_t M, uint32_t Fuel) const = 0;
    // The levy class of a demand: 0 full, 1 reduced ("net"), 2 none.
    virtual int32_t DemandEEGUmlage(uint32_t Fuel, int32_t j) const = 0;
    // What else enters a carrier's monthly balance.
    virtual double GetMExport(int32_t M, uint32_t Fuel) const = 0;
    virtual double GetMImport(int32_t M, uint32_t Fuel) const = 0;
    virtual double GetMStorageLoss(int32_t M, uint32_t Fuel) const = 0;
    virtual double GetMConversionLoss(int32_t M, uint32_t Fuel) const = 0;
    virtual double GetMTransmissionLoss(int32_t M, uint32_t Fuel) const = 0;

    // --- electricity markets (the wholesale markets, by index) ----------------------------
    virtual int32_t MarketCount() const = 0;
    virtual int32_t MarketIndexOfUid(uint32_t MarketID) const = 0;
    virtual int32_t MarketGroupCount(int32_t m) const = 0;
    virtual int32_t MarketGroupAt(int32_t m, TDateTime T) const = 0;
    // MarketGroupAt at each of the rising T into Out (as long as T).
    virtual void MarketGroupsAt(int32_t m, std::span<const TDateTime> T, std::span<int32_t> Out) const
    {
        for (size_t i = 0; i < Out.size(); ++i) Out[i] = MarketGroupAt(m, T[i]);
    }
    // A user-defined or automatic spot market.
    virtual bool MarketIsSpot(int32_t m) const = 0;
    virtual uint32_t MarketFuel(int32_t m) const = 0;
    // The index of the market's site (-1: a market without a site).
    virtual int32_t MarketSiteNdx(int32_t) const { return -1; }
    // The carrier of the electricity demand (0: not known).
    virtual uint32_t ElectricityFuel() const { return 0; }
    virtual bool MarketIsSpotAuto(int32_t m) const = 0;
    // The direction whose connection a capacity optimisation sizes (true: export).
    virtual bool MarketOptiExport(int32_t m) const = 0;
    virtual void SetMarketOptiResultDelta(int32_t m, double V) = 0;
    // The electricity the stores deliver to the demand, per market slot.
    virtual TTimeValue* MarketStorageProdSeries(int32_t m, int32_t Y, bool Create) = 0;
    virtual void SetMarketStorageProdMonthly(int32_t M, int32_t m, double V) = 0;
    virtual double MarketCO2(int32_t m, TDateTime T, bool Import) const = 0;
    // The electricity demand of the project at T, and what the blow-off units use.
    virtual double ElectricityDemandAt(TDateTime T) const = 0;
    // MarketCO2 and ElectricityDemandAt at each of T into Out (as long as T).
    virtual void MarketCO2At(int32_t m, std::span<const TDateTime> T, bool Import, std::span<double> Out) const
    {
        for (size_t i = 0; i < Out.size(); ++i) Out[i] = MarketCO2(m, T[i], Import);
    }
    virtual void ElectricityDemandsAt(std::span<const TDateTime> T, std::span<double> Out) const
    {
        for (size_t i = 0; i < Out.size(); ++i) Out[i] = ElectricityDemandAt(T[i]);
    }
    virtual double BlowOffElecCons(uint32_t Fuel, TDateTime T) const = 0;
    // True when BlowOffElecCons is 0 at every time (no blow-off units): the markets'
    // balances then read the solved model and project data alone.
    virtual bool NoBlowOffElecCons() const { return false; }
    // Sale (Export) or purchase of month M, priority group g, market m.
    virtual void SetMarketPeak(int32_t M, int32_t g, int32_t m, bool Export, double V) = 0;
    virtual void SetMarketMonthly(int32_t M, int32_t g, int32_t m, bool Export, double V) = 0;
    virtual double GetMarketCO2Monthly(int32_t M, int32_t m, bool Import) const = 0;
    virtual void SetMarketCO2Monthly(int32_t M, int32_t m, bool Import, double V) = 0;
    virtual TTimeValue* MarketSeries(int32_t m, int32_t g, int32_t Y, bool Export, bool Create) = 0;
    virtual TTimeValue* MarketCO2ImportSeries(int32_t m, int32_t Y, bool Create) = 0;
    virtual void SetMarketMonthPeak(int32_t m, int32_t g, int32_t M, bool Export, const TTimeValueRec& V) = 0;

    // --- transmissions -----------------------------------------------------------------------
    virtual int32_t TransmissionCount() const = 0;
    virtual TCollateTransmission Transmission(int32_t i) const = 0;
    virtual TTimeValue* TransmissionSeries(int32_t i, TCollTransSeries Kind, int32_t Y, bool Create) = 0;
    virtual void SetTransmissionMonthly(int32_t i, TCollTransSeries Kind, int32_t M, double V) = 0;
    // The monthly maxima (0 both directions, 1 A to B, 2 B to A).
    virtual void SetTransmissionMaxima(int32_t i, int32_t M, TDateTime From, TDateTime To) = 0;
    virtual void SetTransmissionOptiResultSize(int32_t i, double V) = 0;
    // The hydraulic series of a pipe over the period (work of pumps and the rest).
    virtual void GenerateHydraulics(int32_t i, TDateTime From, TDateTime To, int32_t Y, bool ClearYear) = 0;
};

}  // namespace kx
