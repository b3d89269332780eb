// The demand item: a consumption of one energy carrier at one site, described by an
// annual amount (split into a weather-dependent and a constant part), monthly amounts,
// a time series or a time-series function, with a daily or weekly profile, a
// developing index and a restricted weather season. The item builds the specified year
// and the series of each calculation window from that description (DemandProfiles.cpp)
// and holds the collated year series and the monthly results of the calculation.
// Values of the series are powers in the base power unit of the carrier.
#pragma once

#include <memory>
#include <vector>

#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "sites/DemandTypes.h"
#include "sites/RestrictedPeriodData.h"
#include "timeseries/TimeSeriesSetupPersistent.h"

namespace kx {

class TFuels;
class TExtCondCalc;
class TKXArtExpression;

KX_ENUM(TDaylyWeatherRatios, dwrTempDep, dwrUserDefined)
KX_ENUM(TTimeCycleType, tcNone, tcDayly, tcWeekly)
KX_ENUM(TProcessTemp, pcLow, pcHigh)
KX_ENUM(TDemandCalcType, dtcFixed, dtcCalc)
KX_ENUM(TDemandInputType, ditNormal, ditTimeSeries, ditTimesSeriesFunc)
KX_ENUM(TTempCorrelation, corrPositive, corrNegative)
KX_ENUM(TDemandShowOptions, sdoAsTimeSeriesSpecified, sdoAsTimeSeriesPlanningPeriod, sdoTimeCycle, sdoSpecified,
        sdoPlanningPeriod)

class TDemandData : public TPeriodRestrictedEUnitData, public ISiteBasedData {
    KX_STREAMED_CLASS(TDemandData)
public:
    TDemandData();
    ~TDemandData() override;

    // --- overrides of the data item -------------------------------------------------------
    TStatus GetStatus() override;
    // DType: the carrier's unique id, -1 the built-in heat carrier.
    void Initialize(int32_t DType) override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    void HandleConversionUnitChange(const QHash<QString, QStringList>& AOldConversionTypes) override;
    // The weather series that FuncFormular references or OutDoorTempSymbol names (in the
    // external conditions' order), then the developing index.
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    // A demand delivers no carrier.
    std::vector<TFuelColorPair> GetOutputFuels() override { return {}; }

    // --- site ------------------------------------------------------------------------------
    // The stored id when a site of the current alternative has it; else the first site's
    // id; the stored id when the alternative has no site.
    uint32_t GetSiteID() const override;
    void SetSiteID(uint32_t Value) override;
    uint32_t SiteIDSimple() const { return FSiteID; }

