/*
 * Holds the inputs of a wind farm and turns a wind speed series into power. The setters record a
 * real change in one shared flag, which stays up until the owner's code lowers it through
 * SetLchanged. CalcValues reads the speed at a time from the weather data, corrects it for height,
 * looks it up in the power curve and scales the result; MaxPowerCurvekW applies the same scaling
 * condition to the curve's peak.
 */
#include "sites/WindFarmData.h"

#include <cmath>

#include "timeseries/ExtCondCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TWindFarmData, TPersistent)

void TWindFarmData::DeclareProperties(TPropertyDecl<TWindFarmData>& p)
{
    using T = TWindFarmData;
    p.Prop("Advanced", &T::FAdvanced, &T::SetAdvanced);
    p.Prop("AnnualProduction", &T::FAnnualProduction, &T::SetAnnualProduction);
    p.Prop("HellmannExp", &T::FHellmannExp, &T::SetHellmannExp);
    p.Prop("HubHeight", &T::FHubHeight, &T::SetHubHeight);
    p.Prop("MeasureHeight", &T::FMeasureHeight, &T::SetMeasureHeight);
    p.Prop("ScaleType", &T::FScaleType, &T::SetScaleType);
    p.Prop("ScaleValue", &T::FScaleValue, &T::SetScaleValue);
    p.Prop("WindFarmCalcType", &T::FWindFarmCalcType, &T::SetWindFarmCalcType);
    p.Prop("WindTSID", &T::FWindTSID, &T::SetWindTSID);
    p.Prop("Conversiontable", &T::FConversiontable);
    p.Prop("EnergyType", &T::FEnergyType);
}

TWindFarmData::TWindFarmData(TKVBaseData* DataOwner) : FDataOwner(DataOwner) {}

namespace {
// Stores a differing value and marks the part; a NaN always differs.
template <class V>
void StoreWindFarmValue(V& Field, const V& Value, bool& Changed)
{
    // An equal value leaves the flag as it is, so a setter call that changes nothing does not mark
    // the part, nor does it clear an earlier mark.
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

void TWindFarmData::SetAdvanced(bool Value)
{
    StoreWindFarmValue(FAdvanced, Value, FLchanged);
}
void TWindFarmData::SetAnnualProduction(double Value)
{
    StoreWindFarmValue(FAnnualProduction, Value, FLchanged);
}
void TWindFarmData::SetHellmannExp(double Value)
{
    StoreWindFarmValue(FHellmannExp, Value, FLchanged);
}
void TWindFarmData::SetHubHeight(int32_t Value)
{
    StoreWindFarmValue(FHubHeight, Value, FLchanged);
}
void TWindFarmData::SetMeasureHeight(int32_t Value)
{
    // The replacement comes before the comparison, so setting 0 while 1 is stored counts as no
    // change.
    StoreWindFarmValue(FMeasureHeight, Value == 0 ? 1 : Value, FLchanged);
}
void TWindFarmData::SetScaleType(TScaleType Value)
{
    StoreWindFarmValue(FScaleType, Value, FLchanged);
}
void TWindFarmData::SetScaleValue(double Value)
{
    StoreWindFarmValue(FScaleValue, Value, FLchanged);
}
void TWindFarmData::SetWindFarmCalcType(TWindFarmCalcType Value)
{
    StoreWindFarmValue(FWindFarmCalcType, Value, FLchanged);
}
void TWindFarmData::SetWindTSID(uint32_t Value)
{
    StoreWindFarmValue(FWindTSID, Value, FLchanged);
}
void TWindFarmData::SetConversiontable(const TConversion& Value)
{
    // Assigning the table to itself is a no-op. Any other table raises the flag without its rows
    // being compared, even when they are equal.
    if (&Value == &FConversiontable) return;
    FConversiontable.Assign(Value);
    FLchanged = true;
}

void TWindFarmData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TWindFarmData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The owner is a plain pointer, so source and copy refer to the same owner afterwards. Fields
    // are written directly, not through the setters, which keeps the destination's change flag as
    // it was.
    d->FDataOwner = FDataOwner;
    d->FWindFarmCalcType = FWindFarmCalcType;
    d->FWindTSID = FWindTSID;
    d->FMeasureHeight = FMeasureHeight;
    d->FHubHeight = FHubHeight;
    d->FHellmannExp = FHellmannExp;
    d->FAdvanced = FAdvanced;
    d->FScaleType = FScaleType;
    d->FScaleValue = FScaleValue;
    d->FAnnualProduction = FAnnualProduction;
    d->FConversiontable.Assign(FConversiontable);
}

double TWindFarmData::CalcValues(TDateTime Adt) const
{
    if (Adt < 1) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    // A missing weather object and an unknown series id both end as a negative index, and the farm
    // then yields 0.
    const int32_t ndx = ext ? ext->UIDToNdxWeather(FWindTSID) : -1;
    if (ndx < 0) return 0;
    // Weather data is held by year, so the series is picked by the year of Adt first and then read
    // at Adt itself.
    const TTimeValue* ts = ext->GetACalcWeatherData(ext->YearNdx(Adt), ndx);
    const double v = ts ? ts->Value(Adt) : -1;
    // The modification factor acts on the speed, not on the power, so its effect goes through the
    // curve. With a speed of 8, a factor of 1, heights 100 over 10 and exponent 0.2 the result is
    // 8 * 10^0.2, about 12.7. The casts keep the ratio from becoming an integer division.
    const double speed =
        v * FModificationFactor * std::pow(double(FHubHeight) / double(FMeasureHeight), FHellmannExp);
    const double p = FConversiontable.GetConversionValue(speed);
    if (!ScalingApplies()) return p;
    // Here the curve is stretched so that its peak becomes FScaleValue: with a peak of 2000, a
    // scale value of 3000 and p of 500 the result is 750.
    if (FScaleType == scMW) {
        // A curve without a positive power has nothing to scale to.
        const double m = FConversiontable.MaxValue();
        return m > 0 ? p * FScaleValue / m : 0;
    }
    // A percentage of the curve: a scale value of 50 halves p.
    return p * FScaleValue / 100;
}

double TWindFarmData::MaxPowerCurvekW() const
{
    const double m = FConversiontable.MaxValue();
    // Scaling counts only for calculated production with the advanced option on; otherwise the
    // curve's own peak is returned.
    if (!ScalingApplies()) return m;
    return FScaleType == scMW ? FScaleValue : m * FScaleValue / 100;
}

}  // namespace kx
