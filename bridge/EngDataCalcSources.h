// What the engine data bridge reads of an alternative while it builds a period's model:
// the project's switches, the carriers, sites, fuel storages, inlet/outlet stores,
// production units and the economy's cost functions. The bridge works only through
// this interface; TEngBridgeAlternativeSources answers it from the alternative's
// calculation-side objects, tests answer it from small fixtures.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TPersistent;
class TKXArtExpression;
class TTimeValue;
class TBridgeInletOutletStore;
class TBridgeElecMarket;
class TBridgeTransmission;

// The built-in carriers in the engine's type order (heat, electricity, cooling,
// process heat) and their fixed unique ids.
enum TBridgeDemandType : int32_t { bdtHeat, bdtElectricity, bdtCooling, bdtProcHeat };
inline constexpr uint32_t BridgeBuiltInFuelIds[4] = {100, 103, 102, 101};

// The strategy's modes as the bridge sees them.
enum TBridgeStrategyMode : int32_t { bsmMinimizeNPC, bsmUserDefined };
enum TBridgeIslandMode : int32_t { biomPure, biomNeededExchange, biomNone };

struct TBridgeProjectFlags {
    bool UseMilpSolver = false;
    bool TransferInMonthCalc = false;
    int32_t CalcPeriodLengthMinutes = 60;
    bool MarketModuleSelected = false;
    bool TradingIsMainApp = false;
    bool OptiCalculationInProgress = false;
    bool AllowOperationInFixedPeriods = false;
    bool MoreStartBlocksCMD = false;
    bool PrivateWireOperationEnabled = false;
    int32_t NumExtraDaysInMonthCalc = 0;
    TBridgeStrategyMode StrategyMode = bsmMinimizeNPC;
    TBridgeIslandMode IslandOperMode = biomNone;
    // The mixed-integer solver the project chose (the solver driver's engine ordinal,
    // external set-up, relative gap as a fraction, time limit in seconds).
    int32_t SolverEngine = 4;  // HiGHS
    int32_t SolverExternalHandle = 0;
    double MilpCbcRatio = 0.01;
    int32_t MilpMaxSec = 120;
};

struct TBridgeFuel {
    uint32_t UID = 0;
    QString DataName;
    QString FuelName;  // the name the engine's energy type takes for a non-built-in fuel
    bool RestrictedTransmission = false;
};

struct TBridgeSite {
    uint32_t UID = 0;
    QString DataName;
    TPersistent* Item = nullptr;
};

// One wholesale electricity market.
struct TBridgeMarket {
    uint32_t UID = 0;
    uint32_t FuelUID = 0;
    // The market's type is user-defined spot (or user-defined fixed tariffs): the MILP
    // solve prices it as the automatic type.
    bool SpotUserDefined = false;
    bool FixedTariffsUserDefined = false;
    QString CO2ImportFactorEx;
    QString CO2ExportFactorEx;
};

// A payment or environment item with the texts its formula objects take.
struct TBridgePayment {
    TPersistent* Item = nullptr;
    bool PriceAsTS = false;
    QString PriceAsTSString;
    double Amount = 0;
    QString PaymentSelectFormular;
};

// A storage of the project as the model set-up sees it (index: storage order).
class TBridgeStorage {
public:
    virtual ~TBridgeStorage() = default;
    uint32_t UID = 0;
    uint32_t SiteUID = 0;
    bool IsFuelStorage = false;
    bool UsesInletOutlet = false;
    bool IsVolume = false;
    bool IncludeLoss = false;
    bool OptiUsed = false;
    double OptiAnnuitizedSpecInvestCost = 0;
    double OptiVolumeEnergyFactor = 1;
    double OptiUpperValue = 0;
    double EnergyUnitScale = 1;
    QString EnergyTypeStr;
    QString Name;  // the store's own name, for the messages that name it
    virtual bool InOperation(TDateTime T) const = 0;
    virtual double StorageCapacity(TDateTime T) const = 0;
    virtual double UnusedCapacity(TDateTime T) const = 0;
    virtual double PrimoContent(TDateTime T) const = 0;
    virtual double UltimoContent(TDateTime T) const = 0;
    virtual double LastContent(int32_t Month) const = 0;
    virtual double LossFull(TDateTime T, TKXArtExpression* Expr) const = 0;
    virtual double LossEmpty(TDateTime T, TKXArtExpression* Expr) const = 0;
};