    // --- stored inputs ----------------------------------------------------------------------
    TDemandType DemandType() const { return FDemandType; }
    void SetDemandType(TDemandType Value);
    const QString& DemandName() const { return FDemandName; }
    void SetDemandName(const QString& Value);
    TTimeValue& Demands() { return FDemands; }
    const TTimeValue& Demands() const { return FDemands; }
    void SetDemands(const TTimeValue& Value) { FDemands.Assign(Value); }
    TDateTime DemandFrom() const { return FDemandFrom; }
    void SetDemandFrom(TDateTime Value);
    double Demand() const { return FDemand; }
    void SetDemand(double Value);
    const QString& DemandEUStr() const { return FDemandEUStr; }
    void SetDemandEUStr(const QString& Value);
    bool DemandDeveloping() const { return FDemandDeveloping; }
    void SetDemandDeveloping(bool Value);
    uint32_t DevelopingIndex() const { return FDevelopingIndex; }
    void SetDevelopingIndex(uint32_t Value);
    bool WeatherDependend() const { return FWeatherDependend; }
    void SetWeatherDependend(bool Value);
    float WeatherDepFraction() const { return FWeatherDepFraction; }
    void SetWeatherDepFraction(float Value);
    TDaylyWeatherRatios DaylyWeatherRatios() const { return FDaylyWeatherRatios; }
    void SetDaylyWeatherRatios(TDaylyWeatherRatios Value);
    float ReferenceTemperature() const { return FReferenceTemperature; }
    void SetReferenceTemperature(float Value);
    const QString& OutDoorTempSymbol() const { return FOutDoorTempSymbol; }
    void SetOutDoorTempSymbol(const QString& Value);
    // Stored form (a tab as the decimal mark).
    const QString& DaylyRatioFormular() const { return FDaylyRatioFormular; }
    void SetDaylyRatioFormular(const QString& Value);
    TDemandCalcType DemandCalcType() const { return FDemandCalcType; }
    void SetDemandCalcType(TDemandCalcType Value);
    uint32_t MarketID() const { return FMarketID; }
    void SetMarketID(uint32_t Value);
    TDateTime WeatherDepSeasonFrom() const { return FWeatherDepSeasonFrom; }
    void SetWeatherDepSeasonFrom(TDateTime Value);
    TDateTime WeatherDepSeasonTo() const { return FWeatherDepSeasonTo; }
    void SetWeatherDepSeasonTo(TDateTime Value);
    TTimeCycleType TimeCycleType() const { return FTimeCycleType; }
    void SetTimeCycleType(TTimeCycleType Value);
    TTimeValue& TimeCycle() { return FTimeCycle; }
    const TTimeValue& TimeCycle() const { return FTimeCycle; }
    void SetTimeCycle(const TTimeValue& Value);
    TSingleAr& MonthlyAmounts() { return FMonthlyAmounts; }
    const TSingleAr& MonthlyAmounts() const { return FMonthlyAmounts; }
    void SetMonthlyAmounts(const TSingleAr& Value);
    TProcessTemp ProcessTemperature() const { return FProcessTemperature; }
    void SetProcessTemperature(TProcessTemp Value);
    const QString& Symbol() const { return FSymbol; }
    void SetSymbol(const QString& Value);
    bool TSInvestigateSetUPUsed() const { return FTSInvestigateSetUPUsed; }
    void SetTSInvestigateSetUPUsed(bool Value) { FTSInvestigateSetUPUsed = Value; }
    TTimeSeriesSetupPersistent& TSInvestigateSetUP() { return FTSInvestigateSetUP; }
    void SetTSInvestigateSetUP(const TTimeSeriesSetupPersistent& Value) { FTSInvestigateSetUP.Assign(Value); }
    bool UseWeekConservation() const { return FUseWeekConservation; }
    void SetUseWeekConservation(bool Value);
    TEEGUmlageType EEGUmlage() const { return FEEGUmlage; }
    void SetEEGUmlage(TEEGUmlageType Value);
    TTempCorrelation TempCorrelation() const { return FTempCorrelation; }
    void SetTempCorrelation(TTempCorrelation Value) { FTempCorrelation = Value; }
    double DemandCalcConstant() const { return FDemandCalcConstant; }
    void SetDemandCalcConstant(double Value);
    double DemandCalcMultiplicator() const { return FDemandCalcMultiplicator; }
    void SetDemandCalcMultiplicator(double Value);
    const QString& TemperatureUnitStr() const { return FTemperatureUnitStr; }
    void SetTemperatureUnitStr(const QString& Value);
    TDemandInputType DemandInputType() const { return FDemandInputType; }
    void SetDemandInputType(TDemandInputType Value);
    const QString& FuncFormular() const { return FFuncFormular; }
    void SetFuncFormular(const QString& Value);
    const QString& PowerUnitAsStr() const { return FPowerUnitAsStr; }
    void SetPowerUnitAsStr(const QString& Value);
    // Legacy keys, read into their own fields.
    double CalcConstantMW() const { return FCalcConstantMW; }
    double CalcMultiplicatorMW() const { return FCalcMultiplicatorMW; }
    TDateTime DemandTo() const { return FDemandTo; }
    TEnergyUnit DemandUnit() const { return FDemandUnit; }

    // --- results ---------------------------------------------------------------------------------
    TDoubleMat& MDemand() { return FMDemand; }
    const TDoubleMat& MDemand() const { return FMDemand; }
    TDoubleAr& MTSMean() { return FMTSMean; }
    const TDoubleAr& MTSMean() const { return FMTSMean; }
    TDoubleAr& MDemandPeak() { return FMDemandPeak; }
    const TDoubleAr& MDemandPeak() const { return FMDemandPeak; }
    bool FullPeriodCalculated() const { return FFullPeriodCalculated; }
    void SetFullPeriodCalculated(bool Value) { FFullPeriodCalculated = Value; }
    // MDemand NMonth rows by 1 column, MDemandPeak NMonth elements, all zero.
    void InitializeResultArrays(int32_t NMonth);
    // Frees the collated year series and keeps AYears empty slots.
    void InitializeResultTimeSeries(int32_t AYears);
    int32_t CalcDemandYearCount() const { return int32_t(FACalcDemandData.size()); }
    // The collated series of a calculation year; nullptr outside the slots or unset.
    TTimeValue* GetACalcDemandData(int32_t AYndx) const;
    // The item owns the series from now on (the slots grow when needed).
    void SetACalcDemandData(int32_t AYndx, std::unique_ptr<TTimeValue> Value);

