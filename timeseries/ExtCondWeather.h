// The data item of one external time series: a plain series of entered (time, value)
// pairs, optionally developed with an index, scaled and placed in a time zone, or a
// function series (a formula over time, optionally converted through a table or one
// formula per cycle period). It keeps the calculated series that the
// external-conditions object fills (the whole period and one per calculation year) and
// answers the value a calculation reads at a time (DemandValue).
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "foundation/DynamicArrays.h"
#include "timeseries/CycleGeneratorData.h"
#include "timeseries/TimeSeriesSetupPersistent.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TExtCondCalc;
class TIndexData;

KX_ENUM(TWeatherDataType, wdtTimeseries, wdtTSFunctions)

// The names of the conversion types (declared with the formula object) in the stream.
inline const TEnumInfo& KxEnumInfo(TTSFConversionType)
{
    static const TEnumInfo info("TTSFConversionType", "tsfcNone, tsfcConvTable, tsfcCycle");
    return info;
}

// The marker of a coordinate that is not set (the largest double).
inline constexpr double kCoordinateNotSet = 1.7976931348623157e308;
// The single element of a production-graphic list that was never set.
inline constexpr int32_t kGraphListNotSet = -2147483647;
// The sub-data type that the function editor gives new items.
inline constexpr int32_t kFunctionSeriesSubDataType = 15;

class TExtCondWeather : public TKVBaseData {
    KX_STREAMED_CLASS(TExtCondWeather)
public:
    // One pair (calculation start, 0), own id as prognosis, the year slots of the
    // current planning period.
    TExtCondWeather();
    ~TExtCondWeather() override;

    // Sub-data type 15 makes a function series ("1", symbol from "Fu"), any other a
    // plain series (symbol from "TS"); the colour follows the diagram palette.
    void Initialize(int32_t DType) override;
    TStatus GetStatus() override;
    void SetChanged(bool Value) override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    // Writes Longitude and Latitude once more after all properties.
    void DefineProperties(TFiler& Filer) override;

