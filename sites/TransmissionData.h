// The data item of one transmission line: a connection between two sites that carries
// one energy carrier in one or both directions. It holds the input (the sites, the
// allowed directions, capacity and loss as number or formula, an operational period and
// non-availability periods, the pipe data of a district-heating line, capacity
// optimisation) and the results the calculation writes back: monthly sums per direction
// and, per calculation year, series of the transmitted power, the loss and the
// hydraulic quantities. The items live under the transmissions node (base id 375).
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "platform/stream/TypInfo.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FormulaKeys.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/RejectionData.h"

namespace kx {

class TKXArtExpression;
class TSitedata;
class TSitesHydraulicCollItem;

KX_ENUM(TTransDir, tdBoth, tdAB, tdBA)
KX_ENUM(TTransType, ttSimple, ttHydraulic)

class TTransmissionData;
// Installed by the transmission editor: before and after the editor writes an item.
extern std::function<void(TTransmissionData&)> OnTransmissionPreSetData;
extern std::function<void(TTransmissionData&)> OnTransmissionPostSetData;
// Raised while the sites overview merges sites from another project file: new items
// choose no sites and need no two sites.
extern bool LoadingSitesFromFile;

// The per-year series of one result kind (index 0 = first calculation year).
using TTransYearSeries = std::vector<std::unique_ptr<TTimeValue>>;

class TTransmissionData : public TEnergyTypeUnitData {
    KX_STREAMED_CLASS(TTransmissionData)
public:
    // Takes the first two sites of the current alternative as A and B (unless sites are
    // being merged in); fewer than two sites raise "Transmissions can only be created
    // when there are minimum 2 sites".
    TTransmissionData();
    ~TTransmissionData() override;

    TStatus GetStatus() override;
    // DType: the carrier's id, -1 the built-in heat carrier.
    void Initialize(int32_t DType) override;
    void PreSetData() override;
    void PostSetData() override;
    void HandleSiteDataIdChange(uint32_t oldUID, uint32_t newUID, const QString&, const QString&) override;
    void HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    virtual double optifactor() const { return 0; }

