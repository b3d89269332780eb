#include "units/StorageLegacyConversion.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "formula/KVCUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"

namespace kx {

namespace {

void LegacyThermalInto(TStStorageTempTopBottomData& o, TStStorageFuelData& g)
{
    if (o.UserDefinedStorage()) {
        g.SetCapacityType(ctSimple);
        g.SetMaxCapacityEx(o.CapacityEx());
    } else {
        g.SetCapacityType(ctVolume);
    }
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
    if (g.FuelId() == 0) g.SetFuelId(DemandTypeFuelID(o.DemandType()));
}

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
    g.SetMInput(o.GetMInput());
    g.SetMOutput(o.GetMOutput());
    g.SetMInternalInput(o.GetMInternalInput());
    g.SetMInternalOutput(o.GetMInternalOutput());
    g.SetMOfferedInlet(o.GetMOfferedInlet());
    g.SetMUsedInlet(o.GetMUsedInlet());
    g.SetMOutflow(o.GetMOutflow());
    g.SetMCycles(o.GetMCycles());
    g.SetFuelId(kElectricityFuelID);
    g.SetDemandType(dtElectricity);
    // The older capacity formulas are in MWh.
    g.SetCapacityUnitStr(QStringLiteral("MWh"));
    if (auto* h = dynamic_cast<TStStorageHydroData*>(&o)) {
        g.SetCapacityType(ctHydro);
        g.SetStorageVolume(h->WaterReservoirMax());
        g.SetHeightDiff(h->HeightDiff());
        g.SetInflowUnit(h->InflowUnit() == shiuM3H ? siuM3H : siuMW);
    } else if (auto* b = dynamic_cast<TStStorageBatteryData*>(&o)) {
        g.SetCapacityType(ctBattery);
        g.SetMaxCapacityEx(b->MaxBatteryCapacityEx());
    } else if (auto* c = dynamic_cast<TStStorageECarsData*>(&o)) {
        g.SetCapacityType(ctDemand);
        g.SetMaxCapacityEx(c->ECarsCapacityEX());
    }
}

}  // namespace

std::unique_ptr<TStStorageFuelData> ConvertLegacyStorage(TStStorageBaseData& Legacy)
{
    auto* thermal = dynamic_cast<TStStorageTempTopBottomData*>(&Legacy);
    auto* io = dynamic_cast<TStStorageInletOutletData*>(&Legacy);
    if (!thermal && !io) return nullptr;
    auto g = std::make_unique<TStStorageFuelData>();
    // The shared storage fields, the carrier, the period and the identity.
    g->Assign(Legacy);
    if (thermal) LegacyThermalInto(*thermal, *g);
    if (io) LegacyInletOutletInto(*io, *g);
    return g;
}

int ConvertLegacyStorageNode(TKVSubData& Node)
{
    int n = 0;
    if (auto* legacy = dynamic_cast<TStStorageBaseData*>(Node.BaseData()))
        if (std::unique_ptr<TStStorageFuelData> g = ConvertLegacyStorage(*legacy)) {
            const QString form = Node.FormClassName;
            Node.SetDataClassName(QString::fromLatin1(TStStorageFuelData::StaticClassInfo().Name));
            if (auto* d = dynamic_cast<TStStorageFuelData*>(Node.BaseData())) {
                d->Assign(*g);
                // A copy leaves the results behind; the converted item keeps them.
                for (int32_t k = 0; k < kInletOutletValueCount; ++k)
                    d->ResultValues().SetMonthly(TInletOutletValue(k), g->ResultValues().GetMonthly(TInletOutletValue(k)));
                ++n;
            }
            Node.FormClassName = form;
        }
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) n += ConvertLegacyStorageNode(Node.SubData().Items(i));
    return n;
}

int ConvertLegacyStorages(TKVMain& Alt)
{
    TKVSubData* node = Alt.SubDataById(ridStorageDataCalc);
    return node ? ConvertLegacyStorageNode(*node) : 0;
}

}  // namespace kx
