// The calculation-side object of the energy conversion units of one alternative (id
// 600): one handle per unit item in data order, with three index spaces that must not
// be mixed: the data index (every kind), the production-unit index (production units
// only) and the rejection-unit index (rejection units only). Every other subsystem
// reaches the units through it: lookups, operational tests, the monthly and annual
// results, the blow-off series, production plans, balance prices, the formula
// functions of power curves, control flags, priorities, presence tests and the hooks
// that keep the units consistent after deletions, additions and renames.
//
// Threads: no lock. The calculation run calls InitializeResultArrays and
// UpdateInternalData from its own control flow; the periods read the index and write
// results and plans only in the collation phase, which one period at a time enters.
// The getters fill no cache (the index is built eagerly by UpdateInternalData).
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "sites/DemandTypes.h"
#include "sites/ECUsDatatypes.h"
#include "sites/MarketTypes.h"
#include "units/EnergyPlant.h"

namespace kx {

class TKXArtExpression;
struct TObjectStringList;

// The carrier filter of the fuel-result getters: carriers with HeatValueChecked, the
// others, or every carrier.
enum TFuelCollateType : int32_t { fctEnergy = 0, fctOtherThanEnergy = 1, fctAll = 2 };

// The state of a unit in a calculation step by its production plan.
enum TProdPlanStatus : int32_t { ppsNone = 0, ppsRun = 1, ppsStartup = 2, ppsShutdown = 3 };

using TProdPlanAr = std::vector<TProdPlan>;
using TBalPriceAr = std::vector<TBalPriceIntervalRec>;

// The load of an interval without production, and the second marker the gap filling
// treats alike.
inline constexpr float kProdPlanNoProduction = -0.5f;
inline constexpr float kProdPlanNoProductionAlt = -3.0f;

// The key of a blow-off series: rejected carrier, consumed electricity carrier (0 in
// the keys of the blow-off series themselves), year and site index.
struct TBlowOffResultID {
    int32_t FuelId = 0;
    int32_t ElecId = 0;
    int32_t YearNdx = 0;
    int32_t SiteNdx = 0;
    friend bool operator==(const TBlowOffResultID&, const TBlowOffResultID&) = default;
    friend bool operator<(const TBlowOffResultID& A, const TBlowOffResultID& B)
    {
        return std::tie(A.FuelId, A.ElecId, A.YearNdx, A.SiteNdx) < std::tie(B.FuelId, B.ElecId, B.YearNdx, B.SiteNdx);
    }
};

// The handle of one unit item (not owned: the item belongs to the data tree).
class TEnergyPlantRes {
public:
    explicit TEnergyPlantRes(TEnergyPlant* lInData) : FInData(lInData) {}
    TEnergyPlant* InData() const { return FInData; }

    // Not in a non-availability period; in the investment and budget modules also
    // within the operational period (From inclusive, To exclusive).
    bool PlantOperational(TDateTime Time) const;
    // Neither the start nor the moment one second before the end in a non-availability
    // period, and the start within the operational period (in every module).
    bool PlantOperationalInPeriod(TDateTime ATimeBegin, TDateTime ATimeEnd) const;
    // PlantOperationalInPeriod(Bounds[k], Bounds[k + 1]) into Out[k] for every k of Out
    // (Bounds holds one more time than Out).
    void PlantOperationalInSteps(std::span<const TDateTime> Bounds, std::span<char> Out) const;
    // A rejection unit operational at Time: its rejection part's capacity scaled by the
    // rejected carrier's power-unit factor; 0 otherwise.
    double BlowOffCapacity(TDateTime Time) const;
    void UpdateInternal(TDateTime, TDateTime) {}

private:
    TEnergyPlant* FInData;
};

class TEnergyPlantCalc : public TRootBaseData {
public:
    TEnergyPlantCalc();
    ~TEnergyPlantCalc() override;