    // --- stored values ----------------------------------------------------------------------
    uint32_t SiteA() const { return FSiteA; }
    void SetSiteA(uint32_t Value);
    uint32_t SiteB() const { return FSiteB; }
    void SetSiteB(uint32_t Value);
    bool SiteACanTransmitToB() const { return FSiteACanTransmitToB; }
    void SetSiteACanTransmitToB(bool Value);
    bool SiteBCanTransmitToA() const { return FSiteBCanTransmitToA; }
    void SetSiteBCanTransmitToA(bool Value);
    TDemandType DemandType() const { return FDemandType; }
    void SetDemandType(TDemandType Value);
    const QString& CapPowerUnitStr() const { return FCapPowerUnitStr; }
    void SetCapPowerUnitStr(const QString& Value);
    float GetCapacity() const { return FCapacity; }
    // Empties the formula and switches it off, then stores the number.
    void SetCapacity(float Value);
    // The formula while in force, else the number as text.
    QString GetCapacityEx() const;
    const QString& CapacityExStored() const { return FCapacityEx; }
    // A non-empty text also sets the number 0 and switches the formula on.
    void SetCapacityEx(const QString& Value);
    bool UseCapacityEx() const { return FUseCapacityEx; }
    // The stored flag as read back. A file keeps the number as the formula's text while
    // no formula is in force (GetCapacityEx), and reading that text switched a formula
    // on and zeroed the number: the flag read as off takes the number back.
    void ReadUseCapacityEx(bool Value);
    const QString& LossPowerUnitStr() const { return FLossPowerUnitStr; }
    void SetLossPowerUnitStr(const QString& Value);
    float GetLoss() const { return FLoss; }
    void SetLoss(float Value);
    // As stored, also while the formula is off.
    const QString& GetLossEx() const { return FLossEx; }
    void SetLossEx(const QString& Value);
    bool UseLossEx() const { return FUseLossEx; }
    TDateTime OperationalFrom() const { return FOperationalFrom; }
    void SetOperationalFrom(TDateTime Value);
    TDateTime OperationalTo() const { return FOperationalTo; }
    void SetOperationalTo(TDateTime Value);
    TNonAvailableTimesData& NonAvailableTimes() { return *FNonAvailTimes; }
    const TNonAvailableTimesData& NonAvailableTimes() const { return *FNonAvailTimes; }
    TDoubleAr& MLossAB() { return FMLossAB; }
    TDoubleAr& MTransmittedAB() { return FMTransmittedAB; }
    TDoubleAr& MWorkOfPumps() { return FMWorkOfPumps; }
    TDoubleAr& MLossBA() { return FMLossBA; }
    TDoubleAr& MTransmittedBA() { return FMTransmittedBA; }
    TDoubleAr& MMaxTransmitted() { return FMMaxTransmitted; }
    TDoubleAr& MMaxTransmittedAB() { return FMMaxTransmittedAB; }
    TDoubleAr& MMaxTransmittedBA() { return FMMaxTransmittedBA; }
    const TDoubleAr& MLossAB() const { return FMLossAB; }
    const TDoubleAr& MTransmittedAB() const { return FMTransmittedAB; }
    const TDoubleAr& MLossBA() const { return FMLossBA; }
    const TDoubleAr& MTransmittedBA() const { return FMTransmittedBA; }
    const TDoubleAr& MMaxTransmitted() const { return FMMaxTransmitted; }
    void SetMLossAB(const TDoubleAr& V) { FMLossAB.Assign(V); }
    void SetMTransmittedAB(const TDoubleAr& V) { FMTransmittedAB.Assign(V); }
    void SetMWorkOfPumps(const TDoubleAr& V) { FMWorkOfPumps.Assign(V); }
    void SetMLossBA(const TDoubleAr& V) { FMLossBA.Assign(V); }
    void SetMTransmittedBA(const TDoubleAr& V) { FMTransmittedBA.Assign(V); }
    void SetMMaxTransmitted(const TDoubleAr& V) { FMMaxTransmitted.Assign(V); }
    void SetMMaxTransmittedAB(const TDoubleAr& V) { FMMaxTransmittedAB.Assign(V); }
    void SetMMaxTransmittedBA(const TDoubleAr& V) { FMMaxTransmittedBA.Assign(V); }
    bool FullPeriodCalculated() const { return FFullPeriodCalculated; }
    void SetFullPeriodCalculated(bool Value) { FFullPeriodCalculated = Value; }
    double LengthOfTransmission() const { return FLengthOfTransmission; }
    void SetLengthOfTransmission(double Value);
    double InternalDiameter() const { return FInternalDiameter; }
    void SetInternalDiameter(double Value);
    double SpecificHeatloss() const { return FSpecificHeatloss; }
    void SetSpecificHeatloss(double Value);
    double PipeRoughness() const { return FPipeRoughness; }
    void SetPipeRoughness(double Value);
    double GroundTemp() const { return FGroundTemp; }
    void SetGroundTemp(double Value);
    const QString& GroundTempEx() const { return FGroundTempEx; }
    void SetGroundTempEx(const QString& Value);
    bool UseGroundTempEx() const { return FUseGroundTempEx; }
    void SetUseGroundTempEx(bool Value) { FUseGroundTempEx = Value; }
    double MaxVelocity() const { return FMaxVelocity; }
    void SetMaxVelocity(double Value);
    double MaxPressureGradient() const { return FMaxPressureGradient; }
    void SetMaxPressureGradient(double Value);
    int32_t OptiLifeTime() const { return FOptiLifeTime; }
    void SetOptiLifeTime(int32_t V) { FOptiLifeTime = V; }
    double OptiUpperValue() const { return FOptiUpperValue; }
    void SetOptiUpperValue(double V) { FOptiUpperValue = V; }
    double OptiSpecInvestmentPerUnit() const { return FOptiSpecInvestmentPerUnit; }
    void SetOptiSpecInvestmentPerUnit(double V) { FOptiSpecInvestmentPerUnit = V; }
    bool OptiUsed() const { return FOptiUsed; }
    void SetOptiUsed(bool V) { FOptiUsed = V; }
    double OptiResultSize() const { return FOptiResultSize; }
    void SetOptiResultSize(double V) { FOptiResultSize = V; }
    TTransType TransType() const { return FTransType; }
    void SetTransType(TTransType Value);
    TPowerUnit CapacityPowerUnit() const { return FCapPowerUnit; }
    void SetCapacityPowerUnit(TPowerUnit V) { FCapPowerUnit = V; }
    TPowerUnit LossPowerUnit() const { return FLossPowerUnit; }
    void SetLossPowerUnit(TPowerUnit V) { FLossPowerUnit = V; }
    uint32_t ElectricityMarketID() const { return FElectricityMarketID; }
    void SetElectricityMarketID(uint32_t Value);

