/*
 * Converts the older storage items of an alternative into the general TStStorageFuelData.
 * ConvertLegacyStorages finds the storages node and ConvertLegacyStorageNode walks its tree. For
 * each older item ConvertLegacyStorage builds a detached general item: shared fields and identity
 * first, then the thermal or the inlet/outlet fields, the colour last. The node is then switched
 * to the new class and filled from that detached item, so the older data must be read completely
 * before the switch.
 */
#include "units/StorageLegacyConversion.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/KVCUtils.h"
#include "document/KVConnection.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"

namespace kx {

namespace {

// Fills g from a storage with top and bottom temperatures. It expects g to hold the shared fields
// already, because the carrier is derived from the demand type only while g has none.
void LegacyThermalInto(TStStorageTempTopBottomData& o, TStStorageFuelData& g)
{
    g.SetMinStorageCapPct(o.MinStorageCapPct());
    // A user-defined storage brings its own capacity text; the others are described by their
    // volume. With a minimum content of 20 percent, the usable share set below is 100 - 20 = 80.
    if (o.UserDefinedStorage()) {
        g.SetCapacityType(ctSimple);
        g.SetMaxCapacityEx(o.CapacityEx());
        // The older minimum content becomes the share of the capacity that can be used.
        g.SetStorageUtilization(float(100 - o.MinStorageCapPct()));
    } else {
        g.SetCapacityType(ctVolume);
    }
    // A temperature formula is kept as text only where the older item used it; otherwise its plain
    // number is written as text, since the general storage takes both through the same field.
    g.SetTempTopEx(o.UseTempTopEx() ? o.GetTempTopEx() : StorageNumberText(o.TempTop()));
    g.SetTempBottomEx(o.UseTempBottomEx() ? o.GetTempBottomEx() : StorageNumberText(o.TempBottom()));
    g.SetStorageVolume(o.StorageVolume());
    g.SetStorageHeight(o.StorageHeight());
    g.SetInsulationThichness(o.IsolationThichness());
    g.SetThermalConductivity(o.ThermalConductivity());
    g.SetUseAmbientTemperatureWeather(o.UseAmbientTemperatureWeather());
    g.SetAmbientTemperatureWeather(o.AmbientTemperatureWeather());
    // The general storage keeps one temperature unit for the store and the ambient.
    double ambient = o.AmbientTemperature();
    // Without both units there is nothing to convert between, and the number is taken over
    // unchanged.
    if (!o.AmbientTempUnitStr().isEmpty() && !o.TempUnitStr().isEmpty())
        ambient = StorageConvert(ambient, o.AmbientTempUnitStr(), o.TempUnitStr());
    g.SetAmbientTemperature(float(ambient));
    g.SetFormularFullStorage(o.GetFormularFullStorage());
    g.SetFormularEmptyStorage(o.FormularEmptyStorage());
    g.SetTempUnitStr(o.TempUnitStr());
    g.SetVolumeUnitStr(o.VolumeUnitStr());
    g.SetHeightUnitStr(o.HeightUnitStr());
    g.SetInsulationThichnessUnitStr(o.InsulationThichnessUnitStr());
    g.SetConductivityUnitStr(o.ConductivityUnitStr());
    // Must come before the capacity unit is looked up, because that lookup goes by g's carrier. If
    // the carrier isn't found or has no energy unit, the capacity unit stays as it was.
    if (g.FuelId() == 0) g.SetFuelId(DemandTypeFuelID(o.DemandType()));
    // The capacity is in the energy unit of the stored carrier.
    if (TFuelDataCalc* fuels = GetFuelDataCalc())
        if (const TFuels* f = fuels->GetDataUID(g.FuelId()))
            if (const QString unit = f->GeteuFuelEnergyStr(); !unit.isEmpty()) g.SetCapacityUnitStr(unit);
}

// Fills g from a storage with its own inlet and outlet: the settings, the monthly results, then
// the capacity by kind of storage.
void LegacyInletOutletInto(TStStorageInletOutletData& o, TStStorageFuelData& g)
{
    g.SetUseCharging(true);
    g.SetInletCapacityEx(o.GetInletCapacityEx());
    g.SetOutletCapacityEx(o.GetOutletCapacityEx());
    g.SetInletEfficiency(o.GetInletEfficiency());
    g.SetOutletEfficiency(o.GetOutletEfficiency());
    g.SetElectricityMarketID(o.GetElectricityMarketID());
    g.SetInflowTimeSeries(o.GetInflowTimeSeries());
    g.SetOutflowTimeSeries(o.GetOutflowTimeSeries());
    g.SetChargingRestrictions(o.GetChargingRestrictions());
    g.SetRestrictionTimeSeries(o.GetRestrictionTimeSeries());
    // The monthly results move along with the settings, so a calculated storage still has its
    // results after conversion.
    g.SetMInput(o.GetMInput());
    g.SetMOutput(o.GetMOutput());
    g.SetMInternalInput(o.GetMInternalInput());
    g.SetMInternalOutput(o.GetMInternalOutput());
    g.SetMOfferedInlet(o.GetMOfferedInlet());
    g.SetMUsedInlet(o.GetMUsedInlet());
    g.SetMOutflow(o.GetMOutflow());
    g.SetMCycles(o.GetMCycles());
    // A market's own electricity carrier stays; any other storage keeps electricity.
    if (o.FuelId() == 0 || IsBuiltInFuelID(o.FuelId())) g.SetFuelId(kElectricityFuelID);
    g.SetDemandType(dtElectricity);
    // The older capacity formulas are in MWh.
    g.SetCapacityUnitStr(QStringLiteral("MWh"));
    // The first matching kind decides the capacity type; an item of none of the three keeps the
    // type g already has.
    if (auto* h = dynamic_cast<TStStorageHydroData*>(&o)) {
        g.SetCapacityType(ctHydro);
        g.SetStorageVolume(h->WaterReservoirMax());
        g.SetHeightDiff(h->HeightDiff());
        // Any inflow unit other than shiuM3H becomes siuMW.
        g.SetInflowUnit(h->InflowUnit() == shiuM3H ? siuM3H : siuMW);
    } else if (auto* b = dynamic_cast<TStStorageBatteryData*>(&o)) {
        g.SetCapacityType(ctBattery);
        // A capacity without a text is the number.
        if (!b->MaxBatteryCapacityEx().isEmpty()) g.SetMaxCapacityEx(b->MaxBatteryCapacityEx());
        else g.SetMaxCapacity(b->MaxBatteryCapacity);
    } else if (auto* c = dynamic_cast<TStStorageECarsData*>(&o)) {
        g.SetCapacityType(ctDemand);
        if (!c->ECarsCapacityEX().isEmpty()) g.SetMaxCapacityEx(c->ECarsCapacityEX());
        else g.SetMaxCapacity(c->ECarsCapacity);
    }
    // The older power unit of the storage tells the unit of its capacity.
    const QString power = o.GetDeprecatedPropertyValue(QStringLiteral("PowerUnit")).toString();
    // Overrides the MWh set above: puMW gives MWh, pukW gives kWh, and any other or absent value
    // leaves MWh.
    if (power == QLatin1String("puMW")) g.SetCapacityUnitStr(QStringLiteral("MWh"));
    else if (power == QLatin1String("pukW")) g.SetCapacityUnitStr(QStringLiteral("kWh"));
}

}  // namespace

// Carries over the alternative flags and the graph components, adding to what To already has.
void TakeOverStorageIdentity(TKVBaseData& From, TKVBaseData& To)
{
    To.SetModifiedInAlternative(From.ModifiedInAlternative());
    To.AddedInAlternative = From.AddedInAlternative;
    To.RefHasDeletedInAlternative = From.RefHasDeletedInAlternative;
    TKVGraphComponentCollection& from = From.GetPrimaryGraphComponents();
    TKVGraphComponentCollection& to = To.GetPrimaryGraphComponents();
    // The loop rereads the source's count on each pass, so it must not add to the collection it is
    // reading.
    if (&from == &to) return;
    for (int32_t i = 0; i < from.Count(); ++i) to.AddComponentFromSource(from.Items(i));
}

namespace {

}  // namespace

// Returns a new item owned by the caller, or nullptr when Legacy is neither of the two older
// kinds; the caller then leaves its node as it is.
std::unique_ptr<TStStorageFuelData> ConvertLegacyStorage(TStStorageBaseData& Legacy)
{
    auto* thermal = dynamic_cast<TStStorageTempTopBottomData*>(&Legacy);
    auto* io = dynamic_cast<TStStorageInletOutletData*>(&Legacy);
    if (!thermal && !io) return nullptr;
    auto g = std::make_unique<TStStorageFuelData>();
    // The shared storage fields, the carrier, the period and the identity.
    g->Assign(Legacy);
    TakeOverStorageIdentity(Legacy, *g);
    if (thermal) LegacyThermalInto(*thermal, *g);
    if (io) LegacyInletOutletInto(*io, *g);
    // Last: a carrier set above brings its own colour, the older symbol's comes first.
    g->SetColorFromComponentLegacyColors(Legacy);
    return g;
}

// Converts the node's own item, if it is an older one, and then its children at every depth.
// Returns the number of items converted.
int ConvertLegacyStorageNode(TKVSubData& Node)
{
    int n = 0;
    if (auto* legacy = dynamic_cast<TStStorageBaseData*>(Node.BaseData()))
        if (std::unique_ptr<TStStorageFuelData> g = ConvertLegacyStorage(*legacy)) {
            // From here on the node's data is fetched anew as the general class; the earlier
            // pointer to the older item is not used again.
            Node.SetDataClassName(QString::fromLatin1(TStStorageFuelData::StaticClassInfo().Name));
            if (auto* d = dynamic_cast<TStStorageFuelData*>(Node.BaseData())) {
                d->Assign(*g);
                TakeOverStorageIdentity(*g, *d);
                // A copy leaves the results behind; the converted item keeps them.
                for (int32_t k = 0; k < kInletOutletValueCount; ++k)
                    d->ResultValues().SetMonthly(TInletOutletValue(k), g->ResultValues().GetMonthly(TInletOutletValue(k)));
                ++n;
            }
            Node.FormClassName = QStringLiteral("TStStorageFuelForm");
        }
    // Children are visited whether or not this node was converted, so older storages below other
    // nodes are found too.
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) n += ConvertLegacyStorageNode(Node.SubData().Items(i));
    return n;
}

// Returns the number of storages converted in Alt, 0 when it has no storages node.
int ConvertLegacyStorages(TKVMain& Alt)
{
    TKVSubData* node = Alt.SubDataById(ridStorageDataCalc);
    return node ? ConvertLegacyStorageNode(*node) : 0;
}

}  // namespace kx
