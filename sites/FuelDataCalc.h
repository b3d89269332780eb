// The calculation-side object of the energy carriers of one alternative (id 400): the
// list of its fuel items in data-tree order with a map from unique id to position,
// lookups by position, id and name with fixed failure values, the deliveries prepared
// for a calculation window, the monthly and annual results, the fuel names as formula
// constants and the carriers' part of the project meta information.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/RootDataRegister.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

class TFuels;
class TKVMain;
class TKXArtExpression;

// "No limit" of a delivery that is not restricted.
inline constexpr double kUnlimitedDelivery = 1e37;

class TFuelDataCalc : public TRootBaseData {
public:
    TFuelDataCalc() : TRootBaseData(ridFuelDataCalc) {}
    ~TFuelDataCalc() override;

    // --- calculation-side object ------------------------------------------------------------
    // Some fuel shows its deliveries as a time series.
    bool GetNeedsFullPeriodCalculation() const override;
    // Forgets the list (the items belong to the data tree).
    void Clear() override;
    // OptimizeModule when any fuel of any alternative is optimised; the carriers' names
    // of all alternatives (first-seen order) as EnergyTypes.
    void FillMetaInformation() override;
    // Rebuilds the list from the alternative's fuels node and prepares the deliveries of
    // the fuels changed since the last refresh (of every fuel when CalcBegin > 0).
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // The alternative this object belongs to (the current one while it is in none).
    TKVMain* Owner();

    // --- lookups (no lookup raises; each answers its failure value) ---------------------------
    int32_t FuelCount() const { return int32_t(FData.size()); }
    int32_t FuelCountRestricted() const;
    // nullptr outside the list.
    TFuels* GetData(int32_t Ndx) const;
    // The last fuel with that id; nullptr when none (also for 0).
    TFuels* GetDataUID(uint32_t AId) const;
    // -1 when no fuel has the id.
    int32_t UIDToNdx(uint32_t AId) const;
    // 0 when no fuel is there.
    uint32_t NdxToUid(int32_t Ndx) const;
    uint32_t FuelUID(int32_t Ndx) const { return NdxToUid(Ndx); }
    // These expect a valid position or an existing fuel (EListError otherwise).
    QString FuelName(int32_t Ndx) const;
    float ThermalValueByID(uint32_t AId) const;
    float ThermalValueByNdx(int32_t Ndx) const;
    QString ThermalValueName(uint32_t AId) const;
    QString ThermalValueNameNdx(int32_t Ndx) const;
    bool FuelRestricted(int32_t Ndx) const;
    // Empty outside the list.
    QString IndexToDataName(int32_t Ndx) const;
    // The first fuel with that id; "0" when none.
    QString UidToDataName(uint32_t AId) const;
    // The first fuel whose name matches, both trimmed and compared without regard to
    // letter case; nullptr, -1, 0 when none.
    TFuels* DataNameToData(const QString& ADataName) const;
    int32_t DataNameToIndex(const QString& ADataName) const;
    uint32_t DataNameToUid(const QString& ADataName) const;
    // Empty outside the list.
    QString FuelUnit(int32_t Ndx) const;
    // "----" when no fuel has the id.
    QString ThermalValueUnit(uint32_t AId) const;
    // The conversion unit of the fuel's energy unit; CIllegalConvType for none.
    TConvType ConvTypeFromUID(uint32_t AId) const;
    // The fuel has a diagram component on the site.
    bool HasActiveFuelBus(uint32_t AId, uint32_t aSiteID) const;
    // A production unit produces the carrier (see TSitesServices).
    bool FuelProducedByEnergyUnit(uint32_t AId) const;

    // --- name lists (appended in list order, each with its unique id) --------------------------
    void FuelNames(TObjectStringList& SL) const;
    // Every carrier may carry an electricity market; IncludeID is always among them.
    void FuelNamesMarketLegal(TObjectStringList& SL, uint32_t IncludeID) const;
    void FuelWithTransRestrictionNames(TObjectStringList& SL) const;

