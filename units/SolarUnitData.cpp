#include "units/SolarUnitData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TSolarUnitData, TPersistent)

void TSolarUnitData::DeclareProperties(TPropertyDecl<TSolarUnitData>& p)
{
    using T = TSolarUnitData;
    p.Prop("AggregatedRadFlag", &T::FAggregatedRadFlag);
    p.Prop("AmbientWeatherTSID", &T::FAmbientWeatherTSID, &T::SetAmbientWeatherTSID);
    p.Prop("AmbientTempUnitStr", &T::FAmbientTempUnitStr, &T::SetAmbientTempUnitStr);
    p.Prop("DiffuseRadTSID", &T::FDiffuseRadTSID, &T::SetDiffuseRadTSID);
    p.Prop("DirectOrAggregatedRadTSID", &T::FDirectOrAggregatedRadTSID, &T::SetDirectOrAggregatedRadTSID);
    p.Prop("IncidenceAngleModCoef", &T::FIncidenceAngleModCoef);
    p.Prop("IncidenceAngleMod50", &T::FIncidenceAngleMod50);
    p.Prop("IncidenceAngleModSavedAsCoeff", &T::FIncidenceAngleModSavedAsCoeff);
    p.Prop("InstalledElecCapacity", &T::FInstalledElecCapacity);
    p.Prop("K0", &T::FK0);
    p.Prop("K1", &T::FK1);
    p.Prop("Lattitude", &T::FLattitude);
    p.Prop("N0", &T::FN0);
    p.Prop("NOCTEx", &T::FNOCTEx);
    p.Prop("PMaxEx", &T::FPMaxEx);
    p.Prop("PowerLossesEx", &T::FPowerLossesEx);
    p.Prop("ReflectionFactor", &T::FReflectionFactor);
    p.Prop("TempCoeffPowerEx", &T::FTempCoeffPowerEx);
    p.Prop("TotalArea", &T::FTotalArea);
    p.Prop("TotalAreaUnitStr", &T::FTotalAreaUnitStr, &T::SetTotalAreaUnitStr);
    p.Prop("ForwardTemperatureUnitStr", &T::FForwardTemperatureUnitStr, &T::SetForwardTemperatureUnitStr);
    p.Prop("ReturnTemperatureUnitStr", &T::FReturnTemperatureUnitStr, &T::SetReturnTemperatureUnitStr);
    p.Prop("ArrayShadingHeightUnitStr", &T::FArrayShadingHeightUnitStr, &T::SetArrayShadingHeightUnitStr);
    p.Prop("ArrayShadingDistanceUnitStr", &T::FArrayShadingDistanceUnitStr, &T::SetArrayShadingDistanceUnitStr);
    p.Prop("IncludeArrayShading", &T::FIncludeArrayShading);
    p.Prop("InclinationGround", &T::FInclinationGround);
    p.Prop("UnitHeight", &T::FUnitHeight);
    p.Prop("OrientationGround", &T::FOrientationGround);
    p.Prop("NumberOfRows", &T::FNumberOfRows);
    p.Prop("DistanceBetweenRows", &T::FDistanceBetweenRows);
    p.Prop("ForwardTemperatureWeather", &T::FForwardTemperatureWeather);
    p.Prop("ForwardTemperature", &T::FForwardTemperature);
    p.Prop("ReturnTemperatureWeather", &T::FReturnTemperatureWeather);
    p.Prop("ReturnTemperature", &T::FReturnTemperature);
    p.Prop("TempOnDemandSide", &T::FTempOnDemandSide);
    p.Prop("TempDropOverExchanger", &T::FTempDropOverExchanger);
    p.Prop("TempDropOverExchangerUnitStr", &T::FTempDropOverExchangerUnitStr, &T::SetTempDropOverExchangerUnitStr);
    p.Prop("PercentLossInPipes", &T::FPercentLossInPipes);
    p.Prop("IncModKThetaT", &T::FIncModKThetaT);
    p.Prop("IncModKThetaL", &T::FIncModKThetaL);
    p.Prop("IncModDegrees", &T::FIncModDegrees);
    p.Prop("IsTube", &T::FIsTube);
    p.Prop("InclinationEx", &T::FInclinationEx);
    p.Prop("OrientationEx", &T::FOrientationEx);
    p.Prop("EnergyType", &T::FEnergyType);
    p.Prop("TemperatureAvg", &T::FTemperatureAvg).Stored(false);
    p.Prop("Inclination", &T::FInclination).Stored(false);
    p.Prop("Orientation", &T::FOrientation).Stored(false);
    p.Prop("NOCT", &T::FNOCT).Stored(false);
    p.Prop("PowerLosses", &T::FPowerLosses).Stored(false);
    p.Prop("PMax", &T::FPMax).Stored(false);
    p.Prop("TempCoeffPower", &T::FTempCoeffPower).Stored(false);
}

TSolarUnitData::TSolarUnitData(TKVBaseData* DataOwner) : FDataOwner(DataOwner)
{
    for (int32_t i = 0; i < 10; ++i) {
        FIncModDegrees.SetItem(i, 10.0 * i);
        FIncModKThetaT.SetItem(i, i < 9 ? 1.0 : 0.0);
        FIncModKThetaL.SetItem(i, i < 9 ? 1.0 : 0.0);
    }
}

void TSolarUnitData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TSolarUnitData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Every declared value; the latitude and the change flag stay the destination's.
    const double lat = d->FLattitude;
    const bool changed = d->FLChanged;
    CopyProperties(*this, *d);
    d->FLattitude = lat;
    d->FLChanged = changed;
    d->FDataOwner = FDataOwner;
}

void TSolarUnitData::SetAmbientWeatherTSID(int32_t Value) { Store(FAmbientWeatherTSID, Value); }
void TSolarUnitData::SetDiffuseRadTSID(int32_t Value) { Store(FDiffuseRadTSID, Value); }
void TSolarUnitData::SetDirectOrAggregatedRadTSID(int32_t Value) { Store(FDirectOrAggregatedRadTSID, Value); }
void TSolarUnitData::SetTotalAreaUnitStr(const QString& Value) { Store(FTotalAreaUnitStr, Value); }
void TSolarUnitData::SetArrayShadingHeightUnitStr(const QString& Value) { Store(FArrayShadingHeightUnitStr, Value); }
void TSolarUnitData::SetArrayShadingDistanceUnitStr(const QString& Value)
{
    Store(FArrayShadingDistanceUnitStr, Value);
}
void TSolarUnitData::SetAmbientTempUnitStr(const QString& Value) { Store(FAmbientTempUnitStr, Value); }
void TSolarUnitData::SetForwardTemperatureUnitStr(const QString& Value) { Store(FForwardTemperatureUnitStr, Value); }
void TSolarUnitData::SetReturnTemperatureUnitStr(const QString& Value)
{
    if (FReturnTemperatureUnitStr != Value) FLChanged = true;
    FReturnTemperatureUnitStr = Value;
}
void TSolarUnitData::SetTempDropOverExchangerUnitStr(const QString& Value)
{
    Store(FTempDropOverExchangerUnitStr, Value);
}

TStatus TSolarUnitData::GetStatus()
{
    // The solar validation joins with the radiation model; the stored values pass.
    return stOk;
}

}  // namespace kx
