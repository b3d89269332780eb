// The wind-farm part of an energy conversion unit: the power curve of the farm over
// the wind speed of a series of the external conditions, with the height correction of
// the Hellmann wind-shear law and an optional scaling, or a fixed annual production
// (then the units' calculation object sets ModificationFactor so that the production
// meets it).
#pragma once

#include <cstdint>

#include "document/Setting.h"
#include "formula/KVCPersistent.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;

KX_ENUM(TWindFarmCalcType, wProdCalc, wProdFixed)
KX_ENUM(TScaleType, scMW, scPCT)

class TWindFarmData : public TPersistent {
    KX_STREAMED_CLASS(TWindFarmData)
public:
    explicit TWindFarmData(TKVBaseData* DataOwner = nullptr);

    bool Advanced() const { return FAdvanced; }
    void SetAdvanced(bool Value);
    double AnnualProduction() const { return FAnnualProduction; }
    void SetAnnualProduction(double Value);
    double HellmannExp() const { return FHellmannExp; }
    void SetHellmannExp(double Value);
    int32_t HubHeight() const { return FHubHeight; }
    void SetHubHeight(int32_t Value);
    int32_t MeasureHeight() const { return FMeasureHeight; }
    // 0 is stored as 1 (the height divides).
    void SetMeasureHeight(int32_t Value);
    TScaleType ScaleType() const { return FScaleType; }
    void SetScaleType(TScaleType Value);
    double ScaleValue() const { return FScaleValue; }
    void SetScaleValue(double Value);
    TWindFarmCalcType WindFarmCalcType() const { return FWindFarmCalcType; }
    void SetWindFarmCalcType(TWindFarmCalcType Value);
    uint32_t WindTSID() const { return FWindTSID; }
    void SetWindTSID(uint32_t Value);
    // The power curve: wind speed (ConvInput) to power (ConvOutput).
    const TConversion& Conversiontable() const { return FConversiontable; }
    TConversion& Conversiontable() { return FConversiontable; }
    void SetConversiontable(const TConversion& Value);
    TDemandType EnergyType() const { return FEnergyType; }
    void SetEnergyType(TDemandType Value) { FEnergyType = Value; }

    double ModificationFactor() const { return FModificationFactor; }
    void SetModificationFactor(double Value) { FModificationFactor = Value; }
    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }
    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }

    // The farm's power at Adt from the wind series of the current alternative's
    // external conditions (0 before 1, and without the series; a missing year's series
    // reads as the speed -1).
    double CalcValues(TDateTime Adt) const;
    // The largest power of the curve, scaled as CalcValues scales.
    double MaxPowerCurvekW() const;

protected:
    // The inputs, the owner reference and the curve's rows; not the factor, not the
    // flag. Another destination goes to the base (the assignment error).
    void AssignTo(TPersistent& Dest) const override;

private:
    bool ScalingApplies() const { return FWindFarmCalcType == wProdCalc && FAdvanced; }

    bool FAdvanced = false;
    double FAnnualProduction = 0;
    double FHellmannExp = 0;
    int32_t FHubHeight = 100;
    int32_t FMeasureHeight = 100;
    TScaleType FScaleType = scMW;
    double FScaleValue = 0;
    TWindFarmCalcType FWindFarmCalcType = wProdCalc;
    uint32_t FWindTSID = 0;
    TConversion FConversiontable;
    TDemandType FEnergyType = dtHeat;
    double FModificationFactor = 0;
    bool FLchanged = false;
    TKVBaseData* FDataOwner = nullptr;
};

}  // namespace kx