    // --- stored properties ------------------------------------------------------------------
    TWeatherDataType WeatherDataType() const { return FWeatherDataType; }
    void SetWeatherDataType(TWeatherDataType Value) { FWeatherDataType = Value; }
    const QString& Symbol() const { return FSymbol; }
    void SetSymbol(const QString& Value);
    bool DevelopingFlag() const { return FDevelopingFlag; }
    void SetDevelopingFlag(bool Value);
    uint32_t DevelopingIndexID() const { return FDevelopingIndexID; }
    void SetDevelopingIndexID(uint32_t Value);
    uint32_t PrognosisID() const { return FPrognosisID; }
    void SetPrognosisID(uint32_t Value);
    const QString& WeatherUnit() const { return FWeatherUnit; }
    void SetWeatherUnit(const QString& Value);
    TTimeValue& WeatherData() { return FWeatherData; }
    const TTimeValue& WeatherData() const { return FWeatherData; }
    void SetWeatherData(const TTimeValue& Value) { FWeatherData.Assign(Value); }
    double ScalingGradient() const { return FScalingGradient; }
    void SetScalingGradient(double Value);
    double ScalingOffset() const { return FScalingOffset; }
    void SetScalingOffset(double Value);
    bool ScalingFlag() const { return FScalingFlag; }
    void SetScalingFlag(bool Value);
    const QString& ScalingUnit() const { return FScalingUnit; }
    void SetScalingUnit(const QString& Value) { FScalingUnit = Value; }
    const QString& FuncFormular() const { return FFuncFormular; }
    void SetFuncFormular(const QString& Value);
    const QString& FuncFormular2Param() const { return FFuncFormular2Param; }
    void SetFuncFormular2Param(const QString& Value);
    bool FuncFormular2ParamChecked() const { return FFuncFormular2ParamChecked; }
    void SetFuncFormular2ParamChecked(bool Value);
    bool ConvAdvanced() const { return FConvAdvanced; }
    void SetConvAdvanced(bool Value);
    TConversionColl& Conversiontable() { return FConversiontable; }
    const TConversionColl& Conversiontable() const { return FConversiontable; }
    void SetConversiontable(const TConversionColl& Value) { FConversiontable.Assign(Value); }
    TDoubleMat& BiInterPolMat() { return FBiInterPolMat; }
    const TDoubleMat& BiInterPolMat() const { return FBiInterPolMat; }
    void SetBiInterPolMat(const TDoubleMat& Value) { FBiInterPolMat.Assign(Value); }
    TDoubleAr& MTSMean() { return FMTSMean; }
    const TDoubleAr& MTSMean() const { return FMTSMean; }
    void SetMTSMean(const TDoubleAr& Value) { FMTSMean.Assign(Value); }
    TDoubleAr& ATSMean() { return FATSMean; }
    const TDoubleAr& ATSMean() const { return FATSMean; }
    void SetATSMean(const TDoubleAr& Value) { FATSMean.Assign(Value); }
    TLongintAr& UsedInProductionGraphicGraphList() { return FUsedInProductionGraphicGraphList; }
    const TLongintAr& UsedInProductionGraphicGraphList() const { return FUsedInProductionGraphicGraphList; }
    // Another list object: copied in, graphical change.
    void SetUsedInProductionGraphicGraphList(const TLongintAr& Value);
    double EvalValue() const { return FEvalValue; }
    void SetEvalValue(double Value) { FEvalValue = Value; }
    bool VisibleInProductionGraphic() const { return FVisibleInProductionGraphic; }
    void SetVisibleInProductionGraphic(bool Value);
    bool YAxisAutoMin() const { return FYAxisAutoMin; }
    void SetYAxisAutoMin(bool Value);
    bool YAxisAutoMax() const { return FYAxisAutoMax; }
    void SetYAxisAutoMax(bool Value);
    double YAxisMin() const { return FYAxisMin; }
    void SetYAxisMin(double Value);
    double YAxisMax() const { return FYAxisMax; }
    void SetYAxisMax(double Value);
    int32_t YAxisMinOffset() const { return FYAxisMinOffset; }
    void SetYAxisMinOffset(int32_t Value);
    int32_t YAxisMaxOffset() const { return FYAxisMaxOffset; }
    void SetYAxisMaxOffset(int32_t Value);
    const QString& TimeZone() const { return FTimeZone; }
    void SetTimeZone(const QString& Value);
    const TTZIPersistent& TimeZoneInfo() const { return FTimeZoneInfo; }
    void SetTimeZoneInfo(const TTZIPersistent& Value);
    double Latitude() const { return FLatitude; }
    void SetLatitude(double Value);
    double Longitude() const { return FLongitude; }
    void SetLongitude(double Value);
    bool IsInDaylightSaving() const { return FIsInDaylightSaving; }
    void SetIsInDaylightSaving(bool Value);
    bool UseWeekConservation() const { return FUseWeekConservation; }
    void SetUseWeekConservation(bool Value);
    uint32_t DataProviderID() const { return FDataProviderID; }
    void SetDataProviderID(uint32_t Value);
    uint32_t DataProviderDataID() const { return FDataProviderDataID; }
    void SetDataProviderDataID(uint32_t Value);
    // Graph numbers of the production graphic that show the series (not stored).
    const std::vector<int32_t>& InProductionGraphicGraphList() const { return FInProductionGraphicGraphList; }
    void SetInProductionGraphicGraphList(const std::vector<int32_t>& Value) { FInProductionGraphicGraphList = Value; }
    bool ShowInToolbar() const { return FShowInToolbar; }
    void SetShowInToolbar(bool Value);
    bool TSInvestigateSetUPUsed() const { return FTSInvestigateSetUPUsed; }
    void SetTSInvestigateSetUPUsed(bool Value) { FTSInvestigateSetUPUsed = Value; }
    TTimeSeriesSetupPersistent& TSInvestigateSetUP() { return FTSInvestigateSetUP; }
    void SetTSInvestigateSetUP(const TTimeSeriesSetupPersistent& Value) { FTSInvestigateSetUP.Assign(Value); }
    TTimeValue& WDataChanged() { return FWDataChanged; }
    const TTimeValue& WDataChanged() const { return FWDataChanged; }
    void SetWDataChanged(const TTimeValue& Value);
    QStringList& PeriodNames() { return FPeriodNames; }
    void SetPeriodNames(const QStringList& Value) { FPeriodNames = Value; }
    QStringList& PeriodValuesSL() { return FPeriodValuesSL; }
    void SetPeriodValuesSL(const QStringList& Value) { FPeriodValuesSL = Value; }
    TPrioTypeColl& Periods() { return FPeriods; }
    const TPrioTypeColl& Periods() const { return FPeriods; }
    void SetPeriods(const TPrioTypeColl& Value) { FPeriods.Assign(Value); }
    TTSFConversionType TSFConversionType() const { return FTSFConversionType; }
    void SetTSFConversionType(TTSFConversionType Value) { FTSFConversionType = Value; }

