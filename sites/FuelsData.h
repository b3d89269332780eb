// The data item of one energy carrier: a fuel (gas, oil, wood chips, hydrogen ...) or
// one of the built-in carriers of the four demand types. It says how quantities of the
// carrier are measured (a built-in energy unit, or a user unit such as tons with a
// thermal value and further units), how much may be delivered (no limit, twelve
// monthly amounts, a time series or a formula), production-graph switches,
// capacity-optimisation inputs and the results the calculation writes back. Every item
// bound to a carrier converts its unit texts through this item.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TExtCondCalc;

KX_ENUM(TFuelInputType, fitSimple, fitMonthly, fitTimeSeries, fitTimesSeriesFunc)
// Only read from older files.
KX_ENUM(TFuelEnergyUnit, eukWh, euMJ, euGJ, euMWh, euDeprecated)

// The kind of a unit text offered for a carrier (the list object of GetUnitStrings).
enum TFuelUnitKind : int32_t { fukEnergy = 0, fukUserUnit = 1, fukHeatUnit = 2, fukFurtherUnit = 3 };

// A snapshot of a fuel's unit settings, taken by the fuel editor before editing.
struct TStoredUnitState {
    QString StUserUnit;
    bool StUseUserUnit = false;
    QString StMeasureUnit;
    bool StUseMeasureUnit = false;
};

// A further user unit: its name and how many of it make one user unit.
class TFuelUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TFuelUnitItem)
public:
    QString NameStr;
    double Value = 0;
    // NameStr + "/h".
    QString GetAsPowerUnitStr() const { return NameStr + QStringLiteral("/h"); }

protected:
    // Both values to another further unit; any other destination is left alone.
    void AssignTo(TPersistent& Dest) const override;
};

class TFuelUnitCollection : public TCollectionOf<TFuelUnitItem> {
    KX_PERSISTENT_CLASS()
public:
    TFuelUnitItem& GetItems(int32_t Inx) { return Items(Inx); }
    const TFuelUnitItem& GetItems(int32_t Inx) const { return Items(Inx); }
};

class TFuels : public TKVBaseData {
    KX_STREAMED_CLASS(TFuels)
public:
    TFuels();
    ~TFuels() override;

    TStatus GetStatus() override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override { return {}; }
    std::vector<TFuelColorPair> GetInputFuels() override;
    std::vector<TFuelColorPair> GetOutputFuels() override;
    void GetDeprecatedDataPropertyNames(QStringList& SL) const override;

