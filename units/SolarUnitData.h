// The solar part of a solar collector, tube collector or photovoltaic unit: the
// stored description (radiation series, collector and panel values, shading, the
// incidence-angle table). Owned by the unit, created with it as owner.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "document/KVBaseDataTypes.h"
#include "document/Setting.h"
#include "foundation/DynamicArrays.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;

class TSolarUnitData : public TPersistent {
    KX_STREAMED_CLASS(TSolarUnitData)
public:
    explicit TSolarUnitData(TKVBaseData* DataOwner = nullptr);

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

    // The validation of the solar values (the unit's lists receive the lines).
    TStatus GetStatus();
    // Drops the calculation data (the compiled loss formula).
    void Clear() {}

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
    double FInclination = 0, FInstalledElecCapacity = 0, FK0 = 0, FK1 = 0, FLattitude = 0, FN0 = 0, FNOCT = 0,
           FOrientation = 0;
    int32_t FPMax = 0;
    double FPowerLosses = 0, FReflectionFactor = 0, FTempCoeffPower = 0, FTemperatureAvg = 0, FTotalArea = 0;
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
};

}  // namespace kx