    // --- calculated series (owned, not stored) ---------------------------------------------------
    TTimeValue& CalcWeatherData() { return FCalcWeatherData; }
    const TTimeValue& CalcWeatherData() const { return FCalcWeatherData; }
    void SetCalcWeatherData(const TTimeValue& Value) { FCalcWeatherData.Assign(Value); }
    int32_t YearSlotCount() const { return int32_t(FACalcWeatherData.size()); }
    // nullptr for a negative index or one at or beyond the number of years.
    TTimeValue* GetACalcWeatherData(int32_t AYndx) const;
    // The item owns Value from now on; an index outside the slots raises ERangeError.
    void SetACalcWeatherData(int32_t AYndx, std::unique_ptr<TTimeValue> Value);
    // Frees every year series; max(1, (NMonth - 1) div 12 + 1) empty slots.
    void InitializeResultArray(int32_t NMonth);

    // --- values ------------------------------------------------------------------------------------
    // The value at DT for a formula evaluated in AArtExpr (or nil) under AEcoCalcType.
    double DemandValue(TDateTime DT, TKXArtExpression* AArtExpr, TEcoCalcType AEcoCalcType);
    // Mean of CalcWeatherData over [DT, DT + 24 hours].
    double DemandMeanValue(TDateTime DT) const;
    // For formula tests: ATSMean[0] of a function series, 1000 for a plain series
    // without pairs, else the entered value at DT.
    double TestDemandValue(TDateTime DT) const;

    // --- queries -----------------------------------------------------------------------------------
    bool IsTimeSeriesFunction() const { return !FFuncFormular.isEmpty(); }
    bool TimeZoneDefined() const { return !FTimeZone.isEmpty(); }
    bool LocationDefined() const { return !(FLatitude > 1.7e307 && FLongitude > 1.7e307); }
    bool IsSpotTimeseries() const;
    bool IsSpotPrognosisTimeseries() const;
    bool IsIdenticalToDuringMerge(const TExtCondWeather& lOther) const;
    bool UsedInProductionGraphicGraphListIsInitialized() const;
    bool UsedInProductionGraphicGraphListOwnGraphIsReferenced() const;
    bool UsedInProductionGraphicGraphListOwnGraphIsVisible() const;
    // The first palette colour that some series of the alternative already uses, else
    // the first palette colour; the item's colour when there is no palette.
    int32_t AGetColor() const;
    bool FormularsArtOk(bool Silent, const QString& ATestStr) const;
    // True when the development with the index cannot be made; FromGetstatus adds the
    // error to this item (missing index) or to the index item (a zero value).
    bool IllegalIndex(bool FromGetstatus);
    void HandleDataNameChangeWeatherData(const QString& OldName, const QString& NewName);

    // --- the statistics functions of formulas over series --------------------------------------
    // "TSMean", "TSMin", "TSMax", "TSSum": the statistic of series ASeriesId over
    // [Begin, End] (below 1000: days after E.EvalTime); 1 under ectTest. An id that
    // names no registered series raises Exception("Error Message").
    enum class TSStatistic { Mean, Min, Max, Sum };
    static double TSStatisticValue(TSStatistic Kind, TKXArtExpression& E, double ASeriesId, double Begin,
                                   double End);
    // "Intervals": the representative value of the band that holds the series' value at
    // E.EvalTime, among N bands between the P-percentile values of its month.
    static double IntervalsValue(TKXArtExpression& E, double ASeriesId, double N, double P);

