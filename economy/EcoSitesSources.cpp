#include "economy/EcoSitesSources.h"

#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"

#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

class TEcoFuelsOfSites : public IEcoFuelSource {
public:
    explicit TEcoFuelsOfSites(const TFuelDataCalc& Calc) : FCalc(Calc) {}

    std::vector<uint32_t> FuelIds() const override
    {
        std::vector<uint32_t> r;
        for (int32_t i = 0; i < FCalc.FuelCount(); ++i) r.push_back(FCalc.NdxToUid(i));
        return r;
    }
    TKVBaseData* Item(uint32_t Fuel) const override { return FCalc.GetDataUID(Fuel); }
    double FacPowerToEnergy(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->getFacPowerToEnergy() : 0.0;
    }
    double CalorificValue(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->ThermalValueInSettingUnit() : 0.0;
    }
    double EnergyUnitScaleFactor(uint32_t Fuel, const QString& UnitText) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GetEnergyUnitScaleFactor(UnitText) : 1.0;
    }
    QString EnergyUnit(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GeteuFuelEnergyStr() : QString();
    }
    QString ReportEnergyUnit(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GeteuReportUnitStr() : QString();
    }
    QString UnitName(uint32_t Fuel) const override
    {
        const TFuels* f = FCalc.GetDataUID(Fuel);
        return f ? f->GetUnitName() : QString();
    }
    QString FuelUnit(uint32_t Fuel) const override
    {
        const int32_t ndx = FCalc.UIDToNdx(Fuel);
        return ndx >= 0 ? FCalc.FuelUnit(ndx) : QString();
    }

private:
    const TFuelDataCalc& FCalc;
};

}  // namespace

const IEcoFuelSource* EcoFuelSourceOf(TKVMain& Alt)
{
    const auto* calc = dynamic_cast<const TFuelDataCalc*>(Alt.RootDataRegister().GetFromId(ridFuelDataCalc));
    if (!calc) return nullptr;
    // One view per fuels object, made on first demand (formula set-ups may run on
    // calculation threads); a view only refers to its object.
    static std::mutex lock;
    static std::map<const TFuelDataCalc*, std::unique_ptr<TEcoFuelsOfSites>> views;
    std::lock_guard<std::mutex> guard(lock);
    auto& v = views[calc];
    if (!v) v = std::make_unique<TEcoFuelsOfSites>(*calc);
    return v.get();
}

}  // namespace kx
