/*
 * Lets the economy's formula functions read demands without depending on the demand classes. A
 * thin adapter forwards each question to the TDemandCalc it refers to and keeps no demand data
 * itself. EcoDemandSourceOf finds the object registered for an alternative and hands out its
 * shared adapter, while the two lambdas in InstallEconomyDemandHooks use whatever GetDemandCalc
 * returns at the time of the call.
 */
#include "economy/EcoDemandSource.h"

#include "document/KVMain.h"
#include "document/RootDataRegister.h"
#include "economy/EconomyServices.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"

#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

class TEcoDemandsOfSites : public IEcoDemandSource {
public:
    explicit TEcoDemandsOfSites(const TDemandCalc& Calc) : FCalc(const_cast<TDemandCalc&>(Calc)) {}

    std::vector<TKVBaseData*> Items() const override
    {
        std::vector<TKVBaseData*> r;
        for (int32_t i = 0; i < FCalc.DataCountD(); ++i) r.push_back(FCalc.GetDemandData(i));
        return r;
    }
    // Fuel and EnergyUnit are written only on success. DemandFn relies on false for an unknown
    // UID: it then reads the same id as a fuel.
    bool Demand(uint32_t DemandID, uint32_t& Fuel, QString& EnergyUnit) const override
    {
        const TDemandData* d = FCalc.DemandFromUID(DemandID);
        if (!d) return false;
        Fuel = d->FuelId();
        EnergyUnit = d->DemandEUStr();
        return true;
    }
    std::vector<uint32_t> DemandsOfFuel(uint32_t Fuel) const override
    {
        std::vector<uint32_t> r;
        for (int32_t i = 0; i < FCalc.GetDemandCount(Fuel); ++i) r.push_back(FCalc.GetData(Fuel, i)->UniqueID());
        return r;
    }
    const TTimeValue* CalcDemandSeries(uint32_t DemandID, int32_t Year) const override
    {
        const TDemandData* d = FCalc.DemandFromUID(DemandID);
        return d ? d->GetACalcDemandData(Year) : nullptr;
    }
    double ADemand(uint32_t DemandID, int32_t Year) const override
    {
        uint32_t fuel = 0;
        // The annual and monthly figures are addressed by fuel and position, so the UID is
        // translated first; an unknown demand counts as 0.
        const int32_t ndx = NdxInFuel(DemandID, fuel);
        return ndx < 0 ? 0 : FCalc.GetADemand(Year, fuel, ndx, -1, -1);
    }
    double MDemand(uint32_t DemandID, int32_t Month) const override
    {
        uint32_t fuel = 0;
        const int32_t ndx = NdxInFuel(DemandID, fuel);
        return ndx < 0 ? 0 : FCalc.GetMDemand(Month, fuel, ndx, -1, -1);
    }

private:
    TDemandCalc& FCalc;

    // The demand's position among its carrier's demands, -1 when there is none.
    int32_t NdxInFuel(uint32_t DemandID, uint32_t& Fuel) const
    {
        const TDemandData* d = FCalc.DemandFromUID(DemandID);
        if (!d) return -1;
        Fuel = d->FuelId();
        // Compares object addresses, not ids: the third demand of its fuel gives 2.
        for (int32_t i = 0; i < FCalc.GetDemandCount(Fuel); ++i)
            if (FCalc.GetData(Fuel, i) == d) return i;
        return -1;
    }
};

}  // namespace

const IEcoDemandSource* EcoDemandSourceOf(TKVMain& Alt)
{
    // The cast also yields null for an object of another type.
    const auto* calc = dynamic_cast<const TDemandCalc*>(Alt.RootDataRegister().GetFromId(ridDemandCalc));
    if (!calc) return nullptr;
    // One view per demands object, made on first use (formula set-ups may run on
    // calculation threads); a view only refers to its object.
    static std::mutex lock;
    static std::map<const TDemandCalc*, std::unique_ptr<TEcoDemandsOfSites>> views;
    std::lock_guard<std::mutex> guard(lock);
    // A new key starts with an empty pointer, which marks first use. The lock spans lookup and
    // creation, so two threads cannot both build a view.
    auto& v = views[calc];
    if (!v) v = std::make_unique<TEcoDemandsOfSites>(*calc);
    return v.get();
}

void InstallEconomyDemandHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.DemandFromUID = [](uint32_t DemandUID, QString& DataName, uint32_t& FuelID) {
        const TDemandCalc* calc = GetDemandCalc();
        const TDemandData* d = calc ? calc->DemandFromUID(DemandUID) : nullptr;
        if (!d) return false;
        DataName = d->GetDataName();
        FuelID = d->FuelId();
        return true;
    };
    eco.DemandFormulars2 = [](TKXArtExpression& Expr) {
        if (TDemandCalc* calc = GetDemandCalc()) calc->SetupFormulars2(Expr);
    };
    eco.DemandSource = EcoDemandSourceOf;
}

void ClearEconomyDemandHooks()
{
    TEconomyServices& eco = EconomyServices();
    // Mirrors the three assignments in InstallEconomyDemandHooks; a hook added there needs its
    // reset here.
    eco.DemandFromUID = {};
    eco.DemandFormulars2 = {};
    eco.DemandSource = {};
}

}  // namespace kx