    // --- working state of the external-conditions object (not stored) ----------------------------
    double MeanWv = 0;
    bool UpdateOK = false;
    bool TempUpdatedOK = false;
    bool IsPrecedentsOK = false;
    bool HasOperImpact = false;
    bool HasAsyncValues = false;
    bool IsConstant = false;
    bool NeedUpdateNow = false;
    QList<TExtCondWeather*> Dependents1Level;
    QList<TExtCondWeather*> Precedents1Level;
    QList<TExtCondWeather*> TSIsSelfUsingTS;
    QList<TExtCondWeather*> FullPrecedentList;
    QList<TExtCondWeather*> FullDependentList;
    double MonthMinIfOffsetMinus1 = 0;
    // The latest prognosis time a data provider delivered.
    TDateTime FDataProviderProgTime = 0;

protected:
    // Every stored property except VisibleInProductionGraphic, and the graph list;
    // not the calculated series nor the working state.
    void AssignTo(TPersistent& Dest) const override;

private:
    TWeatherDataType FWeatherDataType = wdtTimeseries;
    QString FSymbol;
    bool FDevelopingFlag = false;
    uint32_t FDevelopingIndexID = 0;
    uint32_t FPrognosisID = 0;
    QString FWeatherUnit;
    TTimeValue FWeatherData;
    double FScalingGradient = 1;
    double FScalingOffset = 0;
    bool FScalingFlag = false;
    QString FScalingUnit;
    QString FFuncFormular;
    QString FFuncFormular2Param;
    bool FFuncFormular2ParamChecked = false;
    bool FConvAdvanced = false;
    TConversionColl FConversiontable;
    TDoubleMat FBiInterPolMat{2, 2};
    TDoubleAr FMTSMean{1};
    TDoubleAr FATSMean{1};
    TLongintAr FUsedInProductionGraphicGraphList{1};
    double FEvalValue = 0;
    bool FVisibleInProductionGraphic = false;
    bool FYAxisAutoMin = true;
    bool FYAxisAutoMax = true;
    double FYAxisMin = 0;
    double FYAxisMax = 0;
    int32_t FYAxisMinOffset = 3;
    int32_t FYAxisMaxOffset = 3;
    QString FTimeZone;
    TTZIPersistent FTimeZoneInfo;
    double FLatitude = kCoordinateNotSet;
    double FLongitude = kCoordinateNotSet;
    bool FIsInDaylightSaving = false;
    bool FUseWeekConservation = true;
    uint32_t FDataProviderID = 0;
    uint32_t FDataProviderDataID = 0;
    std::vector<int32_t> FInProductionGraphicGraphList;
    bool FShowInToolbar = false;
    bool FTSInvestigateSetUPUsed = false;
    TTimeSeriesSetupPersistent FTSInvestigateSetUP;
    TTimeValue FWDataChanged;
    QStringList FPeriodNames;
    QStringList FPeriodValuesSL;
    TPrioTypeColl FPeriods;
    TTSFConversionType FTSFConversionType = tsfcNone;

    TTimeValue FCalcWeatherData;
    std::vector<std::unique_ptr<TTimeValue>> FACalcWeatherData;
    // The calculation types already reported as unsupported (one warning each).
    std::atomic<uint64_t> FReportedTypes{0};

    void MarkUpdate();
    void MarkCalc();
    double YearValue(int32_t AYndx, TDateTime DT) const;
    bool SpotPriceTest(const TKXArtExpression* AArtExpr, const TExtCondCalc* Calc) const;
    void ReportUnsupportedType(TEcoCalcType Type);
};

// The calculation start of the current alternative's external conditions (0 without).
TDateTime ExtCondCalcStart();

}  // namespace kx