    // --- stored values (getters give the computed reads that are also written) --------
    // The user unit's name while a user unit is used, else euFuelEnergyStr.
    QString GetUnitName() const;
    // When a user unit is used, its users take the new name (unit update service).
    void SetUnitName(const QString& Value);
    const QString& GetUserUnitString() const { return FUnitName; }
    // The stored thermal value while HeatValueChecked, else 1.
    float GetThermalValue() const;
    void SetThermalValue(float Value);
    float StoredThermalValue() const { return FThermalValue; }
    const QString& ThermalValueEx() const { return FThermalValueEx; }
    void SetThermalValueEx(const QString& Value);
    // The settings' fuel unit for a user unit without thermal value, else the stored text.
    QString GeteuFuelEnergyStr() const;
    void SeteuFuelEnergyStr(const QString& Value);
    const QString& euHeatUnitStr() const { return FeuHeatUnitStr; }
    void SeteuHeatUnitStr(const QString& Value);
    bool UseUserUnit() const { return FUseUserUnit; }
    // Asks the unit update service with the current user unit as the old unit.
    void SetUseUserUnit(bool Value);
    // The stored flag while a user unit is used, else false.
    bool GetHeatValueChecked() const { return FHeatValueChecked && FUseUserUnit; }
    void SetHeatValueChecked(bool Value);
    TFuelUnitCollection& MoreUnits() { return *fMoreUnits; }
    const TFuelUnitCollection& MoreUnits() const { return *fMoreUnits; }
    // Takes ownership; calculation-changed when the units differ.
    void SetMoreUnits(std::unique_ptr<TFuelUnitCollection> Value);
    QString GetGraphUnitStr() const;
    void SetGraphUnitStr(const QString& Value);
    QString GeteuReportUnitStr() const;
    void SeteuReportUnitStr(const QString& Value);
    bool Advanced() const { return FAdvanced; }
    void SetAdvanced(bool Value);
    TDoubleAr& FuelAmount() { return FFuelAmount; }
    const TDoubleAr& FuelAmount() const { return FFuelAmount; }
    void SetFuelAmount(const TDoubleAr& Value) { FFuelAmount.Assign(Value); }
    TFuelInputType FuelInputType() const { return FFuelInputType; }
    void SetFuelInputType(TFuelInputType Value) { FFuelInputType = Value; }
    TTimeValue& Deliveries() { return F_Deliveries; }
    const TTimeValue& Deliveries() const { return F_Deliveries; }
    void Set_Deliveries(const TTimeValue& Value) { F_Deliveries.Assign(Value); }
    TDoubleAr& MFuelDelivery() { return FMFuelDelivery; }
    TDoubleAr& MFuelConsumption() { return FMFuelConsumption; }
    TDoubleAr& MFuelProduction() { return FMFuelProduction; }
    TDoubleAr& MFuelConsumptionPeak() { return FMFuelConsumptionPeak; }
    TDoubleAr& MFuelProductionPeak() { return FMFuelProductionPeak; }
    const TDoubleAr& MFuelDelivery() const { return FMFuelDelivery; }
    const TDoubleAr& MFuelConsumption() const { return FMFuelConsumption; }
    const TDoubleAr& MFuelProduction() const { return FMFuelProduction; }
    const TDoubleAr& MFuelConsumptionPeak() const { return FMFuelConsumptionPeak; }
    const TDoubleAr& MFuelProductionPeak() const { return FMFuelProductionPeak; }
    void SetMFuelDelivery(const TDoubleAr& Value) { FMFuelDelivery.Assign(Value); }
    void SetMFuelConsumption(const TDoubleAr& Value) { FMFuelConsumption.Assign(Value); }
    void SetMFuelProduction(const TDoubleAr& Value) { FMFuelProduction.Assign(Value); }
    void SetMFuelConsumptionPeak(const TDoubleAr& Value) { FMFuelConsumptionPeak.Assign(Value); }
    void SetMFuelProductionPeak(const TDoubleAr& Value) { FMFuelProductionPeak.Assign(Value); }
    bool FullPeriodCalculated() const { return FFullPeriodCalculated; }
    void SetFullPeriodCalculated(bool Value) { FFullPeriodCalculated = Value; }
    bool VisibleInProductionGraphic() const { return FVisibleInProductionGraphic; }
    void SetVisibleInProductionGraphic(bool Value);
    bool VisibleStorageInProductionGraphic() const { return FVisibleStorageInProductionGraphic; }
    void SetVisibleStorageInProductionGraphic(bool Value);
    bool VisibleProductionCostInProductionGraphic() const { return FVisibleProductionCostInProductionGraphic; }
    void SetVisibleProductionCostInProductionGraphic(bool Value);
    bool UseWeekConservation() const { return FUseWeekConservation; }
    void SetUseWeekConservation(bool Value);
    const QString& FuncFormular() const { return FFuncFormular; }
    void SetFuncFormular(const QString& Value);
    TFuelEnergyUnit EnergyUnit() const { return FEnergyUnit; }
    void SetEnergyUnit(TFuelEnergyUnit Value);
    bool RestrictedTransmission() const { return FRestrictedTransmission; }
    // Transmissions and markets of the carrier follow (see TSitesServices).
    void SetRestrictedTransmission(bool Value);
    bool OptiUsed() const { return FOptiUsed; }
    void SetOptiUsed(bool Value) { FOptiUsed = Value; }
    int32_t OptiLifeTime() const { return FOptiLifeTime; }
    void SetOptiLifeTime(int32_t Value) { FOptiLifeTime = Value; }
    double OptiUpperValue() const { return FOptiUpperValue; }
    void SetOptiUpperValue(double Value) { FOptiUpperValue = Value; }
    double OptiSpecInvestmentPerUnit() const { return FOptiSpecInvestmentPerUnit; }
    void SetOptiSpecInvestmentPerUnit(double Value) { FOptiSpecInvestmentPerUnit = Value; }
    double OptiResultSize() const { return FOptiResultSize; }
    void SetOptiResultSize(double Value) { FOptiResultSize = Value; }