    // Working value of the capacity optimiser.
    double FOptiCapCalculated = 0;

    // --- sites ----------------------------------------------------------------------------------
    void SetSiteAAsSiteData(const TSitedata* Value);
    void SetSiteBAsSiteData(const TSitedata* Value);
    TSitedata* GetSiteAAsSiteData() const;
    TSitedata* GetSiteBAsSiteData() const;
    bool IsTransmissionBetween(uint32_t aFromUID, uint32_t aToUID) const;
    bool GetIsTransmittingFrom(uint32_t aSiteId) const;
    bool GetIsTransmittingTo(uint32_t aSiteId) const;
    QString GetNameOfToBasedOnFrom(uint32_t aSiteId) const;
    QString GetNameOfFromBasedOnTo(uint32_t aSiteId) const;
    // The carrier when the line transmits from (input) / to (output) the site.
    std::vector<TFuelColorPair> GetInputFuels(uint32_t SiteID);
    std::vector<TFuelColorPair> GetOutputFuels(uint32_t SiteID);
    using TEnergyTypeUnitData::GetInputFuels;
    using TEnergyTypeUnitData::GetOutputFuels;

    // --- queries ----------------------------------------------------------------------------------
    bool GetIsEnergyTypeFuel() const { return FuelId() > 1000; }
    // The energy-type name the markets give the line's market (empty without markets).
    QString getMyElecEnergyType() const;
    TConvType CapPowerUnit() const { return KXConvType(FCapPowerUnitStr); }
    TConvType Loss_PowerUnit() const { return KXConvType(FLossPowerUnitStr); }
    double CapacityUnitToSettingsUnit() const { return GetPowerUnitScaleFactor(FCapPowerUnitStr); }
    bool GetLossDefined() const;
    // Out of the operational period (budget and investment modules only) or in a
    // non-availability period: false.
    bool InOperation(TDateTime Time) const;
    bool SymbolUsed(const QString& S) const;
    // The capacity (formula at DT, or the number); AArtExpr nullptr: a new expression.
    double CapacityValue2(TDateTime DT, TKXArtExpression* AArtExpr);
    double LossValue2(TDateTime DT, TKXArtExpression* AArtExpr);
    bool CapacityFormularOK(const QString& Astr);
    bool FormularWithLossOK(const QString& Astr);
    double optiAnnuitizedSpecInvestCost() const;
    // Site A's hydraulic entry of the carrier (nullptr without site A or entry).
    TSitesHydraulicCollItem* HydraulicItemOfSiteA() const;
    int32_t hydItemTempZoneNdx() const;
    // The zone series at aDT of the year of aDT (not always the first year).
    double hydItemSupplyTempInZoneTV(TDateTime aDT) const;
    double hydItemReturnTempInZoneTV(TDateTime aDT) const;