// A production unit (energy conversion unit of the project), in the energy-plant
// calculation object's order.
class TBridgeProductionUnit {
public:
    virtual ~TBridgeProductionUnit() = default;
    uint32_t UID = 0;
    QString DataName;
    uint32_t SiteUID = 0;
    TPersistent* Item = nullptr;
    bool OperFromStart = false;
    bool PrioritizeEmptyStorage = false;
    bool PartialLoad = false;  // the first operation state's control flags hold 8
    int32_t PowerCurvePoints = 1;
    bool OptiUsed = false;
    double OptiAnnuitizedInvestCost = 0;
    bool ElConsumption = false;
    double MinimumOperatingTime = 0;
    double MinimumNonOperatingTime = 0;
    bool OperationInFixedPeriods = false;
    int32_t LoadChangeFrequency = 0;
    bool MustRunUnit = false;
    uint32_t MustRunUnitTSUID = 0;
    bool IsMarket = false;
    virtual bool ProducesFuel(int32_t FuelNdx) const = 0;
    virtual bool ConsumesFuel(int32_t FuelNdx) const = 0;
    virtual double LastDelta(int32_t Month) const = 0;
    virtual bool CanUseInput(const QString& FuelName) const = 0;
    virtual bool CanUseOutput(const QString& FuelName) const = 0;
    // Where the unit keeps its link into the model of the period.
    virtual void SetCalcConnect(int32_t NodeNdx, int32_t PuNdx, double PuID, void* EngineUnit) = 0;
};

class TEngBridgeSources {
public:
    virtual ~TEngBridgeSources() = default;

    virtual TBridgeProjectFlags Flags() const = 0;
    // Every fuel of the fuel calculation object, the built-in ones included, in order.
    virtual std::vector<TBridgeFuel> Fuels() const = 0;
    // The data name of a built-in carrier's fuel.
    virtual QString BuiltInFuelName(TBridgeDemandType Dt) const = 0;
    // The display text of the electricity demand type.
    virtual QString ElectricityDemandText() const = 0;
    virtual std::vector<TBridgeSite> Sites() const = 0;
    virtual std::vector<TBridgeMarket> WholesaleMarkets() const = 0;
    // The unique id of the first market of a fuel; 0 when the fuel has none.
    virtual uint32_t FirstMarketOfFuel(uint32_t FuelUID) const = 0;
    // The storages in storage order (not owned; valid while the sources live).
    virtual std::vector<TBridgeStorage*> Storages() const = 0;
    virtual std::vector<TBridgeProductionUnit*> ProductionUnits() const = 0;
    // A weather series of the external conditions by unique id: -1 when none.
    virtual int32_t WeatherIndex(uint32_t UID) const = 0;
    virtual double WeatherValue(int32_t WeatherNdx, int32_t YearNdx, TDateTime T) const = 0;
    // The integer setting of section "Beta" (read with the default; written back).
    virtual int32_t ReadBetaInt(const QString& Name, int32_t Default) const = 0;
    virtual void WriteBetaInt(const QString& Name, int32_t Value) = 0;

    // The project identification's note that the optimiser calculated last.
    virtual void SetLastCalculatedInOpti(bool /*Optimiser*/) {}
    // The status line of a calculation shown in the status window (no window is opened).
    virtual void ShowCalcStatus(const QString& /*Text*/) {}