    // --- unit texts and conversions ----------------------------------------------------------
    QString UIReportEUStr() const;
    QString PowerUnitStr() const { return GetUnitName() + QStringLiteral("/h"); }
    QString puFuelEnergyStr() const;
    QString GetDefaultPowerUnit() const;
    QString GetPowerUnitForGraphs() const { return GetDefaultPowerUnit(); }
    QString GetPowerUnitFromEnergyUnit(const QString& euStr) const;
    QString GraphPUStr() const;
    QString UIReportPUStr() const;
    QString ThermalValueprUnitStr() const { return FeuHeatUnitStr + QLatin1Char('/') + GetUnitName(); }
    TConvType euFuelEnergy() const;
    TConvType euHeatEnergy() const;
    TConvType puFuelEnergy() const;
    // Report-unit energy per user unit (0 after a failed conversion, which is reported).
    double ThermalValueInSettingUnit() const;
    double ThermalUnitToSettingUnitScale() const;
    double FactorFromActFuelUnitToStdFuelUnit() const { return ThermalUnitToSettingUnitScale(); }
    // The fuel-unit energy of one hour at one fuel power unit.
    double getFacPowerToEnergy() const;
    // The amount of the fuel's energy unit in one UnitStr: the user unit, a further
    // unit, else a registered unit; a conversion exception that escapes gives 1.
    double GetEnergyUnitScaleFactor(const QString& UnitStr) const;
    double GetPowerUnitScaleFactor(const QString& UnitStr) const;
    double GetGraphUnitScaleFactor() const { return 1.0 / GetEnergyUnitScaleFactor(GetGraphUnitStr()); }
    bool GetUseMoreUnits() const { return fMoreUnits->Count() > 0; }
    // The unit texts a user may choose, each with its TFuelUnitKind; true for more than one.
    bool GetUnitStrings(QStringList& SL, QList<int32_t>& Kinds) const;

    // --- deliveries ---------------------------------------------------------------------------
    // FuelAmount[Month - 1] for Month 1 to 12, else 0.
    double GetMonthlyFuelAmount(int32_t Month) const;
    // Months outside 1 to 12 are ignored.
    void SetMonthlyFuelAmount(int32_t Month, double Value);
    // Prepares the delivery series of the calculation (nothing for 0, 0 or a window
    // that starts after the calculation start) from the planning period of Ext, the
    // external conditions of the alternative being prepared (nullptr: the current one's).
    void UpdateInternal(TDateTime CalcBegin, TDateTime CalcEnd, TExtCondCalc* Ext = nullptr);
    // Energy delivered over the interval in MWh-like units (power x hours); 0 unless
    // deliveries are restricted.
    double FuelDeliveryMWh(TDateTime StartTime, TDateTime EndTime) const;
    // FuelDeliveryMWh in the fuel's own unit (0 while the thermal value is 0).
    double FuelDeliveryOrgUnit(TDateTime StartTime, TDateTime EndTime) const;
    TTimeValue& CalcDeliveries() { return FCalcDeliveries; }
    const TTimeValue& CalcDeliveries() const { return FCalcDeliveries; }
    void SetCalcDeliveries(const TTimeValue& Value) { FCalcDeliveries.Assign(Value); }
    bool TimeseriesAsync() const { return true; }
    // Whether the formula compiles with the external-condition symbols.
    bool FormularOK(const QString& Astr, bool Silent) const;