    // --- working series and state (not stored) ------------------------------------------------------
    const TTimeValue& CalcDemands() const { return FCalcDemands; }
    TTimeValue& CalcDemands() { return FCalcDemands; }
    void SetCalcDemands(const TTimeValue& Value) { FCalcDemands.Assign(Value); }
    const TTimeValue& CalcDemandProg() const { return FCalcDemandProg; }
    TTimeValue& CalcDemandProg() { return FCalcDemandProg; }
    void SetCalcDemandProg(const TTimeValue& Value) { FCalcDemandProg.Assign(Value); }
    const TTimeValue& CalcDemandSpecified() const { return FCalcDemandSpecified; }
    TTimeValue& CalcDemandSpecified() { return FCalcDemandSpecified; }
    const TTimeValue& CalcDemandProgSpecified() const { return FCalcDemandProgSpecified; }
    TTimeValue& CalcDemandProgSpecified() { return FCalcDemandProgSpecified; }
    TDemandShowOptions ShowOption = sdoSpecified;
    bool HasAsyncValues = false;
    // The smallest value of the collated series (written by the collation).
    double DemandMinValue = 0;
    bool ForceCalcDemandSpecified = true;
    // Set by the year-by-year collation before each window after a demand's first: what
    // the window is copied from is as at the previous window, whose check of the time
    // stamps then stands (UpdateInternal clears it).
    bool SourcesAsLastWindow = false;

    // --- values and texts ---------------------------------------------------------------------
    // Below 1: the first monthly mean; else the collated series of DT's year at DT.
    double DemandValue(TDateTime DT) const;
    // Demand in the base energy unit of the carrier.
    double DemandInBaseEU() const;
    // MonthlyAmounts[Month] (0 = January) in DemandEUStr, scaled by the developing index
    // from DemandFrom to StartDT.
    double GetDemandInBaseEUMonth(TDateTime StartDT, int32_t Month) const;
    QString DemandTypeName() const;
    // The unit-of-measure types of DemandEUStr and PowerUnitAsStr; the settings' power
    // unit of the demand type and its description.
    TConvType DemandEnergyUnit() const;
    TConvType GetPowerUnit() const;
    TConvType DemandPowerUnit() const;
    QString DemandPowerUnitAsString() const;
    // The formula of the daily weather ratio in force (stored form).
    QString DefaultDaylyRatioFormular() const;
    // The weather series to update for the daily-ratio formula (ditNormal) or the
    // function (ditTimesSeriesFunc); empty for ditTimeSeries.
    QList<TKVBaseData*> ListofTimeSeriesUsed() const;
    // Whether the formula (stored form) compiles with the external-condition symbols.
    bool FormularOk(const QString& AformulaStr, bool ASilent) const;