    // --- calculation-side object ------------------------------------------------------------
    // Some unit of any kind has an operational period.
    bool GetNeedsFullPeriodCalculation() const override;
    // Drops the handles, the counts and the blow-off series; UIDToNdx keeps answering
    // from the old index until the next UpdateInternalData.
    void Clear() override;
    // OptimizeModule when a production unit of any alternative is optimised; the kinds
    // of every unit with an operation state ("CHP", "Boiler", ...) in first-seen order
    // over all alternatives as EnergyConversionUnits.
    void FillMetaInformation() override;
    // Rebuilds the index from the current alternative's units node; with CalcBegin > 0
    // also readies the tube collectors and sets the wind farms' modification factors.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // Full: every production unit's plan becomes empty; else only its locked intervals
    // stay, in order.
    virtual void ClearProdPlan(bool Full);
    // Empties the blow-off series and sizes and zeroes every unit's result arrays.
    void InitializeResultArrays(int32_t NMonth);

    // --- lookups ---------------------------------------------------------------------------
    int32_t GetDataCount() const { return int32_t(FEnergyPlantRes.size()); }
    int32_t DataCount() const { return GetDataCount(); }
    int32_t ProductionUnitCount() const { return FProductionUnitCount; }
    int32_t BlowOffCount() const { return FBlowOffCount; }
    // The unit at data index Ndx; EListError outside.
    TEnergyPlant* GetData(int32_t Ndx) const;
    // The Plant-th handle of that kind (data order); nullptr when none.
    TEnergyPlantRes* GetEnergyPlantRes(int32_t Plant, TEnergyPlantType EUType) const;
    TEnergyPlantRes* EnergyPlantRes(int32_t Plant, TEnergyPlantType EUType) const
    {
        return GetEnergyPlantRes(Plant, EUType);
    }
    // The Plant-th unit of that kind among those at the site (CheckSiteOKNoType).
    TEnergyPlantRes* GetEnergyPlantResSite(int32_t Plant, TEnergyPlantType EUType, int32_t ASiteNdx) const;
    TEnergyPlantRes* EnergyPlantResSite(int32_t Plant, TEnergyPlantType EUType, int32_t ASiteNdx) const
    {
        return GetEnergyPlantResSite(Plant, EUType, ASiteNdx);
    }
    // The production unit Ndx (production-unit index); nullptr outside.
    TEnergyPlant* GetProdUnit(int32_t Ndx) const;
    // Production-unit index of that id; -1 when none.
    int32_t UIDToNdx(uint32_t UID) const;
    TEnergyPlant* UIDToEnergyPlantData(double AUID) const;
    TEnergyPlantType UIDToEnergyPlantType(double AUID) const;
    QString UIDToDataName(uint32_t UID) const;
    // Names compared trimmed and in capitals.
    TEnergyPlant* DataNameEnergyPlantData(const QString& ADataName) const;
    double DataNameToUid(const QString& ADataName) const;
    // Names compared trimmed, without regard to case; 0 when none.
    uint32_t ProductionUnitNameToId(const QString& ADataName) const;
    // "0" when no production unit has the id.
    QString ProductionUnitIDToName(uint32_t AId) const;
    QString EnergyPlantName(int32_t Ndx) const;
    QString BlowOffName(int32_t Ndx) const;
    int32_t NeededNameLength() const;
    std::vector<uint32_t> InputFuelsFromUID(uint32_t UID) const;
    std::vector<uint32_t> OutputFuelsFromUID(uint32_t UID) const;
    QString NamesToNumbers(const QString& NameTxt) const { return NameTxt; }
    QString NumbersToNames(const QString& NumTxt) const { return NumTxt; }

    // --- lists for selectors (appended; SL is not cleared) --------------------------------------
    void EnergyPlantNames(TObjectStringList& SL, int32_t SiteNo) const;
    void EnergyPlantNamesWithObject(TObjectStringList& SL) const;
    void EnergyPlantNamesWithElecMarketNdx(TObjectStringList& SL, int32_t SiteNo) const;
    void EnergyPlantNameSiteIDs(bool ProdOnly, TObjectStringList& SL) const;
    void EnergyPlantHeatBlowoffSiteIDs(TObjectStringList& SL) const;

    // --- site tests ----------------------------------------------------------------------------
    bool CheckSiteOK(int32_t I, int32_t SiteNdx, TEnergyPlantType EUType) const;
    bool CheckSiteOKNoType(int32_t I, int32_t SiteNdx) const;
    int32_t GetProductionUnitSiteCount(int32_t SiteNdx) const;
    int32_t ProductionUnitSiteCount(int32_t SiteNdx) const { return GetProductionUnitSiteCount(SiteNdx); }