    // --- results -------------------------------------------------------------------------------
    // Frees the year series: (NMonth - 1) div 12 + 1 empty ones; NMonth zeroed months.
    void InitializeResultArray(int32_t NMonth);
    int32_t YearSeriesCount() const { return int32_t(FAFuelConsumption.size()); }
    // The series of calculation year Y (must be in range; nullptr while not set).
    TTimeValue* GetAFuelConsumption(int32_t Y) const;
    TTimeValue* GetAFuelProduction(int32_t Y) const;
    // The item owns the series from now on.
    void SetAFuelConsumption(int32_t Y, std::unique_ptr<TTimeValue> TV);
    void SetAFuelProduction(int32_t Y, std::unique_ptr<TTimeValue> TV);

    // --- other operations ------------------------------------------------------------------------
    void StoreUnitSettings();
    const TStoredUnitState& StoredUnitState() const { return FStoredUnitState; }
    // After editing: a switch between user and built-in unit is passed to the users.
    void UpdateIfChangedUnitSettings();
    // The fuels object's index of this fuel, -1 when not registered.
    int32_t GetFuelIndex() const;
    bool IsStandardEnergyType() const;
    double optiAnnuitizedSpecInvestCost() const;

    // --- working state (not stored) -------------------------------------------------------------
    bool HasAsyncValues = false;
    double ThermalValueInSettingUnitCalculated = 0;
    double FOptiCapCalculated = 0;
    double FoptiMaxVal = 0;
    TDoubleAr FLastContent{1};

protected:
    // The stored values of the carrier (unit settings through their fields, UseUserUnit
    // and RestrictedTransmission through their setters), then the base's own fields.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FUnitName;
    float FThermalValue = 0;
    TFuelEnergyUnit FEnergyUnit = euDeprecated;
    bool FAdvanced = false;
    TDoubleAr FFuelAmount{12};
    TTimeValue F_Deliveries;
    std::vector<std::unique_ptr<TTimeValue>> FAFuelConsumption, FAFuelProduction;
    TTimeValue FCalcDeliveries;
    TDoubleAr FMFuelConsumption{1}, FMFuelDelivery{1}, FMFuelProduction{1}, FMFuelConsumptionPeak{1},
        FMFuelProductionPeak{1};
    bool FFullPeriodCalculated = false;
    TFuelInputType FFuelInputType = fitSimple;
    bool FVisibleInProductionGraphic = false;
    bool FVisibleStorageInProductionGraphic = false;
    bool FVisibleProductionCostInProductionGraphic = false;
    bool FUseWeekConservation = false;
    QString FFuncFormular;
    QString FeuFuelEnergyStr;
    QString FeuHeatUnitStr;
    bool FUseUserUnit = false;
    QString FThermalValueEx = QStringLiteral("0.0000");
    double FOptiUpperValue = 0;
    double FOptiResultSize = 0;
    double FOptiSpecInvestmentPerUnit = 0;
    bool FOptiUsed = false;
    int32_t FOptiLifeTime = 0;
    bool FRestrictedTransmission = false;
    TStoredUnitState FStoredUnitState;
    bool FHeatValueChecked = true;
    std::unique_ptr<TFuelUnitCollection> fMoreUnits;
    QString fGraphUnitStr = QStringLiteral("MWh");
    QString feuReportUnitStr = QStringLiteral("MWh");

    bool IsDeliveriesStored() const { return ShowAsTimeSeries(); }
    bool IsAdvancedStored() const { return FAdvanced; }
    void PrepareMonthlyDeliveries(TDateTime CalcStart, TDateTime CalcEnd);
    void PrepareSeriesDeliveries(TDateTime CalcStart, TDateTime CalcEnd);
    void PrepareFormulaDeliveries(bool FirstWindow, TExtCondCalc* Ext, TDateTime CalcStart, TDateTime CalcEnd);
    void CopyStoredValuesTo(TFuels& D) const;
    double FurtherUnitScale(const TFuelUnitItem& Unit) const;
};

}  // namespace kx
