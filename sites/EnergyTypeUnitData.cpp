/*
 * Links an item to one energy carrier by id and resolves the carrier through the fuel calculation
 * at each call, so no pointer is held that could go stale. Names, unit factors and carrier lists
 * all derive from that lookup and have a fallback when it finds nothing.
 */
#include "sites/EnergyTypeUnitData.h"

#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEnergyTypeUnitData, TKVBaseData)

void TEnergyTypeUnitData::DeclareProperties(TPropertyDecl<TEnergyTypeUnitData>& p)
{
    using T = TEnergyTypeUnitData;
    p.Prop("FuelId", &T::FFuelId, &T::SetFuelId);
    // Read only: shown and listed, never written nor read.
    p.Prop("FuelDataName", &T::GetEnergyTypeName, [](T&, const QString&) {}).Stored(false);
}

void TEnergyTypeUnitData::AssignTo(TPersistent& Dest) const
{
    // Copies the id directly, so the colour update and change mark of SetFuelId do not run here.
    if (auto* d = dynamic_cast<TEnergyTypeUnitData*>(&Dest)) d->FFuelId = FFuelId;
    TKVBaseData::AssignTo(Dest);
}

void TEnergyTypeUnitData::SetFuelId(uint32_t Value)
{
    // Setting the same id again neither resets the colour nor marks the calculation as changed.
    if (Value == FFuelId) return;
    FFuelId = Value;
    // With an unresolved id the previous colour stays, but the new id is kept and the change is
    // still marked.
    if (const TFuels* fuel = GetFuelData()) SetColor(fuel->Color());
    SetCalcChanged(true);
}

TFuels* TEnergyTypeUnitData::GetFuelData() const
{
    const TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->GetDataUID(FFuelId) : nullptr;
}

QString TEnergyTypeUnitData::GetEnergyTypeName() const
{
    if (FFuelId == 0) return QString();
    const TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->UidToDataName(FFuelId) : QStringLiteral("0");
}

double TEnergyTypeUnitData::GetEnergyUnitScaleFactor(const QString& UnitStr) const
{
    const TFuels* fuel = GetFuelData();
    // Without a carrier the factor 1.0 leaves values unscaled.
    return fuel ? fuel->GetEnergyUnitScaleFactor(UnitStr) : 1.0;
}

double TEnergyTypeUnitData::GetPowerUnitScaleFactor(const QString& UnitStr) const
{
    const TFuels* fuel = GetFuelData();
    return fuel ? fuel->GetPowerUnitScaleFactor(UnitStr) : 1.0;
}

TFuelColorPair FuelColorPairOf(const TFuels& Fuel)
{
    TFuelColorPair pair;
    pair.Color = Fuel.Color();
    pair.FuelID = Fuel.UniqueID();
    pair.FuelName = Fuel.GetDataName();
    return pair;
}

std::vector<TFuelColorPair> TEnergyTypeUnitData::CarrierList() const
{
    const TFuels* fuel = GetFuelData();
    if (!fuel) return {};
    TFuelColorPair pair = FuelColorPairOf(*fuel);
    // The entry carries the id stored in this item, whatever id the resolved carrier reports.
    pair.FuelID = FFuelId;
    return {pair};
}

std::vector<TFuelColorPair> TEnergyTypeUnitData::GetInputFuels()
{
    return CarrierList();
}
std::vector<TFuelColorPair> TEnergyTypeUnitData::GetOutputFuels()
{
    return CarrierList();
}

}  // namespace kx