    // --- profile generation (DemandProfiles.cpp) ----------------------------------------------------
    // Fills CalcDemands (and, with the market module, CalcDemandProg) for the window.
    void UpdateInternal(TDateTime StartTime, TDateTime EndTime);
    // How UpdateInternal fills CalcDemands for a window after the last one, where it copies
    // one series that the last window left unchanged (a recorded series, or the specified
    // year made at the first window) and reuses its stamps' check: Copy only reads, so the
    // year-by-year collation copies its middle years side by side with it. Taken on the
    // thread that owns the demand.
    struct TWindowCopy {
        const TTimeValue* Source = nullptr;
        bool SourceAsync = false;
        int32_t Step = 0;
        bool WeekConservation = false;
        const TTimeValue* Index = nullptr;
        TDateTime From = 0, To = 0;
        bool Scaled = false;  // the recorded series' power unit applied
        double Scale = 1;
        void Copy(TDateTime StartTime, TDateTime EndTime, TTimeValue& Into) const;
    };
    // False where the next window would not be such a copy (a function's windows evaluate
    // their formula, the first window makes the specified year, no check is known).
    bool WindowCopyAsLast(TWindowCopy& Plan) const;
    // Rebuilds the specified year into ACalcDemand.
    void UpdateCalcDemandSpecified(bool ADuringShow, bool Aprognosis, TTimeValue& ACalcDemand);
    // The profile weights of the period (AStartTime 0: the specified year).
    void GenerateTimeCycleInSpecifiedPeriod(TTimeValue& TCTS, TDateTime AStartTime, TDateTime AEndTime);
    // The daily weather ratio of the period.
    void GenerateWeatherRatios(TDateTime AStart, TDateTime AEnd, TTimeValue& ATS, bool APrognosis);
    bool InWeatherDepSeason(TDateTime DT) const;
    // Energy of the collated series of StartTime's year in the window, base energy unit.
    double DemandPeriodInBaseEU(TDateTime StartTime, TDateTime EndTime) const;
    double DemandProgPeriodInBaseEU(TDateTime StartTime, TDateTime EndTime) const;
    // The largest value of CalcDemands in the window.
    double _DemandPeak(TDateTime StartTime, TDateTime EndTime) const;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // The last window's check of the time stamps: of the series it copied first, and with
    // the market module's second series. Known only right after a window that made it.
    struct TStampCheck {
        bool Known = false;
        TDemandInputType Input = ditNormal;
        int32_t Step = 0;
        bool First = false, Both = false;
    };
    TStampCheck FLastStampCheck;
    TDemandType FDemandType = dtHeat;
    QString FDemandName;
    TTimeValue FDemands;
    TDateTime FDemandFrom = 0;
    double FDemand = 0;
    QString FDemandEUStr;
    bool FDemandDeveloping = false;
    uint32_t FDevelopingIndex = 0;
    bool FWeatherDependend = false;
    float FWeatherDepFraction = 0;
    TDaylyWeatherRatios FDaylyWeatherRatios = dwrTempDep;
    float FReferenceTemperature = 0;
    QString FOutDoorTempSymbol;
    QString FDaylyRatioFormular;
    TDemandCalcType FDemandCalcType = dtcFixed;
    uint32_t FMarketID = 0;
    TDateTime FWeatherDepSeasonFrom = 0;
    TDateTime FWeatherDepSeasonTo = 0;
    TTimeCycleType FTimeCycleType = tcNone;
    TTimeValue FTimeCycle;
    TSingleAr FMonthlyAmounts{12};
    TDoubleMat FMDemand{1, 1};
    TDoubleAr FMTSMean{1};
    TDoubleAr FMDemandPeak{1};
    bool FFullPeriodCalculated = false;
    TProcessTemp FProcessTemperature = pcLow;
    uint32_t FSiteID = 0;
    QString FSymbol;
    bool FTSInvestigateSetUPUsed = false;
    TTimeSeriesSetupPersistent FTSInvestigateSetUP;
    bool FUseWeekConservation = false;
    TEEGUmlageType FEEGUmlage = eegumFull;
    TTempCorrelation FTempCorrelation = corrNegative;
    double FDemandCalcConstant = 0;
    double FDemandCalcMultiplicator = 0;
    QString FTemperatureUnitStr;
    TDemandInputType FDemandInputType = ditNormal;
    QString FFuncFormular;
    QString FPowerUnitAsStr;
    double FCalcConstantMW = 0;
    double FCalcMultiplicatorMW = 0;
    TDateTime FDemandTo = 0;
    TEnergyUnit FDemandUnit = heMWh;

    TTimeValue FCalcDemands, FCalcDemandProg, FCalcDemandSpecified, FCalcDemandProgSpecified;
    std::vector<std::unique_ptr<TTimeValue>> FACalcDemandData;

    // A demand given as a series keeps it whichever view the form last showed: the
    // calculation reads the series by the input kind alone.
    bool IsTimeSeriesStored() const { return ShowAsTimeSeries() || FDemandInputType == ditTimeSeries; }
    bool IsSpecifiedStored() const { return !ShowAsTimeSeries(); }
    bool IsWeatherStored() const { return !ShowAsTimeSeries() && FWeatherDependend; }
    bool IsEEGUmlageStored() const;
    void SetDemandUnit(TEnergyUnit Value);
    void PrecedentWeatherUpdate(bool Aprognosis, TDateTime AEnd);
};

// --- operations of the demand types ------------------------------------------------------------
// 100, 103, 102, 101 for heat, electricity, cooling, process heat; 0 otherwise.
uint32_t DemandTypeToFuelId(int32_t Dt);
// True with the type whose built-in carrier is FuelId; false and dtHeat otherwise.
bool FuelIdToDemandType(uint32_t FuelId, TDemandType& Dt);
// The built-in carrier of the type in the fuels object; nullptr when missing.
TFuels* GetDemandTypeFuel(TDemandType Dt);
QString DemandTypeToText(TDemandType Dt);
QString DemandTypeNameOf(TDemandType Dt);
// The diagram skin's colour of the type; 65280 without a skin.
int32_t DemandTypeColor(TDemandType Dt);
// Adds the built-in carrier of the type when missing (reference alternative: a new
// carrier; other alternatives: a copy of the reference's carrier of that name).
void CreateDemandTypeFuel(TDemandType Dt);

// Registers the external-condition symbols on a formula object of a demand (the
// economy's set-up when installed, else the external conditions' series and indexes).
void DemandExpressionSetup(TKXArtExpression& Expr);

// The symbol prefix of a carrier name: the first character in capitals, every later
// capital A to Z, then "D" ("Process Heat" gives "PHD").
QString DemandSymbolPrefix(const QString& CarrierName);

}  // namespace kx
