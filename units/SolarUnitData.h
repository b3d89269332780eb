// The solar part of a solar collector, tube collector or photovoltaic unit: the
// stored description (radiation series, collector and panel values, shading, the
// incidence-angle table). Owned by the unit, created with it as owner.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/KVBaseDataTypes.h"
#include "platform/rtl/DateUtils.h"
#include "document/Setting.h"
#include "foundation/DynamicArrays.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;
class TKXArtExpression;

// One row of the tube collector's sorted incidence-angle table.
struct TIncModInterpolateInfo {
    double FDegree = 0;
    double FKThetaT = 0;
    double FKThetaL = 0;
};

// The tube collector's table sorted by angle, with the diffuse modifier derived from it.
class TIncModCalcData {
public:
    void Add(double Degree, double KThetaT, double KThetaL) { FRows.push_back({Degree, KThetaT, KThetaL}); }
    // Orders the rows by angle (equal within the platform's default tolerance).
    void MySort();
    int32_t Count() const { return int32_t(FRows.size()); }
    // The two modifiers at an angle in degrees: linear between the rows (the first
    // segment extrapolated below the first angle), 0 and 0 above the last angle. An
    // empty table is an index error.
    void GetThetasForDegree(double Degree, double& KThetaT, double& KThetaL) const;
    void GetThetasForRad(double Rad, double& KThetaT, double& KThetaL) const
    {
        GetThetasForDegree(Rad * 57.29577951308232, KThetaT, KThetaL);
    }
    double GetKThetaTForRad(double Rad) const;
    double GetKThetaLForRad(double Rad) const;
    double KThetaDiffuse = 0;

private:
    std::vector<TIncModInterpolateInfo> FRows;
};

// What one calculation step of a solar unit gives: the radiation on the plane with and
// without row shading, the sun position and the production (collector: MW; PV: in the
// unit of the installed capacity). Angles in radians unless named in degrees.
struct TSolarCalcData {
    double Production = 0, ProductionShade = 0, Temperature = 0, AggregatedRadiation = 0;
    double BeamRadHorz = 0, DiffuseRadHorz = 0;
    TDateTime RealDT = 0;
    double BeamRadIncl = 0, DiffuseRadIncl = 0, ReflRadIncl = 0;
    double Rb = 0, Rd = 0, Rdsh = 0, ShFrac = 0, Rr = 0, Rrb = 0, Rrd = 0;
    double BeamRadInclShade = 0, DiffuseRadInclShade = 0, ReflRadInclShade = 0;
    double TotalRad = 0, TotalRadShade = 0;
    double CosThetaZ = 0, KT = 0, IdFrac = 0, SolarAltitude = 0;
    double B = 0, K = 0, Tj = 0;
    double ThetaT = 0, ThetaL = 0, KThetaT = 0, KThetaDiffuse = 0, KThetaL = 0, KThetaBeam = 0, KThetaDiffRefl = 0;
};