    // --- per-year results -------------------------------------------------------------------------
    int32_t YearSlots() const { return int32_t(FALossTimeSeriesAB.size()); }
    TTimeValue* GetALossTimeSeriesAB(int32_t Y) const { return At(FALossTimeSeriesAB, Y); }
    TTimeValue* GetALossTimeSeriesBA(int32_t Y) const { return At(FALossTimeSeriesBA, Y); }
    TTimeValue* GetATransmittedTimeSeriesAB(int32_t Y) const { return At(FATransmissionTimeSeriesAB, Y); }
    TTimeValue* GetATransmittedTimeSeriesBA(int32_t Y) const { return At(FATransmissionTimeSeriesBA, Y); }
    TTimeValue* GetAWorkOfPumpsTimeSeries(int32_t Y) const { return At(FAWorkOfPumpsTimeSeries, Y); }
    TTimeValue* GetAFlowVelocityTimeSeries(int32_t Y) const { return At(FAFlowVelocityTimeSeries, Y); }
    TTimeValue* GetAPressureGradientTimeSeries(int32_t Y) const { return At(FAPressureGradientTimeSeries, Y); }
    TTimeValue* GetAPressureDifferenceTimeSeries(int32_t Y) const { return At(FAPressureDifferenceTimeSeries, Y); }
    TTimeValue* GetAVolumeFlowRateTimeSeries(int32_t Y) const { return At(FAVolumeFlowRateTimeSeries, Y); }
    void SetALossTimeSeriesAB(int32_t Y, std::unique_ptr<TTimeValue> V) { Put(FALossTimeSeriesAB, Y, std::move(V)); }
    void SetALossTimeSeriesBA(int32_t Y, std::unique_ptr<TTimeValue> V) { Put(FALossTimeSeriesBA, Y, std::move(V)); }
    void SetATransmittedTimeSeriesAB(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FATransmissionTimeSeriesAB, Y, std::move(V));
    }
    void SetATransmittedTimeSeriesBA(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FATransmissionTimeSeriesBA, Y, std::move(V));
    }
    void SetAWorkOfPumpsTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FAWorkOfPumpsTimeSeries, Y, std::move(V));
    }
    void SetAFlowVelocityTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FAFlowVelocityTimeSeries, Y, std::move(V));
    }
    void SetAPressureGradientTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FAPressureGradientTimeSeries, Y, std::move(V));
    }
    void SetAPressureDifferenceTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FAPressureDifferenceTimeSeries, Y, std::move(V));
    }
    void SetAVolumeFlowRateTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FAVolumeFlowRateTimeSeries, Y, std::move(V));
    }
    // nullptr outside the slots.
    TTimeValue* GetGroundTemperatureTimeSeries(int32_t Y) const;
    void SetGroundTemperatureTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> V)
    {
        Put(FGroundTemperatureTV, Y, std::move(V));
    }
    // AB for site A, BA for site B, else nullptr (To: the other way round).
    TTimeValue* GetALossTimeSeriesFrom(int32_t Y, uint32_t aSiteId) const;
    TTimeValue* GetATransmittedTimeSeriesFrom(int32_t Y, uint32_t aSiteId) const;
    TTimeValue* GetALossTimeSeriesTo(int32_t Y, uint32_t aSiteId) const;
    TTimeValue* GetATransmittedTimeSeriesTo(int32_t Y, uint32_t aSiteId) const;

    // --- result summaries -------------------------------------------------------------------------
    double TransmissionABMWh(TDateTime StartTime, TDateTime EndTime) const;
    double TransmissionBAMWh(TDateTime StartTime, TDateTime EndTime) const;
    double LossABMWh(TDateTime StartTime, TDateTime EndTime) const;
    double LossBAMWh(TDateTime StartTime, TDateTime EndTime) const;
    // The largest transmission of the direction in the period (year of StartTime), less
    // both losses at the time of that maximum.
    double MaxTransmitted(TDateTime StartTime, TDateTime EndTime, TTransDir Direc) const;
    void GetACombinedLossTimeSeries(int32_t aYearNdx, TTimeValue& aResTimeSeries, TDateTime StartTime,
                                    TDateTime EndTime) const;
    // Frees the nine result series kinds: (NMonth - 1) div 12 + 1 empty slots; the eight
    // monthly arrays get NMonth zeros.
    void InitializeResultArray(int32_t NMonth);
    void InitializeHydralicResultTimeSeries(int32_t NMonth);
    void InitializeResultTimeSeries(int32_t) {}
    // The hydraulic results of a year at each calculation step in [AdtB, adtE). Steps
    // with supply equal to return temperature or no flow give zeros (with one warning
    // in the calculation log for equal temperatures).
    void GeneratePressureTV(TDateTime AdtB, TDateTime adtE, int32_t AYearNdx, TTimeValue& TVGradient,
                            TTimeValue& TVDifference, TTimeValue& TVWorkOfPumps, TTimeValue& TVVolumeFlowRate,
                            TTimeValue& TVFlowVelocity);

    // Appends the times in [StartTime, EndTime) at which the inputs can change.
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

protected:
    // The inputs (sites, directions, capacity, loss, units, period, non-availability,
    // six monthly arrays, pipe data, optimisation, kind), the carrier and the base's
    // own fields.
    void AssignTo(TPersistent& Dest) const override;