    // --- formula objects ----------------------------------------------------------------
    virtual void AddExternCondSymbols(TKXArtExpression& Expr) const = 0;
    virtual void AddPaymentSymbols(TKXArtExpression& Expr) const = 0;
    // The demands' symbols and the power-curve functions of the energy plants.
    virtual void AddPowerCurveSymbols(TKXArtExpression& Expr) const = 0;
    virtual void AddLossFormulaSymbols(int32_t StorageNdx, TKXArtExpression& Expr) const = 0;
    // Renumbers the payments (the data tree may have changed since the last numbering).
    virtual void RefreshPaymentNumbering() = 0;
    // The numbered payments (revenues first, then operating expenditures) or the
    // environment items, in numbering order.
    virtual std::vector<TBridgePayment> Payments(bool Economy) const = 0;
    // Lets the energy plants bring every power curve to the current power units.
    virtual void UpdatePowerUnitsInAllPowercurves() = 0;

    // --- economy: the cost of an event for a unit, priced by formula objects -------------
    using TExprArray = std::vector<TKXArtExpression*>;
    // Sets the payment formulas up for the calculation type and month; true when some
    // payment takes part.
    virtual bool SetCalcTypePaymentFunctions(int32_t EcoCalcType, const TExprArray& P, const TExprArray& A,
                                             int32_t MonthNdx) = 0;
    virtual double CalcStartCosts(int32_t MonthNdx, uint32_t UnitUID, const TExprArray& P, const TExprArray& A) = 0;
    virtual double CalcSolverCostonEUnit(TDateTime T, uint32_t UnitUID, const TExprArray& P, const TExprArray& A) = 0;
    virtual double CalcSolverCostonEUnitPWFuel(TDateTime T, uint32_t UnitUID, uint32_t FuelUID, const TExprArray& P,
                                               const TExprArray& A) = 0;
    virtual double CalcSolverCostonEUnitPWMarket(TDateTime T, uint32_t UnitUID, uint32_t MarketUID,
                                                 const TExprArray& P, const TExprArray& A) = 0;

    // --- storages with inlet and outlet, transmissions, commit handler, priorities ------
    // (bridge/EngDataLinkSources.h; the defaults answer for a project without them)
    // The inlet/outlet stores of a site in order; -1: of every site.
    virtual std::vector<TBridgeInletOutletStore*> InletOutletStores(int32_t SiteNdx) const;
    // The electricity market with the unique id (any main type); nullptr when none.
    virtual TBridgeElecMarket* ElecMarket(uint32_t UID) const;
    // The market container's dummy market (stores without a market use it).
    virtual TBridgeElecMarket* DummyMarket() const;
    // Markets of every main type.
    virtual int32_t MarketCount() const;
    virtual std::vector<TBridgeTransmission*> Transmissions() const;
    // Temperature zones, ground and supply/return temperatures for hydraulic transmissions.
    virtual void PrepareTransmissionConstraints();
    // TEnergyPlantCalc::PlantOperational of production unit UnitNdx.
    virtual bool ProductionUnitOperational(int32_t UnitNdx, TDateTime T) const;
    // The year's electricity demand over all sites; nullptr without electricity demand.
    virtual const TTimeValue* ElecDemandSeries(int32_t YearNdx) const;
    virtual uint32_t ElecDemandMarketId() const;
    virtual int32_t BlowOffCountByType(uint32_t FuelUID) const;
    // The largest value of a weather series of the year between two times.
    virtual double WeatherMax(int32_t WeatherNdx, int32_t YearNdx, TDateTime From, TDateTime To) const;
    // TEconomyDataCalc on the formula objects given.
    virtual double CalcGPEPCUCosts(TDateTime T, const TExprArray& P, const TExprArray& A);
    virtual double CalcGetFixedTariffValue(const TExprArray& P, const TExprArray& A, int32_t MonthNdx,
                                           int32_t PeriodNdx, bool Profit);
    virtual double CalcInletOutletCosts(const TExprArray& P, const TExprArray& A, int32_t MonthNdx,
                                        uint32_t StoreUID, int32_t PeriodNdx, bool Profit);
};

}  // namespace kx