class TSolarUnitData : public TPersistent {
    KX_STREAMED_CLASS(TSolarUnitData)
public:
    explicit TSolarUnitData(TKVBaseData* DataOwner = nullptr);
    ~TSolarUnitData() override;
    TSolarUnitData(const TSolarUnitData&) = delete;
    TSolarUnitData& operator=(const TSolarUnitData&) = delete;

    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }
    bool LChanged() const { return FLChanged; }
    void SetLChanged(bool Value) { FLChanged = Value; }

    int32_t AmbientWeatherTSID() const { return FAmbientWeatherTSID; }
    void SetAmbientWeatherTSID(int32_t Value);
    int32_t DiffuseRadTSID() const { return FDiffuseRadTSID; }
    void SetDiffuseRadTSID(int32_t Value);
    int32_t DirectOrAggregatedRadTSID() const { return FDirectOrAggregatedRadTSID; }
    void SetDirectOrAggregatedRadTSID(int32_t Value);

    // The unit texts the unit sets from the settings.
    void SetTotalAreaUnitStr(const QString& Value);
    const QString& TotalAreaUnitStr() const { return FTotalAreaUnitStr; }
    void SetArrayShadingHeightUnitStr(const QString& Value);
    const QString& ArrayShadingHeightUnitStr() const { return FArrayShadingHeightUnitStr; }
    void SetArrayShadingDistanceUnitStr(const QString& Value);
    const QString& ArrayShadingDistanceUnitStr() const { return FArrayShadingDistanceUnitStr; }
    void SetAmbientTempUnitStr(const QString& Value);
    const QString& AmbientTempUnitStr() const { return FAmbientTempUnitStr; }
    void SetForwardTemperatureUnitStr(const QString& Value);
    const QString& ForwardTemperatureUnitStr() const { return FForwardTemperatureUnitStr; }
    void SetReturnTemperatureUnitStr(const QString& Value);
    const QString& ReturnTemperatureUnitStr() const { return FReturnTemperatureUnitStr; }
    void SetTempDropOverExchangerUnitStr(const QString& Value);
    const QString& TempDropOverExchangerUnitStr() const { return FTempDropOverExchangerUnitStr; }

    bool AggregatedRadFlag() const { return FAggregatedRadFlag; }
    void SetAggregatedRadFlag(bool Value) { Store(FAggregatedRadFlag, Value); }
    double IncidenceAngleModCoef() const { return FIncidenceAngleModCoef; }
    void SetIncidenceAngleModCoef(double Value) { Store(FIncidenceAngleModCoef, Value); }
    double IncidenceAngleMod50() const { return FIncidenceAngleMod50; }
    void SetIncidenceAngleMod50(double Value) { Store(FIncidenceAngleMod50, Value); }
    bool IncidenceAngleModSavedAsCoeff() const { return FIncidenceAngleModSavedAsCoeff; }
    void SetIncidenceAngleModSavedAsCoeff(bool Value) { Store(FIncidenceAngleModSavedAsCoeff, Value); }
    double InstalledElecCapacity() const { return FInstalledElecCapacity; }
    void SetInstalledElecCapacity(double Value) { Store(FInstalledElecCapacity, Value); }
    double K0() const { return FK0; }
    void SetK0(double Value) { Store(FK0, Value); }
    double K1() const { return FK1; }
    void SetK1(double Value) { Store(FK1, Value); }
    double Lattitude() const { return FLattitude; }
    void SetLattitude(double Value) { Store(FLattitude, Value); }
    double N0() const { return FN0; }
    void SetN0(double Value) { Store(FN0, Value); }
    int32_t PMax() const { return FPMax; }
    void SetPMax(int32_t Value) { Store(FPMax, Value); }
    double TotalArea() const { return FTotalArea; }
    void SetTotalArea(double Value) { Store(FTotalArea, Value); }
    bool IncludeArrayShading() const { return FIncludeArrayShading; }
    void SetIncludeArrayShading(bool Value) { Store(FIncludeArrayShading, Value); }
    double InclinationGround() const { return FInclinationGround; }
    void SetInclinationGround(double Value) { Store(FInclinationGround, Value); }
    double UnitHeight() const { return FUnitHeight; }
    void SetUnitHeight(double Value) { Store(FUnitHeight, Value); }
    double OrientationGround() const { return FOrientationGround; }
    void SetOrientationGround(double Value) { Store(FOrientationGround, Value); }
    int32_t NumberOfRows() const { return FNumberOfRows; }
    void SetNumberOfRows(int32_t Value) { Store(FNumberOfRows, Value); }
    double DistanceBetweenRows() const { return FDistanceBetweenRows; }
    void SetDistanceBetweenRows(double Value) { Store(FDistanceBetweenRows, Value); }
    uint32_t ForwardTemperatureWeather() const { return FForwardTemperatureWeather; }
    void SetForwardTemperatureWeather(uint32_t Value) { Store(FForwardTemperatureWeather, Value); }
    float ForwardTemperature() const { return FForwardTemperature; }
    void SetForwardTemperature(float Value) { Store(FForwardTemperature, Value); }
    uint32_t ReturnTemperatureWeather() const { return FReturnTemperatureWeather; }
    void SetReturnTemperatureWeather(uint32_t Value) { Store(FReturnTemperatureWeather, Value); }
    float ReturnTemperature() const { return FReturnTemperature; }
    void SetReturnTemperature(float Value) { Store(FReturnTemperature, Value); }
    bool TempOnDemandSide() const { return FTempOnDemandSide; }
    void SetTempOnDemandSide(bool Value) { Store(FTempOnDemandSide, Value); }
    float TempDropOverExchanger() const { return FTempDropOverExchanger; }
    void SetTempDropOverExchanger(float Value) { Store(FTempDropOverExchanger, Value); }
    float PercentLossInPipes() const { return FPercentLossInPipes; }
    void SetPercentLossInPipes(float Value) { Store(FPercentLossInPipes, Value); }
    const QString& InclinationEx() const { return FInclinationEx; }
    void SetInclinationEx(const QString& Value) { Store(FInclinationEx, Value); }
    const QString& OrientationEx() const { return FOrientationEx; }
    void SetOrientationEx(const QString& Value) { Store(FOrientationEx, Value); }
    const QString& PowerLossesEx() const { return FPowerLossesEx; }
    void SetPowerLossesEx(const QString& Value) { Store(FPowerLossesEx, Value); }
    const QString& NOCTEx() const { return FNOCTEx; }
    void SetNOCTEx(const QString& Value);
    double ReflectionFactor() const { return FReflectionFactor; }
    void SetReflectionFactor(double Value) { FReflectionFactor = Value; }
    const QString& PMaxEx() const { return FPMaxEx; }
    void SetPMaxEx(const QString& Value) { FPMaxEx = Value; }
    const QString& TempCoeffPowerEx() const { return FTempCoeffPowerEx; }
    void SetTempCoeffPowerEx(const QString& Value) { FTempCoeffPowerEx = Value; }
    bool IsTube() const { return FIsTube; }
    void SetIsTube(bool Value) { FIsTube = Value; }
    TDemandType EnergyType() const { return FEnergyType; }
    void SetEnergyType(TDemandType Value) { FEnergyType = Value; }
    double TemperatureAvg() const { return FTemperatureAvg; }
    // The older mean collector temperature t: forward 90 and return 2t - 90, so that
    // their mean is t, both from constants (0 is ignored).
    void SetTemperatureAvg(double Value);
    TDoubleAr& IncModDegrees() { return FIncModDegrees; }
    TDoubleAr& IncModKThetaT() { return FIncModKThetaT; }
    TDoubleAr& IncModKThetaL() { return FIncModKThetaL; }
    void SetIncModDegrees(const TDoubleAr& Value) { FIncModDegrees.Assign(Value); }
    void SetIncModKThetaT(const TDoubleAr& Value) { FIncModKThetaT.Assign(Value); }
    void SetIncModKThetaL(const TDoubleAr& Value) { FIncModKThetaL.Assign(Value); }

    // The values of the formulas at the last calculation call.
    double Inclination = 0, Orientation = 0, NOCT = 0, PowerLosses = 0, TempCoeffPower = 0;
    double UnitHeightInMeter = 0, DistanceBetweenRowsInMeter = 0;
    TConvType AmbientConUnit = 0;

    static double rad(double Degrees) { return Degrees * 3.141592653589793 / 180.0; }
    // Of the radiation series (0 when no series has the id).
    double GetLatitude() const;
    double GetLongitude() const;
    TConvType TotalAreaUnit() const;
    // The loss formula compiles and evaluates with the weather symbols and the units'
    // solar-loss functions (silent).
    bool TestSolarDataExpressionsOK() const;
    void UpdateSolarDataExpressions();
    double CalcAggregatedLosses(TDateTime Dt) const;
    TKXArtExpression* PowerLossesExpr() const { return FPowerLossesExpr.get(); }
    // K(theta) = 1 - tan(theta/2)^a of a flat-plate collector; a = 2147483647 takes the
    // unit's coefficient (or derives it from the modifier at 50 degrees).
    double IncidenceCorrectionFactor(double Theta, double A = 2147483647.0) const;
    // Builds the tube collector's sorted table and its diffuse modifier.
    void PrepareForCalc();
    const TIncModCalcData* IncModCalcData() const { return FIncModCalcData.get(); }

    // One calculation step starting at X: the weather of the step turned into radiation
    // on the plane and production. The step length is the project's calculation step
    // (StepMinutes is not read). Thread-safe: the formula values of the step are also
    // kept in the public fields above for the windows.
    TSolarCalcData CalcValues(TDateTime X, int32_t StepMinutes, bool aIsCollector, bool InclAggregatedLosses);

    // The validation of the solar values (the unit's error list receives the line).
    TStatus GetStatus();
    // Drops the calculation data (the compiled loss formula).
    void Clear();

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    template <class V>
    void Store(V& Field, const V& Value)
    {
        if (Field == Value) return;
        Field = Value;
        FLChanged = true;
    }

    TKVBaseData* FDataOwner = nullptr;
    bool FLChanged = false;
    bool FAggregatedRadFlag = false;
    int32_t FAmbientWeatherTSID = 0, FDiffuseRadTSID = 0, FDirectOrAggregatedRadTSID = 0;
    double FIncidenceAngleModCoef = 0, FIncidenceAngleMod50 = 0;
    bool FIncidenceAngleModSavedAsCoeff = true;
    double FInstalledElecCapacity = 0, FK0 = 0, FK1 = 0, FLattitude = 0, FN0 = 0;
    int32_t FPMax = 0;
    double FReflectionFactor = 0, FTemperatureAvg = 0, FTotalArea = 0;
    bool FIncludeArrayShading = false;
    double FInclinationGround = 0, FUnitHeight = 1, FOrientationGround = 0;
    int32_t FNumberOfRows = 1;
    double FDistanceBetweenRows = 0;
    uint32_t FForwardTemperatureWeather = 0;
    float FForwardTemperature = 90;
    uint32_t FReturnTemperatureWeather = 0;
    float FReturnTemperature = 40;
    bool FTempOnDemandSide = false;
    float FTempDropOverExchanger = 0, FPercentLossInPipes = 0;
    TDoubleAr FIncModDegrees{10}, FIncModKThetaT{10}, FIncModKThetaL{10};
    bool FIsTube = false;
    QString FTotalAreaUnitStr, FArrayShadingHeightUnitStr, FArrayShadingDistanceUnitStr, FAmbientTempUnitStr,
        FForwardTemperatureUnitStr;
    QString FInclinationEx = QStringLiteral("0"), FNOCTEx = QStringLiteral("0"), FOrientationEx = QStringLiteral("0"),
            FPMaxEx = QStringLiteral("0"), FPowerLossesEx = QStringLiteral("0");
    QString FReturnTemperatureUnitStr, FTempCoeffPowerEx = QStringLiteral("0"), FTempDropOverExchangerUnitStr;
    TDemandType FEnergyType = dtHeat;
    std::unique_ptr<TKXArtExpression> FPowerLossesExpr;
    std::unique_ptr<TIncModCalcData> FIncModCalcData;
    // Guards the public formula values written by steps of parallel calculation periods.
    std::mutex FCalcValuesLock;
};

}  // namespace kx