public:
    // The capacity's, the loss's and the ground temperature's keys as read, applied in
    // their declared order.
    void Loaded() override;

private:
    TNumberOrFormulaKeys<float> FReadCapacity, FReadLoss;
    TNumberOrFormulaKeys<double> FReadGroundTemp;
    uint32_t FSiteA = 0, FSiteB = 0;
    bool FSiteACanTransmitToB = true, FSiteBCanTransmitToA = true;
    TDemandType FDemandType = dtHeat;
    TPowerUnit FCapPowerUnit = puMW, FLossPowerUnit = pukW;
    float FCapacity = 0;
    QString FCapacityEx;
    bool FUseCapacityEx = false;
    float FLoss = 0;
    QString FLossEx;
    bool FUseLossEx = false;
    TDateTime FOperationalFrom = 0, FOperationalTo = 0;
    std::unique_ptr<TNonAvailableTimesData> FNonAvailTimes;
    TTransYearSeries FALossTimeSeriesAB, FALossTimeSeriesBA, FATransmissionTimeSeriesAB, FATransmissionTimeSeriesBA;
    TTransYearSeries FAWorkOfPumpsTimeSeries, FAFlowVelocityTimeSeries, FAPressureGradientTimeSeries,
        FAPressureDifferenceTimeSeries, FAVolumeFlowRateTimeSeries;
    TDoubleAr FMLossAB{1}, FMTransmittedAB{1};
    bool FFullPeriodCalculated = false;
    TDoubleAr FMLossBA{1}, FMTransmittedBA{1}, FMMaxTransmitted{1};
    QString FCapPowerUnitStr, FLossPowerUnitStr;
    uint32_t FElectricityMarketID = 0;
    double FLengthOfTransmission = 0;
    double FInternalDiameter = 0;
    double FSpecificHeatloss = 0;
    double FPipeRoughness = 0;
    double FGroundTemp = 0;
    QString FGroundTempEx;
    bool FUseGroundTempEx = false;
    double FMaxVelocity = 0;
    double FMaxPressureGradient = 0;
    TTransYearSeries FGroundTemperatureTV;
    TDoubleAr FMWorkOfPumps{1};
    double FOptiUpperValue = 0;
    int32_t FOptiLifeTime = 0;
    double FOptiSpecInvestmentPerUnit = 0;
    bool FOptiUsed = false;
    double FOptiResultSize = 0;
    TDoubleAr FMMaxTransmittedBA{1}, FMMaxTransmittedAB{1};
    TTransType FTransType = ttSimple;

    static TTimeValue* At(const TTransYearSeries& S, int32_t Y);
    static void Put(TTransYearSeries& S, int32_t Y, std::unique_ptr<TTimeValue> V);
    std::vector<TFuelColorPair> CarrierPairs();
    double HydItemZoneValue(TDateTime aDT, bool Supply) const;
};

// The settings' unit of a quantity and the unit conversion of the hydraulic data (0 when
// a unit is unknown or of another kind).
double TransConvert(double Value, const QString& FromUnit, const QString& ToUnit);
// A settings unit text (empty without settings: the fixed SI-based unit).
QString TransSettingUnit(QString TSettings::*Field, const char* Fallback);

// Water between 0 and 100 degrees Celsius, linear between the table's points every 10
// degrees: specific heat capacity in kJ/(kg K), density in kg/m3. Outside the table:
// "Temperature value out of range.".
double TransWaterCp(double aTemp);
double TransWaterDensity(double aTemp);
// Column 0 the temperatures, 1 the heat capacities, 2 the densities (11 entries each).
const double* TransWaterTable(int32_t Column);
// The Darcy friction factor of a pipe (relative roughness eps) at Reynolds number Re by
// three fixed-point steps of the Colebrook equation with Aitken's extrapolation; 0 for
// Re <= 0 and for a non-finite result.
double TransFrictionFactor(double eps, double Re);
// Registers "Cap"(t) on the expression: the capacity of Item (the line whose loss
// formula is evaluated), or of the line whose unique id is the expression's TransID.
void SetupFormularsTransmissions(TKXArtExpression& AExpr2, TTransmissionData* Item = nullptr);

}  // namespace kx
