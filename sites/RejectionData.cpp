/*
 * Keeps the values of a unit's rejection part and streams them through a property table. The table
 * reads the fields directly and writes most of them through the setters, which share one helper
 * that raises FLchanged; the flag then stays up until SetLchanged(false). The queries at the end
 * work out their answers from the fields on each call, so no cached result has to be refreshed
 * after a setter.
 */
#include "sites/RejectionData.h"

#include "sites/EnergyCarrierIds.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TRejectionData, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(THeatBlowOffData, TRejectionData)

void TRejectionData::DeclareProperties(TPropertyDecl<TRejectionData>& p)
{
    using T = TRejectionData;
    p.Prop("ElecConsumption", &T::FElecConsumption, &T::SetElecConsumption);
    p.Prop("ElecConsumptionPct", &T::FElecConsumptionPct, &T::SetElecConsumptionPct);
    p.Prop("ElecStateType", &T::FElecStateType, &T::SetElecStateType);
    p.Prop("BlowOffCapacity", &T::FBlowOffCapacity, &T::SetBlowOffCapacity);
    p.Prop("RejectionPowerUnitStr", &T::FRejectionPowerUnitStr, &T::SetRejectionPowerUnitStr);
    p.Prop("ElecConsPowerUnitStr", &T::FElecConsPowerUnitStr, &T::SetElecConsPowerUnitStr);
    p.Prop("DemandType", &T::FDemandType, &T::SetDemandType);
    p.Prop("FuelID", &T::FFuelID, &T::SetFuelID);
    p.Prop("ElecInputID", &T::FElecInputID, &T::SetElecInputID);
    // Read from older files, never written.
    p.Prop("BlowOffPowerUnit", &T::FBlowOffPowerUnit, &T::FBlowOffPowerUnit).Stored(false);
    p.Prop("ElecPowerUnit", &T::FElecPowerUnit, &T::FElecPowerUnit).Stored(false);
}

// Heat matches the initial FDemandType. The pairing holds only at construction: SetDemandType
// leaves FFuelID alone, so a caller that changes the demand type sets the carrier separately.
TRejectionData::TRejectionData(TKVBaseData* DataOwner)
    : FDataOwner(DataOwner), FFuelID(DemandTypeFuelID(dtHeat)), FElecInputID(DemandTypeFuelID(dtElectricity))
{
}

// Writes the fields directly instead of through the setters, so the destination's FLchanged keeps
// its state even when values differ. A new stored field has to be added here by hand, or copies
// will miss it.
void TRejectionData::AssignTo(TPersistent& Dest) const
{
    // The cast also accepts a THeatBlowOffData, so a blow-off part and a plain rejection part can
    // be copied into each other.
    auto* d = dynamic_cast<TRejectionData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FElecPowerUnit = FElecPowerUnit;
    d->FElecStateType = FElecStateType;
    d->FElecConsumption = FElecConsumption;
    d->FElecConsumptionPct = FElecConsumptionPct;
    d->FBlowOffCapacity = FBlowOffCapacity;
    d->FBlowOffPowerUnit = FBlowOffPowerUnit;
    d->FRejectionPowerUnitStr = FRejectionPowerUnitStr;
    d->FDemandType = FDemandType;
    d->FElecConsPowerUnitStr = FElecConsPowerUnitStr;
    d->FFuelID = FFuelID;
    d->FElecInputID = FElecInputID;
}

namespace {
// Stores a differing value and marks the part; a NaN always differs.
template <class V>
void StoreRejectionValue(V& Field, const V& Value, bool& Changed)
{
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

void TRejectionData::SetElecConsumption(double Value)
{
    StoreRejectionValue(FElecConsumption, Value, FLchanged);
}
void TRejectionData::SetElecConsumptionPct(double Value)
{
    StoreRejectionValue(FElecConsumptionPct, Value, FLchanged);
}
void TRejectionData::SetElecStateType(TElecStateType Value)
{
    StoreRejectionValue(FElecStateType, Value, FLchanged);
}
void TRejectionData::SetBlowOffCapacity(float Value)
{
    StoreRejectionValue(FBlowOffCapacity, Value, FLchanged);
}
void TRejectionData::SetRejectionPowerUnitStr(const QString& Value)
{
    StoreRejectionValue(FRejectionPowerUnitStr, Value, FLchanged);
}
void TRejectionData::SetElecConsPowerUnitStr(const QString& Value)
{
    StoreRejectionValue(FElecConsPowerUnitStr, Value, FLchanged);
}
void TRejectionData::SetDemandType(TDemandType Value)
{
    StoreRejectionValue(FDemandType, Value, FLchanged);
}
void TRejectionData::SetFuelID(uint32_t Value)
{
    StoreRejectionValue(FFuelID, Value, FLchanged);
}
void TRejectionData::SetElecInputID(uint32_t Value)
{
    StoreRejectionValue(FElecInputID, Value, FLchanged);
}

bool TRejectionData::HasElConsumption() const
{
    // With estPct, a percentage of 0 and a fixed value of 12 the result is false; switching to
    // estFixed makes it true.
    return FElecStateType == estPct ? FElecConsumptionPct > 0 : FElecConsumption > 0;
}

TConvType TRejectionData::RejectionPowerUnit() const
{
    return KXConvType(FRejectionPowerUnitStr);
}
TConvType TRejectionData::ElecConsPowerUnit() const
{
    return KXConvType(FElecConsPowerUnitStr);
}

}  // namespace kx