    // --- operational tests (an invalid index raises EListError) ----------------------------
    bool PlantOperational(int32_t Ndx, TEnergyPlantType PlantType, TDateTime Time) const;
    bool PlantOperationalInPeriod(int32_t Ndx, TEnergyPlantType PlantType, TDateTime AStartTime,
                                  TDateTime AEndTime) const;
    // Hours.
    float StartUpTime(int32_t Ndx, TEnergyPlantType PlantType) const;
    float ShutDownTime(int32_t Ndx, TEnergyPlantType PlantType) const;
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

    // --- monthly and annual results ------------------------------------------------------------
    // Read: every unit (all kinds) calculated the whole period (true without units).
    bool FullPeriodCalculated() const;
    void SetFullPeriodCalculated(bool Value);

    // Monthly getters: M is reduced modulo 12 unless the whole period is calculated.
    double GetMFuelConsumption2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType) const;
    double GetMFuelProduction2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType) const;
    double GetMFuelConsumptionCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetMFuelProdCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetMFuelConsumptionPeak2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetMFuelProductionPeak(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetMOperTime(int32_t M, int32_t ProdUnit, int32_t PrioPer) const;
    double GetMTurnOns(int32_t M, int32_t ProdUnit) const;
    double GetMStops(int32_t M, int32_t ProdUnit) const;
    double GetMLoadChanges(int32_t M, int32_t ProdUnit) const;
    double GetMFullLoadHours(int32_t M, int32_t ProdUnit) const;
    double GetMCO2Consum(int32_t M, int32_t ProdUnit) const;
    double GetMCO2Prod(int32_t M, int32_t ProdUnit) const;
    double GetMEEGCoveringOwnDemand(int32_t M, int32_t ProdUnit, int32_t aMarketNdx) const;
    // In the carrier's own unit; raise on an error instead of returning a partial sum.
    double GetMFuelConsumptionFuelUnit2(int32_t M, int32_t ProdUnit, int32_t SiteNdx, int32_t AFuelNdx) const;
    double GetMFuelProductionFuelUnit2(int32_t M, int32_t ProdUnit, int32_t SiteNdx, int32_t AFuelNdx) const;

    // Monthly setters (M is never reduced; negative indexes raise).
    void SetMFuelConsumption2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType,
                              double Value);
    void SetMFuelProduction2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType,
                             double Value);
    void SetMOperTime(int32_t M, int32_t ProdUnit, int32_t PrioPer, double Value);
    void SetMTurnOns(int32_t M, int32_t ProdUnit, double Value);
    void SetMStops(int32_t M, int32_t ProdUnit, double Value);
    void SetMLoadChanges(int32_t M, int32_t ProdUnit, double Value);
    void SetMFullLoadHours(int32_t M, int32_t ProdUnit, double Value);
    void SetMEEGCoveringOwnDemand(int32_t M, int32_t ProdUnit, int32_t aMarketNdx, double Value);
    void SetMCO2Consum(int32_t M, int32_t ProdUnit, double Value);
    void SetMCO2Prod(int32_t M, int32_t ProdUnit, double Value);
    void SetMFuelConsumptionCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value);
    void SetMFuelProdCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value);
    void SetMFuelConsumptionPeak2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value);
    void SetMFuelProductionPeak(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value);

    // Annual getters: the twelve months from the month in which year Y starts.
    double GetAFuelConsumption2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType) const;
    double GetAFuelProduction2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType AFuelColType) const;
    double GetAFuelConsumptionCap2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetAFuelConsumptionFuelUnit2(int32_t Y, int32_t ProdUnit, int32_t SiteNdx, int32_t AFuelNdx) const;
    double GetAFuelProductionFuelUnit2(int32_t Y, int32_t ProdUnit, int32_t SiteNdx, int32_t AFuelNdx) const;
    double GetAOperTime(int32_t Y, int32_t ProdUnit, int32_t PrioPer) const;
    double GetATurnOns(int32_t Y, int32_t ProdUnit) const;
    double GetAStops(int32_t Y, int32_t ProdUnit) const;
    double GetAFullLoadHours(int32_t Y, int32_t ProdUnit) const;
    double GetACO2Consum(int32_t Y, int32_t APUndx) const;
    double GetACO2Prod(int32_t Y, int32_t APUndx) const;
    double GetAEEGCoveringOwnDemand(int32_t Y, int32_t ProdUnit, int32_t SiteNdx, int32_t MarketNdx) const;
    double GetAFuelConsumptionPeak2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const;
    double GetAFuelProductionPeak(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const;
    double AEnergyTypeConsumption(int32_t Year, int32_t ProdUnit, int32_t PrioPer, int32_t SiteNdx,
                                  uint32_t aFuelId) const;
    double AEnergyTypeProduction(int32_t Year, int32_t ProdUnit, int32_t PrioPer, int32_t SiteNdx,
                                 uint32_t aFuelId) const;

    // Derived figures (a valid production-unit index): efficiency and utilisation in
    // percent, coefficients of performance as ratios.
    double GetMTotalEfficiency(int32_t M, int32_t ProdUnit) const;
    double GetATotalEfficiency(int32_t Y, int32_t ProdUnit) const;
    double GetMCOPHeat(int32_t M, int32_t ProdUnit) const;
    double GetACOPHeat(int32_t Y, int32_t ProdUnit) const;
    double GetMCOPCooling(int32_t M, int32_t ProdUnit) const;
    double GetACOPCooling(int32_t Y, int32_t ProdUnit) const;
    double GetMUtilzationFactor(int32_t M, int32_t ProdUnit) const;
    double GetAUtilzationFactor(int32_t Y, int32_t ProdUnit) const;
    // The capacities of the month from power-curve point 0 (energy in the settings'
    // heat unit), used by the utilisation factors.
    double CalcMFuelInputCapacity(int32_t M, int32_t Plant) const;
    double CalcMFuelOutputCapacity(int32_t M, int32_t Plant) const;

    // Per-unit series of year Y (nullptr when ProdUnit is no production-unit index); the
    // setters hand the series to the unit (ProdUnit must be valid).
    TTimeValue* GetAHoursOfOperationTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetALoadChangeTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetAStartTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetAStopTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetFullLoadHourTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetFullLoadHourAccTimeSeries(int32_t Y, int32_t ProdUnit) const;
    TTimeValue* GetAEEGCoveringOwnDemandTimeSeries2018(int32_t Y, int32_t ProdUnit) const;
    void SetAHoursOfOperationTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetALoadChangeTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetAStartTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetAStopTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetFullLoadHourTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetFullLoadHourAccTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);
    void SetAEEGCoveringOwnDemandTimeSeries2018(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value);

    // Power and capacity series of an energy type (nullptr / 0 without an entry).
    TTimeValue* AGetPowerInputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx) const;
    TTimeValue* AGetPowerOutputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx) const;
    TTimeValue* AGetCapInputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx) const;
    TTimeValue* AGetCapOutputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx) const;
    double AGetPowerInputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx,
                                         TDateTime Adt) const;
    double AGetPowerOutputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx,
                                          TDateTime Adt) const;
    double AGetCapInputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx,
                                       TDateTime Adt) const;
    double AGetCapOutputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx,
                                        TDateTime Adt) const;
    bool AnyInputOutPowerTimeseriesPresent() const;
    bool AnyProductionCostTimeseriesPresent() const;
    bool AnyPowerTimeseriesPresent() const;

    // Blow-off series. The object owns a registered series; registering another series
    // under the same key frees the earlier one.
    void SetABlowOffTimeseries(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx, std::unique_ptr<TTimeValue> Value);
    void SetABlowOffTimeseriesEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx, int32_t SiteNdx,
                                 std::unique_ptr<TTimeValue> Value);
    TTimeValue* GetABlowOffTimeseries(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx) const;
    TTimeValue* GetABlowOffTimeseriesEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx, int32_t SiteNdx) const;
    double GetABlowOff(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx) const;
    double GetABlowOffEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx, int32_t SiteNdx) const;
    double GetMBlowOff(int32_t AFuelId, int32_t MonthNdx, int32_t SiteNdx) const;
    double GetMBlowOffEC(int32_t AFuelId, int32_t AElecId, int32_t MonthNdx, int32_t SiteNdx) const;
    double BlowOffElecConsMW(uint32_t AFuelID, TDateTime ATime) const;
    void ClearBlowOffTimeseries();

    // --- production plans ------------------------------------------------------------------------
    // The unit's plan (an empty one when ProdUnit is no production-unit index).
    const TProdPlanAr& GetProdPlan(int32_t ProdUnit) const;
    // The unit's plan itself, for changes in place; nullptr for an invalid index.
    TProdPlanAr* ProdPlan(int32_t ProdUnit) const;
    // Ignored for an invalid index.
    void SetProdPlan(int32_t ProdUnit, TProdPlanAr Value);
    void FillNoProduction(TDateTime First, TDateTime Last, bool LockAllWithStorageAccess);
    void ProdPlanStatus(int32_t ProdUnit, TDateTime lStartTime, TDateTime lEndTime, TProdPlanStatus& Status,
                        float& DeltaPrimo, float& DeltaUltimo) const;

    // --- balance prices ----------------------------------------------------------------------------
    void CalculateBalancePrices(int32_t AMonthNdx, int32_t AMarketNdx, bool ACoveringOwnDemand);
    void CalculateBalancePricesCooling(int32_t AMonthNdx, int32_t AMarketNdx, bool ACoveringOwnDemand);

    // --- formula symbols ---------------------------------------------------------------------------
    // "xyzSolarHeatProd", "xyzSolarElecProd", "xyzWindPowerProdNow", "xyzElHeatPumpProd"(n),
    // "xyzElHeatPumpCon"(n); existing functions are kept. With an electrolyser, "PMax".
    static void SetUpFunctionsToPowerCurve(TKXArtExpression& AArtFormula);
    // "PMax", replacing an existing function of that name.
    static void SetupFormularsElectrolyzerPowerCurve(TKXArtExpression& AExpr);
    // "PVdc".
    static void SetUpFunctionsToSolarLosses(TKXArtExpression& AArtFormula);
    // The power-curve functions that give the productions already planned (a curve that
    // names one cannot go to the mixed-integer solver): none, since each function above
    // reads the unit's own solar, wind, heat-pump or electrolyser figures.
    static const QStringList& PlannedProductionFunctions();
    // Each unit's name in capitals as the constant of its unique id.
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;
    // Compiles every power-curve formula of APlant (every production unit for nullptr);
    // the text of the last formula that failed, or "".
    QString UpdatePowerUnitsInAllPowercurves(TEnergyPlant* APlant, bool AForceFree) const;
    // The unit is one of the production or blow-off units this object calculates.
    bool CalculatesUnit(const TEnergyPlant& Unit) const;
    bool HDInPowerCurves() const;
    bool MeanTSinPowerCurves() const;
    bool TSInPowerCurves() const;
    bool AnyPowerCurveWithTimeseriesSymbol(int32_t AProdNdx, const QString& ASymbol) const;
    bool IsTSInMyTSList(uint32_t TSID, int32_t ProdUnit) const;

    // --- control flags and priorities ----------------------------------------------------------------
    bool ProdToOwnElDemand(int32_t Ndx, TDateTime Time) const;
    bool PartialLoad(int32_t Ndx, TDateTime Time) const;
    bool ChronoProd(int32_t Ndx, TDateTime Time) const;
    bool OperFromStart(int32_t Ndx) const;
    bool ReverseChrono(int32_t Ndx, TDateTime Time) const;
    bool ProdToStorage(int32_t Ndx, TDateTime Time, uint32_t aFuelID) const;
    double Priority(int32_t Plant, int32_t APrioPerNdx) const;
    double MaxAllowedPrio(int32_t AProdUnitNdx, int32_t APrioPerNdx) const;
    static int32_t HighLowPrioValue(TAutoPrioType APC, TProductionUnitType APuUnitType, int32_t AProdUnitNdx);
    bool AnyPlantsWithHighorLowPriorities() const;
    double NCPCBestChillerInPeriod(int32_t APeriodNdx) const;
    void SetReverseChronoFlag();

    // --- presence tests ------------------------------------------------------------------------------
    bool AnyFuelConsumingUnitsWithID(uint32_t AFuelID) const;
    bool AnyFuelProducingUnitsWithID(uint32_t AFuelID) const;
    bool AnyProductionUnitsWithConsumptionByDemandtype(TDemandType dt) const;
    bool AnyProductionUnitsWithProductionByDemandtype(TDemandType dt, double ASiteID) const;
    bool AnyProductionUnitsWithProcessHeatconsumption() const;
    bool AnyProductionUnitsWithProcHeatOrHeatconsumption() const;
    bool AnyProductionUnitsWithElecConsumption() const;
    bool AnyProductionUnitsWithElecID(double AUID) const;
    bool AnyPUsWithElecID(double AUID, bool AProdFlag) const;
    bool AnyHeatPumps() const;
    bool AnyPowerCurveDepend() const;
    bool IsProductionUnitTypeFound(TProductionUnitType ApuUnitType) const;
    bool IsProductionUnitTypeFoundAuto(TProductionUnitType ApuUnitType) const
    {
        return IsProductionUnitTypeFound(ApuUnitType);
    }
    static bool IsStdProductionUnit(TProductionUnitType AProdunitType);
    bool ShowStrategyInMILP() const;
    bool AnyHeatBlowoffUnitHasElConsumption() const;
    int32_t MarketByMainMarketCount(TMainMarketType mt) const;

    // --- power-curve questions (point 0 of state 0 of production unit ApuNdx) -------------------
    bool CanUseThisInputEnergyType(int32_t ApuNdx, const QString& AEnergyType) const;
    bool CanUseThisOutputEnergyType(int32_t ApuNdx, const QString& AEnergyType) const;
    bool GetEnergyTypeInputFuelOrg(int32_t ApuNdx, const QString& AEnergyType) const;
    QString GetEnergyTypeInputPUStr(int32_t ApuNdx, const QString& AEnergyType) const;
    QString GetEnergyTypeOutputPUStr(int32_t ApuNdx, const QString& AEnergyType) const;

    // --- rejection units ----------------------------------------------------------------------------
    int32_t GetBlowOffCountByType(uint32_t AFuelId) const;
    int32_t BlowOffCountByType(uint32_t AFuelId) const { return GetBlowOffCountByType(AFuelId); }
    int32_t GetBlowOffSiteCount(uint32_t AFuelId, int32_t SiteNdx) const;
    int32_t BlowOffSiteCount(uint32_t AFuelId, int32_t SiteNdx) const { return GetBlowOffSiteCount(AFuelId, SiteNdx); }
    TEnergyPlantRes* GetBlowOffSite(uint32_t AFuelId, int32_t SiteNdx) const;
    int32_t FirstBlowOffUnitinsiteNdx(uint32_t AFuelId, int32_t AsiteNdx) const;
    double BlowOffCapacity(uint32_t AFuelId, int32_t SiteNdx, TDateTime Time) const;
    bool BlowOffAtSite(uint32_t AFuelId, uint32_t SiteUID) const;
    bool BlowOffECAtSite(int32_t ASiteNdx) const;

    // --- checks with messages -----------------------------------------------------------------------
    bool IsAutoCalcPossible() const;
    bool RaiseMilpRegionBoilerWarning(TDemandType ADemType) const;

    // --- maintenance hooks ----------------------------------------------------------------------------
    void OnAfterUnitDelete();
    void OnAfterStorageAdd(uint32_t aFuelID);
    void OnAfterStorageDelete();
    void HandleDataNameChangeECU(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeFuel(const QString& OldName, const QString& NewName);

    // Working series of the bridge; not used here.
    TTimeValue tempTV;

private:
    // The handle of production unit Ndx; EListError outside.
    TEnergyPlant& ProdAt(int32_t Ndx) const;
    // The production units and rejection units in data order.
    std::vector<TEnergyPlant*> FProdUnits, FBlowOffUnits;
    // Reduces M modulo 12 unless the whole period is calculated.
    int32_t ReducedMonth(int32_t M) const;
    // The first month of calculation year Y.
    static int32_t FirstMonthOfYear(int32_t Y);

    std::vector<std::unique_ptr<TEnergyPlantRes>> FEnergyPlantRes;
    std::map<TBlowOffResultID, std::unique_ptr<TTimeValue>> FABlowOffTimeseries;
    std::map<TBlowOffResultID, std::unique_ptr<TTimeValue>> FABlowOffTimeseriesEC;
    int32_t FProductionUnitCount = 0;
    int32_t FBlowOffCount = 0;
    QHash<uint32_t, int32_t> UIDtoNdxDic;
};

// The current alternative's units object; nullptr when none is registered.
TEnergyPlantCalc* GetEnergyPlantCalc();

// The factory and the hooks of the object (called by RegisterUnitsUnits).
void RegisterEnergyPlantCalc();
void FinalizeEnergyPlantCalc();

}  // namespace kx
