/*
 * Holds the inputs of a pumped-hydro store and derives the energy of its reservoir from them. The
 * setters share one helper that raises the changed flag when a value differs; the energy is worked
 * out anew on each call, so it cannot go stale.
 */
#include "units/HydroStorageData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(THydroStorageData, TPersistent)

void THydroStorageData::DeclareProperties(TPropertyDecl<THydroStorageData>& p)
{
    using T = THydroStorageData;
    p.Prop("HeightDiff", &T::FHeightDiff, &T::SetHeightDiff);
    p.Prop("PumpPowerCapacity", &T::FPumpPowerCapacity, &T::SetPumpPowerCapacity);
    p.Prop("PumpPowerEfficiency", &T::FPumpPowerEfficiency, &T::SetPumpPowerEfficiency);
    p.Prop("PumpProdCapacity", &T::FPumpProdCapacity, &T::SetPumpProdCapacity);
    p.Prop("PumpProdEfficiency", &T::FPumpProdEfficiency, &T::SetPumpProdEfficiency);
    p.Prop("StorageUtilization", &T::FStorageUtilization, &T::SetStorageUtilization);
    p.Prop("WaterReservoirMax", &T::FWaterReservoirMax, &T::SetWaterReservoirMax);
}

namespace {
// Stores a differing value and marks the part; a NaN always differs.
template <class V>
void StoreHydroValue(V& Field, const V& Value, bool& Changed)
{
    // An equal value returns before the flag is touched, so entering the same number again does
    // not count as a change.
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

void THydroStorageData::SetHeightDiff(double Value)
{
    StoreHydroValue(FHeightDiff, Value, FLchanged);
}
void THydroStorageData::SetPumpPowerCapacity(double Value)
{
    StoreHydroValue(FPumpPowerCapacity, Value, FLchanged);
}
void THydroStorageData::SetPumpPowerEfficiency(double Value)
{
    StoreHydroValue(FPumpPowerEfficiency, Value, FLchanged);
}
void THydroStorageData::SetPumpProdCapacity(double Value)
{
    StoreHydroValue(FPumpProdCapacity, Value, FLchanged);
}
void THydroStorageData::SetPumpProdEfficiency(double Value)
{
    StoreHydroValue(FPumpProdEfficiency, Value, FLchanged);
}
void THydroStorageData::SetStorageUtilization(double Value)
{
    StoreHydroValue(FStorageUtilization, Value, FLchanged);
}
void THydroStorageData::SetWaterReservoirMax(int32_t Value)
{
    StoreHydroValue(FWaterReservoirMax, Value, FLchanged);
}

double THydroStorageData::HydroStoreCapacity() const
{
    // The division by 100 turns the percentage into a share, and 1e9 x 3.6 is the number of joules
    // in a MWh. A height of 100 m, 1,000,000 cubic metres and 80 percent give 7.824e11 J, about
    // 217.3 MWh. A zero in height, volume or share gives 0.
    return FHeightDiff * double(FWaterReservoirMax) * FStorageUtilization / 100 * 9780.4 / (1e9 * 3.6);
}

void THydroStorageData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<THydroStorageData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The fields are written directly because the setters would raise the target's changed flag.
    d->FHeightDiff = FHeightDiff;
    d->FWaterReservoirMax = FWaterReservoirMax;
    d->FPumpPowerCapacity = FPumpPowerCapacity;
    d->FPumpPowerEfficiency = FPumpPowerEfficiency;
    d->FPumpProdCapacity = FPumpProdCapacity;
    d->FPumpProdEfficiency = FPumpProdEfficiency;
}

}  // namespace kx