    // --- deliveries -------------------------------------------------------------------------------
    // 0 outside the list; kUnlimitedDelivery for a fuel without restricted deliveries.
    double DeliveryMW(int32_t Ndx, TDateTime Time) const;
    double FuelDeliveryMWh(int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const;
    double FuelDeliveryOrgUnit(int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const;
    // The point times of every prepared delivery series in the interval (a bound of 0
    // is open), sorted; duplicates stay.
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

    // --- monthly results (M mod 12 while not every fuel covers the whole period) ------------------
    // Ndx -1: the sum over all fuels; 0 outside -1 .. FuelCount - 1.
    double GetMFuelDelivery(int32_t M, int32_t Ndx) const;
    double GetMFuelProduction(int32_t M, int32_t Ndx) const;
    double GetMFuelConsumption(int32_t M, int32_t Ndx) const;
    // 0 outside the list.
    double GetMFuelProductionPeak(int32_t M, int32_t Ndx) const;
    double GetMFuelConsumptionPeak(int32_t M, int32_t Ndx) const;
    // In the fuel's own unit: the monthly value divided by ThermalValueByNdx; 0 outside
    // the list or for a thermal value of 0. All three read M mod 12 like the others.
    double GetMFuelProductionFuelUnit(int32_t M, int32_t Ndx) const;
    double GetMFuelConsumptionFuelUnit(int32_t M, int32_t Ndx) const;
    double GetMFuelDeliveryFuelUnit(int32_t M, int32_t Ndx) const;
    // Outside the list nothing is stored.
    void SetMFuelDelivery(int32_t M, int32_t Ndx, double Value);
    void SetMFuelProduction(int32_t M, int32_t Ndx, double Value);
    void SetMFuelProductionPeak(int32_t M, int32_t Ndx, double Value);
    void SetMFuelConsumption(int32_t M, int32_t Ndx, double Value);
    void SetMFuelConsumptionPeak(int32_t M, int32_t Ndx, double Value);
    void InitializeResultArrays(int32_t NMonth);
    // Every fuel covers the whole period (true for no fuels).
    bool GetFullPeriodCalculated() const;
    void SetFullPeriodCalculated(bool Value);

    // --- annual results of calculation year Y (months from MonthNdx of its start) -------------------
    double GetAFuelDelivery(int32_t Y, int32_t Ndx);
    double GetAFuelDeliveryFuelUnit(int32_t Y, int32_t Ndx);
    double GetAFuelConsumption(int32_t Y, int32_t Ndx);
    double GetAFuelConsumptionFuelUnit(int32_t Y, int32_t Ndx);
    double GetAFuelProduction(int32_t Y, int32_t Ndx);
    double GetAFuelProductionFuelUnit(int32_t Y, int32_t Ndx);
    // The largest of 0 and the twelve monthly peaks.
    double GetAFuelConsumptionPeak(int32_t Y, int32_t Ndx);
    double GetAFuelProductionPeak(int32_t Y, int32_t Ndx);
    TTimeValue* GetAFuelConsumptionTimeSeries(int32_t Y, int32_t Ndx) const;
    TTimeValue* GetAFuelProductionTimeSeries(int32_t Y, int32_t Ndx) const;
    // The fuel owns the series from now on.
    void SetAFuelConsumptionTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> Value);
    void SetAFuelProductionTimeSeries(int32_t Y, int32_t Ndx, std::unique_ptr<TTimeValue> Value);

    // --- formula constants -------------------------------------------------------------------------
    // Each fuel's name (trimmed, in capitals) as a constant of its unique id, except the
    // fuel whose id is the expression's ExceptID. A refused name becomes that fuel's
    // NameOrSymbolError (reported as an error event unless the expression is silent).
    void SetUpFunctionsToEconomy(TKXArtExpression& AArtFormula) const;

    // Sized and filled by the trading calculation, read by the engine bridge.
    std::vector<double> TradeFuelContentPrimo;
    std::vector<double> TradeFuelContentNextToPrimo;

private:
    std::vector<TFuels*> FData;
    QHash<uint32_t, int32_t> UIDtoNdxDic;
    std::atomic<TKVMain*> FOwner{nullptr};

    // The fuel at a valid position / with an existing id; EListError otherwise.
    TFuels* FuelAt(int32_t Ndx) const;
    TFuels* FuelByID(uint32_t AId) const;
    int32_t MonthIndex(int32_t M) const;
    int32_t YearFirstMonth(int32_t Y);
    double MonthlyRead(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const;
    double MonthlyPeak(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const;
    double MonthlyFuelUnit(int32_t M, int32_t Ndx, TDoubleAr& (TFuels::*Array)()) const;
    TExtCondCalc* OwnerExtCond();
    void MonthlyStore(int32_t M, int32_t Ndx, double Value, TDoubleAr& (TFuels::*Array)());
};

// The current alternative's object, nullptr when none is registered.
TFuelDataCalc* GetFuelDataCalc();

}  // namespace kx
